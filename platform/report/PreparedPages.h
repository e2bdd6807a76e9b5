#pragma once
// Prepared pages: the device-independent display list that the engine writes
// and the renderers (PDF, PNG, text) paint. Coordinates are layout units from
// the paper's top left corner.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/report/Layout.h"

namespace report {

/// A decoded picture (cairo's ARGB32, premultiplied), with the original bytes
/// when they are JPEG so that PDF output can embed them as they are.
struct TfrxImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  std::string Jpeg;
  uint64_t Hash = 0;  ///< of the source bytes; the same picture is stored once per file
};

/// Decodes BMP, PNG or JPEG bytes; raises EReportError for anything else.
std::shared_ptr<const TfrxImage> DecodeImage(const std::string& bytes);

struct TfrxFillItem {
  float X, Y, W, H;
  TColor Color;
};
struct TfrxLineItem {
  float X1, Y1, X2, Y2;
  float Width;
  TColor Color;
};
struct TfrxShapeItem {
  float X, Y, W, H;
  TfrxShapeKind Shape;
  TColor Fill;     ///< clNone: not filled
  TColor Stroke;   ///< clNone: no outline
  float LineWidth;
};
struct TfrxTextItem {
  float X, Y, W, H;     ///< the memo's box; text is clipped to it
  float GapX, GapY, LineSpacing;
  uint16_t Font;        ///< index into TfrxPreparedPages::Fonts()
  TfrxHAlign HAlign;
  TfrxVAlign VAlign;
  bool WordWrap;
  bool Html;            ///< Text holds b/i/u tags to render
  /// For a memo split across pages: the first line shown and how many (-1: all).
  int FirstLine = 0, LineCount = -1;
  std::string Text;
};
struct TfrxPictureItem {
  float X, Y, W, H;
  std::shared_ptr<const TfrxImage> Image;
  bool Center, Stretched, KeepAspectRatio;
};

using TfrxDisplayItem = std::variant<TfrxFillItem, TfrxLineItem, TfrxShapeItem, TfrxTextItem, TfrxPictureItem>;

struct TfrxPreparedPage {
  double Width = 0, Height = 0;  ///< layout units
  std::vector<TfrxDisplayItem> Items;  ///< in painting order
};

class TfrxPreparedPages {
 public:
  int Count() const { return static_cast<int>(pages_.size()); }
  const TfrxPreparedPage& Page(int index) const;  ///< EListError outside 0..Count-1
  TfrxPreparedPage& AddPage(double width, double height);
  TfrxPreparedPage& Last() { return pages_.back(); }
  void Clear();
  const std::vector<TfrxFont>& Fonts() const { return fonts_; }
  uint16_t FontIndex(const TfrxFont& font);

 private:
  std::vector<TfrxPreparedPage> pages_;
  std::vector<TfrxFont> fonts_;
};

}  // namespace report
