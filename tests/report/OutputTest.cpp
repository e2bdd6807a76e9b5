#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <jpeglib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/report/PDFExport.h"
#include "platform/report/Printer.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/TextEngine.h"
#include "tests/report/MemDataSet.h"
#include "tests/report/Shell.h"
#include "tests/support/TempDir.h"

using namespace report;
using rtl::Variant;
using zentest::MemDataSet;
using zentest::Have;
using zentest::Sh;
using zentest::ShRun;

namespace {

// A tiny PNG made with cairo: 4 x 2 pixels, red.
std::string RedPng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 2);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string out;
  cairo_surface_write_to_png_stream(
      s,
      [](void* c, const unsigned char* d, unsigned int n) {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &out);
  cairo_surface_destroy(s);
  return out;
}

// A 2 x 2 BMP, 24 bits, bottom-up: blue, green on the lower row; red, white on the upper.
std::string Bmp() {
  auto le = [](std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string b = "BM";
  le(b, 14 + 40 + 16, 4); le(b, 0, 4); le(b, 54, 4);
  le(b, 40, 4); le(b, 2, 4); le(b, 2, 4); le(b, 1, 2); le(b, 24, 2); le(b, 0, 4); le(b, 16, 4);
  le(b, 2835, 4); le(b, 2835, 4); le(b, 0, 4); le(b, 0, 4);
  b += std::string("\xFF\x00\x00\x00\xFF\x00", 6) + std::string(2, '\0');  // blue, green + padding
  b += std::string("\x00\x00\xFF\xFF\xFF\xFF", 6) + std::string(2, '\0');  // red, white + padding
  return b;
}

std::string Jpeg(int w, int h) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3, 0x40);
  while (c.next_scanline < c.image_height) {
    unsigned char* r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char*>(mem), size);
  free(mem);
  jpeg_destroy_compress(&c);
  return out;
}

const char* kSpanish[] = {"Nómina - Reporte cadena de encargos", "IDENTIFICACIÓN", "DENOMINACIÓN DEL CARGO",
                          "SUELDO BÁSICO", "FECHA DE POSESIÓN", "Página: 1", "Peña Muñoz, Begoña"};

// A report of `rows` rows under a header with the company logo and the
// Spanish captions; bold headings, an italic footer.
struct Fixture {
  MemDataSet empresa{"QryGnEmpre", {"NOM_EMPR", "BMP_REPO"}};
  MemDataSet q{"Q", {"N", "NOMBRE"}};
  TfrxReport r;
  explicit Fixture(int rows, const std::string& logo) {
    empresa.SetRows({MemDataSet::Row{{"NOM_EMPR", Variant("Empresa Ñandú")}, {"BMP_REPO", Variant(logo)}}});
    std::vector<MemDataSet::Row> rs;
    for (int i = 1; i <= rows; ++i)
      rs.push_back({{"N", Variant(double(i))}, {"NOMBRE", Variant("Peña Muñoz, Begoña")}});
    q.SetRows(rs);
    r.LoadFromText(R"(<report><page name="P" paper="5" width="355.6" height="215.9" orientation="landscape" margins="10">
      <pageheader name="PH" height="108" stretched="true">
        <picture name="Picture1" left="0" top="0" width="151.18" height="94.49" dataset="QryGnEmpre" field="BMP_REPO" center="true"/>
        <memo name="E" left="151.18" top="11.34" width="489.54" height="34.9" fontheight="-13" fontstyle="bold" stretch="maxheight">[QryGnEmpre."NOM_EMPR"]</memo>
        <memo name="Memo1" left="151.18" top="63.24" width="453.54" height="15.12" fontheight="-11" fontstyle="bold">Nómina - Reporte cadena de encargos</memo>
        <sysmemo name="SysMemo1" left="642.52" top="30.24" width="98.27" height="15.12" fontheight="-8" fontstyle="bold" valign="center">Página: [PAGE#]</sysmemo>
      </pageheader>
      <groupheader name="GH" height="36" condition="1">
        <memo name="H1" left="0" top="0" width="200" height="36" fontheight="-9" frame="all">IDENTIFICACIÓN</memo>
        <memo name="H2" left="200" top="0" width="200" height="36" fontheight="-9" frame="all" halign="center">DENOMINACIÓN DEL CARGO</memo>
        <memo name="H3" left="400" top="0" width="92" height="36" fontheight="-9" frame="all" halign="center">SUELDO BÁSICO</memo>
        <memo name="H4" left="492" top="0" width="120" height="36" fontheight="-9" frame="all" halign="center">FECHA DE POSESIÓN</memo>
      </groupheader>
      <masterdata name="M" height="12" dataset="Q">
        <memo name="C1" left="0" top="0" width="200" height="12" fontheight="-9" frame="left right" halign="right" format="###,###,###,###">[Q."N"]</memo>
        <memo name="C2" left="200" top="0" width="200" height="12" fontheight="-9" frame="left right">[Q."NOMBRE"]</memo>
      </masterdata>
      <pagefooter name="PF" height="15.12"><memo name="F" left="604.72" top="0" width="136.06" height="15.12" fontheight="-11" fontstyle="italic">Ferrowind</memo></pagefooter>
    </page></report>)");
    r.AddDataSet(&empresa);
    r.AddDataSet(&q);
  }
};

}  // namespace

