#pragma once
// What a prepared report shows, held against what it showed when its
// reference was made: the PDF's text as pdftotext lays it out, every PDF page
// as poppler rasterizes it without anti-aliasing (geometry and colour, not
// the order in which edges were smoothed), and every prepared page, item by
// item, with a digest of its pixels as the preview and the PNG output draw
// it. A report that shows when it ran is made on a clock that stands still
// (rtl::SetClock), so that nothing in it changes from run to run: a blanked
// time would still move the words around it. The reference lives
// in the source tree beside the test; ZEN_UPDATE_REFERENCE=1 writes it anew
// instead of comparing. What differs is left in the build tree for a look.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/report/Render.h"
#include "tests/report/Shell.h"
#include "tests/support/TempDir.h"

namespace zentest {

namespace reference_detail {

namespace fs = std::filesystem;

inline bool Updating() {
  const char* v = std::getenv("ZEN_UPDATE_REFERENCE");
  return v && *v && std::string(v) != "0";
}

// Pixel by pixel; on a difference, says how many pixels and where the first is.
inline ::testing::AssertionResult SameImage(const std::string& expected, const std::string& actual) {
  cairo_surface_t* a = cairo_image_surface_create_from_png(expected.c_str());
  cairo_surface_t* b = cairo_image_surface_create_from_png(actual.c_str());
  struct Free {
    cairo_surface_t *a, *b;
    ~Free() {
      cairo_surface_destroy(a);
      cairo_surface_destroy(b);
    }
  } release{a, b};
  if (cairo_surface_status(a) != CAIRO_STATUS_SUCCESS)
    return ::testing::AssertionFailure() << "no reference image " << expected;
  if (cairo_surface_status(b) != CAIRO_STATUS_SUCCESS)
    return ::testing::AssertionFailure() << "cannot read " << actual;
  const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
    return ::testing::AssertionFailure() << "the page is " << cairo_image_surface_get_width(b) << " x "
                                         << cairo_image_surface_get_height(b) << " pixels, not " << w << " x " << h;
  const bool alpha = cairo_image_surface_get_format(a) == CAIRO_FORMAT_ARGB32;
  const uint32_t mask = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  long differ = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < h; ++y) {
    auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
    auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
    for (int x = 0; x < w; ++x)
      if ((ra[x] & mask) != (rb[x] & mask)) {
        if (differ++ == 0) fx = x, fy = y;
      }
  }
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels differ, the first at " << fx << ", " << fy;
}

// Every float as it is held, so that a change of the smallest step shows.
inline std::string F(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// A digest of a drawn page's pixels.
inline std::string PixelDigest(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  uint64_t h = 1469598103934665603ull;
  const int w = cairo_image_surface_get_width(s), rows = cairo_image_surface_get_height(s);
  for (int y = 0; y < rows; ++y) {
    auto* r = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < w; ++x) h = (h ^ (r[x] & 0x00FFFFFFu)) * 1099511628211ull;
  }
  cairo_surface_destroy(s);
  char b[40];
  std::snprintf(b, sizeof b, "%dx%d %016llx", w, rows, static_cast<unsigned long long>(h));
  return b;
}

// The prepared pages as text: the fonts, then each page's items in painting
// order with every value they hold, and the digest of the page as drawn.
inline std::string Listing(const report::TfrxPreparedPages& pages, const std::string& drawnFolder) {
  using namespace report;
  std::string o;
  for (size_t i = 0; i < pages.Fonts().size(); ++i) {
    const TfrxFont& f = pages.Fonts()[i];
    o += "font " + std::to_string(i) + " " + f.Name + " " + F(f.Height) + " " + std::to_string(f.Style) + " " +
         std::to_string(f.Color) + "\n";
  }
  for (int p = 0; p < pages.Count(); ++p) {
    const TfrxPreparedPage& page = pages.Page(p);
    const std::string drawn = drawnFolder + "/page-" + std::to_string(p + 1) + ".png";
    RenderPng(pages, p, drawn);
    o += "page " + std::to_string(p + 1) + " " + F(page.Width) + " " + F(page.Height) + " drawn " +
         PixelDigest(drawn) + "\n";
    for (const TfrxDisplayItem& item : page.Items) {
      if (auto* f = std::get_if<TfrxFillItem>(&item)) {
        o += "  fill " + F(f->X) + " " + F(f->Y) + " " + F(f->W) + " " + F(f->H) + " " + std::to_string(f->Color);
      } else if (auto* l = std::get_if<TfrxLineItem>(&item)) {
        o += "  line " + F(l->X1) + " " + F(l->Y1) + " " + F(l->X2) + " " + F(l->Y2) + " " + F(l->Width) + " " +
             std::to_string(l->Color);
      } else if (auto* s = std::get_if<TfrxShapeItem>(&item)) {
        o += "  shape " + F(s->X) + " " + F(s->Y) + " " + F(s->W) + " " + F(s->H) + " " +
             std::to_string(static_cast<int>(s->Shape)) + " " + std::to_string(s->Fill) + " " +
             std::to_string(s->Stroke) + " " + F(s->LineWidth);
      } else if (auto* t = std::get_if<TfrxTextItem>(&item)) {
        o += "  text " + F(t->X) + " " + F(t->Y) + " " + F(t->W) + " " + F(t->H) + " " + F(t->GapX) + " " +
             F(t->GapY) + " " + F(t->LineSpacing) + " " + std::to_string(t->Font) + " " +
             std::to_string(static_cast<int>(t->HAlign)) + " " + std::to_string(static_cast<int>(t->VAlign)) + " " +
             std::to_string(t->WordWrap) + std::to_string(t->Html) + " " + std::to_string(t->FirstLine) + " " +
             std::to_string(t->LineCount) + " [" + t->Text + "]";
      } else if (auto* pic = std::get_if<TfrxPictureItem>(&item)) {
        o += "  picture " + F(pic->X) + " " + F(pic->Y) + " " + F(pic->W) + " " + F(pic->H) + " " +
             (pic->Image ? std::to_string(pic->Image->Width) + "x" + std::to_string(pic->Image->Height) : "none") +
             " " + std::to_string(pic->Center) + std::to_string(pic->Stretched) + std::to_string(pic->KeepAspectRatio);
      }
      o += "\n";
    }
  }
  return o;
}

inline void Check(const fs::path& ref, const fs::path& got, bool image) {
  SCOPED_TRACE(ref.filename().string());
  if (Updating()) {
    fs::create_directories(ref.parent_path());
    fs::copy_file(got, ref, fs::copy_options::overwrite_existing);
    return;
  }
  ::testing::AssertionResult same = ::testing::AssertionSuccess();
  if (image) {
    same = SameImage(ref.string(), got.string());
  } else {
    const std::string want = ReadFile(ref.string()), have = ReadFile(got.string());
    if (want.empty()) same = ::testing::AssertionFailure() << "no reference " << ref;
    else if (want != have) same = ::testing::AssertionFailure() << "the text differs";
  }
  if (!same) {
    const fs::path keep = fs::path(ZEN_BINARY_DIR) / "reference-differences" / ref.filename();
    fs::create_directories(keep.parent_path());
    fs::copy_file(got, keep, fs::copy_options::overwrite_existing);
  }
  EXPECT_TRUE(same) << "(what the code makes now is in " << fs::path(ZEN_BINARY_DIR) / "reference-differences"
                    << ")";
}

}  // namespace reference_detail

