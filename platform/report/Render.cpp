/*
 * Paints prepared pages through cairo and lays them out as plain text. One routine,
 * DrawPreparedPage, walks a page's items in painting order for both PDF and PNG output; each
 * caller sets up a surface and a scale and checks cairo's status at the end. The PDF path first
 * offers the job to the direct writer, and when cairo does the work its pages share one picture
 * cache. The text path uses no cairo: it places the characters of the text items on a grid of
 * cells, then joins each row into a string.
 */
#include "platform/report/Render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/report/OutputFile.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/TextEngine.h"

namespace report {

// Cairo surfaces of the pictures of one output, one per picture.
struct TfrxPictureCache::Impl {
  ~Impl() {
    for (auto& [k, s] : map) cairo_surface_destroy(s);
  }
  // The key is the picture's address and the surface borrows its pixels without a copy, so a
  // picture must stay alive, at the same address, as long as the cache.
  cairo_surface_t* Get(const TfrxImage& img) {
    auto it = map.find(&img);
    if (it != map.end()) return it->second;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(img.Pixels.data())),
        CAIRO_FORMAT_ARGB32, img.Width, img.Height, img.Width * 4);
    // The same id on every page lets the PDF store the picture once.
    std::string id = std::to_string(img.Hash);
    // Cairo keeps the pointer and calls free on it when the surface lets go of the data, hence a
    // malloc copy and not the string's own buffer.
    unsigned char* idCopy = static_cast<unsigned char*>(malloc(id.size()));
    memcpy(idCopy, id.data(), id.size());
    cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_UNIQUE_ID, idCopy, id.size(), free, idCopy);
    if (!img.Jpeg.empty()) {
      unsigned char* jpg = static_cast<unsigned char*>(malloc(img.Jpeg.size()));
      memcpy(jpg, img.Jpeg.data(), img.Jpeg.size());
      cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, jpg, img.Jpeg.size(), free, jpg);
    }
    map.emplace(&img, s);
    return s;
  }
  std::unordered_map<const TfrxImage*, cairo_surface_t*> map;
};

