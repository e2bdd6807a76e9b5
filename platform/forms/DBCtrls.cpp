/*
 * Keeps a label's caption equal to the display text of one dataset field. A private data link
 * turns the dataset's notices into Refresh calls, which look the field up again by name instead of
 * keeping a pointer to it.
 */
#include "platform/forms/DBCtrls.h"

namespace forms {

class TDBText::Link : public data::TDataLink {
 public:
  explicit Link(TDBText* owner) : owner_(owner) {}
  void ActiveChanged() override { owner_->Refresh(); }
  void DataSetChanged() override { owner_->Refresh(); }
  void DataSetScrolled() override { owner_->Refresh(); }
  void RecordChanged(data::TField*) override { owner_->Refresh(); }

 private:
  TDBText* owner_;
};

TDBText::TDBText(rtl::TComponent* owner) : TCustomLabel(owner), link_(std::make_unique<Link>(this)) {
  AutoSize = false;
}

// Defined here because the unique_ptr needs Link as a complete type.
TDBText::~TDBText() { link_.reset(); }

data::TDataSource* TDBText::DataSource() const { return link_->DataSource(); }

void TDBText::SetDataSource(data::TDataSource* ds) {
  link_->SetDataSource(ds);
  Refresh();
}

void TDBText::SetDataField(const std::string& name) {
  dataField_ = name;
  Refresh();
}

data::TField* TDBText::Field() const {
  data::TDataSet* ds = link_->DataSet();
  if (!ds || !ds->Active() || dataField_.empty()) return nullptr;
  return ds->FindField(dataField_);
}

void TDBText::Refresh() {
  data::TField* f = Field();
  data::TDataSet* ds = link_->DataSet();
  // An open dataset without rows can still have the field, so emptiness is tested separately.
  SetCaption(f && ds && !ds->IsEmpty() ? f->DisplayText() : std::string());
}

}  // namespace forms