TEST(Images, DecodesBmpPngAndJpeg) {
  auto png = DecodeImage(RedPng());
  EXPECT_EQ(png->Width, 4);
  EXPECT_EQ(png->Height, 2);
  EXPECT_EQ(png->Pixels[0], 0xFFFF0000u);
  auto bmp = DecodeImage(Bmp());
  ASSERT_EQ(bmp->Width, 2);
  EXPECT_EQ(bmp->Pixels[0], 0xFFFF0000u);  // top left: red
  EXPECT_EQ(bmp->Pixels[1], 0xFFFFFFFFu);
  EXPECT_EQ(bmp->Pixels[2], 0xFF0000FFu);  // bottom left: blue
  EXPECT_EQ(bmp->Pixels[3], 0xFF00FF00u);
  std::string jpg = Jpeg(8, 4);
  auto j = DecodeImage(jpg);
  EXPECT_EQ(j->Width, 8);
  EXPECT_EQ(j->Jpeg, jpg);  // kept for the PDF as it is
  for (const std::string& bad : {std::string("GIF89a"), std::string("\x89PNG broken"), Bmp().substr(0, 40),
                                 std::string("\xFF\xD8\xFF nothing")})
    EXPECT_THROW(DecodeImage(bad), EReportError);
}

TEST(Text, HtmlTagsBecomeMarkupAndTheRestIsEscaped) {
  struct Case {
    const char* in;
    const char* markup;
    const char* plain;
  } cases[] = {
      {"<b>E01</b> falla", "<b>E01</b> falla", "E01 falla"},
      {"<B>x</B><i>y</i><u>z</u>", "<b>x</b><i>y</i><u>z</u>", "xyz"},
      {"a < b & c > d", "a &lt; b &amp; c &gt; d", "a < b & c > d"},
      {"<b>open", "<b>open</b>", "open"},
      {"stray</b>", "stray", "stray"},
      {"<font color=red>x</font>", "&lt;font color=red&gt;x&lt;/font&gt;", "<font color=red>x</font>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HtmlToMarkup(c.in), c.markup);
    EXPECT_EQ(StripHtml(c.in), c.plain);
  }
  EXPECT_EQ(MapFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(MapFontFamily("arial"), "Liberation Sans");
  EXPECT_EQ(MapFontFamily("DejaVu Sans"), "DejaVu Sans");
}

// Measuring is the same whatever the output: the same text in the same box
// always breaks the same way.
TEST(Text, MeasuresWithoutDependingOnTheDevice) {
  TfrxFont f;
  auto& te = TfrxTextEngine::Instance();
  auto a = te.Measure("FECHA RESOLUCIÓN DE ENCARGO", f, 80, 2, true, false, TfrxHAlign::haCenter, 2);
  EXPECT_GE(a.LineBottoms.size(), 2u);
  auto b = te.Measure("FECHA RESOLUCIÓN DE ENCARGO", f, 80, 2, true, false, TfrxHAlign::haCenter, 2);
  EXPECT_EQ(a.LineBottoms, b.LineBottoms);
  f.Height = -26;
  auto big = te.Measure("X", f, 80, 2, true, false, TfrxHAlign::haLeft, 0);
  f.Height = -13;
  auto small = te.Measure("X", f, 80, 2, true, false, TfrxHAlign::haLeft, 0);
  EXPECT_NEAR(big.Height, 2 * small.Height, 1.5);
}

// A fixed-width field arrives padded with blanks: the blanks hang past the
// box, and the last word stays on the line in the layout and in the short path.
TEST(Text, BlanksEndingAWrappedTextDoNotPushItsLastWordAway) {
  const std::string padded = "REGIONAL NORTE" + std::string(76, ' ');
  TfrxFont f;
  f.Height = -11;
  auto& te = TfrxTextEngine::Instance();
  EXPECT_EQ(te.Measure(padded, f, 250, 2, true, false, TfrxHAlign::haLeft, 2).LineBottoms.size(), 1u);
  TfrxTextItem item{0, 0, 250, 16, 2, 1, 0, 0, TfrxHAlign::haLeft, TfrxVAlign::vaTop, true, false, 0, -1, padded};
  TfrxGlyphLine line;
  ASSERT_TRUE(te.ShapeLine(item, f, line));
  EXPECT_STREQ(line.Text, "REGIONAL NORTE");
  TfrxTextPlacement p = te.Place(item, f);
  EXPECT_EQ(p.LineCount, 1);
}

// Single lines of plain text are shaped without a layout for speed; what
// they draw must be exactly what the layout draws, or pagination and output
// would disagree. Texts the short path must leave to the layout are listed too.
TEST(Text, ShapedLineIsExactlyTheLayoutsLine) {
  struct Case {
    const char* text;
    unsigned style;
    double height;
    TfrxHAlign align;
    TfrxVAlign valign;
    bool wrap;
    float width;
    bool shortPath;
  } cases[] = {
      {"Núñez Peña, José", 0, -13, TfrxHAlign::haLeft, TfrxVAlign::vaTop, false, 300, true},
      {"1,234,567", 0, -13, TfrxHAlign::haRight, TfrxVAlign::vaCenter, false, 120, true},
      {"AVATAR Tj Wo 11", fsBold, -16, TfrxHAlign::haCenter, TfrxVAlign::vaBottom, false, 100, true},  // kerning
      {"Relación de encargos de función", fsBold | fsItalic, -9.5, TfrxHAlign::haCenter, TfrxVAlign::vaTop, true, 400, true},
      {"Página 12 · ¿Qué? «Sí» – €", 0, -13, TfrxHAlign::haRight, TfrxVAlign::vaTop, true, 300, true},
      {"office fi ff", fsItalic, -13, TfrxHAlign::haBlock, TfrxVAlign::vaTop, true, 300, true},
      {"  42  ", 0, -13, TfrxHAlign::haCenter, TfrxVAlign::vaCenter, true, 81.3f, true},
      {"FECHA RESOLUCIÓN DE ENCARGO", 0, -13, TfrxHAlign::haCenter, TfrxVAlign::vaTop, true, 80, false},  // wraps
      {"dos\nlíneas", 0, -13, TfrxHAlign::haLeft, TfrxVAlign::vaTop, false, 300, false},
      {"subrayado", fsUnderline, -13, TfrxHAlign::haLeft, TfrxVAlign::vaTop, false, 300, false},
      {"Ελληνικά", 0, -13, TfrxHAlign::haLeft, TfrxVAlign::vaTop, false, 300, false},
      {"a\xC2\xAD" "b", 0, -13, TfrxHAlign::haLeft, TfrxVAlign::vaTop, false, 300, false},  // soft hyphen
  };
  auto& te = TfrxTextEngine::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TfrxFont font;
    font.Style = c.style;
    font.Height = c.height;
    TfrxTextItem item{10.5f, 20.25f, c.width, 18, 2, 1, 0, 0, c.align, c.valign, c.wrap, false, 0, -1, c.text};
    TfrxGlyphLine line;
    ASSERT_EQ(te.ShapeLine(item, font, line), c.shortPath);
    if (!c.shortPath) continue;
    // Copy what the short path gave before the layout is asked for.
    PangoGlyphString* mine = pango_glyph_string_copy(line.Run->glyphs);
    PangoFont* myFont = line.Run->item->analysis.font;
    double x = line.X, baseline = line.Baseline;

    TfrxTextPlacement p = te.Place(item, font);
    ASSERT_EQ(pango_layout_get_line_count(p.Layout), 1);
    PangoLayoutIter* it = pango_layout_get_iter(p.Layout);
    PangoRectangle r;
    pango_layout_iter_get_line_extents(it, nullptr, &r);
    EXPECT_DOUBLE_EQ(x, p.OriginX + double(r.x) / PANGO_SCALE);
    EXPECT_DOUBLE_EQ(baseline, p.OriginY + double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE);
    pango_layout_iter_free(it);
    PangoLayoutLine* l = pango_layout_get_line_readonly(p.Layout, 0);
    ASSERT_EQ(g_slist_length(l->runs), 1u);
    auto* run = static_cast<PangoGlyphItem*>(l->runs->data);
    EXPECT_EQ(run->item->analysis.font, myFont);
    PangoGlyphString* theirs = run->glyphs;
    ASSERT_EQ(mine->num_glyphs, theirs->num_glyphs);
    for (int i = 0; i < mine->num_glyphs; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(mine->glyphs[i].glyph, theirs->glyphs[i].glyph);
      EXPECT_EQ(mine->glyphs[i].geometry.width, theirs->glyphs[i].geometry.width);
      EXPECT_EQ(mine->glyphs[i].geometry.x_offset, theirs->glyphs[i].geometry.x_offset);
      EXPECT_EQ(mine->glyphs[i].geometry.y_offset, theirs->glyphs[i].geometry.y_offset);
      EXPECT_EQ(mine->log_clusters[i], theirs->log_clusters[i]);
    }
    pango_glyph_string_free(mine);
  }
}

// The PDF writer draws what the page holds: a text that overflows its box is
// cut at the box, shapes have their outline, pictures are upright.
TEST(Output, PdfClipsOverflowingTextAndDrawsShapes) {
  if (!Have("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  TfrxPreparedPages pages;
  TfrxPreparedPage& page = pages.AddPage(400, 200);
  TfrxFont font;
  font.Height = -26;
  uint16_t f = pages.FontIndex(font);
  page.Items.emplace_back(TfrxTextItem{20, 20, 100, 40, 2, 1, 0, f, TfrxHAlign::haLeft, TfrxVAlign::vaTop, false,
                                       false, 0, -1, "MMMMMMMMMMMM"});
  page.Items.emplace_back(TfrxShapeItem{200, 100, 160, 80, TfrxShapeKind::skEllipse, 0x0000FF, clNone, 1});
  page.Items.emplace_back(TfrxLineItem{20, 150, 120, 150, 4, clBlack});
  auto img = std::make_shared<TfrxImage>();
  img->Width = 1;
  img->Height = 2;
  img->Pixels = {0xFFFF0000u, 0xFF0000FFu};  // red above blue
  page.Items.emplace_back(TfrxPictureItem{140, 20, 40, 40, img, false, true, false});
  zentest::TempDir dir;
  std::string pdf = dir.file("p.pdf");
  RenderPdf(pages, pdf);
  ShRun ppm = Sh("pdftoppm -r 72 -scale-to-x 400 -scale-to-y 200 '" + pdf + "' '" + dir.file("p") + "'");
  ASSERT_EQ(ppm.status, 0) << ppm.out;
  std::ifstream in(dir.file("p-1.ppm"), std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(w, 400);
  ASSERT_EQ(h, 200);
  std::string px((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(px.size(), size_t(w * h * 3));
  auto at = [&](int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&px[(y * w + x) * 3]);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  auto dark = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (at(x, y)[1] < 128) ++n;
    return n;
  };
  EXPECT_GT(dark(22, 118, 20, 60), 300);  // the text inside its box
  EXPECT_EQ(dark(121, 139, 0, 99), 0);    // and nothing of it beyond
  // The picture, stretched and upright (the viewer may smooth between its two pixels).
  EXPECT_GT(at(160, 23)[0], 200);
  EXPECT_LT(at(160, 23)[2], 55);
  EXPECT_GT(at(160, 57)[2], 200);
  EXPECT_LT(at(160, 57)[0], 55);
  EXPECT_EQ(at(280, 140), (std::array<int, 3>{255, 0, 0}));      // ellipse centre, red
  EXPECT_EQ(at(203, 103), (std::array<int, 3>{255, 255, 255}));  // its box's corner stays white
  EXPECT_GT(dark(20, 120, 148, 152), 300);  // the line
}

// A style the font system makes up (a slanted regular face) is something
// only the general renderer draws: such a file is written through it, whole.
TEST(Output, PdfWithAMadeUpStyleStillHasItsTexts) {
  if (!Have("pdftotext") || !Have("qpdf")) GTEST_SKIP() << "poppler-utils or qpdf missing";
  const char* family = "DejaVu Math TeX Gyre";  // one regular face only, where installed
  if (Sh(std::string("fc-match '") + family + ":italic' matrix").out.find("matrix=") == std::string::npos)
    GTEST_SKIP() << family << " is not installed";
  TfrxPreparedPages pages;
  TfrxPreparedPage& page = pages.AddPage(400, 200);
  TfrxFont plain, slanted;
  slanted.Name = family;
  slanted.Style = fsItalic;
  page.Items.emplace_back(TfrxTextItem{20, 20, 300, 20, 2, 1, 0, pages.FontIndex(plain), TfrxHAlign::haLeft,
                                       TfrxVAlign::vaTop, false, false, 0, -1, "Núñez Peña"});
  page.Items.emplace_back(TfrxTextItem{20, 60, 300, 20, 2, 1, 0, pages.FontIndex(slanted), TfrxHAlign::haLeft,
                                       TfrxVAlign::vaTop, false, false, 0, -1, "Ibáñez"});
  zentest::TempDir dir;
  std::string pdf = dir.file("s.pdf");
  RenderPdf(pages, pdf);
  ShRun text = Sh("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.out.find("Núñez Peña"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Ibáñez"), std::string::npos) << text.out;
  EXPECT_EQ(Sh("qpdf --check '" + pdf + "'").status, 0);
}

TEST(Output, PdfHasTheExactTextsEmbeddedFontsAndPassesChecks) {
  if (!Have("pdftotext") || !Have("pdffonts") || !Have("qpdf")) GTEST_SKIP() << "poppler-utils or qpdf missing";
  Fixture fx(60, Bmp());
  ASSERT_TRUE(fx.r.PrepareReport());
  ASSERT_GE(fx.r.PreparedPages().Count(), 2);
  zentest::TempDir dir;
  TfrxPDFExport pdf;
  pdf.FileName = dir.file("cadena.pdf");
  pdf.ShowDialog = false;
  pdf.Author = "Autor Peña";
  pdf.Subject = "Asunto";
  ASSERT_TRUE(fx.r.Export(&pdf));

  ShRun text = Sh("pdftotext -layout '" + pdf.FileName + "' -");
  ASSERT_EQ(text.status, 0) << text.out;
  for (const char* s : kSpanish) EXPECT_NE(text.out.find(s), std::string::npos) << s;
  EXPECT_NE(text.out.find("Empresa Ñandú"), std::string::npos);
  EXPECT_NE(text.out.find("Página: 2"), std::string::npos);

  ShRun fonts = Sh("pdffonts '" + pdf.FileName + "'");
  ASSERT_EQ(fonts.status, 0) << fonts.out;
  EXPECT_NE(fonts.out.find("LiberationSans-Bold"), std::string::npos) << fonts.out;
  EXPECT_NE(fonts.out.find("LiberationSans-Italic"), std::string::npos) << fonts.out;
  // Every font line says embedded ("yes" in the emb column).
  std::istringstream lines(fonts.out);
  std::string line;
  int fontLines = 0;
  while (std::getline(lines, line)) {
    if (line.find("Liberation") == std::string::npos) continue;
    ++fontLines;
    EXPECT_NE(line.find(" yes "), std::string::npos) << line;
  }
  EXPECT_GE(fontLines, 3);

  ShRun check = Sh("qpdf --check '" + pdf.FileName + "'");
  EXPECT_EQ(check.status, 0) << check.out;
  ShRun info = Sh("pdfinfo '" + pdf.FileName + "'");
  EXPECT_NE(info.out.find("Autor Peña"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("1008 x 612 pts"), std::string::npos) << info.out;  // legal, landscape
}

// A folder others can write to (a shared folder of exported reports): what
// they left there beforehand takes none of the pages, and the file keeps the
// permissions a new file gets.
TEST(Output, APdfExportWritesNoFileItDidNotMake) {
  Fixture fx(5, Bmp());
  ASSERT_TRUE(fx.r.PrepareReport());
  zentest::TempDir dir;
  const std::string theirs = dir.file("theirs.txt");
  std::ofstream(theirs) << "kept";
  TfrxPDFExport pdf;
  pdf.FileName = dir.file("ZnmTobrel - 5.pdf");
  pdf.ShowDialog = false;
  // The names a writer that picks its name from the process could take.
  const std::string pid = std::to_string(getpid());
  for (const std::string& name : {pdf.FileName + ".tmp" + pid, pdf.FileName + ".tmp", pdf.FileName + "." + pid})
    std::filesystem::create_symlink(theirs, name);
  ASSERT_TRUE(fx.r.Export(&pdf));
  EXPECT_TRUE(zentest::ReadFile(theirs) == "kept") << "the pages went to a link's target";
  EXPECT_EQ(zentest::ReadFile(pdf.FileName).substr(0, 5), "%PDF-");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(std::filesystem::status(pdf.FileName).permissions(),
            static_cast<std::filesystem::perms>(0666 & ~mask));
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    left += e.path().filename().string().find(".tmp") != std::string::npos && !e.is_symlink();
  EXPECT_EQ(left, 0) << "no file of the export's own is left beside it";

  // A link at a name the writer is given is not written through.
  const std::string link = dir.file("link.pdf");
  std::filesystem::create_symlink(theirs, link);
  EXPECT_THROW(RenderPdf(fx.r.PreparedPages(), link), EReportError);
  EXPECT_TRUE(zentest::ReadFile(theirs) == "kept") << "the pages went to a link's target";
}

// The company logo on every page is stored once in the file, so a long
// report stays small.
TEST(Output, APictureOnEveryPageIsStoredOnce) {
  if (!Have("qpdf")) GTEST_SKIP() << "qpdf missing";
  zentest::TempDir dir;
  auto size = [&](int rows, const std::string& name) {
    Fixture fx(rows, Jpeg(300, 200));
    fx.r.PrepareReport();
    TfrxPDFExport pdf;
    pdf.FileName = dir.file(name);
    fx.r.Export(&pdf);
    return std::make_pair(fx.r.PreparedPages().Count(), std::filesystem::file_size(pdf.FileName));
  };
  auto [p1, s1] = size(10, "one.pdf");
  auto [p2, s2] = size(1000, "many.pdf");
  ASSERT_EQ(p1, 1);
  ASSERT_GT(p2, 10);
  // Per page the growth is the page's text, far less than a copy of the picture.
  double perPage = double(s2 - s1) / (p2 - p1);
  EXPECT_LT(perPage, 6000) << "bytes a page";
}

TEST(Output, PngOfAPageShowsTheRenderedContent) {
  Fixture fx(5, RedPng());
  ASSERT_TRUE(fx.r.PrepareReport());
  zentest::TempDir dir;
  std::string file = dir.file("p1.png");
  RenderPng(fx.r.PreparedPages(), 0, file, 96);
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(s), 1344);  // 355.6 mm at 96 dpi
  EXPECT_EQ(cairo_image_surface_get_height(s), 816);
  // The logo (red, centred in its box) and dark text pixels are there.
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  auto px = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(d + y * stride + x * 4) & 0xFFFFFF; };
  int x0 = int(10 * 96 / 25.4), y0 = x0;
  EXPECT_EQ(px(x0 + 75, y0 + 47), 0xFF0000u);
  int dark = 0;
  for (int y = y0 + 108; y < y0 + 160; ++y)
    for (int x = x0; x < x0 + 400; ++x)
      if ((px(x, y) & 0xFF) < 0x60) ++dark;
  EXPECT_GT(dark, 200);
  cairo_surface_destroy(s);
  EXPECT_THROW(RenderPng(fx.r.PreparedPages(), 0, dir.file("no/such/dir.png")), EReportError);
}

// The screen draws a page at its zoom and only the part in view: that part
// comes out as the whole page drawn at the same scale has it, including
// texts, frame lines and the logo that cross the edge of the view.
TEST(Output, DrawingPartOfAPageDrawsThatPartAsTheWholePageDoes) {
  Fixture fx(40, RedPng());
  ASSERT_TRUE(fx.r.PrepareReport());
  const TfrxPreparedPage& page = fx.r.PreparedPages().Page(0);
  const double scale = 1.5;
  const int w = int(std::ceil(page.Width * scale)), h = int(std::ceil(page.Height * scale));
  auto draw = [&](const std::array<double, 4>* clip) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (clip) {
      cairo_rectangle(cr, (*clip)[0], (*clip)[1], (*clip)[2], (*clip)[3]);
      cairo_clip(cr);
    }
    DrawPreparedPage(cr, fx.r.PreparedPages(), 0, scale);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
  };
  cairo_surface_t* whole = draw(nullptr);
  auto px = [](cairo_surface_t* s, int x, int y) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    return *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s) + x * 4) & 0xFFFFFF;
  };
  // Views across the logo and the header's texts, and across the rows.
  const std::array<double, 4> views[] = {{100, 60, 250, 120}, {333, 250, 517, 211}, {0, double(h / 2), double(w / 3), 200}};
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << v[0] << "," << v[1]);
    cairo_surface_t* part = draw(&v);
    int inked = 0, differ = 0, outside = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool in = x >= v[0] && x < v[0] + v[2] && y >= v[1] && y < v[1] + v[3];
        if (!in) {
          if (px(part, x, y) != 0xFFFFFF) ++outside;
          continue;
        }
        if (px(whole, x, y) != 0xFFFFFF) ++inked;
        if (px(part, x, y) != px(whole, x, y)) ++differ;
      }
    EXPECT_GT(inked, 300);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(outside, 0);
    cairo_surface_destroy(part);
  }
  cairo_surface_destroy(whole);
}