namespace {

void SetColor(cairo_t* cr, TColor c) {
  // Red is the lowest byte and blue the third: 0x0000FF is pure red, 0xFF0000 pure blue. Bits
  // above the third byte are ignored.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

void ShapePath(cairo_t* cr, const TfrxShapeItem& s) {
  double x = s.X, y = s.Y, w = s.W, h = s.H;
  switch (s.Shape) {
    case TfrxShapeKind::skRectangle: cairo_rectangle(cr, x, y, w, h); break;
    case TfrxShapeKind::skRoundRectangle: {
      // The corner radius is 10 units, or half the shorter side when that side is under 20: a 12
      // by 40 box gets a radius of 6.
      double r = std::min({w, h, 20.0}) / 2;
      cairo_new_sub_path(cr);
      cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
      cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
      cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
      cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
      cairo_close_path(cr);
      break;
    }
    case TfrxShapeKind::skEllipse:
      // A zero scale would put the context into an error state that sticks, so a flat ellipse adds
      // no path. The matrix is restored before the outline is stroked, otherwise the pen would be
      // stretched along with the circle.
      if (w > 0 && h > 0) {
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
      }
      break;
    case TfrxShapeKind::skTriangle:
      cairo_move_to(cr, x + w / 2, y);
      cairo_line_to(cr, x + w, y + h);
      cairo_line_to(cr, x, y + h);
      cairo_close_path(cr);
      break;
    case TfrxShapeKind::skDiamond:
      cairo_move_to(cr, x + w / 2, y);
      cairo_line_to(cr, x + w, y + h / 2);
      cairo_line_to(cr, x + w / 2, y + h);
      cairo_line_to(cr, x, y + h / 2);
      cairo_close_path(cr);
      break;
    case TfrxShapeKind::skDiagonal1:
      cairo_move_to(cr, x, y + h);
      cairo_line_to(cr, x + w, y);
      break;
    case TfrxShapeKind::skDiagonal2:
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + w, y + h);
      break;
  }
}

void DrawPicture(cairo_t* cr, const TfrxPictureItem& p, TfrxPictureCache::Impl& cache) {
  if (!p.Image || p.Image->Width <= 0 || p.Image->Height <= 0) return;
  const TfrxImage& img = *p.Image;
  TfrxPicturePlacement at = PlacePicture(p);
  cairo_save(cr);
  cairo_rectangle(cr, p.X, p.Y, p.W, p.H);
  cairo_clip(cr);
  // Move first, then scale: the position is in layout units, and after the scaling one user unit
  // is one image pixel.
  cairo_translate(cr, at.X, at.Y);
  cairo_scale(cr, at.ScaleX, at.ScaleY);
  cairo_set_source_surface(cr, cache.Get(img), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The box an item may paint in, for skipping what is out of view.
struct Box {
  double x0, y0, x1, y1;
};
Box Bounds(const TfrxDisplayItem& item) {
  return std::visit(
      [](const auto& i) -> Box {
        using T = std::decay_t<decltype(i)>;
        if constexpr (std::is_same_v<T, TfrxLineItem>) {
          // On a slanted line a cap's corner lies about 0.71 of the width from the end point, so a
          // margin of the full width covers every direction.
          double m = i.Width;  // a square cap reaches half the width past each end
          return {std::min(i.X1, i.X2) - m, std::min(i.Y1, i.Y2) - m, std::max(i.X1, i.X2) + m,
                  std::max(i.Y1, i.Y2) + m};
        } else if constexpr (std::is_same_v<T, TfrxShapeItem>) {
          double m = i.LineWidth;
          return {i.X - m, i.Y - m, i.X + i.W + m, i.Y + i.H + m};
        } else {
          return {i.X, i.Y, i.X + i.W, i.Y + i.H};  // fills, and texts and pictures clipped to their box
        }
      },
      item);
}

void Check(cairo_status_t st, const std::string& what) {
  if (st != CAIRO_STATUS_SUCCESS)
    throw EReportError(what + ": " + cairo_status_to_string(st));
}

}  // namespace

TfrxPicturePlacement PlacePicture(const TfrxPictureItem& p) {
  TfrxPicturePlacement at{p.X, p.Y, 1, 1};
  if (!p.Image) return at;
  if (p.Stretched) {
    at.ScaleX = p.W / p.Image->Width;
    at.ScaleY = p.H / p.Image->Height;
    if (p.KeepAspectRatio) at.ScaleX = at.ScaleY = std::min(at.ScaleX, at.ScaleY);
  }
  if (p.Center) {
    at.X += (p.W - p.Image->Width * at.ScaleX) / 2;
    at.Y += (p.H - p.Image->Height * at.ScaleY) / 2;
  }
  return at;
}

TfrxPictureCache::TfrxPictureCache() : impl_(std::make_unique<Impl>()) {}
TfrxPictureCache::~TfrxPictureCache() = default;

void DrawPreparedPage(cairo_t* cr, const TfrxPreparedPages& pages, int pageIndex, double scale,
                      TfrxPictureCache* cache) {
  const TfrxPreparedPage& page = pages.Page(pageIndex);
  std::optional<TfrxPictureCache> own;
  TfrxPictureCache::Impl& pictures = cache ? cache->impl() : own.emplace().impl();
  TfrxTextEngine& text = TfrxTextEngine::Instance();
  cairo_save(cr);
  cairo_scale(cr, scale, scale);
  Box view;
  // Asked after the scaling, so the clip comes back in layout units and can be compared with the
  // items' boxes.
  cairo_clip_extents(cr, &view.x0, &view.y0, &view.x1, &view.y1);
  for (const auto& item : page.Items) {
    Box b = Bounds(item);
    if (b.x1 < view.x0 || b.x0 > view.x1 || b.y1 < view.y0 || b.y0 > view.y1) continue;
    if (auto* f = std::get_if<TfrxFillItem>(&item)) {
      SetColor(cr, f->Color);
      cairo_rectangle(cr, f->X, f->Y, f->W, f->H);
      cairo_fill(cr);
    } else if (auto* l = std::get_if<TfrxLineItem>(&item)) {
      SetColor(cr, l->Color);
      cairo_set_line_width(cr, l->Width);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
      cairo_move_to(cr, l->X1, l->Y1);
      cairo_line_to(cr, l->X2, l->Y2);
      cairo_stroke(cr);
    } else if (auto* s = std::get_if<TfrxShapeItem>(&item)) {
      ShapePath(cr, *s);
      if (s->Fill != clNone) {
        SetColor(cr, s->Fill);
        cairo_fill_preserve(cr);
      }
      if (s->Stroke != clNone) {
        SetColor(cr, s->Stroke);
        cairo_set_line_width(cr, s->LineWidth);
        cairo_stroke(cr);
      }
      // A stroke uses up the path, but a shape without an outline still has it here; left in place
      // it would be painted again as part of the next item.
      cairo_new_path(cr);
    } else if (auto* t = std::get_if<TfrxTextItem>(&item)) {
      text.Draw(cr, *t, pages.Fonts()[t->Font]);
    } else if (auto* p = std::get_if<TfrxPictureItem>(&item)) {
      DrawPicture(cr, *p, pictures);
    }
  }
  cairo_restore(cr);
}

void RenderPdf(const TfrxPreparedPages& pages, const std::string& fileName, const TfrxPdfInfo& info,
               const TfrxPageProgress& progress) {
  if (WritePdfDirect(pages, fileName, info, progress)) return;
  constexpr double k = 72.0 / 96.0;  // layout units to points
  double w0 = pages.Count() ? pages.Page(0).Width : 794, h0 = pages.Count() ? pages.Page(0).Height : 1123;
  // Declared before the surface because cairo calls back into it until the surface is finished.
  TfrxOutputFile file(fileName, "PDF");
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* out, const unsigned char* data, unsigned int n) {
        auto* f = static_cast<TfrxOutputFile*>(out);
        f->Write(reinterpret_cast<const char*>(data), n);
        return f->Failed() ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
      },
      &file, w0 * k, h0 * k);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_status_t st = cairo_surface_status(surface);
    // Destroyed before Check, which raises here; the status was copied out first.
    cairo_surface_destroy(surface);
    Check(st, "cannot write the PDF file '" + fileName + "'");
  }
  cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_5);
  auto meta = [&](cairo_pdf_metadata_t m, const std::string& v) {
    if (!v.empty()) cairo_pdf_surface_set_metadata(surface, m, v.c_str());
  };
  meta(CAIRO_PDF_METADATA_TITLE, info.Title);
  meta(CAIRO_PDF_METADATA_AUTHOR, info.Author);
  meta(CAIRO_PDF_METADATA_SUBJECT, info.Subject);
  meta(CAIRO_PDF_METADATA_CREATOR, info.Creator);
  meta(CAIRO_PDF_METADATA_KEYWORDS, info.Keywords);
  {
    TfrxPictureCache cache;  // must outlive the pages that use its surfaces
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < pages.Count(); ++i) {
      const TfrxPreparedPage& page = pages.Page(i);
      // Cairo takes a new size only before anything is drawn on the page, so this has to come
      // first for pages of different sizes to work. A width of 800 units gives 600 points.
      cairo_pdf_surface_set_size(surface, page.Width * k, page.Height * k);
      DrawPreparedPage(cr, pages, i, k, &cache);
      cairo_show_page(cr);
      if (progress) progress(i + 1, pages.Count());
    }
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the file through the callback, so the surface's status is read
    // after it. An error of the context itself takes precedence.
    cairo_surface_finish(surface);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // A failed write has the system's reason; the file goes either way.
    if (st != CAIRO_STATUS_SUCCESS && !file.Failed()) Check(st, "cannot write the PDF file '" + fileName + "'");
    file.Finish();
  }
}

