/*
 * Computes where the contents of panels, grid panels and radio groups lie. A panel shrinks its
 * client rectangle by border and bevels; a grid panel divides what remains into column and row
 * bands, derives each cell's rectangle from them and moves its children there whenever controls
 * are aligned. A radio group spreads its items over columns below its caption and clicks itself
 * when another item is chosen.
 */
#include "platform/forms/ExtCtrls.h"

#include <algorithm>
#include <cmath>

namespace forms {

TCustomPanel::TCustomPanel(rtl::TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

// Moves all four edges inward in place. With the defaults, one raised outer bevel of width 1, a
// rectangle of 185 by 41 becomes 1, 1, 184, 40.
void TCustomPanel::AdjustClientRect(int& left, int& top, int& right, int& bottom) const {
  int inset = BorderWidth;
  if (BevelOuter != bvNone) inset += BevelWidth;
  if (BevelInner != bvNone) inset += BevelWidth;
  left += inset;
  top += inset;
  right -= inset;
  bottom -= inset;
}

TImage::TImage(rtl::TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 105, 105); }

TGridPanel::TGridPanel(rtl::TComponent* owner) : TCustomPanel(owner) {
  columns_ = {{ssPercent, 50}, {ssPercent, 50}};
  rows_ = {{ssPercent, 50}, {ssPercent, 50}};
}

void TGridPanel::SetCell(TControl* control, int column, int row) {
  // Dropping any earlier entry first keeps a control in one cell at most, so a second call moves
  // it.
  cells_.erase(std::remove_if(cells_.begin(), cells_.end(),
                              [control](const Cell& c) { return c.Control == control; }),
               cells_.end());
  // Recorded before the control is parented, so an AlignControls run from here on already knows
  // its place.
  cells_.push_back({control, column, row});
  control->SetParent(this);
  Realign();
}

// Absolute bands take their pixels first and percentage bands share the rest in proportion to
// their sum, which need not be 100. With a total of 101, one band of 20 pixels and two of 50 per
// cent, the rest is 81: each share rounds down to 40 and the last band gets 41. An ssAuto band
// stays at 0.
std::vector<int> TGridPanel::Sizes(const std::vector<Band>& bands, int total) const {
  std::vector<int> out(bands.size(), 0);
  int fixed = 0;
  double percent = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (bands[i].SizeStyle == ssAbsolute) {
      out[i] = static_cast<int>(bands[i].Value);
      fixed += out[i];
    } else if (bands[i].SizeStyle == ssPercent) {
      percent += bands[i].Value;
    }
  }
  // Absolute bands wider than the panel leave 0, not a negative rest, to share.
  const int rest = std::max(0, total - fixed);
  int given = 0, last = -1;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (bands[i].SizeStyle != ssPercent || percent <= 0) continue;
    out[i] = static_cast<int>(std::floor(rest * bands[i].Value / percent));
    given += out[i];
    last = static_cast<int>(i);
  }
  // Rounding leftovers go to the last percentage band, so the cells fill the panel.
  if (last >= 0) out[static_cast<size_t>(last)] += rest - given;
  return out;
}

void TGridPanel::CellRect(int column, int row, int& left, int& top, int& width, int& height) const {
  int l = 0, t = 0, r = ClientWidth(), b = ClientHeight();
  AdjustClientRect(l, t, r, b);
  const std::vector<int> cw = Sizes(columns_, r - l), rh = Sizes(rows_, b - t);
  left = l;
  top = t;
  // An index past the last band ends at the far edge of the bands with size 0.
  for (int i = 0; i < column && i < static_cast<int>(cw.size()); ++i) left += cw[i];
  for (int i = 0; i < row && i < static_cast<int>(rh.size()); ++i) top += rh[i];
  width = column < static_cast<int>(cw.size()) ? cw[column] : 0;
  height = row < static_cast<int>(rh.size()) ? rh[row] : 0;
}

void TGridPanel::RemoveControl(TControl* c) {
  // AlignControls uses these pointers without a check, so the cell has to go together with its
  // control.
  cells_.erase(std::remove_if(cells_.begin(), cells_.end(),
                              [c](const Cell& cell) { return cell.Control == c; }),
               cells_.end());
  TCustomPanel::RemoveControl(c);
}

void TGridPanel::AlignControls() {
  for (const Cell& cell : cells_) {
    int l, t, w, h;
    CellRect(cell.Column, cell.Row, l, t, w, h);
    // Only alClient children are stretched to the cell; others keep their own size at its top left
    // corner, even if larger.
    if (cell.Control->Align() == alClient) cell.Control->SetBounds(l, t, w, h);
    else cell.Control->SetBounds(l, t, cell.Control->Width(), cell.Control->Height());
  }
}

TCustomRadioGroup::TCustomRadioGroup(rtl::TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
  SetParentColor(true);
}

void TCustomRadioGroup::SetItemIndex(int index) {
  if (index < -1) index = -1;
  // For an empty list this gives -1, no selection.
  if (index >= items_.Count()) index = items_.Count() - 1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  // The index is stored before the notice and the click, so handlers already read the new choice.
  // Clearing it to -1 sends the notice but no click.
  Changed(TChange::ItemIndex);
  if (index >= 0) Click();
}

void TCustomRadioGroup::ItemRect(int index, int& left, int& top, int& width, int& height) const {
  const int count = std::max(1, items_.Count());
  const int columns = std::max(1, Columns);
  // Rounds up: five items in two columns give three rows, so index 4 lands in the second column,
  // second row. The lower bounds of 1 above prevent a division by zero.
  const int perColumn = (count + columns - 1) / columns;
  // The caption's line: a text line of the group's font.
  const int textHeight = std::abs(Font().Height()) + 3;
  const int room = std::max(0, Height() - textHeight - 5);
  height = room / perColumn;
  width = std::max(0, (Width() - 10) / columns);
  left = (index / perColumn) * width + 8;
  // Half of the pixels left over by the division moves the rows down: a room of 83 with three rows
  // gives a height of 27 and a shift of 1.
  top = (index % perColumn) * height + textHeight + 1 + (room % perColumn) / 2;
}

}  // namespace forms
