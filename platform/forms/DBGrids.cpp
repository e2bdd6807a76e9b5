/*
 * Holds a data grid's columns, focus cell and dataset binding, and announces each change through
 * Changed so a backend can redraw. A private link turns dataset events into those notices and
 * raises a generation counter when values, not just the position, may differ. Stored columns take
 * precedence everywhere; only a grid without them falls back to the dataset's own fields. Fields
 * are looked up again when asked for, so a column follows its grid to another dataset.
 */
#include "platform/forms/DBGrids.h"

#include <algorithm>

namespace forms {

// The grid hears of its dataset through a data link and passes every move
// and change on to the backend that draws it.
class TCustomDBGrid::Link : public data::TDataLink {
 public:
  explicit Link(TCustomDBGrid* grid) : grid_(grid) {}
  void ActiveChanged() override { Changed(true); }
  void DataSetChanged() override { Changed(true); }
  void DataSetScrolled() override { Changed(false); }
  void RecordChanged(data::TField*) override { Changed(true); }

 private:
  // The counter rises before the notice goes out, so a backend that compares DataGeneration while
  // handling it already sees the new number.
  void Changed(bool values) {
    if (values) ++grid_->dataGeneration_;
    grid_->Changed(TChange::Data);
  }
  TCustomDBGrid* grid_;
};

void TColumn::SetFieldName(const std::string& name) {
  fieldName_ = name;
  // Field() prefers this reference over the name, so leaving it set would keep showing the old
  // field.
  field_ = nullptr;
}

data::TField* TColumn::Field() const {
  if (data::TField* f = field_.get()) return f;
  data::TDataSet* ds = grid_->DataSet();
  return ds && !fieldName_.empty() ? ds->FindField(fieldName_) : nullptr;
}

void TColumn::SetField(data::TField* field) {
  field_ = field;
  fieldName_ = field ? field->FieldName : std::string();
}

std::string TColumn::TitleCaption() const {
  // A flag rather than a test for empty text, so a caption deliberately set to "" stays empty.
  if (titleSet_) return title_;
  if (data::TField* f = Field()) return f->DisplayName();
  return fieldName_;
}

TColumn* TDBGridColumns::Add() {
  list_.push_back(std::make_unique<TColumn>(grid_));
  grid_->Changed(TChange::Layout);
  // The list owns columns through pointers, so this address survives later Adds, until Delete or
  // Clear.
  return list_.back().get();
}

void TDBGridColumns::Clear() {
  list_.clear();
  grid_->Changed(TChange::Layout);
}

TColumn* TDBGridColumns::Items(int index) const {
  if (index < 0 || index >= Count())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return list_[static_cast<size_t>(index)].get();
}

void TDBGridColumns::Delete(int index) {
  // Called only for its range check, which throws before anything is erased.
  Items(index);
  list_.erase(list_.begin() + index);
  grid_->Changed(TChange::Layout);
}

TCustomDBGrid::TCustomDBGrid(rtl::TComponent* owner)
    : TCustomControl(owner), link_(std::make_unique<Link>(this)) {
  SetBounds(0, 0, 320, 120);
  SetTabStop(true);
  titleFont_.Assign(Font());
}

// Detaching comes first, while the columns and the counter that the link's events touch still
// exist.
TCustomDBGrid::~TCustomDBGrid() { link_->SetDataSource(nullptr); }

void TCustomDBGrid::SetDataSource(data::TDataSource* ds) {
  // Set before the link is, so an event raised while attaching finds the new dataset through
  // DataSet().
  dataSource_ = ds;
  ++dataGeneration_;
  link_->SetDataSource(ds);
  Changed(TChange::Data);
}

data::TDataSet* TCustomDBGrid::DataSet() const {
  data::TDataSource* s = dataSource_.get();
  return s ? s->DataSet() : nullptr;
}

std::vector<std::string> TCustomDBGrid::ColumnTitles() const {
  std::vector<std::string> titles;
  if (columns_.Count() > 0) {
    for (int i = 0; i < columns_.Count(); ++i)
      if (columns_.Items(i)->Visible) titles.push_back(columns_.Items(i)->TitleCaption());
  } else if (data::TDataSet* ds = DataSet()) {
    for (data::TField* f : ds->Fields())
      if (f->Visible) titles.push_back(f->DisplayName());
  }
  return titles;
}

std::vector<TCustomDBGrid::TDrawColumn> TCustomDBGrid::DrawColumns() const {
  std::vector<TDrawColumn> out;
  // Stored columns that are all hidden still count here: such a grid draws nothing instead of
  // falling back to the fields.
  if (columns_.Count() > 0) {
    for (int i = 0; i < columns_.Count(); ++i) {
      const TColumn* c = columns_.Items(i);
      if (c->Visible) out.push_back({c->TitleCaption(), c->Field(), c->Width(), c->Alignment});
    }
  } else if (data::TDataSet* ds = DataSet()) {
    for (data::TField* f : ds->Fields())
      if (f->Visible) out.push_back({f->DisplayName(), f, TColumn::DefaultWidth, taLeftJustify});
  }
  return out;
}

bool TCustomDBGrid::SetDrawColumnWidth(int index, int width) {
  if (!(Options & dgColumnResize) || index < 0) return false;
  for (int i = 0, drawn = 0; i < columns_.Count(); ++i) {
    TColumn* c = columns_.Items(i);
    if (!c->Visible) continue;
    // Counts visible columns only. With A shown, B hidden and C shown, index 1 passes A as 0,
    // skips B and stops at C.
    if (drawn++ != index) continue;
    // A negative width means "not stored" to TColumn, so -5 kept as it is would bring back the
    // default 64.
    c->SetWidth(std::max(1, width));
    Changed(TChange::Layout);
    return true;
  }
  return false;
}

TColor TCustomDBGrid::RowColor(int /*recNo*/, bool /*current*/) const { return Color(); }

void TCustomDBGrid::SetSelectedIndex(int index) {
  const int count = columns_.Count() > 0 ? columns_.Count()
                                          : (DataSet() ? DataSet()->FieldCount() : 0);
  if (count == 0) {
    selectedIndex_ = 0;
    return;
  }
  // Clamps to the ends: with four columns 9 becomes 3 and -1 becomes 0. Hidden columns count here,
  // unlike in SetDrawColumnWidth.
  selectedIndex_ = std::max(0, std::min(index, count - 1));
  Changed(TChange::Paint);
}

data::TField* TCustomDBGrid::SelectedField() const {
  // The bound is tested again because columns may have been deleted since the index was set.
  if (columns_.Count() > 0)
    return selectedIndex_ < columns_.Count() ? columns_.Items(selectedIndex_)->Field() : nullptr;
  data::TDataSet* ds = DataSet();
  return ds && selectedIndex_ < ds->FieldCount() ? ds->Fields()[selectedIndex_] : nullptr;
}

void TCustomDBGrid::KeyPress(char& key) {
  // The inherited handling may change the key, so the Tab test has to follow it.
  TCustomControl::KeyPress(key);
  if (key == '\t' && WantsKey(key)) {
    SetSelectedIndex(selectedIndex_ + ((KeyboardShiftState() & ssShift) ? -1 : 1));
    key = 0;
  }
}

}  // namespace forms