void RenderPng(const TfrxPreparedPages& pages, int pageIndex, const std::string& fileName, double dpi) {
  const TfrxPreparedPage& page = pages.Page(pageIndex);
  double k = dpi / 96.0;
  // Part of a pixel counts as a whole one, but the small allowance keeps rounding noise from
  // adding another: 793.7 becomes 794, and 794.0000001 stays 794.
  int w = static_cast<int>(std::ceil(page.Width * k - 1e-6)), h = static_cast<int>(std::ceil(page.Height * k - 1e-6));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  // DrawPreparedPage paints no paper, and a new RGB24 surface starts out black.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  DrawPreparedPage(cr, pages, pageIndex, k);
  cairo_surface_flush(surface);
  cairo_destroy(cr);
  // Writing a surface that could not be created returns the error of its creation, so one check
  // covers both cases.
  cairo_status_t st = cairo_surface_write_to_png(surface, fileName.c_str());
  cairo_surface_destroy(surface);
  Check(st, "cannot write the PNG file '" + fileName + "'");
}

// --- text ---------------------------------------------------------------------
namespace {

// A character of the page's texts as a cell of the grid: where its bytes are
// among the texts kept for the page; a cell of no bytes is a blank.
struct Cell {
  uint32_t at = 0;
  uint32_t n = 0;
};

// Owns a copy of the bytes of the page's texts, because a display item is replaced when the
// iterator moves on. Cells hold offsets and not pointers, so they stay valid when the string
// grows.
class PageCells {
 public:
  // The code points of `s` as cells.
  void CodePoints(std::string_view s, std::vector<Cell>& out) {
    out.clear();
    const uint32_t base = static_cast<uint32_t>(keep_.size());
    keep_.append(s);
    for (size_t i = 0; i < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
      // else four. A sequence cut off by the end of the text is shortened to what is there.
      size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      n = std::min(n, s.size() - i);
      out.push_back({base + static_cast<uint32_t>(i), static_cast<uint32_t>(n)});
      i += n;
    }
  }
  bool Space(Cell c) const { return c.n == 1 && keep_[c.at] == ' '; }
  // A cell that shows nothing: a blank of the grid, or a blank of a text.
  bool Free(Cell c) const { return c.n == 0 || Space(c); }
  // Cells first..last, `count` of them: blanks, or cells whose bytes follow
  // one another.
  void Append(std::string& o, Cell first, Cell last, size_t count) const {
    if (first.n == 0) o.append(count, ' ');
    else o.append(keep_, first.at, last.at + last.n - first.at);
  }

