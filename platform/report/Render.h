#pragma once
// Renderers of prepared pages: PDF and PNG through cairo (the same text code
// as the engine's measuring), and plain text for tests and quick checks.
#include <string>
#include <vector>

#include "platform/report/PreparedPages.h"

namespace report {

struct TfrxPdfInfo {
  std::string Title, Author, Subject, Creator, Keywords;
};

/// Writes every page to one PDF file (fonts embedded as subsets, each picture
/// stored once). Raises EReportError when the file cannot be written.
void RenderPdf(const TfrxPreparedPages& pages, const std::string& fileName,
               const TfrxPdfInfo& info = {});
/// Writes one page as a PNG image at `dpi` dots per inch.
void RenderPng(const TfrxPreparedPages& pages, int pageIndex, const std::string& fileName,
               double dpi = 96);
/// One page as text: each text is put at its place on a grid of cells
/// `cellWidth` by `cellHeight` layout units; trailing blanks are cut.
std::vector<std::string> RenderPageText(const TfrxPreparedPages& pages, int pageIndex,
                                        double cellWidth = 6, double cellHeight = 12);

}  // namespace report
