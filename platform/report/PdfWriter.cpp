#include "platform/report/PdfWriter.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/report/OutputFile.h"
#include "platform/report/TextEngine.h"

namespace report {

namespace {

// Thrown inside the writer when the pages need what only the general renderer draws.
struct Unsupported {};

// --- numbers and strings ---------------------------------------------------------

// A number with at most three decimals and a blank after it: enough for
// positions in layout units (a thousandth of a pixel) and for colours.
void Num(std::string& o, double v) {
  long long n = std::llround(v * 1000);
  if (n < 0) {
    o += '-';
    n = -n;
  }
  char buf[32];
  int len = 0;
  long long ip = n / 1000;
  int fp = static_cast<int>(n % 1000);
  do {
    buf[len++] = static_cast<char>('0' + ip % 10);
    ip /= 10;
  } while (ip);
  while (len) o += buf[--len];
  if (fp) {
    o += '.';
    char d[3] = {static_cast<char>('0' + fp / 100), static_cast<char>('0' + fp / 10 % 10),
                 static_cast<char>('0' + fp % 10)};
    int keep = d[2] != '0' ? 3 : d[1] != '0' ? 2 : 1;
    o.append(d, keep);
  }
  o += ' ';
}

void Int(std::string& o, long long v) {
  o += std::to_string(v);
  o += ' ';
}

// A two-byte glyph code inside a literal string: the bytes as they are but
// for the three that need a backslash and the carriage return, which a
// reader would turn into a line feed.
void Code(std::string& o, unsigned v) {
  for (unsigned char b : {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v & 0xFF)}) {
    if (b == '(' || b == ')' || b == '\\') o += '\\';
    if (b == '\r') o += "\\r";
    else o += static_cast<char>(b);
  }
}

void Hex4(std::string& o, unsigned v) {
  static const char* k = "0123456789ABCDEF";
  o += k[(v >> 12) & 15];
  o += k[(v >> 8) & 15];
  o += k[(v >> 4) & 15];
  o += k[v & 15];
}

// UTF-8 as UTF-16BE hex digits (no brackets); bytes that are not UTF-8 become U+FFFD.
std::string Utf16Hex(const std::string& s) {
  std::string o;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned cp;
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      cp = 0xFFFD;
      n = 1;
    } else {
      cp = n == 1 ? c : c & (0x7F >> n);
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      Hex4(o, 0xD800 + (cp >> 10));
      Hex4(o, 0xDC00 + (cp & 0x3FF));
    } else {
      Hex4(o, cp);
    }
  }
  return o;
}

// A text string of the document information: UTF-16 with its byte order mark.
std::string InfoString(const std::string& s) { return "<FEFF" + Utf16Hex(s) + ">"; }

// A font name as a PDF name may hold it.
std::string NameChars(const std::string& s) {
  std::string o;
  for (char c : s)
    if (c > ' ' && c < 127 && !std::strchr("()<>[]{}/%#", c)) o += c;
  return o;
}

void Color(std::string& o, TColor c, const char* op) {
  Num(o, (c & 0xFF) / 255.0);
  Num(o, ((c >> 8) & 0xFF) / 255.0);
  Num(o, ((c >> 16) & 0xFF) / 255.0);
  o += op;
  o += '\n';
}

uint32_t Be32(const char* p) {
  auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(p[i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}
int Be16s(const char* p) {
  return static_cast<int16_t>(static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]));
}

// The number of colour components of a baseline or progressive JPEG, 0 when unreadable.
int JpegComponents(const std::string& j) {
  size_t i = 2;
  while (i + 9 < j.size()) {
    if (static_cast<unsigned char>(j[i]) != 0xFF) return 0;
    unsigned char m = static_cast<unsigned char>(j[i + 1]);
    size_t len = static_cast<size_t>(static_cast<unsigned char>(j[i + 2]) << 8 | static_cast<unsigned char>(j[i + 3]));
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return static_cast<unsigned char>(j[i + 9]);
    i += 2 + len;
  }
  return 0;
}

// --- fonts ---------------------------------------------------------------------

