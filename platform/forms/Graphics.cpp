#include "platform/forms/Graphics.h"

#include <cmath>
#include <cstdio>

#include "platform/forms/Resources.h"
#include "platform/rtl/SysUtils.h"

namespace forms {

namespace {
struct NamedColor {
  TColor color;
  const char* name;
};
// The names the form library writes; the order decides which name a colour
// with two names gets (none has two here).
const NamedColor kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"}, {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"}, {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"}, {clInfoText, "clInfoText"}, {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"}, {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"},
    {clNone, "clNone"}, {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// The classic system colour table, for backends that have no theme.
const uint32_t kSystemColors[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

uint16_t Le16(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}
uint32_t Le32(const std::vector<uint8_t>& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | (static_cast<uint32_t>(d[at + 1]) << 8) |
         (static_cast<uint32_t>(d[at + 2]) << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
uint32_t Be32(const std::vector<uint8_t>& d, size_t at) {
  return (static_cast<uint32_t>(d[at]) << 24) | (static_cast<uint32_t>(d[at + 1]) << 16) |
         (static_cast<uint32_t>(d[at + 2]) << 8) | static_cast<uint32_t>(d[at + 3]);
}
void Put16(std::vector<uint8_t>& d, uint16_t v) {
  d.push_back(static_cast<uint8_t>(v));
  d.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

namespace {
TTextMeasure& Measure() {
  static auto* measure = new TTextMeasure();  // controls outlive statics
  return *measure;
}
}  // namespace

void SetTextMeasure(TTextMeasure measure) { Measure() = std::move(measure); }

bool MeasureText(const TFont& font, const std::string& text, int& width, int& height) {
  if (!Measure()) return false;
  Measure()(font, text, width, height);
  return true;
}

std::string ColorToString(TColor color) {
  for (const auto& n : kColorNames)
    if (n.color == color) return n.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<uint32_t>(color));
  return buf;
}

TColor StringToColor(const std::string& text) {
  for (const auto& n : kColorNames)
    if (rtl::SameText(text, n.name)) return n.color;
  if (!text.empty()) {
    const bool hex = text[0] == '$';
    const std::string digits = hex ? text.substr(1) : text;
    bool ok = !digits.empty() && digits.size() <= (hex ? 8u : 11u);
    long long v = 0;
    size_t i = 0;
    bool neg = false;
    if (!hex && ok && digits[0] == '-') { neg = true; i = 1; ok = digits.size() > 1; }
    for (; ok && i < digits.size(); ++i) {
      char c = digits[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else { ok = false; break; }
      v = v * (hex ? 16 : 10) + d;
    }
    if (neg) v = -v;
    if (ok && v >= INT32_MIN && v <= static_cast<long long>(UINT32_MAX))
      return static_cast<TColor>(static_cast<uint32_t>(v));
  }
  throw rtl::EConvertError("'" + text + "' is not a valid integer value");
}

uint32_t ColorToRGB(TColor color) {
  const uint32_t c = static_cast<uint32_t>(color);
  if ((c & 0xFF000000u) == 0xFF000000u) {
    uint32_t index = c & 0xFF;
    return index < 31 ? kSystemColors[index] : 0;
  }
  return c & 0x00FFFFFF;
}

int TFont::Size() const {
  return static_cast<int>(std::lround(-height_ * 72.0 / 96.0));
}

void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

void TFont::Assign(const TFont& other) {
  if (SameAs(other)) return;
  name_ = other.name_;
  height_ = other.height_;
  color_ = other.color_;
  style_ = other.style_;
  charset_ = other.charset_;
  Changed();
}

bool TFont::SameAs(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
         charset_ == o.charset_;
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw EInvalidGraphic("Invalid bitmap size");
  std::vector<uint32_t> next(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
  for (int y = 0; y < std::min(height, height_); ++y)
    for (int x = 0; x < std::min(width, width_); ++x)
      next[static_cast<size_t>(y) * width + x] = pixels_[static_cast<size_t>(y) * width_ + x];
  width_ = width;
  height_ = height;
  pixels_ = std::move(next);
}

uint32_t TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void TBitmap::SetPixel(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = argb;
}

void TBitmap::LoadFromBytes(const std::vector<uint8_t>& d) {
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') throw EInvalidGraphic("Bitmap image is not valid");
  const uint32_t offset = Le32(d, 10);
  const uint32_t header = Le32(d, 14);
  if (header < 40) throw EInvalidGraphic("Bitmap image is not valid");
  const int32_t w = static_cast<int32_t>(Le32(d, 18));
  int32_t h = static_cast<int32_t>(Le32(d, 22));
  const uint16_t bpp = Le16(d, 28);
  const uint32_t compression = Le32(d, 30);
  const bool topDown = h < 0;
  if (topDown) h = -h;
  if (w <= 0 || h <= 0 || w > 32768 || h > 32768 || (compression != 0 && compression != 3) ||
      (bpp != 24 && bpp != 32 && bpp != 8))
    throw EInvalidGraphic("Bitmap image is not valid");
  const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  if (offset > d.size() || d.size() - offset < stride * h) throw EInvalidGraphic("Bitmap image is not valid");
  std::vector<uint32_t> palette;
  if (bpp == 8) {
    uint32_t colours = Le32(d, 46);
    if (colours == 0) colours = 256;
    const size_t at = 14 + header;
    if (colours > 256 || at + colours * 4 > offset) throw EInvalidGraphic("Bitmap image is not valid");
    for (uint32_t i = 0; i < colours; ++i)
      palette.push_back(0xFF000000u | (d[at + 4 * i + 2] << 16) | (d[at + 4 * i + 1] << 8) |
                        d[at + 4 * i]);
  }
  TBitmap b;
  b.width_ = w;
  b.height_ = h;
  b.bits_ = bpp;
  b.pixels_.assign(static_cast<size_t>(w) * h, 0);
  for (int32_t row = 0; row < h; ++row) {
    const size_t src = offset + stride * row;
    const int32_t y = topDown ? row : h - 1 - row;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t px;
      if (bpp == 8) {
        uint8_t i = d[src + x];
        px = i < palette.size() ? palette[i] : 0xFF000000u;
      } else {
        const size_t p = src + static_cast<size_t>(x) * (bpp / 8);
        px = 0xFF000000u | (d[p + 2] << 16) | (d[p + 1] << 8) | d[p];
      }
      b.pixels_[static_cast<size_t>(y) * w + x] = px;
    }
  }
  *this = std::move(b);
}

std::vector<uint8_t> TBitmap::SaveToBytes() const {
  const size_t stride = ((static_cast<size_t>(width_) * 24 + 31) / 32) * 4;
  const uint32_t image = static_cast<uint32_t>(stride * height_);
  std::vector<uint8_t> d;
  d.reserve(54 + image);
  d.push_back('B');
  d.push_back('M');
  Put32(d, 54 + image);
  Put32(d, 0);
  Put32(d, 54);
  Put32(d, 40);
  Put32(d, static_cast<uint32_t>(width_));
  Put32(d, static_cast<uint32_t>(height_));
  Put16(d, 1);
  Put16(d, 24);
  Put32(d, 0);
  Put32(d, image);
  Put32(d, 3780);  // 96 pixels per inch
  Put32(d, 3780);
  Put32(d, 0);
  Put32(d, 0);
  for (int row = height_ - 1; row >= 0; --row) {
    size_t written = 0;
    for (int x = 0; x < width_; ++x) {
      uint32_t px = pixels_[static_cast<size_t>(row) * width_ + x];
      d.push_back(static_cast<uint8_t>(px));
      d.push_back(static_cast<uint8_t>(px >> 8));
      d.push_back(static_cast<uint8_t>(px >> 16));
      written += 3;
    }
    for (; written < stride; ++written) d.push_back(0);
  }
  return d;
}

void TBitmap::LoadFromResourceName(uintptr_t instance, const std::string& name) {
  const std::vector<uint8_t>* data = FindResource(instance, TResourceType::Bitmap, name);
  if (!data) throw rtl::EResNotFound("Resource " + name + " not found");
  LoadFromBytes(*data);
}

TBitmap LoadBitmap(uintptr_t instance, const std::string& name) {
  TBitmap b;
  const std::vector<uint8_t>* data = FindResource(instance, TResourceType::Bitmap, name);
  if (!data) return b;
  try {
    b.LoadFromBytes(*data);
  } catch (const EInvalidGraphic&) {
    b.Clear();
  }
  return b;
}

void TPicture::LoadFromBytes(const std::vector<uint8_t>& data) {
  TPicture p;
  if (data.size() >= 24 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') {
    p.format_ = "png";
    p.width_ = static_cast<int>(Be32(data, 16));
    p.height_ = static_cast<int>(Be32(data, 20));
  } else if (data.size() >= 26 && data[0] == 'B' && data[1] == 'M') {
    TBitmap b;
    b.LoadFromBytes(data);
    p.format_ = "bmp";
    p.width_ = b.Width();
    p.height_ = b.Height();
  } else if (data.size() >= 22 && Le16(data, 0) == 0 && Le16(data, 2) == 1 && Le16(data, 4) > 0) {
    p.format_ = "ico";
    p.width_ = data[6] == 0 ? 256 : data[6];
    p.height_ = data[7] == 0 ? 256 : data[7];
  } else {
    throw EInvalidGraphic("Unknown picture file extension or format");
  }
  p.data_ = data;
  *this = std::move(p);
}

}  // namespace forms
