/*
 * Lets a report walk and read a live dataset. Calls that move it or read values go through Need,
 * which raises when no dataset is set; the state queries test for themselves, so a missing or
 * closed dataset looks empty and at its end. Values come from the row the dataset stands on.
 */
#include "platform/report/DBDataSet.h"

#include "platform/data/Fields.h"
#include "platform/report/Xml.h"

namespace report {

data::TDataSet& TfrxDBDataset::Need() const {
  if (!dataSet_) throw EReportError("the report dataset '" + UserName + "' has no dataset");
  return *dataSet_;
}

void TfrxDBDataset::Initialize() {
  data::TDataSet& ds = Need();
  if (!ds.Active()) ds.Open();
}

void TfrxDBDataset::Finalize() {
  // The dataset may be gone by now, so this tests for it instead of calling Need, which would
  // raise.
  if (CloseDataSource && dataSet_ && dataSet_->Active()) dataSet_->Close();
}

void TfrxDBDataset::First() { Need().First(); }
void TfrxDBDataset::Next() { Need().Next(); }
bool TfrxDBDataset::Eof() const { return !dataSet_ || !dataSet_->Active() || dataSet_->Eof(); }
bool TfrxDBDataset::IsEmpty() const { return !dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty(); }

bool TfrxDBDataset::HasField(const std::string& fieldName) const {
  return dataSet_ && dataSet_->FindField(fieldName) != nullptr;
}

rtl::Variant TfrxDBDataset::Value(const std::string& fieldName) const {
  data::TField* f = Need().FindField(fieldName);
  if (!f) throw EReportError("the report dataset '" + UserName + "' has no field '" + fieldName + "'");
  if (f->IsNull()) return rtl::Variant::Null();
  data::TFieldType t = f->DataType();
  // Only these two field types are converted; nulls have already left above.
  if (BCDToCurrency && (t == data::ftBCD || t == data::ftFMTBcd)) return rtl::Variant(f->AsCurrency());
  return f->AsVariant();
}

std::string TfrxDBDataset::BlobValue(const std::string& fieldName) const {
  data::TField* f = Need().FindField(fieldName);
  if (!f) throw EReportError("the report dataset '" + UserName + "' has no field '" + fieldName + "'");
  return f->IsNull() ? std::string() : f->AsString();
}

}  // namespace report
