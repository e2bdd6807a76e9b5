#pragma once
// Building blocks of the report module's data module descriptions: queries
// with their command text, parameters and fields made from small tables, in
// the order the stored descriptions list them.
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "package/YClientDataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Params.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/PDFExport.h"
#include "platform/report/Report.h"
#include "platform/rtl/Component.h"

namespace describe {

/// The lines of a command text, each followed by CR LF.
std::string Lines(std::initializer_list<const char*> lines);

enum class Kind { Float, Currency, DateTime, Integer, SmallInt, Blob, String, FixedChar, Calculated };

struct FieldDef {
  Kind Class;
  const char* Name;
  int Size = 0;
  const char* Label = "";
  bool Required = false;
  bool Key = false;  ///< in update, in where and in key
};

struct ParamDef {
  const char* Name;
  data::TFieldType Type;
};

/// The columns of an employee's acting assignments, past (NM_HENCA) or
/// current (NM_ENCAR); the current ones also require their dates.
std::vector<FieldDef> AssignmentFields(bool datesRequired);

/// Makes the persistent fields of `ds`, owned by `owner` and named by the
/// dataset's name and the field's (`QryNmCencaSEC_CADE`); with `origin` each
/// field's origin is its column.
void MakeFields(rtl::TComponent* owner, data::TDataSet* ds, const std::vector<FieldDef>& fields,
                bool origin = false);

/// Input parameters of the declared types.
void MakeParams(data::TCustomClientDataSet* ds, const std::vector<ParamDef>& params);

/// A server-backed query with its provider, text, parameters and fields.
pkg::YClientDataSet* MakeQuery(rtl::TComponent* owner, const char* name, const char* provider,
                               const std::string& text, const std::vector<ParamDef>& params,
                               const std::vector<FieldDef>& fields, bool origin = false);

/// A report's dataset adapter under its user name, leaving its dataset open
/// after the report.
report::TfrxDBDataset* MakeAdapter(rtl::TComponent* owner, const char* name, const char* userName);

/// The PDF filter's stored settings; a module changes what its use needs.
void SetUpPdfExport(report::TfrxPDFExport* e);

/// Names a data module: `base`, or when its owner holds one of that name
/// already, `base_1`, `base_2`, ... (every run of a report makes one more).
void NameModule(rtl::TComponent* module, const std::string& base);

/// The component `name` of `owner`, of class F; raises EComponentError when
/// the description made none of that class.
template <class F>
F* Find(rtl::TComponent* owner, const char* name) {
  F* f = owner->FindComponentAs<F>(name);
  if (!f) throw rtl::EComponentError(std::string("Component ") + name + " missing or of another class");
  return f;
}

}  // namespace describe

/// Binds a published member to the component of the same name that the description made.
#define ZEN_BIND(member) member = describe::Find<std::remove_pointer_t<decltype(member)>>(this, #member)