TEST(Output, ExportFailuresAreReportedAndLeaveNoFile) {
  Fixture fx(3, RedPng());
  TfrxPDFExport pdf;
  pdf.FileName = "/nonexistent-dir/x.pdf";
  EXPECT_FALSE(fx.r.Export(&pdf));  // nothing prepared yet
  ASSERT_TRUE(fx.r.PrepareReport());
  EXPECT_THROW(fx.r.Export(&pdf), EReportError);
  zentest::TempDir dir;
  pdf.FileName = dir.file("x.pdf");
  pdf.ProtectionFlags = ePrint;
  EXPECT_THROW(fx.r.Export(&pdf), EReportError);  // cannot be honoured: refused, not ignored
  EXPECT_FALSE(std::filesystem::exists(pdf.FileName));
  pdf.ProtectionFlags = ePrint | eModify | eCopy | eAnnot;
  std::ofstream(pdf.FileName) << "old";
  EXPECT_TRUE(fx.r.Export(&pdf));  // an existing file is replaced
  EXPECT_GT(std::filesystem::file_size(pdf.FileName), 1000u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Texts are written a byte a glyph: more glyphs than a byte has codes, and
// the bytes a string must escape, still read back as the texts were.
TEST(Output, PdfTextsOfManyGlyphsReadBackWhole) {
  if (!Have("pdftotext") || !Have("qpdf")) GTEST_SKIP() << "poppler-utils or qpdf missing";
  TfrxPreparedPages pages;
  TfrxFont font;
  std::vector<std::string> lines = {"(paréntesis) \\barra\\ y fin)"};
  std::string line;
  for (uint32_t cp = 0xC0; cp <= 0x24F; ++cp) {
    // UTF-8 of one Latin letter; the font lacks a few, which the text engine
    // then draws through its general path.
    line += static_cast<char>(0xC0 | (cp >> 6));
    line += static_cast<char>(0x80 | (cp & 0x3F));
    if (line.size() >= 60) {
      lines.push_back(line);
      line.clear();
    }
  }
  lines.push_back(line);
  for (int p = 0; p < 2; ++p) {
    TfrxPreparedPage& page = pages.AddPage(900, 60 + 20 * lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
      page.Items.emplace_back(TfrxTextItem{10, 10 + 20.0f * i, 880, 20, 2, 1, 0, pages.FontIndex(font),
                                           TfrxHAlign::haLeft, TfrxVAlign::vaTop, false, false, 0, -1, lines[i]});
  }
  zentest::TempDir dir;
  const std::string pdf = dir.file("letras.pdf");
  RenderPdf(pages, pdf);
  EXPECT_EQ(Sh("qpdf --check '" + pdf + "'").status, 0);
  ShRun text = Sh("pdftotext -raw '" + pdf + "' -");
  ASSERT_EQ(text.status, 0) << text.out;
  for (const std::string& l : lines) EXPECT_NE(text.out.find(l), std::string::npos) << l;
}

// A disk that fills up, or a file size limit, is named as the reason, by the
// writer of either kind of font; the file being replaced stays as it was.
TEST(Output, AFullDiskOrASizeLimitIsTheErrorAndTheOldFileStays) {
  Fixture fx(200, RedPng());
  ASSERT_TRUE(fx.r.PrepareReport());
  // A font only the general renderer draws, where one is installed.
  const char* family = "DejaVu Math TeX Gyre";
  const bool slanted = Sh(std::string("fc-match '") + family + ":italic' matrix").out.find("matrix=") != std::string::npos;
  TfrxPreparedPages general;
  TfrxFont italic;
  italic.Name = family;
  italic.Style = fsItalic;
  for (int i = 0; i < 30; ++i)
    general.AddPage(400, 200).Items.emplace_back(TfrxTextItem{20, 20, 300, 20, 2, 1, 0, general.FontIndex(italic),
                                                              TfrxHAlign::haLeft, TfrxVAlign::vaTop, false, false, 0,
                                                              -1, "Ibáñez " + std::to_string(i)});
  struct Case {
    const char* name;
    const TfrxPreparedPages* pages;
  };
  std::vector<Case> cases = {{"direct writer", &fx.r.PreparedPages()}};
  if (slanted) cases.push_back({"general renderer", &general});
  const std::string full = std::strerror(ENOSPC), tooLarge = std::strerror(EFBIG);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::filesystem::exists("/dev/full")) {
      try {
        RenderPdf(*c.pages, "/dev/full");
        ADD_FAILURE() << "a full disk went unnoticed";
      } catch (const EReportError& e) {
        EXPECT_NE(e.Message.find(full), std::string::npos) << e.Message;
      }
    }
    zentest::TempDir dir;
    TfrxPDFExport pdf;
    pdf.FileName = dir.file("x.pdf");
    std::ofstream(pdf.FileName) << "old";
    // The limit is the process's: it is put back before anything can fail.
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    small.rlim_cur = 4096;
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
      if (c.pages == &general) pdf.ExportPages(general, fx.r);
      else fx.r.Export(&pdf);
    } catch (const EReportError& e) {
      message = e.Message;
    }
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_NE(message.find(tooLarge), std::string::npos) << message;
    // The message names the file the person chose, not the one written first.
    EXPECT_NE(message.find("'" + pdf.FileName + "'"), std::string::npos) << message;
    EXPECT_EQ(message.find(".tmp"), std::string::npos) << message;
    EXPECT_EQ(zentest::ReadFile(pdf.FileName), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no part left behind";
  }
}

TEST(Printing, NoPrinterGivesAClearError) {
  Fixture fx(3, RedPng());
  ASSERT_TRUE(fx.r.PrepareReport());
  // A print service that is not there: no default printer can be found.
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  try {
    fx.r.Print();
    FAIL() << "printed without a printer";
  } catch (const EPrinterError& e) {
    EXPECT_EQ(e.Message.rfind("cannot print: there is no default printer\n", 0), 0u) << e.Message;
    // It says what to do about it.
    for (const char* how : {"lpadmin -d QUEUE", "PRINTER", "printer-driver-cups-pdf"})
      EXPECT_NE(e.Message.find(how), std::string::npos) << how;
  }
  fx.r.PrintOptions.Printer = "NoSuchQueue";
  EXPECT_THROW(fx.r.Print(), EPrinterError);
  EXPECT_TRUE(IsDefaultPrinterName("Por defecto"));
  EXPECT_TRUE(IsDefaultPrinterName(""));
  EXPECT_FALSE(IsDefaultPrinterName("Oficina"));
}