 private:
  std::string keep_;
};

// A line of a text: cells [begin, end) of the text's cells.
struct Span {
  size_t begin, end;
  size_t size() const { return end - begin; }
};

// Splits a line into chunks of at most `width` characters at blanks; a word
// longer than the width stays whole on a row of its own.
void WrapCells(const PageCells& cells, const std::vector<Cell>& text, Span line, size_t width,
               std::vector<Span>& rows) {
  const size_t first = rows.size();
  size_t i = line.begin;
  while (i < line.end) {
    size_t end = std::min(line.end, i + width);
    if (end < line.end) {
      // The search starts at the cell just past the width, so a word that ends exactly at the
      // width still fits. With width 5, "aaa bbb cc" gives "aaa", "bbb" and "cc"; with width 7 it
      // gives "aaa bbb" and "cc".
      size_t cut = end;
      while (cut > i && !cells.Space(text[cut])) --cut;
      if (cut > i) {
        end = cut;
      } else {
        while (end < line.end && !cells.Space(text[end])) ++end;
      }
    }
    rows.push_back({i, end});
    i = end;
    while (i < line.end && cells.Space(text[i])) ++i;
  }
  // An empty line gets an empty row, so that blank lines keep their place in the text.
  if (rows.size() == first) rows.push_back({line.begin, line.begin});
}

}  // namespace