/// Holds the report `name` against its reference in `folder` (a path in the
/// source tree): the exported PDF at `pdf`, and the prepared pages it came
/// from.
inline void CheckReference(const std::string& folder, const std::string& name, const report::TfrxPreparedPages& pages,
                           const std::string& pdf) {
  namespace fs = std::filesystem;
  using reference_detail::Check;
  if (!Have("pdftotext") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  const fs::path ref = fs::path(folder);
  TempDir dir;
  ShRun text = Sh("pdftotext -layout '" + pdf + "' '" + dir.file(name + ".txt") + "'");
  ASSERT_EQ(text.status, 0) << text.out;
  Check(ref / (name + ".txt"), dir.file(name + ".txt"), false);
  // 96 dots an inch: one layout unit, one pixel.
  ShRun ppm = Sh("pdftoppm -r 96 -aa no -aaVector no -png '" + pdf + "' '" + dir.file("pdf") + "'");
  ASSERT_EQ(ppm.status, 0) << ppm.out;
  const int digits = static_cast<int>(std::to_string(pages.Count()).size());
  for (int i = 0; i < pages.Count(); ++i) {
    std::string n = std::to_string(i + 1);
    const std::string padded = std::string(static_cast<size_t>(std::max(0, digits - static_cast<int>(n.size()))), '0') + n;
    Check(ref / (name + "-" + n + ".png"), dir.file("pdf-" + padded + ".png"), true);
  }
  EXPECT_FALSE(fs::exists(dir.file("pdf-" + std::to_string(pages.Count() + 1) + ".png"))) << "a page too many";
  {
    std::ofstream out(dir.file(name + "-pages.txt"), std::ios::binary);
    out << reference_detail::Listing(pages, dir.str());
  }
  Check(ref / (name + "-pages.txt"), dir.file(name + "-pages.txt"), false);
}

}  // namespace zentest
