#pragma once
// Colours, fonts, bitmaps and pictures. Nothing is drawn here: the objects keep
// what a windowing backend needs to draw them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace forms {

/// A colour as the form library keeps it: $00BBGGRR, or a system colour
/// ($FF000000 | index) that the backend resolves.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

// System colours (the index of the system colour table in the low byte).
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
inline constexpr TColor clMenuBar = clSystemColor | 30;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

/// The colour's name as the form library writes it: the constant's name
/// ("clWhite", "clInfoBk") when it has one, else "$" and eight hex digits.
std::string ColorToString(TColor color);
/// The reverse: a constant's name (without regard to case), "$hex" or a
/// decimal number. Raises EConvertError for anything else.
TColor StringToColor(const std::string& text);
/// $00BBGGRR of a colour, system colours resolved with the classic table.
uint32_t ColorToRGB(TColor color);

enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;
inline constexpr TFontStyles fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

/// A font description. Height is negative for a character height in pixels
/// (the stored form "-11"), as the form library keeps it.
class TFont {
 public:
  std::string Name() const { return name_; }
  void SetName(const std::string& v) { if (v != name_) { name_ = v; Changed(); } }
  int Height() const { return height_; }
  void SetHeight(int v) { if (v != height_) { height_ = v; Changed(); } }
  /// Points at 96 pixels per inch: -Height * 72 / 96, rounded.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return color_; }
  void SetColor(TColor v) { if (v != color_) { color_ = v; Changed(); } }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v) { if (v != style_) { style_ = v; Changed(); } }
  int Charset() const { return charset_; }
  void SetCharset(int v) { if (v != charset_) { charset_ = v; Changed(); } }

  /// Copies every attribute (and tells the owner once).
  void Assign(const TFont& other);
  bool SameAs(const TFont& other) const;

  /// Called after every change; controls use it to drop ParentFont.
  std::function<void()> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(); }
  std::string name_ = "Tahoma";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  int charset_ = 1;  // DEFAULT_CHARSET
};

/// Measures one line of text in a font, in pixels (accelerator marks are the
/// caller's to take out). A windowing backend installs one; without it the
/// controls that size themselves to their text keep their stored size.
using TTextMeasure = std::function<void(const TFont& font, const std::string& text, int& width,
                                        int& height)>;
void SetTextMeasure(TTextMeasure measure);
/// Measures with the installed measure; false when there is none.
bool MeasureText(const TFont& font, const std::string& text, int& width, int& height);

/// A bitmap: size and 32-bit pixels (0xAARRGGBB), read from and written to the
/// Windows BMP format.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  void SetSize(int width, int height);
  void SetWidth(int w) { SetSize(w, height_); }
  void SetHeight(int h) { SetSize(width_, h); }
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t argb);
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  /// Bits per pixel of the file it came from (24 unless loaded otherwise).
  int PixelFormatBits() const { return bits_; }

  void Assign(const TBitmap& other) { *this = other; }
  /// Back to an empty bitmap.
  void Clear() { *this = TBitmap(); }

  /// Reads a BMP file image (uncompressed 24- or 32-bit, or 8-bit with a
  /// palette). Raises EInvalidGraphic for anything else.
  void LoadFromBytes(const std::vector<uint8_t>& bmp);
  /// Writes a 24-bit BMP file image.
  std::vector<uint8_t> SaveToBytes() const;

  /// Loads the bitmap resource `name` of module `instance` (names match
  /// without regard to letter case). A missing resource raises EResNotFound
  /// "Resource NAME not found".
  void LoadFromResourceName(uintptr_t instance, const std::string& name);

  friend bool operator==(const TBitmap&, const TBitmap&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  int bits_ = 24;
  std::vector<uint32_t> pixels_;
};

/// The system's bitmap loader: the bitmap resource `name` of module
/// `instance`, or an empty bitmap when the module carries none or its data
/// cannot be read (no error, as the system's loader answers with no handle).
TBitmap LoadBitmap(uintptr_t instance, const std::string& name);

/// A picture whose data cannot be read.
class EInvalidGraphic : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  std::string ClassName() const override { return "EInvalidGraphic"; }
  rtl::Exception* Clone() const override { return new EInvalidGraphic(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

/// A picture of any format the system stores (BMP, PNG, icon): the bytes as
/// they came and the size read from them.
class TPicture {
 public:
  /// Keeps the bytes and reads the size of a BMP, PNG or ICO image. Raises
  /// EInvalidGraphic for an unknown format.
  void LoadFromBytes(const std::vector<uint8_t>& data);
  void Clear() { *this = TPicture(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return data_.empty(); }
  /// "bmp", "png", "ico", or "" when empty.
  const std::string& Format() const { return format_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::string format_;
  std::vector<uint8_t> data_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace forms
