/*
 * Implements the behaviour of labels, edits, buttons and combo boxes on top of the base controls,
 * leaving drawing aside. Changes to a combo box's lines go out through its item list, while its
 * selection is an index whose text is copied into the caption. User picks pass through Select,
 * which adds OnChange to what SetItemIndex does.
 */
#include "platform/forms/StdCtrls.h"

#include <cctype>

#include "platform/forms/Forms.h"

namespace forms {

void TControlItems::Put(int index, const std::string& s) {
  // The list changes first, so whoever is notified reads the new lines.
  rtl::TStringList::Put(index, s);
  Changed();
}

void TControlItems::Insert(int index, const std::string& s) {
  rtl::TStringList::Insert(index, s);
  Changed();
}

void TControlItems::Delete(int index) {
  rtl::TStringList::Delete(index);
  Changed();
}

void TControlItems::Clear() {
  rtl::TStringList::Clear();
  Changed();
}

int TControlItems::Add(const std::string& s) {
  const int at = rtl::TStringList::Add(s);
  Changed();
  return at;
}

TCustomLabel::TCustomLabel(rtl::TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TCustomLabel::AdjustSize() {
  if (!AutoSize || WordWrap) return;
  std::string text;
  const std::string& caption = Caption();
  for (size_t i = 0; i < caption.size(); ++i) {
    if (ShowAccelChar && caption[i] == '&') {
      // "&&" stands for one visible ampersand; a single '&' only marks the accelerator and takes
      // no width.
      if (i + 1 < caption.size() && caption[i + 1] == '&') text += '&', ++i;
      continue;
    }
    text += caption[i];
  }
  int w = 0, h = 0;
  if (!MeasureText(Font(), text, w, h)) return;
  int left = Left();
  // With left 100, width 65 and text 45 wide, right alignment moves left to 120 (right edge stays
  // 165) and centring to 110.
  if (Alignment == taRightJustify) left += Width() - w;
  else if (Alignment == taCenter) left += (Width() - w) / 2;
  SetBounds(left, Top(), w, Height());
}

TCustomEdit::TCustomEdit(rtl::TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

void TCustomEdit::SetCaption(const std::string& v) {
  // Stops a handler that writes the same text back from firing OnChange again.
  if (v == Caption()) return;
  TWinControl::SetCaption(v);
  if (OnChange) OnChange(this);
}

TButtonControl::TButtonControl(rtl::TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(clBtnFace);
}

bool TButtonControl::Active() const {
  const TCustomForm* form = GetParentForm(this);
  const TWinControl* focus = form ? form->ActiveControl() : nullptr;
  if (focus == this) return true;
  // With no focused control the cast gives null, so a default button counts as active.
  return Default && !dynamic_cast<const TButtonControl*>(focus);
}

void TButtonControl::Click() {
  if (ModalResult != mrNone)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  TWinControl::Click();
}

TCustomComboBox::TCustomComboBox(rtl::TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
}

// Deleting lines can leave the stored index past the end; it then reads as -1.
int TCustomComboBox::ItemIndex() const { return itemIndex_ < items_.Count() ? itemIndex_ : -1; }

void TCustomComboBox::SetItemIndex(int index) {
  const int before = itemIndex_;
  itemIndex_ = index >= 0 && index < items_.Count() ? index : -1;
  TWinControl::SetCaption(itemIndex_ >= 0 ? items_.Get(itemIndex_) : std::string());
  if (itemIndex_ != before) Changed(TChange::ItemIndex);
}

void TCustomComboBox::Select(int index) {
  SetItemIndex(index);
  if (OnChange) OnChange(this);
}

void TCustomComboBox::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  const unsigned char typed = static_cast<unsigned char>(key);
  if (Style != csDropDownList || !std::isalnum(typed) || typed >= 0x80) return;
  const int n = items_.Count();
  // Starts after the current item and wraps, reaching the current one last: with 3 items and index
  // 2 the order is 0, 1, 2. From -1 it starts at 0.
  for (int step = 1; step <= n; ++step) {
    const int i = (ItemIndex() + step) % n;
    const std::string item = items_.Get(i);
    if (item.empty() || std::toupper(static_cast<unsigned char>(item[0])) != std::toupper(typed)) continue;
    // The key is used up even when the only match is already selected, though OnChange stays
    // silent then.
    key = 0;
    if (i != ItemIndex()) Select(i);
    return;
  }
}

}  // namespace forms
