#pragma once
// Renderers of prepared pages: PDF (written directly, or through cairo for
// fonts the direct writer does not embed) and PNG through cairo, all with the
// same text code as the engine's measuring; plain text for tests and quick
// checks.
#include <string>
#include <vector>

#include "platform/report/PreparedPages.h"

namespace report {

struct TfrxPdfInfo {
  std::string Title, Author, Subject, Creator, Keywords;
};

/// Where a picture item's image goes: its top left corner and its scale
/// (image pixels to layout units); it is clipped to the item's box.
struct TfrxPicturePlacement {
  double X = 0, Y = 0, ScaleX = 1, ScaleY = 1;
};
TfrxPicturePlacement PlacePicture(const TfrxPictureItem& p);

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
