#pragma once
// The data library in one include: fields, parameters, datasets, data sources.
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Params.h"