// One embedded font: a font file, whatever sizes and styles of pango fonts use it.
struct FaceRes {
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;  // at the font's own units
  int index = 0;              // resource name /F<index>
  unsigned upem = 1000;
  std::vector<double> widths;          // thousandths of the em, < 0 not yet asked
  std::vector<char> used;
  std::vector<std::string> text;       // what each glyph shows, for text extraction
  ~FaceRes() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
  }
  double Width(unsigned gid) {
    if (gid >= widths.size()) return 0;
    if (widths[gid] < 0)
      widths[gid] = std::round(hb_font_get_glyph_h_advance(font, gid) * 1000000.0 / upem) / 1000.0;
    return widths[gid];
  }
};

// A pango font as drawn: its embedded font and size, and its line metrics.
struct FontUse {
  PangoFont* pango = nullptr;
  FaceRes* face = nullptr;
  double size = 0;
  int underlinePos = 0, underlineThick = 0, strikePos = 0, strikeThick = 0;  // pango units
  ~FontUse() {
    if (pango) g_object_unref(pango);
  }
};

// --- the content of one page -------------------------------------------------------

// The graphics state the stream has set, so that nothing is said twice.
struct GState {
  TColor fill = 0, stroke = 0;  // PDF starts black
  double lineWidth = 1;
  int cap = 0;
  const FontUse* font = nullptr;  // with its size
};

class Writer {
 public:
  Writer(const TfrxPreparedPages& pages, TfrxOutputFile& f) : pages_(pages), f_(f) {
    std::memset(&z_, 0, sizeof z_);
    // Level 5 packs page content as tightly as the default level, in less time.
    if (deflateInit(&z_, 5) != Z_OK) throw EReportError("PDF: cannot start compression");
  }
  ~Writer() { deflateEnd(&z_); }

