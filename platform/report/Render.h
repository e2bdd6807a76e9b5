#pragma once
// Renderers of prepared pages: PDF (written directly, or through cairo for
// fonts the direct writer does not embed), PNG and the screen through one
// cairo drawing routine, all with the same text code as the engine's
// measuring; plain text for tests and quick checks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/PreparedPages.h"

typedef struct _cairo cairo_t;

namespace report {

/// Told after each page written: how many so far and how many in all.
using TfrxPageProgress = std::function<void(int done, int total)>;

struct TfrxPdfInfo {
  std::string Title, Author, Subject, Creator, Keywords;
};

/// Where a picture item's image goes: its top left corner and its scale
/// (image pixels to layout units); it is clipped to the item's box.
struct TfrxPicturePlacement {
  double X = 0, Y = 0, ScaleX = 1, ScaleY = 1;
};
TfrxPicturePlacement PlacePicture(const TfrxPictureItem& p);

/// The pictures of one output made ready for cairo, each once, so that a
/// picture on every page is stored once in a PDF. It must outlive the
/// drawing it served, and the pages whose pictures it holds.
class TfrxPictureCache {
 public:
  TfrxPictureCache();
  ~TfrxPictureCache();
  TfrxPictureCache(const TfrxPictureCache&) = delete;
  TfrxPictureCache& operator=(const TfrxPictureCache&) = delete;
  struct Impl;  ///< the renderer's own
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

/// Draws page `pageIndex` onto `cr` with its top left corner at the current
/// origin, `scale` device units to the layout unit; paints no paper. What
/// lies wholly outside the clip is skipped, so a screen that shows part of a
/// page draws only that part. Pictures go through `cache` when given.
void DrawPreparedPage(cairo_t* cr, const TfrxPreparedPages& pages, int pageIndex, double scale = 1,
                      TfrxPictureCache* cache = nullptr);

/// Writes every page to one PDF file (fonts embedded as subsets, each picture
/// stored once). Raises EReportError when the file cannot be written.
/// `progress`, when set, is told after every page.
void RenderPdf(const TfrxPreparedPages& pages, const std::string& fileName,
               const TfrxPdfInfo& info = {}, const TfrxPageProgress& progress = {});
/// Writes one page as a PNG image at `dpi` dots per inch.
void RenderPng(const TfrxPreparedPages& pages, int pageIndex, const std::string& fileName,
               double dpi = 96);
/// One page as text: each text is put at its place on a grid of cells
/// `cellWidth` by `cellHeight` layout units; trailing blanks are cut.
std::vector<std::string> RenderPageText(const TfrxPreparedPages& pages, int pageIndex,
                                        double cellWidth = 6, double cellHeight = 12);

}  // namespace report
