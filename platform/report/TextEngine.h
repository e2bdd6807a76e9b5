#pragma once
// Text measuring and drawing through pango. One font map at a fixed
// resolution, no hinting and unrounded glyph positions, so a memo measures the
// same when the engine paginates and when PDF or PNG output draws it.
#include <string>
#include <vector>

#include "platform/report/PreparedPages.h"

typedef struct _cairo cairo_t;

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

class TfrxTextEngine {
 public:
  static TfrxTextEngine& Instance();
  TfrxTextMetrics Measure(const std::string& text, const TfrxFont& font, double boxWidth,
                          double gapX, bool wordWrap, bool html, TfrxHAlign align,
                          double lineSpacing);
  /// Draws the item on `cr`, whose user space is in layout units.
  void Draw(cairo_t* cr, const TfrxTextItem& item, const TfrxFont& font);

 private:
  TfrxTextEngine();
  ~TfrxTextEngine();
  struct Impl;
  Impl* impl_;
};

}  // namespace report
