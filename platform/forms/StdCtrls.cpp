#include "platform/forms/StdCtrls.h"

#include "platform/forms/Forms.h"

namespace forms {

TCustomLabel::TCustomLabel(rtl::TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

TCustomEdit::TCustomEdit(rtl::TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
}

void TCustomEdit::SetCaption(const std::string& v) {
  if (v == Caption()) return;
  TWinControl::SetCaption(v);
  if (OnChange) OnChange(this);
}

TButtonControl::TButtonControl(rtl::TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(clBtnFace);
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

int TCustomComboBox::ItemIndex() const { return itemIndex_ < items_.Count() ? itemIndex_ : -1; }

void TCustomComboBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < items_.Count() ? index : -1;
  TWinControl::SetCaption(itemIndex_ >= 0 ? items_.Get(itemIndex_) : std::string());
}

void TCustomComboBox::Select(int index) {
  SetItemIndex(index);
  if (OnChange) OnChange(this);
}

}  // namespace forms
