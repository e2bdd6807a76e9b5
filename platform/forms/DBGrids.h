#pragma once
// The data grid: columns bound to the fields of a data source's dataset.
#include <memory>
#include <string>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/forms/Controls.h"
#include "platform/forms/StdCtrls.h"

namespace forms {

using TDBGridOptions = uint32_t;
inline constexpr TDBGridOptions dgEditing = 1u << 0, dgAlwaysShowEditor = 1u << 1,
                                dgTitles = 1u << 2, dgIndicator = 1u << 3,
                                dgColumnResize = 1u << 4, dgColLines = 1u << 5,
                                dgRowLines = 1u << 6, dgTabs = 1u << 7, dgRowSelect = 1u << 8,
                                dgAlwaysShowSelection = 1u << 9, dgConfirmDelete = 1u << 10,
                                dgCancelOnExit = 1u << 11, dgMultiSelect = 1u << 12,
                                dgTitleClick = 1u << 13, dgTitleHotTrack = 1u << 14;

class TCustomDBGrid;

/// A column of a data grid.
class TColumn {
 public:
  explicit TColumn(TCustomDBGrid* grid) : grid_(grid) {}
  TColumn(const TColumn&) = delete;
  TColumn& operator=(const TColumn&) = delete;

  const std::string& FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& name);
  /// The field shown: the one given, else the grid's dataset's field of
  /// FieldName; null when there is none.
  data::TField* Field() const;
  /// Binds the column to `field` (and takes its name).
  void SetField(data::TField* field);

  /// The title: the caption given, else the field's display label.
  std::string TitleCaption() const;
  void SetTitleCaption(const std::string& caption) { title_ = caption; titleSet_ = true; }
  /// The width given, else the default width (64 pixels).
  int Width() const { return width_ >= 0 ? width_ : DefaultWidth; }
  void SetWidth(int w) { width_ = w; }
  bool WidthStored() const { return width_ >= 0; }
  static constexpr int DefaultWidth = 64;

  bool Visible = true;
  bool ReadOnly = false;
  TAlignment Alignment = taLeftJustify;

 private:
  TCustomDBGrid* grid_;
  std::string fieldName_;
  rtl::TComponentRef<data::TField> field_;
  std::string title_;
  bool titleSet_ = false;
  int width_ = -1;
};

class TDBGridColumns {
 public:
  explicit TDBGridColumns(TCustomDBGrid* grid) : grid_(grid) {}
  /// Appends a column after the others.
  TColumn* Add();
  int Count() const { return static_cast<int>(list_.size()); }
  /// Raises EListError outside 0..Count-1.
  TColumn* Items(int index) const;
  TColumn* operator[](int index) const { return Items(index); }
  void Delete(int index);
  void Clear();

 private:
  TCustomDBGrid* grid_;
  std::vector<std::unique_ptr<TColumn>> list_;
};

class TCustomDBGrid : public TCustomControl {
 public:
  explicit TCustomDBGrid(rtl::TComponent* owner);
  ~TCustomDBGrid() override;
  std::string ClassName() const override { return "TCustomDBGrid"; }

  data::TDataSource* DataSource() const { return dataSource_.get(); }
  void SetDataSource(data::TDataSource* ds);
  /// The data source's dataset, or null.
  data::TDataSet* DataSet() const;

  TDBGridColumns& Columns() { return columns_; }
  const TDBGridColumns& Columns() const { return columns_; }
  /// The columns a backend draws: the stored ones that are visible, or, when
  /// there are none, one for each visible field of the dataset.
  std::vector<std::string> ColumnTitles() const;

  /// A column as it is drawn: its title, its field (null when the dataset
  /// has none of that name), its width and alignment.
  struct TDrawColumn {
    std::string Title;
    data::TField* Field = nullptr;
    int Width = TColumn::DefaultWidth;
    TAlignment Alignment = taLeftJustify;
  };
  /// The drawn columns, in the order of ColumnTitles.
  std::vector<TDrawColumn> DrawColumns() const;
  /// Gives drawn column `index` the width `width` (at least 1), as a person
  /// drags the right edge of its title when Options has dgColumnResize: the
  /// stored column keeps it. False (nothing changes) without that option,
  /// for a grid without stored columns (its columns follow the fields), or
  /// for an index that is no drawn column.
  bool SetDrawColumnWidth(int index, int width);
  /// The colour row `recNo` (1-based) is painted with; `current` for the
  /// dataset's current row. A plain grid paints every row with its Color.
  virtual TColor RowColor(int recNo, bool current) const;
  /// Counts the dataset's changes of rows and values (opened, closed,
  /// refreshed, a field changed), not its moves: a backend that keeps the
  /// texts of the rows it drew reads them again when it changes.
  uint64_t DataGeneration() const { return dataGeneration_; }

  TDBGridOptions Options = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                           dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;
  bool ReadOnly = false;
  bool DefaultDrawing = true;
  TFont& TitleFont() { return titleFont_; }
  TColor FixedColor = clBtnFace;

  /// The column of the cell with the focus.
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index);
  data::TField* SelectedField() const;

  /// With its tab option the grid moves between its columns on Tab.
  bool WantsKey(char key) const override { return key == '\t' && (Options & dgTabs) != 0; }
  /// Tab moves to the next column (Shift+Tab to the one before) and is
  /// swallowed; at the last column it stays.
  void KeyPress(char& key) override;

  TNotifyEvent OnTitleClick;

 private:
  friend class TDBGridColumns;
  class Link;
  std::unique_ptr<Link> link_;
  rtl::TComponentRef<data::TDataSource> dataSource_;
  uint64_t dataGeneration_ = 0;
  TDBGridColumns columns_{this};
  TFont titleFont_;
  int selectedIndex_ = 0;
};

class TDBGrid : public TCustomDBGrid {
 public:
  explicit TDBGrid(rtl::TComponent* owner) : TCustomDBGrid(owner) {}
  std::string ClassName() const override { return "TDBGrid"; }
};

}  // namespace forms
