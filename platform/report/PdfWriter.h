#pragma once
// A PDF writer for prepared pages that emits the page content itself: the
// texts are laid out by the same text engine as every other output (so the
// metrics match the PNG and the pagination), and their glyphs are written as
// they are placed, with TrueType fonts embedded as subsets once per file.
// Much faster than drawing through a general graphics library for long
// reports, whose pages are thousands of short texts and frame lines.
#include <string>

#include "platform/report/Render.h"

namespace report {

/// Writes the pages to `fileName`. Returns false, with the file removed, when
/// the pages need something this writer does not embed (a font that is not
/// TrueType, or one that is emboldened or slanted by the font system); the
/// caller then uses the general renderer. Raises EReportError when the file
/// cannot be written. `progress`, when set, is told after every page.
bool WritePdfDirect(const TfrxPreparedPages& pages, const std::string& fileName, const TfrxPdfInfo& info,
                    const TfrxPageProgress& progress = {});

}  // namespace report
