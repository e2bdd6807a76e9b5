#pragma once
// Panels, images, grid panels and radio groups.
#include <string>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Classes.h"

namespace forms {

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using enum TBevelCut;

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(rtl::TComponent* owner);
  std::string ClassName() const override { return "TCustomPanel"; }
  TBevelCut BevelInner = bvNone;
  TBevelCut BevelOuter = bvRaised;
  int BevelWidth = 1;
  int BorderWidth = 0;
  TAlignment Alignment = taCenter;
  bool ShowCaption = true;
  /// False: the panel paints its own Color instead of the theme's background.
  bool ParentBackground = true;

 protected:
  /// Aligned children sit inside the border and the bevels.
  void AdjustClientRect(int& left, int& top, int& right, int& bottom) const override;
};

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(rtl::TComponent* owner) : TCustomPanel(owner) {}
  std::string ClassName() const override { return "TPanel"; }
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(rtl::TComponent* owner);
  std::string ClassName() const override { return "TImage"; }
  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  bool Stretch = false;
  bool Center = false;
  bool Proportional = false;
  bool Transparent = false;

 private:
  TPicture picture_;
};

enum class TSizeStyle { ssAbsolute, ssPercent, ssAuto };
using enum TSizeStyle;

/// A panel that lays its children out in cells of columns and rows.
class TGridPanel : public TCustomPanel {
 public:
  struct Band {
    TSizeStyle SizeStyle = ssPercent;
    double Value = 0;  ///< pixels (ssAbsolute) or per cent of what is left (ssPercent)
  };
  struct Cell {
    TControl* Control;
    int Column;
    int Row;
  };

  explicit TGridPanel(rtl::TComponent* owner);
  std::string ClassName() const override { return "TGridPanel"; }

  std::vector<Band>& ColumnCollection() { return columns_; }
  std::vector<Band>& RowCollection() { return rows_; }
  /// Places `control` (made a child of the grid) in a cell.
  void SetCell(TControl* control, int column, int row);
  const std::vector<Cell>& ControlCollection() const { return cells_; }
  /// The rectangle of a cell in the client area: left, top, width, height.
  void CellRect(int column, int row, int& left, int& top, int& width, int& height) const;
  void RemoveControl(TControl* c) override;

 protected:
  void AlignControls() override;

 private:
  std::vector<int> Sizes(const std::vector<Band>& bands, int total) const;
  std::vector<Band> columns_;
  std::vector<Band> rows_;
  std::vector<Cell> cells_;
};

/// A group of radio buttons, one per item.
class TCustomRadioGroup : public TCustomControl {
 public:
  explicit TCustomRadioGroup(rtl::TComponent* owner);
  std::string ClassName() const override { return "TCustomRadioGroup"; }
  rtl::TStringList& Items() { return items_; }
  const rtl::TStringList& Items() const { return items_; }
  int ItemIndex() const { return itemIndex_ < items_.Count() ? itemIndex_ : -1; }
  /// Checking another button clicks it, so OnClick fires, also when code sets
  /// the index (as the form library's radio groups do).
  void SetItemIndex(int index);
  int Columns = 1;
  /// Where the button of item `index` lies inside the group (left, top,
  /// width, height): the items fill the columns top to bottom, below the
  /// caption's line, each as high as the height left allows.
  void ItemRect(int index, int& left, int& top, int& width, int& height) const;

 private:
  TControlItems items_{this};
  int itemIndex_ = -1;
};

class TRadioGroup : public TCustomRadioGroup {
 public:
  explicit TRadioGroup(rtl::TComponent* owner) : TCustomRadioGroup(owner) {}
  std::string ClassName() const override { return "TRadioGroup"; }
};

}  // namespace forms