std::vector<std::string> RenderPageText(const TfrxPreparedPages& pages, int pageIndex,
                                        double cellWidth, double cellHeight) {
  const TfrxPreparedPage& page = pages.Page(pageIndex);
  PageCells cells;
  std::vector<std::vector<Cell>> grid;
  // The cells are wider than most of a page's letters, so a text may need
  // more cells than its box has; what is left over is written after every
  // box, where it runs into blank cells only.
  struct Overflow {
    size_t row, col;
    std::vector<Cell> rest;
  };
  std::vector<Overflow> overflows;
  // The text being placed: its cells, its lines, and the lines wrapped.
  std::vector<Cell> text, part;
  std::vector<Span> lines, wrapped;
  for (const auto& item : page.Items) {
    auto* t = std::get_if<TfrxTextItem>(&item);
    if (!t || t->Text.empty()) continue;
    const std::string stripped = t->Html ? StripHtml(t->Text) : std::string();
    const std::string_view source = t->Html ? std::string_view(stripped) : std::string_view(t->Text);
    int col = static_cast<int>(std::lround(t->X / cellWidth));
    int row = static_cast<int>(std::lround(t->Y / cellHeight));
    // Even the smallest box gets one column and one row. A further row counts once three quarters
    // of it fits: with cells 12 high, 21 units give 2 rows and 20 give 1.
    size_t width = std::max<long>(1, std::lround(t->W / cellWidth));
    size_t maxRows = std::max<long>(1, static_cast<long>(t->H / cellHeight + 0.25));
    text.clear();
    lines.clear();
    size_t start = 0;
    // The test includes the end position, so a text that ends in a newline yields a last, empty
    // line.
    while (start <= source.size()) {
      size_t nl = source.find('\n', start);
      std::string_view ln = source.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      if (!ln.empty() && ln.back() == '\r') ln.remove_suffix(1);
      const size_t from = text.size();
      cells.CodePoints(ln, part);
      text.insert(text.end(), part.begin(), part.end());
      lines.push_back({from, text.size()});
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
    // Wrapping that would push words out of the box's rows is left undone:
    // a line running on is easier to read than a line that lost its end.
    if (t->WordWrap) {
      wrapped.clear();
      for (const Span& ln : lines) WrapCells(cells, text, ln, width, wrapped);
      if (wrapped.size() <= maxRows || lines.size() > maxRows) lines.swap(wrapped);
    }
    size_t first = static_cast<size_t>(std::max(0, t->FirstLine));
    size_t count = t->LineCount < 0 ? lines.size() : static_cast<size_t>(t->LineCount);
    size_t shown = 0;
    for (size_t li = first; li < lines.size() && shown < count && shown < maxRows; ++li, ++shown) {
      Span ln = lines[li];
      size_t r = static_cast<size_t>(row) + shown;
      // A line too long for its box keeps its first cells, and the rest is set aside to go on at
      // the next column. The cut also keeps the subtractions for the padding below from wrapping
      // around zero.
      if (ln.size() > width) {
        overflows.push_back({r, static_cast<size_t>(std::max(0, col)) + width,
                             std::vector<Cell>(text.begin() + static_cast<long>(ln.begin + width),
                                               text.begin() + static_cast<long>(ln.end))});
        ln.end = ln.begin + width;
      }
      size_t pad = 0;
      // In a box 10 cells wide, a line of 4 gets a pad of 6 when right aligned and 3 when centred.
      if (t->HAlign == TfrxHAlign::haRight) pad = width - ln.size();
      else if (t->HAlign == TfrxHAlign::haCenter) pad = (width - ln.size()) / 2;
      if (grid.size() <= r) grid.resize(r + 1);
      auto& g = grid[r];
      size_t c0 = static_cast<size_t>(std::max(0, col)) + pad;
      if (g.size() < c0 + ln.size()) g.resize(c0 + ln.size());
      std::copy(text.begin() + static_cast<long>(ln.begin), text.begin() + static_cast<long>(ln.end),
                g.begin() + static_cast<long>(c0));
    }
  }
  // A rest is written whole, with a blank after it, or not at all.
  for (const Overflow& o : overflows) {
    auto& g = grid[o.row];
    bool free = true;
    // The one extra cell keeps the rest from touching the text after it; cells past the row's end
    // count as free. Rests are placed in painting order, so an earlier one can take the room of a
    // later one.
    for (size_t k = o.col; k < o.col + o.rest.size() + 1 && k < g.size() && free; ++k) free = cells.Free(g[k]);
    if (!free) continue;
    if (g.size() < o.col + o.rest.size()) g.resize(o.col + o.rest.size());
    for (size_t k = 0; k < o.rest.size(); ++k) g[o.col + k] = o.rest[k];
  }
  std::vector<std::string> out;
  out.reserve(grid.size());
  for (auto& g : grid) {
    std::string s;
    // Cells that follow one another in the kept texts go in one piece.
    for (size_t i = 0; i < g.size();) {
      size_t j = i + 1;
      if (g[i].n == 0) {
        while (j < g.size() && g[j].n == 0) ++j;
      } else {
        while (j < g.size() && g[j].n != 0 && g[j].at == g[j - 1].at + g[j - 1].n) ++j;
      }
      cells.Append(s, g[i], g[j - 1], j - i);
      i = j;
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    // Empty rows within the page are kept, so that a line's index is its grid row; those after the
    // last text are dropped.
    out.push_back(std::move(s));
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace report
