#pragma once
// Text measuring and drawing through pango. One font map at a fixed
// resolution, no hinting and unrounded glyph positions, so a memo measures the
// same when the engine paginates and when PDF or PNG output draws it.
#include <string>
#include <vector>

#include "platform/report/PreparedPages.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoGlyphItem PangoGlyphItem;

namespace report {

struct TfrxTextMetrics {
  double Height = 0;                ///< of all lines, gaps not included
  std::vector<double> LineBottoms;  ///< bottom of each line from the text's top
};

/// The family that is used for `family` on every system: the layouts' Windows
/// families map to their metric-compatible free fonts.
std::string MapFontFamily(const std::string& family);
/// Pango markup for a text with b, i and u tags; everything else is escaped.
std::string HtmlToMarkup(const std::string& text);
/// The text without its b, i and u tags.
std::string StripHtml(const std::string& text);

/// Where the lines of a text item go. Lines First..Last-1 are shown; the
/// baseline of a line is OriginY plus the line's baseline in the layout, and
/// its left edge OriginX plus the line's x.
struct TfrxTextPlacement {
  PangoLayout* Layout = nullptr;  ///< owned by the engine's cache: valid until its next call
  double OriginX = 0, OriginY = 0;
  int First = 0, Last = 0, LineCount = 0;
};

/// A text item drawn as one run of glyphs: the pen starts at (X, Baseline).
struct TfrxGlyphLine {
  PangoGlyphItem* Run = nullptr;  ///< owned by the engine: valid until its next call
  const char* Text = nullptr;     ///< the text that the run's offsets index
  double X = 0, Baseline = 0;
  /// Where the glyphs' ink reaches from the pen, in pango units (as
  /// pango_glyph_string_extents gives it).
  int InkX = 0, InkY = 0, InkWidth = 0, InkHeight = 0;
};

class TfrxTextEngine {
 public:
  static TfrxTextEngine& Instance();
  TfrxTextMetrics Measure(const std::string& text, const TfrxFont& font, double boxWidth,
                          double gapX, bool wordWrap, bool html, TfrxHAlign align,
                          double lineSpacing);
  /// Lays the item out as Draw shows it; Layout is null for an empty text.
  TfrxTextPlacement Place(const TfrxTextItem& item, const TfrxFont& font);
  /// Shapes the item the way its layout would, without building one, when it
  /// is a single line of plain text that its own font covers: most texts of a
  /// report (codes, names, amounts). False for everything else, which goes
  /// through Place.
  bool ShapeLine(const TfrxTextItem& item, const TfrxFont& font, TfrxGlyphLine& out);
  /// Draws the item on `cr`, whose user space is in layout units.
  void Draw(cairo_t* cr, const TfrxTextItem& item, const TfrxFont& font);

 private:
  TfrxTextEngine();
  ~TfrxTextEngine();
  struct Impl;
  Impl* impl_;
};

}  // namespace report