  void Write(const TfrxPdfInfo& info, const TfrxPageProgress& progress) {
    Put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    offsets_.assign(5, 0);  // 1 catalog, 2 pages, 3 resources, 4 information
    std::vector<int> kids;
    for (int i = 0; i < pages_.Count(); ++i) {
      kids.push_back(Page(pages_.Page(i)));
      if (progress) progress(i + 1, pages_.Count());
    }
    for (auto& fr : faces_) WriteFont(*fr);

    Begin(1);
    Put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    Begin(2);
    std::string s = "<< /Type /Pages /Kids [";
    for (int k : kids) s += std::to_string(k) + " 0 R ";
    s += "] /Count " + std::to_string(kids.size()) + " >>\nendobj\n";
    Put(s);
    Begin(3);
    s = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (auto& fr : faces_) s += " /F" + std::to_string(fr->index) + " " + std::to_string(fontObj_[fr->index]) + " 0 R";
    s += " >> /XObject <<";
    for (auto& [img, im] : images_) s += " /Im" + std::to_string(im.first) + " " + std::to_string(im.second) + " 0 R";
    s += " >> >>\nendobj\n";
    Put(s);
    Begin(4);
    s = "<<";
    auto field = [&](const char* key, const std::string& v) {
      if (!v.empty()) s += std::string(" /") + key + " " + InfoString(v);
    };
    field("Title", info.Title);
    field("Author", info.Author);
    field("Subject", info.Subject);
    field("Keywords", info.Keywords);
    field("Creator", info.Creator);
    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%SZ", &tm);
    s += std::string(" /CreationDate (") + date + ") >>\nendobj\n";
    Put(s);

    size_t xref = pos_;
    s = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    char line[24];
    for (size_t i = 1; i < offsets_.size(); ++i) {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets_[i]);
      s += line;
    }
    s += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
    Put(s);
  }

 private:
  // --- file ---
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Put(const char* p, size_t n) {
    f_.Write(p, n);
    pos_ += n;
  }
  int NewObj() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size() - 1);
  }
  void Begin(int id) {
    offsets_[id] = pos_;
    Put(std::to_string(id) + " 0 obj\n");
  }
  // A stream object; `dict` holds the entries besides /Length and /Filter.
  void Stream(int id, const std::string& dict, const char* data, size_t n, bool compress = true) {
    const char* body = data;
    size_t len = n;
    if (compress) {
      deflateReset(&z_);
      zbuf_.resize(deflateBound(&z_, n));
      z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
      z_.avail_in = static_cast<uInt>(n);
      z_.next_out = reinterpret_cast<Bytef*>(zbuf_.data());
      z_.avail_out = static_cast<uInt>(zbuf_.size());
      if (deflate(&z_, Z_FINISH) != Z_STREAM_END) throw EReportError("PDF: compression failed");
      body = zbuf_.data();
      len = zbuf_.size() - z_.avail_out;
    }
    Begin(id);
    Put("<< " + dict + (compress ? " /Filter /FlateDecode" : "") + " /Length " + std::to_string(len) +
        " >>\nstream\n");
    Put(body, len);
    Put("\nendstream\nendobj\n");
  }
  void Stream(int id, const std::string& dict, const std::string& data) { Stream(id, dict, data.data(), data.size()); }

  // --- pages ---
  int Page(const TfrxPreparedPage& page) {
    constexpr double k = 72.0 / 96.0;  // layout units to points
    c_.clear();
    g_ = GState{};
    // Layout units with y down from the top left corner, as the display list has them.
    c_ += "0.75 0 0 -0.75 0 ";
    Num(c_, page.Height * k);
    c_ += "cm\n";
    for (const auto& item : page.Items) {
      if (auto* f = std::get_if<TfrxFillItem>(&item)) Fill(*f);
      else if (auto* l = std::get_if<TfrxLineItem>(&item)) Line(*l);
      else if (auto* s = std::get_if<TfrxShapeItem>(&item)) Shape(*s);
      else if (auto* t = std::get_if<TfrxTextItem>(&item)) Text(*t, pages_.Fonts()[t->Font]);
      else if (auto* p = std::get_if<TfrxPictureItem>(&item)) Picture(*p);
    }
    EndText();
    int content = NewObj(), pageObj = NewObj();
    Stream(content, "", c_);
    Begin(pageObj);
    std::string s = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    Num(s, page.Width * k);
    Num(s, page.Height * k);
    s += "] /Resources 3 0 R /Contents " + std::to_string(content) + " 0 R >>\nendobj\n";
    Put(s);
    return pageObj;
  }

  void FillColor(TColor c) {
    if (c != g_.fill) Color(c_, c, "rg");
    g_.fill = c;
  }
  void StrokeColor(TColor c) {
    if (c != g_.stroke) Color(c_, c, "RG");
    g_.stroke = c;
  }
  void LineWidth(double w) {
    if (w != g_.lineWidth) {
      Num(c_, w);
      c_ += "w\n";
    }
    g_.lineWidth = w;
  }
  void Rect(double x, double y, double w, double h) {
    Num(c_, x);
    Num(c_, y);
    Num(c_, w);
    Num(c_, h);
    c_ += "re ";
  }
  void MoveTo(double x, double y) {
    Num(c_, x);
    Num(c_, y);
    c_ += "m ";
  }
  void LineTo(double x, double y) {
    Num(c_, x);
    Num(c_, y);
    c_ += "l ";
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    for (double v : {x1, y1, x2, y2, x3, y3}) Num(c_, v);
    c_ += "c ";
  }

  // Texts that follow one another share one text object.
  void BeginText() {
    if (inText_) return;
    c_ += "BT\n";
    inText_ = true;
    lineX_ = std::nan("");
  }
  void EndText() {
    if (!inText_) return;
    c_ += "ET\n";
    inText_ = false;
  }
  static double Rounded(double v) { return static_cast<double>(std::llround(v * 1000)) / 1000; }
  // Starts a line of text at (x, y): relative to the last one, whose numbers repeat from row to row.
  void MoveText(double x, double y) {
    if (std::isnan(lineX_)) {
      c_ += "1 0 0 -1 ";
      Num(c_, x);
      Num(c_, y);
      c_ += "Tm\n";
      lineX_ = Rounded(x);
      lineY_ = Rounded(y);
      return;
    }
    double dx = Rounded(x - lineX_), dy = Rounded(lineY_ - y);  // text space has y up
    Num(c_, dx);
    Num(c_, dy);
    c_ += "Td\n";
    lineX_ += dx;
    lineY_ -= dy;
  }

  void Fill(const TfrxFillItem& f) {
    EndText();
    FillColor(f.Color);
    Rect(f.X, f.Y, f.W, f.H);
    c_ += "f\n";
  }

  void Line(const TfrxLineItem& l) {
    EndText();
    if (!(l.Width > 0)) return;  // a line without width shows nothing
    StrokeColor(l.Color);
    LineWidth(l.Width);
    if (g_.cap != 2) c_ += "2 J\n";
    g_.cap = 2;
    MoveTo(l.X1, l.Y1);
    LineTo(l.X2, l.Y2);
    c_ += "S\n";
  }

  // A quarter of an ellipse from angle a (multiple of pi/2) clockwise on screen.
  void Quarter(double cx, double cy, double rx, double ry, int q) {
    constexpr double kk = 0.5522847498307936;  // control point distance of a quarter circle
    static const int dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
    int a = q % 4, b = (q + 1) % 4;
    double x0 = cx + rx * dx[a], y0 = cy + ry * dy[a], x3 = cx + rx * dx[b], y3 = cy + ry * dy[b];
    CurveTo(x0 + kk * rx * dx[b], y0 + kk * ry * dy[b], x3 + kk * rx * dx[a], y3 + kk * ry * dy[a], x3, y3);
  }

  void Shape(const TfrxShapeItem& s) {
    EndText();
    double x = s.X, y = s.Y, w = s.W, h = s.H;
    bool path = true;
    switch (s.Shape) {
      case TfrxShapeKind::skRectangle: Rect(x, y, w, h); break;
      case TfrxShapeKind::skRoundRectangle: {
        double r = std::min({w, h, 20.0}) / 2;
        MoveTo(x + w - r, y);
        Quarter(x + w - r, y + r, r, r, 3);
        LineTo(x + w, y + h - r);
        Quarter(x + w - r, y + h - r, r, r, 0);
        LineTo(x + r, y + h);
        Quarter(x + r, y + h - r, r, r, 1);
        LineTo(x, y + r);
        Quarter(x + r, y + r, r, r, 2);
        c_ += "h ";
        break;
      }
      case TfrxShapeKind::skEllipse:
        if (w > 0 && h > 0) {
          double cx = x + w / 2, cy = y + h / 2;
          MoveTo(cx + w / 2, cy);
          for (int q = 0; q < 4; ++q) Quarter(cx, cy, w / 2, h / 2, q);
          c_ += "h ";
        } else {
          path = false;
        }
        break;
      case TfrxShapeKind::skTriangle:
        MoveTo(x + w / 2, y);
        LineTo(x + w, y + h);
        LineTo(x, y + h);
        c_ += "h ";
        break;
      case TfrxShapeKind::skDiamond:
        MoveTo(x + w / 2, y);
        LineTo(x + w, y + h / 2);
        LineTo(x + w / 2, y + h);
        LineTo(x, y + h / 2);
        c_ += "h ";
        break;
      case TfrxShapeKind::skDiagonal1:
        MoveTo(x, y + h);
        LineTo(x + w, y);
        break;
      case TfrxShapeKind::skDiagonal2:
        MoveTo(x, y);
        LineTo(x + w, y + h);
        break;
    }
    if (!path) return;
    bool fill = s.Fill != clNone, stroke = s.Stroke != clNone && s.LineWidth > 0;
    if (fill) FillColor(s.Fill);
    if (stroke) {
      StrokeColor(s.Stroke);
      LineWidth(s.LineWidth);
    }
    c_ += fill && stroke ? "B\n" : fill ? "f\n" : stroke ? "S\n" : "n\n";
  }

  void Picture(const TfrxPictureItem& p) {
    EndText();
    if (!p.Image || p.Image->Width <= 0 || p.Image->Height <= 0) return;
    const TfrxImage& img = *p.Image;
    TfrxPicturePlacement at = PlacePicture(p);
    double dw = img.Width * at.ScaleX, dh = img.Height * at.ScaleY;
    int name = ImageName(img);
    c_ += "q ";
    Rect(p.X, p.Y, p.W, p.H);
    c_ += "W n\n";
    // Image space has its first row at the top: flip it into our y-down space.
    Num(c_, dw);
    c_ += "0 0 ";
    Num(c_, -dh);
    Num(c_, at.X);
    Num(c_, at.Y + dh);
    c_ += "cm /Im" + std::to_string(name) + " Do Q\n";
  }

  // The picture's resource number; written to the file the first time it is drawn.
  int ImageName(const TfrxImage& img) {
    auto it = images_.find(&img);
    if (it != images_.end()) return it->second.first;
    int name = static_cast<int>(images_.size());
    int id = NewObj();
    images_.emplace(&img, std::make_pair(name, id));
    std::string dims = "/Type /XObject /Subtype /Image /Width " + std::to_string(img.Width) + " /Height " +
                       std::to_string(img.Height) + " /BitsPerComponent 8 /Interpolate true";
    int comps = img.Jpeg.empty() ? 0 : JpegComponents(img.Jpeg);
    if (comps == 1 || comps == 3 || comps == 4) {
      const char* cs = comps == 1 ? "/DeviceGray" : comps == 3 ? "/DeviceRGB" : "/DeviceCMYK";
      Stream(id, dims + " /ColorSpace " + cs + " /Filter /DCTDecode", img.Jpeg.data(), img.Jpeg.size(), false);
      return name;
    }
    std::string rgb, alpha;
    rgb.reserve(img.Pixels.size() * 3);
    alpha.reserve(img.Pixels.size());
    bool opaque = true;
    for (uint32_t px : img.Pixels) {
      unsigned a = px >> 24;
      unsigned c[3] = {(px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF};
      for (unsigned v : c) rgb += static_cast<char>(a == 0 ? 0 : a == 255 ? v : std::min(255u, (v * 255 + a / 2) / a));
      alpha += static_cast<char>(a);
      if (a != 255) opaque = false;
    }
    std::string mask;
    if (!opaque) {
      int maskId = NewObj();
      Stream(maskId, "/Type /XObject /Subtype /Image /Width " + std::to_string(img.Width) + " /Height " +
                         std::to_string(img.Height) + " /BitsPerComponent 8 /ColorSpace /DeviceGray",
             alpha);
      mask = " /SMask " + std::to_string(maskId) + " 0 R";
    }
    Stream(id, dims + " /ColorSpace /DeviceRGB" + mask, rgb);
    return name;
  }

  // --- text ---
  FontUse& Use(PangoFont* font) {
    auto it = uses_.find(font);
    if (it != uses_.end()) return *it->second;
    if (!PANGO_IS_FC_FONT(font)) throw Unsupported{};
    FcPattern* pat = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcBool embolden = FcFalse;
    FcMatrix* m = nullptr;
    if ((FcPatternGetBool(pat, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) ||
        (FcPatternGetMatrix(pat, FC_MATRIX, 0, &m) == FcResultMatch &&
         (m->xx != 1 || m->xy != 0 || m->yx != 0 || m->yy != 1)))
      throw Unsupported{};  // synthetic styles exist only in the renderer's rasteriser
    auto use = std::make_unique<FontUse>();
    use->pango = PANGO_FONT(g_object_ref(font));
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(font));
    use->face = Face(face);
    PangoFontDescription* d = pango_font_describe_with_absolute_size(font);
    use->size = static_cast<double>(pango_font_description_get_size(d)) / PANGO_SCALE;
    pango_font_description_free(d);
    PangoFontMetrics* fm = pango_font_get_metrics(font, nullptr);
    use->underlinePos = pango_font_metrics_get_underline_position(fm);
    use->underlineThick = pango_font_metrics_get_underline_thickness(fm);
    use->strikePos = pango_font_metrics_get_strikethrough_position(fm);
    use->strikeThick = pango_font_metrics_get_strikethrough_thickness(fm);
    pango_font_metrics_unref(fm);
    return *uses_.emplace(font, std::move(use)).first->second;
  }

  FaceRes* Face(hb_face_t* face) {
    for (auto& fr : faces_)
      if (fr->face == face) return fr.get();
    hb_blob_t* glyf = hb_face_reference_table(face, HB_TAG('g', 'l', 'y', 'f'));
    unsigned glyfLen = hb_blob_get_length(glyf);
    hb_blob_destroy(glyf);
    if (glyfLen == 0) throw Unsupported{};  // only TrueType outlines are embedded here
    auto fr = std::make_unique<FaceRes>();
    fr->face = hb_face_reference(face);
    fr->font = hb_font_create(face);
    fr->upem = hb_face_get_upem(face);
    fr->index = static_cast<int>(faces_.size());
    unsigned n = hb_face_get_glyph_count(face);
    fr->widths.assign(n, -1);
    fr->used.assign(n, 0);
    fr->text.resize(n);
    faces_.push_back(std::move(fr));
    return faces_.back().get();
  }

  // Whether the ink of the glyphs leaves the item's box: only then is a clip written.
  static bool Outside(const TfrxTextItem& t, const PangoRectangle& ink, double x, double y) {
    if (ink.width <= 0 || ink.height <= 0) return false;
    double x0 = x + static_cast<double>(ink.x) / PANGO_SCALE, y0 = y + static_cast<double>(ink.y) / PANGO_SCALE;
    double x1 = x0 + static_cast<double>(ink.width) / PANGO_SCALE;
    double y1 = y0 + static_cast<double>(ink.height) / PANGO_SCALE;
    return x0 < t.X || y0 < t.Y || x1 > t.X + t.W || y1 > t.Y + t.H;
  }

  void Text(const TfrxTextItem& t, const TfrxFont& font) {
    TfrxTextEngine& te = TfrxTextEngine::Instance();
    TfrxGlyphLine line;
    TfrxTextPlacement p;
    bool clip;
    PangoRectangle ink;
    if (te.ShapeLine(t, font, line)) {
      pango_glyph_string_extents(line.Run->glyphs, line.Run->item->analysis.font, &ink, nullptr);
      clip = Outside(t, ink, line.X, line.Baseline);
    } else {
      p = te.Place(t, font);
      if (!p.Layout) return;
      pango_layout_get_extents(p.Layout, &ink, nullptr);
      clip = p.First > 0 || p.Last < p.LineCount || Outside(t, ink, p.OriginX, p.OriginY);
    }
    GState saved = g_;
    if (clip) {
      EndText();
      c_ += "q ";
      Rect(t.X, t.Y, t.W, t.H);
      c_ += "W n\n";
    }
    FillColor(font.Color);
    BeginText();
    decorations_.clear();
    if (line.Run) {
      Run(line.Run, line.Text, line.X, line.Baseline);
    } else {
      const char* text = pango_layout_get_text(p.Layout);
      PangoLayoutIter* it = pango_layout_get_iter(p.Layout);
      int i = 0;
      do {
        if (i >= p.First && i < p.Last) {
          PangoLayoutLine* l = pango_layout_iter_get_line_readonly(it);
          double baseline = p.OriginY + static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
          PangoRectangle r;
          pango_layout_iter_get_line_extents(it, nullptr, &r);
          double x = p.OriginX + static_cast<double>(r.x) / PANGO_SCALE;
          for (GSList* g = l->runs; g; g = g->next) x += Run(static_cast<PangoGlyphItem*>(g->data), text, x, baseline);
        }
        ++i;
      } while (pango_layout_iter_next_line(it));
      pango_layout_iter_free(it);
    }
    if (clip || !decorations_.empty()) EndText();
    for (const auto& d : decorations_) {
      Rect(d[0], d[1], d[2], d[3]);
      c_ += "f\n";
    }
    if (clip) {
      c_ += "Q\n";
      g_ = saved;
    }
  }

  // Writes one run of glyphs with its pen at (x, baseline); returns its width.
  double Run(PangoGlyphItem* run, const char* text, double x, double baseline) {
    PangoGlyphString* gs = run->glyphs;
    FontUse& use = Use(run->item->analysis.font);
    FaceRes& face = *use.face;
    double width = static_cast<double>(pango_glyph_string_get_width(gs)) / PANGO_SCALE;
    for (GSList* a = run->item->analysis.extra_attrs; a; a = a->next) {
      auto* attr = static_cast<PangoAttribute*>(a->data);
      if (attr->klass->type == PANGO_ATTR_UNDERLINE && reinterpret_cast<PangoAttrInt*>(attr)->value != PANGO_UNDERLINE_NONE)
        decorations_.push_back({x, baseline - static_cast<double>(use.underlinePos) / PANGO_SCALE, width,
                                static_cast<double>(use.underlineThick) / PANGO_SCALE});
      else if (attr->klass->type == PANGO_ATTR_STRIKETHROUGH && reinterpret_cast<PangoAttrInt*>(attr)->value)
        decorations_.push_back({x, baseline - static_cast<double>(use.strikePos) / PANGO_SCALE, width,
                                static_cast<double>(use.strikeThick) / PANGO_SCALE});
    }
    if (&use != g_.font) {
      c_ += "/F" + std::to_string(face.index) + ' ';
      Num(c_, use.size);
      c_ += "Tf\n";
      g_.font = &use;
    }
    const double perUnit = 1000.0 / use.size;  // text space thousandths per layout unit
    double pen = x;
    double penY = std::nan("");
    double at = 0;  // where the text position is after the glyphs written so far
    bool open = false;  // inside a TJ array
    bool inStr = false;  // inside a string of glyph codes
    int itemStart = run->item->offset, itemEnd = run->item->offset + run->item->length;
    for (int j = 0; j < gs->num_glyphs; ++j) {
      const PangoGlyphInfo& gi = gs->glyphs[j];
      double gx = pen + static_cast<double>(gi.geometry.x_offset) / PANGO_SCALE;
      double gy = baseline + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
      pen += static_cast<double>(gi.geometry.width) / PANGO_SCALE;
      PangoGlyph glyph = gi.glyph;
      if (glyph == PANGO_GLYPH_EMPTY || glyph == PANGO_GLYPH_INVALID_INPUT) continue;
      unsigned gid = (glyph & PANGO_GLYPH_UNKNOWN_FLAG) ? 0 : glyph;
      if (gid >= face.used.size()) gid = 0;
      face.used[gid] = 1;
      // A cluster's text goes with its first glyph, so that extracted text says each character once.
      if (gid != 0 && gi.attr.is_cluster_start && face.text[gid].empty()) {
        int start = gs->log_clusters[j], end = itemEnd - itemStart;
        for (int k = 0; k < gs->num_glyphs; ++k)
          if (gs->log_clusters[k] > start && gs->log_clusters[k] < end) end = gs->log_clusters[k];
        if (end - start <= 32) face.text[gid].assign(text + itemStart + start, end - start);
      }
      if (gy != penY) {
        if (open) {
          c_ += inStr ? ")] TJ\n" : "] TJ\n";
          open = inStr = false;
        }
        MoveText(gx, gy);
        penY = gy;
        at = lineX_;
      }
      if (!open) {
        c_ += '[';
        open = true;
      }
      double adjust = std::round((at - gx) * perUnit);
      if (adjust != 0) {
        if (inStr) c_ += ')';
        inStr = false;
        Int(c_, static_cast<long long>(adjust));
        at -= adjust / perUnit;
      }
      if (!inStr) c_ += '(';
      inStr = true;
      Code(c_, gid);
      at += face.Width(gid) / perUnit;
    }
    if (open) c_ += inStr ? ")] TJ\n" : "] TJ\n";
    return width;
  }

  void WriteFont(FaceRes& fr) {
    hb_subset_input_t* in = hb_subset_input_create_or_fail();
    if (!in) throw EReportError("PDF: cannot subset a font");
    hb_set_t* glyphs = hb_subset_input_glyph_set(in);
    uint64_t h = 1469598103934665603ull;
    for (unsigned g = 0; g < fr.used.size(); ++g)
      if (fr.used[g] || g == 0) {
        hb_set_add(glyphs, g);
        h = (h ^ g) * 1099511628211ull;
      }
    hb_subset_input_set_flags(in, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* drop = hb_subset_input_set(in, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x')})
      hb_set_add(drop, t);
    hb_face_t* sub = hb_subset_or_fail(fr.face, in);
    hb_subset_input_destroy(in);
    if (!sub) throw EReportError("PDF: cannot subset a font");
    hb_blob_t* blob = hb_face_reference_blob(sub);
    unsigned len = 0;
    const char* data = hb_blob_get_data(blob, &len);

    char psName[128];
    unsigned nameLen = sizeof psName;
    std::string name;
    if (hb_ot_name_get_utf8(fr.face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameLen, psName))
      name = NameChars(psName);
    if (name.empty()) name = "Font" + std::to_string(fr.index);
    std::string tag;
    h += static_cast<uint64_t>(fr.index) * 7919;
    for (int k = 0; k < 6; ++k, h /= 26) tag += static_cast<char>('A' + h % 26);
    std::string base = "/" + tag + "+" + name;

    int file = NewObj(), desc = NewObj(), cid = NewObj(), uni = NewObj(), type0 = NewObj();
    fontObj_[fr.index] = type0;
    Stream(file, "/Length1 " + std::to_string(len), data, len);
    hb_blob_destroy(blob);
    hb_face_destroy(sub);

    // Descriptor metrics in thousandths of the em.
    double k = 1000.0 / fr.upem;
    hb_font_extents_t ext{};
    hb_font_get_h_extents(fr.font, &ext);
    hb_position_t cap = 0;
    if (!hb_ot_metrics_get_position(fr.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)) cap = ext.ascender;
    double italic = 0, bbox[4] = {0, 0, 0, 0};
    hb_blob_t* head = hb_face_reference_table(fr.face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned hl = 0;
    const char* hd = hb_blob_get_data(head, &hl);
    if (hl >= 44)
      for (int b = 0; b < 4; ++b) bbox[b] = Be16s(hd + 36 + 2 * b) * k;
    hb_blob_destroy(head);
    hb_blob_t* post = hb_face_reference_table(fr.face, HB_TAG('p', 'o', 's', 't'));
    unsigned pl = 0;
    const char* pd = hb_blob_get_data(post, &pl);
    if (pl >= 8) italic = static_cast<int32_t>(Be32(pd + 4)) / 65536.0;
    hb_blob_destroy(post);
    std::string s = "<< /Type /FontDescriptor /FontName " + base + " /Flags " + std::to_string(italic != 0 ? 96 : 32) +
                    " /FontBBox [";
    for (double b : bbox) Num(s, b);
    s += "] /ItalicAngle ";
    Num(s, italic);
    s += "/Ascent ";
    Num(s, ext.ascender * k);
    s += "/Descent ";
    Num(s, ext.descender * k);
    s += "/CapHeight ";
    Num(s, cap * k);
    s += "/StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>\nendobj\n";
    Begin(desc);
    Put(s);

    // Widths of the glyphs used, in runs of consecutive glyph numbers.
    s = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        std::to_string(desc) + " 0 R /CIDToGIDMap /Identity /W [";
    for (unsigned g = 0; g < fr.used.size();) {
      if (!fr.used[g]) {
        ++g;
        continue;
      }
      Int(s, g);
      s += '[';
      for (; g < fr.used.size() && fr.used[g]; ++g) Num(s, fr.Width(g));
      s += "] ";
    }
    s += "] >>\nendobj\n";
    Begin(cid);
    Put(s);

    // What the glyphs read as, for copying and searching text.
    std::vector<std::pair<unsigned, std::string>> maps;
    for (unsigned g = 1; g < fr.used.size(); ++g)
      if (fr.used[g] && !fr.text[g].empty()) maps.emplace_back(g, Utf16Hex(fr.text[g]));
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (size_t b = 0; b < maps.size(); b += 100) {
      size_t e = std::min(maps.size(), b + 100);
      cmap += std::to_string(e - b) + " beginbfchar\n";
      for (size_t m = b; m < e; ++m) {
        cmap += '<';
        Hex4(cmap, maps[m].first);
        cmap += "> <" + maps[m].second + ">\n";
      }
      cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    Stream(uni, "", cmap);

    Begin(type0);
    Put("<< /Type /Font /Subtype /Type0 /BaseFont " + base + " /Encoding /Identity-H /DescendantFonts [" +
        std::to_string(cid) + " 0 R] /ToUnicode " + std::to_string(uni) + " 0 R >>\nendobj\n");
  }

  const TfrxPreparedPages& pages_;
  TfrxOutputFile& f_;
  size_t pos_ = 0;
  std::vector<size_t> offsets_;
  z_stream z_;
  std::string zbuf_;
  std::string c_;  // the page's content
  GState g_;
  bool inText_ = false;
  double lineX_ = 0, lineY_ = 0;  // where the text object's current line starts
  std::vector<std::array<double, 4>> decorations_;
  std::unordered_map<PangoFont*, std::unique_ptr<FontUse>> uses_;
  std::vector<std::unique_ptr<FaceRes>> faces_;
  std::unordered_map<int, int> fontObj_;
  std::unordered_map<const TfrxImage*, std::pair<int, int>> images_;  // name, object
};

}  // namespace

bool WritePdfDirect(const TfrxPreparedPages& pages, const std::string& fileName, const TfrxPdfInfo& info,
                    const TfrxPageProgress& progress) {
  TfrxOutputFile f(fileName, "PDF");
  try {
    Writer w(pages, f);
    w.Write(info, progress);
  } catch (const Unsupported&) {
    f.Discard();
    return false;
  }
  f.Finish();
  return true;
}

}  // namespace report
