/*
 * A kind chosen in SetKind is looked up once in a fixed table and copied into the button's own
 * properties, while Click consults the stored kind each time.
 */
#include "platform/forms/Buttons.h"

#include "platform/forms/Forms.h"

namespace forms {

namespace {
struct KindInfo {
  const char* caption;
  TModalResult result;
};
KindInfo Info(TBitBtnKind k) {
  switch (k) {
    case bkOK: return {"OK", mrOk};
    case bkCancel: return {"Cancel", mrCancel};
    case bkHelp: return {"&Help", mrNone};
    case bkYes: return {"&Yes", mrYes};
    case bkNo: return {"&No", mrNo};
    case bkClose: return {"&Close", mrNone};
    case bkAbort: return {"Abort", mrAbort};
    case bkRetry: return {"&Retry", mrRetry};
    case bkIgnore: return {"&Ignore", mrIgnore};
    case bkAll: return {"&All", mrAll};
    case bkCustom: break;
  }
  return {"", mrNone};
}
}  // namespace

void TBitBtn::SetKind(TBitBtnKind kind) {
  // Setting the current kind again changes nothing, so a caption edited since then survives.
  if (kind == kind_) return;
  kind_ = kind;
  // Going back to bkCustom keeps the caption, modal result and flags already there.
  if (kind == bkCustom) return;
  const KindInfo info = Info(kind);
  SetCaption(info.caption);
  ModalResult = info.result;
  if (kind == bkOK || kind == bkYes) Default = true;
  if (kind == bkCancel || kind == bkNo) Cancel = true;
}

void TBitBtn::Click() {
  if (kind_ == bkClose) {
    // Without a parent form, a close button falls through to the ordinary click.
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      return;
    }
  }
  TButtonControl::Click();
}

TSpeedButton::TSpeedButton(rtl::TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
  SetParentFont(true);
}

}  // namespace forms
