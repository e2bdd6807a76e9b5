#pragma once
// Bitmap buttons and speed buttons: buttons with a glyph.
#include <string>

#include "platform/forms/Graphics.h"
#include "platform/forms/StdCtrls.h"

namespace forms {

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry,
                         bkIgnore, bkAll };
using enum TBitBtnKind;
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using enum TButtonLayout;

/// A push button with a glyph. Its glyph holds NumGlyphs images side by side
/// (normal, disabled, pressed, down).
class TBitBtn : public TButtonControl {
 public:
  explicit TBitBtn(rtl::TComponent* owner) : TButtonControl(owner) {}
  std::string ClassName() const override { return "TBitBtn"; }

  TBitBtnKind Kind() const { return kind_; }
  /// A kind brings its caption, modal result and Default/Cancel flag, as the
  /// form library's kinds do; a caption set afterwards stays.
  void SetKind(TBitBtnKind kind);
  /// A close button closes its form; the others click as buttons do.
  void Click() override;

  TBitmap& Glyph() { return glyph_; }
  const TBitmap& Glyph() const { return glyph_; }
  int NumGlyphs = 1;
  TButtonLayout Layout = blGlyphLeft;
  int Margin = -1;
  int Spacing = 4;

 private:
  TBitBtnKind kind_ = bkCustom;
  TBitmap glyph_;
};

/// A flat tool button drawn on its parent: it takes no focus.
class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(rtl::TComponent* owner);
  std::string ClassName() const override { return "TSpeedButton"; }

  TBitmap& Glyph() { return glyph_; }
  const TBitmap& Glyph() const { return glyph_; }
  int NumGlyphs = 1;
  bool Flat = false;
  bool Transparent = true;
  bool Down = false;
  int GroupIndex = 0;
  bool AllowAllUp = false;
  TButtonLayout Layout = blGlyphLeft;
  int Margin = -1;
  int Spacing = 4;

 private:
  TBitmap glyph_;
};

}  // namespace forms
