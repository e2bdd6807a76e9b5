#include "platform/report/PdfWriter.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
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

// A one-byte code inside a literal string: the byte as it is but for the
// three that need a backslash and the carriage return, which a reader would
// turn into a line feed.
void Byte(std::string& o, unsigned v) {
  const unsigned char b = static_cast<unsigned char>(v);
  if (b == '(' || b == ')' || b == '\\') o += '\\';
  if (b == '\r') o += "\\r";
  else o += static_cast<char>(b);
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
  // Texts are written one byte a glyph: each page of 256 codes is a font of
  // its own over the same embedded font. code[gid] is page * 256 + code.
  std::vector<int> code;
  std::vector<std::vector<unsigned>> pages;  // code -> glyph, 0 for a free code
  int Code(unsigned gid) {
    if (code[gid] >= 0) return code[gid];
    if (pages.empty() || Full(pages.back())) pages.emplace_back(256, 0u);
    std::vector<unsigned>& page = pages.back();
    // A glyph that shows one printable ASCII character keeps that byte, so the
    // file's texts read as they are where they can.
    int c = -1;
    if (text[gid].size() == 1 && text[gid][0] >= ' ' && text[gid][0] < 127 && page[static_cast<unsigned char>(text[gid][0])] == 0)
      c = static_cast<unsigned char>(text[gid][0]);
    for (int k = 1; c < 0 && k < 256; ++k)
      if (page[static_cast<size_t>(k)] == 0 && !(k >= ' ' && k < 127)) c = k;
    for (int k = 32; c < 0 && k < 127; ++k)
      if (page[static_cast<size_t>(k)] == 0) c = k;
    page[static_cast<size_t>(c)] = gid;
    return code[gid] = static_cast<int>(pages.size() - 1) * 256 + c;
  }
  static bool Full(const std::vector<unsigned>& page) {
    for (size_t k = 1; k < page.size(); ++k)
      if (page[k] == 0) return false;
    return true;
  }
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

// --- packing ------------------------------------------------------------------------

// Packs one stream at a time on a thread of its own, so that a page's
// content is compressed while the next page is being drawn. The output is
// the same as packing it in place: the same level, the same whole input.
class Packer {
 public:
  Packer() {
    z_ = libdeflate_alloc_compressor(6);
    if (!z_) throw EReportError("PDF: cannot start compression");
  }
  ~Packer() {
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    libdeflate_free_compressor(z_);
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  /// Starts packing `data`, which is swapped for a buffer of an earlier
  /// input (empty, with its room). The one before must have been taken.
  void Start(std::string& data) {
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    {
      std::lock_guard<std::mutex> g(lock_);
      in_.swap(data);
      data.clear();
      state_ = kPacking;
    }
    wake_.notify_all();
  }
  /// Waits for the packed bytes of the last Start.
  const std::string& Take(size_t& len) {
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [this] { return state_ != kPacking; });
    state_ = kIdle;
    if (len_ == 0) throw EReportError("PDF: compression failed");
    len = len_;
    return out_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      wake_.wait(g, [this] { return stop_ || state_ == kPacking; });
      if (stop_) return;
      g.unlock();
      out_.resize(libdeflate_zlib_compress_bound(z_, in_.size()));
      const size_t len = libdeflate_zlib_compress(z_, in_.data(), in_.size(), out_.data(), out_.size());
      g.lock();
      len_ = len;
      state_ = kPacked;
      done_.notify_all();
    }
  }

  enum { kIdle, kPacking, kPacked };
  libdeflate_compressor* z_ = nullptr;
  std::mutex lock_;
  std::condition_variable wake_, done_;
  int state_ = kIdle;
  bool stop_ = false;
  std::string in_, out_;
  size_t len_ = 0;
  std::thread thread_;
};

// --- the content of one page -------------------------------------------------------

// The graphics state the stream has set, so that nothing is said twice.
struct GState {
  TColor fill = 0, stroke = 0;  // PDF starts black
  double lineWidth = 1;
  int cap = 0;
  const FontUse* font = nullptr;  // with its size
  int fontPage = 0;               // which 256 codes of it
  double ox = 0, oy = 0;  // where the coordinates written start from (whole layout units)
};

class Writer {
 public:
  Writer(const TfrxPreparedPages& pages, TfrxOutputFile& f) : pages_(pages), f_(f) {
    // libdeflate's level 6 packs pages tighter than zlib's 7 does, in about
    // two thirds of the time: each stream is compressed whole, in one call.
    z_ = libdeflate_alloc_compressor(6);
    if (!z_) throw EReportError("PDF: cannot start compression");
  }
  ~Writer() { libdeflate_free_compressor(z_); }

  void Write(const TfrxPdfInfo& info, const TfrxPageProgress& progress) {
    Put("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    locs_.assign(5, Loc{});  // 1 catalog, 2 pages, 3 resources, 4 information
    FindCommon();
    if (!hoisted_.empty()) WriteForm();
    std::vector<int> kids;
    for (int i = 0; i < pages_.Count(); ++i) {
      kids.push_back(Page(pages_.Page(i)));
      if (progress) progress(i + 1, pages_.Count());
    }
    WritePacked();
    for (auto& fr : faces_) WriteFont(*fr);

    Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string s = "<< /Type /Pages /Kids [";
    for (int k : kids) s += std::to_string(k) + " 0 R ";
    s += "] /Count " + std::to_string(kids.size()) + " >>";
    Obj(2, s);
    s = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (const auto& [name, obj] : fontObj_) s += " /" + name + " " + std::to_string(obj) + " 0 R";
    s += " >> /XObject <<";
    for (auto& [img, im] : images_) s += " /Im" + std::to_string(im.first) + " " + std::to_string(im.second) + " 0 R";
    if (formObj_) s += " /Fm0 " + std::to_string(formObj_) + " 0 R";
    s += " >> >>";
    Obj(3, s);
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
    s += std::string(" /CreationDate (") + date + ") >>";
    Obj(4, s);
    FlushObjects();

    // The cross-reference as a stream: where each object is, in the file
    // (type 1) or in an object stream (type 2).
    const int xrefId = NewObj();
    locs_[static_cast<size_t>(xrefId)] = {1, pos_, 0};
    std::string table;
    table.reserve(locs_.size() * 7);
    auto put = [&](uint64_t v, int bytes) {
      for (int b = bytes - 1; b >= 0; --b) table += static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    for (size_t i = 0; i < locs_.size(); ++i) {
      const Loc& l = locs_[i];
      put(i == 0 ? 0 : l.type, 1);
      put(i == 0 ? 0 : l.a, 4);
      put(i == 0 ? 0xFFFF : l.b, 2);
    }
    const size_t xref = pos_;
    Stream(xrefId, "/Type /XRef /Size " + std::to_string(locs_.size()) + " /W [1 4 2] /Root 1 0 R /Info 4 0 R",
           table);
    Put("startxref\n" + std::to_string(xref) + "\n%%EOF\n");
  }

 private:
  // --- file ---
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Put(const char* p, size_t n) {
    f_.Write(p, n);
    pos_ += n;
  }
  int NewObj() {
    locs_.push_back(Loc{});
    return static_cast<int>(locs_.size() - 1);
  }
  void Begin(int id) {
    locs_[static_cast<size_t>(id)] = {1, pos_, 0};
    Put(std::to_string(id) + " 0 obj\n");
  }
  // An object that is no stream: it goes, packed with others, into an object stream.
  void Obj(int id, std::string body) {
    objects_.emplace_back(id, std::move(body));
    if (objects_.size() >= 200) FlushObjects();
  }
  void FlushObjects() {
    if (objects_.empty()) return;
    const int sid = NewObj();
    std::string head, data;
    for (size_t i = 0; i < objects_.size(); ++i) {
      head += std::to_string(objects_[i].first) + " " + std::to_string(data.size()) + " ";
      data += objects_[i].second;
      data += '\n';
      locs_[static_cast<size_t>(objects_[i].first)] = {2, static_cast<uint64_t>(sid), static_cast<uint32_t>(i)};
    }
    const size_t n = objects_.size();
    objects_.clear();
    Stream(sid, "/Type /ObjStm /N " + std::to_string(n) + " /First " + std::to_string(head.size()), head + data);
  }
  // A stream object; `dict` holds the entries besides /Length and /Filter.
  void Stream(int id, const std::string& dict, const char* data, size_t n, bool compress = true) {
    WritePacked();
    const char* body = data;
    size_t len = n;
    if (compress) {
      zbuf_.resize(libdeflate_zlib_compress_bound(z_, n));
      len = libdeflate_zlib_compress(z_, data, n, zbuf_.data(), zbuf_.size());
      if (len == 0) throw EReportError("PDF: compression failed");
      body = zbuf_.data();
    }
    PutStream(id, dict, compress, body, len);
  }
  void PutStream(int id, const std::string& dict, bool compressed, const char* body, size_t len) {
    Begin(id);
    Put("<<" + dict + (compressed ? "/Filter/FlateDecode" : "") + "/Length " + std::to_string(len) + ">>stream\n");
    Put(body, len);
    Put("\nendstream\nendobj\n");
  }
  // A page's content goes to the packer; it is written, in its place in the
  // file, before whatever is written next.
  void StreamPacked(int id, std::string& data) {
    WritePacked();
    packer_.Start(data);
    packing_ = id;
  }
  void WritePacked() {
    if (!packing_) return;
    const int id = packing_;
    packing_ = 0;
    size_t len = 0;
    const std::string& body = packer_.Take(len);
    PutStream(id, "", true, body.data(), len);
  }
  void Stream(int id, const std::string& dict, const std::string& data) { Stream(id, dict, data.data(), data.size()); }

  // --- pages ---
  int Page(const TfrxPreparedPage& page) {
    constexpr double k = 72.0 / 96.0;  // layout units to points
    c_.clear();
    g_ = GState{};
    linesSeen_ = false;
    StartPage(page.Width, page.Height);
    // Layout units with y down from the top left corner, as the display list has them.
    c_ += "0.75 0 0 -0.75 0 ";
    Num(c_, page.Height * k);
    c_ += "cm\n";
    // What every page shows alike comes first, from the one form; it draws
    // over nothing of this page's own (see FindCommon).
    if (formObj_) c_ += "/Fm0 Do\n";
    size_t next = 0;  // the next item of the form to pass over
    for (const auto& item : page.Items) {
      if (next < hoisted_.size() && SameItem(item, hoisted_[next])) {
        ++next;
        if (auto* l = std::get_if<TfrxLineItem>(&item); l && l->Width > 0) linesSeen_ = true;
        continue;
      }
      Paint(item);
    }
    DrawWaiting();
    EndText();
    int content = NewObj(), pageObj = NewObj();
    StreamPacked(content, c_);
    std::string s = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    Num(s, page.Width * k);
    Num(s, page.Height * k);
    s += "] /Resources 3 0 R /Contents " + std::to_string(content) + " 0 R >>";
    Obj(pageObj, std::move(s));
    return pageObj;
  }

  void Paint(const TfrxDisplayItem& item) {
    if (auto* f = std::get_if<TfrxFillItem>(&item)) Fill(*f);
    else if (auto* l = std::get_if<TfrxLineItem>(&item)) Line(*l);
    else if (auto* s = std::get_if<TfrxShapeItem>(&item)) Shape(*s);
    else if (auto* t = std::get_if<TfrxTextItem>(&item)) Text(*t, pages_.Fonts()[t->Font]);
    else if (auto* p = std::get_if<TfrxPictureItem>(&item)) Picture(*p);
  }

  // --- what repeats on every page ---

  struct Box {
    double x0, y0, x1, y1;
  };
  static Box LineBox(double x1, double y1, double x2, double y2, double w) {
    // Square caps reach half the width past either end.
    const double h = w / 2;
    return {std::min(x1, x2) - h, std::min(y1, y2) - h, std::max(x1, x2) + h, std::max(y1, y2) + h};
  }
  static Box Bounds(const TfrxDisplayItem& item) {
    if (auto* f = std::get_if<TfrxFillItem>(&item)) return {f->X, f->Y, f->X + f->W, f->Y + f->H};
    if (auto* l = std::get_if<TfrxLineItem>(&item)) return LineBox(l->X1, l->Y1, l->X2, l->Y2, l->Width);
    if (auto* s = std::get_if<TfrxShapeItem>(&item)) {
      const double h = s->LineWidth / 2 + 1;
      return {s->X - h, s->Y - h, s->X + s->W + h, s->Y + s->H + h};
    }
    if (auto* t = std::get_if<TfrxTextItem>(&item)) return {t->X, t->Y, t->X + t->W, t->Y + t->H};
    auto& p = std::get<TfrxPictureItem>(item);
    return {p.X, p.Y, p.X + p.W, p.Y + p.H};
  }
  // Boxes overlap when they share some area; boxes that only touch do not.
  static bool Overlap(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  }
  static bool Same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  static bool SameItem(const TfrxDisplayItem& a, const TfrxDisplayItem& b) {
    if (a.index() != b.index()) return false;
    if (auto* x = std::get_if<TfrxFillItem>(&a)) {
      auto& y = std::get<TfrxFillItem>(b);
      return Same(x->X, y.X) && Same(x->Y, y.Y) && Same(x->W, y.W) && Same(x->H, y.H) && x->Color == y.Color;
    }
    if (auto* x = std::get_if<TfrxLineItem>(&a)) {
      auto& y = std::get<TfrxLineItem>(b);
      return Same(x->X1, y.X1) && Same(x->Y1, y.Y1) && Same(x->X2, y.X2) && Same(x->Y2, y.Y2) &&
             Same(x->Width, y.Width) && x->Color == y.Color;
    }
    if (auto* x = std::get_if<TfrxShapeItem>(&a)) {
      auto& y = std::get<TfrxShapeItem>(b);
      return Same(x->X, y.X) && Same(x->Y, y.Y) && Same(x->W, y.W) && Same(x->H, y.H) && x->Shape == y.Shape &&
             x->Fill == y.Fill && x->Stroke == y.Stroke && Same(x->LineWidth, y.LineWidth);
    }
    if (auto* x = std::get_if<TfrxTextItem>(&a)) {
      auto& y = std::get<TfrxTextItem>(b);
      return Same(x->X, y.X) && Same(x->Y, y.Y) && Same(x->W, y.W) && Same(x->H, y.H) && Same(x->GapX, y.GapX) &&
             Same(x->GapY, y.GapY) && Same(x->LineSpacing, y.LineSpacing) && x->Font == y.Font &&
             x->HAlign == y.HAlign && x->VAlign == y.VAlign && x->WordWrap == y.WordWrap && x->Html == y.Html &&
             x->FirstLine == y.FirstLine && x->LineCount == y.LineCount && x->Text == y.Text;
    }
    auto& x = std::get<TfrxPictureItem>(a);
    auto& y = std::get<TfrxPictureItem>(b);
    return Same(x.X, y.X) && Same(x.Y, y.Y) && Same(x.W, y.W) && Same(x.H, y.H) && x.Image == y.Image &&
           x.Center == y.Center && x.Stretched == y.Stretched && x.KeepAspectRatio == y.KeepAspectRatio;
  }
  // Kind and where the item starts: equal items have equal keys.
  static uint64_t QuickKey(const TfrxDisplayItem& item) {
    float a = 0, b = 0;
    std::visit(
        [&](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, TfrxLineItem>) a = v.X1, b = v.Y1;
          else a = v.X, b = v.Y;
        },
        item);
    uint32_t ua, ub;
    std::memcpy(&ua, &a, 4);
    std::memcpy(&ub, &b, 4);
    return (static_cast<uint64_t>(ua) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(ub) << 7) ^ item.index();
  }
  // What may be drawn once for every page: the items of the first page that
  // every page has, in the same order, that nothing else of any page
  // overlaps (so drawing them first changes nothing), and that depend on no
  // state an earlier item leaves (an open shape's line ends).
  void FindCommon() {
    hoisted_.clear();
    const int n = pages_.Count();
    if (n < 2) return;
    std::vector<TfrxDisplayItem> cand;
    for (const auto& item : pages_.Page(0).Items) {
      if (auto* s = std::get_if<TfrxShapeItem>(&item);
          s && (s->Shape == TfrxShapeKind::skDiagonal1 || s->Shape == TfrxShapeKind::skDiagonal2))
        continue;
      if (auto* l = std::get_if<TfrxLineItem>(&item); l && !(l->Width > 0)) continue;
      cand.push_back(item);
    }
    std::vector<char> alive(cand.size(), 1);
    std::unordered_multimap<uint64_t, size_t> byKey;
    auto index = [&] {
      byKey.clear();
      for (size_t k = 0; k < cand.size(); ++k)
        if (alive[k]) byKey.emplace(QuickKey(cand[k]), k);
    };
    index();
    // Which items every page has, in the first page's order.
    std::vector<char> seen;
    for (int p = 1; p < n && !byKey.empty(); ++p) {
      seen.assign(cand.size(), 0);
      size_t last = 0;
      bool any = false;
      for (const auto& item : pages_.Page(p).Items) {
        auto range = byKey.equal_range(QuickKey(item));
        for (auto it = range.first; it != range.second; ++it) {
          const size_t k = it->second;
          if (!alive[k] || seen[k] || !SameItem(item, cand[k])) continue;
          if (any && k < last) {
            alive[k] = 0;  // out of the first page's order
          } else {
            seen[k] = 1;
            last = k;
            any = true;
          }
          break;
        }
      }
      bool dropped = false;
      for (size_t k = 0; k < cand.size(); ++k)
        if (alive[k] && !seen[k]) alive[k] = 0, dropped = true;
      if (dropped) index();
    }
    std::vector<size_t> keep;
    for (size_t k = 0; k < cand.size(); ++k)
      if (alive[k]) keep.push_back(k);
    if (keep.empty()) return;
    // Nothing that is not common may overlap a common item, on any page.
    std::vector<Box> box(cand.size());
    for (size_t k : keep) box[k] = Bounds(cand[k]);
    for (int p = 0; p < n && !keep.empty(); ++p) {
      size_t next = 0;
      for (const auto& item : pages_.Page(p).Items) {
        if (next < keep.size() && SameItem(item, cand[keep[next]])) {
          ++next;
          continue;
        }
        const Box b = Bounds(item);
        for (size_t j = 0; j < keep.size();)
          if (Overlap(b, box[keep[j]])) {
            if (j < next) --next;
            keep.erase(keep.begin() + static_cast<long>(j));
          } else {
            ++j;
          }
      }
    }
    // An item left out is drawn with its page: what overlaps it must be too.
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t j = 0; j < keep.size() && !changed; ++j)
        for (size_t k = 0; k < cand.size() && !changed; ++k) {
          if (std::find(keep.begin(), keep.end(), k) != keep.end()) continue;
          if (Overlap(box[keep[j]], Bounds(cand[k]))) {
            keep.erase(keep.begin() + static_cast<long>(j));
            changed = true;
          }
        }
    }
    for (size_t k : keep) hoisted_.push_back(cand[k]);
  }

  void WriteForm() {
    c_.clear();
    g_ = GState{};
    linesSeen_ = false;
    StartPage(pages_.Page(0).Width, pages_.Page(0).Height);
    for (const auto& item : hoisted_) Paint(item);
    DrawWaiting();
    EndText();
    formObj_ = NewObj();
    const TfrxPreparedPage& first = pages_.Page(0);
    std::string dict = "/Type /XObject /Subtype /Form /BBox [0 0 ";
    Num(dict, first.Width);
    Num(dict, first.Height);
    dict += "] /Resources 3 0 R";
    Stream(formObj_, dict, c_);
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
  // Coordinates are written from an origin that moves, by whole units, to
  // where each path starts: rows that repeat then repeat in the file too.
  // A whole-unit move keeps every position exactly where it was.
  void Origin(double x, double y) {
    const double nx = std::floor(x), ny = std::floor(y);
    if (!std::isfinite(nx) || !std::isfinite(ny) || (nx == g_.ox && ny == g_.oy)) return;
    c_ += "1 0 0 1 ";
    Int(c_, static_cast<long long>(nx - g_.ox));
    Int(c_, static_cast<long long>(ny - g_.oy));
    c_ += "cm\n";
    g_.ox = nx;
    g_.oy = ny;
  }
  void Point(double x, double y) {
    Num(c_, x - g_.ox);
    Num(c_, y - g_.oy);
  }
  void Rect(double x, double y, double w, double h) {
    Point(x, y);
    Num(c_, w);
    Num(c_, h);
    c_ += "re ";
  }
  void MoveTo(double x, double y) {
    Point(x, y);
    c_ += "m ";
  }
  void LineTo(double x, double y) {
    Point(x, y);
    c_ += "l ";
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    Point(x1, y1);
    Point(x2, y2);
    Point(x3, y3);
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
      Point(x, y);
      c_ += "Tm\n";
      lineX_ = Rounded(x - g_.ox) + g_.ox;
      lineY_ = Rounded(y - g_.oy) + g_.oy;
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
    BeforePaint({f.X, f.Y, f.X + f.W, f.Y + f.H}, f.Color);
    EndText();
    Origin(f.X, f.Y);
    FillColor(f.Color);
    Rect(f.X, f.Y, f.W, f.H);
    c_ += "f\n";
  }

  // Lines and texts wait, so that a column's frame lines go out as one path
  // and the page's texts as one text object. What waits is drawn before
  // anything that overlaps it in another colour (or at all, for pictures and
  // shapes), and nothing that waits overlaps another waiting item of another
  // colour: what covers what stays as the page has it.
  struct Seg {
    float x1, y1, x2, y2, width;
    TColor color;
  };
  struct Waiting {
    Box box;
    TColor color;
    bool text;
    uint32_t at;  // into lines_ or texts_
    bool done;
  };
  static constexpr double kCell = 64;  // layout units a side of the grid's cells

  void Wait(const Box& b, TColor color, bool text, uint32_t at) {
    // The older of two items that overlap in different colours goes first.
    if (colours_.size() > 1 || (colours_.size() == 1 && colours_.begin()->first != color)) Settle(b, color, false);
    const uint32_t id = static_cast<uint32_t>(waiting_.size());
    waiting_.push_back(Waiting{b, color, text, at, false});
    if (seen_.size() < waiting_.size()) seen_.resize(waiting_.size() * 2 + 64, 0);
    ++colours_[color];
    ForCells(b, [&](std::vector<uint32_t>& cell) { cell.push_back(id); });
  }

  template <class F>
  void ForCells(const Box& b, F f) {
    const int cx0 = std::clamp(static_cast<int>(std::floor(b.x0 / kCell)), 0, gridW_ - 1);
    const int cx1 = std::clamp(static_cast<int>(std::floor(b.x1 / kCell)), 0, gridW_ - 1);
    const int cy0 = std::clamp(static_cast<int>(std::floor(b.y0 / kCell)), 0, gridH_ - 1);
    const int cy1 = std::clamp(static_cast<int>(std::floor(b.y1 / kCell)), 0, gridH_ - 1);
    for (int y = cy0; y <= cy1; ++y)
      for (int x = cx0; x <= cx1; ++x) f(grid_[static_cast<size_t>(y * gridW_ + x)]);
  }

  // Draws what waits and overlaps `b`, in a colour other than `color`
  // (in any colour when `any`).
  void Settle(const Box& b, TColor color, bool any) {
    if (waiting_.empty()) return;
    settle_.clear();
    ++stamp_;
    ForCells(b, [&](std::vector<uint32_t>& cell) {
      for (uint32_t id : cell) {
        Waiting& w = waiting_[id];
        if (w.done || seen_[id] == stamp_) continue;
        seen_[id] = stamp_;
        if ((any || w.color != color) && Overlap(w.box, b)) settle_.push_back(id);
      }
    });
    if (settle_.empty()) return;
    std::sort(settle_.begin(), settle_.end());
    Draw(settle_);
  }

  void Line(const TfrxLineItem& l) {
    if (!(l.Width > 0)) return;  // a line without width shows nothing
    linesSeen_ = true;
    lines_.push_back(Seg{l.X1, l.Y1, l.X2, l.Y2, l.Width, l.Color});
    Wait(LineBox(l.X1, l.Y1, l.X2, l.Y2, l.Width), l.Color, false, static_cast<uint32_t>(lines_.size() - 1));
  }

  void Text(const TfrxTextItem& t, const TfrxFont& font) {
    if (t.Text.empty()) return;
    texts_.push_back(t);
    Wait({t.X, t.Y, t.X + t.W, t.Y + t.H}, font.Color, true, static_cast<uint32_t>(texts_.size() - 1));
  }

  void BeforePaint(const Box& b, TColor color, bool any = false) { Settle(b, color, any); }

  void StartPage(double width, double height) {
    gridW_ = std::max(1, static_cast<int>(std::ceil(width / kCell)));
    gridH_ = std::max(1, static_cast<int>(std::ceil(height / kCell)));
    grid_.resize(static_cast<size_t>(gridW_ * gridH_));
    for (auto& cell : grid_) cell.clear();
  }

  void DrawWaiting() {
    settle_.clear();
    for (uint32_t id = 0; id < waiting_.size(); ++id)
      if (!waiting_[id].done) settle_.push_back(id);
    Draw(settle_);
    waiting_.clear();
    lines_.clear();
    texts_.clear();
    colours_.clear();
    for (auto& cell : grid_) cell.clear();
  }

  // Draws waiting items (by number, in the page's order): the lines of each
  // pen as one path, then the texts. Lines that continue one another along
  // the same row or column become one: the ends of square caps cover the
  // same ground either way.
  void Draw(const std::vector<uint32_t>& ids) {
    std::vector<Seg>& segs = drawSegs_;
    segs.clear();
    for (uint32_t id : ids) {
      Waiting& w = waiting_[id];
      w.done = true;
      if (--colours_[w.color] == 0) colours_.erase(w.color);
      if (!w.text) segs.push_back(lines_[w.at]);
    }
    if (!segs.empty()) {
      EndText();
      // By pen, then along a column (x fixed) or a row (y fixed), from the top or the left.
      for (Seg& g : segs) {
        if (Same(g.x1, g.x2) && g.y2 < g.y1) std::swap(g.y1, g.y2);
        else if (Same(g.y1, g.y2) && g.x2 < g.x1) std::swap(g.x1, g.x2);
      }
      auto kind = [](const Seg& g) { return Same(g.x1, g.x2) ? 0 : Same(g.y1, g.y2) ? 1 : 2; };
      std::stable_sort(segs.begin(), segs.end(), [&](const Seg& a, const Seg& b) {
        if (a.color != b.color) return a.color < b.color;
        if (!Same(a.width, b.width)) return a.width < b.width;
        const int ka = kind(a), kb = kind(b);
        if (ka != kb) return ka < kb;
        if (ka == 0) return a.x1 != b.x1 ? a.x1 < b.x1 : a.y1 < b.y1;
        if (ka == 1) return a.y1 != b.y1 ? a.y1 < b.y1 : a.x1 < b.x1;
        return false;
      });
      for (size_t i = 0; i < segs.size();) {
        const TColor color = segs[i].color;
        const float width = segs[i].width;
        Origin(segs[i].x1, segs[i].y1);
        StrokeColor(color);
        LineWidth(width);
        if (g_.cap != 2) c_ += "2 J\n";
        g_.cap = 2;
        for (; i < segs.size() && segs[i].color == color && Same(segs[i].width, width);) {
          Seg g = segs[i];
          const int k = kind(g);
          for (++i; k < 2 && i < segs.size() && segs[i].color == color && Same(segs[i].width, width) &&
                    kind(segs[i]) == k;
               ++i) {
            const Seg& n = segs[i];
            if (k == 0 && Same(n.x1, g.x1) && n.y1 <= g.y2 + width) g.y2 = std::max(g.y2, n.y2);
            else if (k == 1 && Same(n.y1, g.y1) && n.x1 <= g.x2 + width) g.x2 = std::max(g.x2, n.x2);
            else break;
          }
          MoveTo(g.x1, g.y1);
          LineTo(g.x2, g.y2);
        }
        c_ += "S\n";
      }
    }
    DrawTexts(ids);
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
    BeforePaint(Bounds(TfrxDisplayItem(s)), 0, true);
    EndText();
    Origin(s.X, s.Y);
    // An open shape's ends are drawn as the lines before it on the page left them.
    if (s.Shape == TfrxShapeKind::skDiagonal1 || s.Shape == TfrxShapeKind::skDiagonal2) {
      const int cap = linesSeen_ ? 2 : 0;
      if (g_.cap != cap) c_ += std::to_string(cap) + " J\n";
      g_.cap = cap;
    }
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
    BeforePaint({p.X, p.Y, p.X + p.W, p.Y + p.H}, 0, true);
    EndText();
    if (!p.Image || p.Image->Width <= 0 || p.Image->Height <= 0) return;
    const TfrxImage& img = *p.Image;
    TfrxPicturePlacement at = PlacePicture(p);
    double dw = img.Width * at.ScaleX, dh = img.Height * at.ScaleY;
    int name = ImageName(img);
    Origin(p.X, p.Y);
    c_ += "q ";
    Rect(p.X, p.Y, p.W, p.H);
    c_ += "W n\n";
    // Image space has its first row at the top: flip it into our y-down space.
    Num(c_, dw);
    c_ += "0 0 ";
    Num(c_, -dh);
    Point(at.X, at.Y + dh);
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
    fr->code.assign(n, -1);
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

  // A text laid out for writing: one shaped line, or a layout; whether it
  // leaves its box, and where its glyphs reach. What it points at holds
  // until the text engine's next call.
  struct Laid {
    TfrxGlyphLine line;
    TfrxTextPlacement p;
    bool shows = false, clip = false;
    PangoRectangle inkRect{};
    Box ink{};
  };
  static void Lay(const TfrxTextItem& t, const TfrxFont& font, Laid& l) {
    TfrxTextEngine& te = TfrxTextEngine::Instance();
    double x, y;
    l.line = TfrxGlyphLine{};
    if (te.ShapeLine(t, font, l.line)) {
      l.inkRect = {l.line.InkX, l.line.InkY, l.line.InkWidth, l.line.InkHeight};
      x = l.line.X, y = l.line.Baseline;
      l.clip = Outside(t, l.inkRect, x, y);
    } else {
      l.p = te.Place(t, font);
      l.shows = l.p.Layout != nullptr;
      if (!l.shows) return;
      pango_layout_get_extents(l.p.Layout, &l.inkRect, nullptr);
      x = l.p.OriginX, y = l.p.OriginY;
      l.clip = l.p.First > 0 || l.p.Last < l.p.LineCount || Outside(t, l.inkRect, x, y);
    }
    l.shows = true;
    const PangoRectangle& r = l.inkRect;
    l.ink = {x + static_cast<double>(r.x) / PANGO_SCALE, y + static_cast<double>(r.y) / PANGO_SCALE,
             x + static_cast<double>(r.x + r.width) / PANGO_SCALE, y + static_cast<double>(r.y + r.height) / PANGO_SCALE};
  }

  // Draws the texts of `ids` that wait: those that stay in their boxes in
  // the text object, then those cut at their boxes, under one clip for as
  // many as cannot show in one another's boxes.
  void DrawTexts(const std::vector<uint32_t>& ids) {
    struct Cutting {
      const TfrxTextItem* t;
      Box box, ink;
    };
    std::vector<Cutting> cuts;
    // Nothing among them overlaps in another colour, so any order shows the
    // same: by font, then column by column, a column's texts one under the
    // other, which repeat most from one to the next.
    std::vector<const TfrxTextItem*> order;
    for (uint32_t id : ids)
      if (waiting_[id].text) order.push_back(&texts_[waiting_[id].at]);
    std::stable_sort(order.begin(), order.end(), [](const TfrxTextItem* a, const TfrxTextItem* b) {
      if (a->Font != b->Font) return a->Font < b->Font;
      if (!Same(a->X, b->X)) return a->X < b->X;
      return a->Y < b->Y;
    });
    for (const TfrxTextItem* tp : order) {
      const TfrxTextItem& t = *tp;
      const TfrxFont& font = pages_.Fonts()[t.Font];
      Laid laid;
      Lay(t, font, laid);
      if (!laid.shows) continue;
      // Marked-up or underlined texts draw marks after their glyphs: each by itself.
      if (!laid.clip || t.Html || (font.Style & (fsUnderline | fsStrikeOut))) DrawText(t, font, true, &laid);
      else cuts.push_back({&t, {t.X, t.Y, t.X + t.W, t.Y + t.H}, laid.ink});
    }
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < cuts.size(); ++i) {
      std::vector<size_t>* in = nullptr;
      for (auto& g : groups) {
        bool fits = true;
        for (size_t j : g)
          if (Overlap(cuts[i].ink, cuts[j].box) || Overlap(cuts[j].ink, cuts[i].box)) fits = false;
        if (fits) {
          in = &g;
          break;
        }
      }
      if (!in) in = &groups.emplace_back();
      in->push_back(i);
    }
    for (const auto& g : groups) {
      EndText();
      Origin(cuts[g[0]].t->X, cuts[g[0]].t->Y);
      const GState saved = g_;
      c_ += "q ";
      for (size_t i : g) Rect(cuts[i].t->X, cuts[i].t->Y, cuts[i].t->W, cuts[i].t->H);
      c_ += "W n\n";
      for (size_t i : g) DrawText(*cuts[i].t, pages_.Fonts()[cuts[i].t->Font], false);
      EndText();
      c_ += "Q\n";
      g_ = saved;
    }
  }

  // Writes the text's glyphs; with `ownClip`, cut at its box when it
  // leaves it (else the caller has cut).
  // `laid` when the text was just laid out and the engine not called since.
  void DrawText(const TfrxTextItem& t, const TfrxFont& font, bool ownClip, const Laid* laid = nullptr) {
    Laid mine;
    if (!laid) {
      Lay(t, font, mine);
      laid = &mine;
    }
    if (!laid->shows) return;
    const TfrxGlyphLine& line = laid->line;
    const TfrxTextPlacement& p = laid->p;
    const bool clip = laid->clip && ownClip;
    if (clip) {
      EndText();
      Origin(t.X, t.Y);
    }
    GState saved = g_;
    if (clip) {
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
      const int code = face.Code(gid);
      if (&use != g_.font || code / 256 != g_.fontPage) {
        if (open) {
          c_ += inStr ? ")] TJ\n" : "] TJ\n";
          open = inStr = false;
        }
        c_ += "/F" + std::to_string(face.index);
        if (code / 256) c_ += "_" + std::to_string(code / 256);
        c_ += ' ';
        Num(c_, use.size);
        c_ += "Tf\n";
        g_.font = &use;
        g_.fontPage = code / 256;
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
      Byte(c_, static_cast<unsigned>(code % 256));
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

    int file = NewObj(), desc = NewObj(), cid = NewObj();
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
    s += "/StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>";
    Obj(desc, std::move(s));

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
    s += "] >>";
    Obj(cid, std::move(s));

    // One font a page of codes: how its bytes name glyphs, and what they read
    // as, for copying and searching text.
    for (size_t pg = 0; pg < fr.pages.size(); ++pg) {
      const std::vector<unsigned>& page = fr.pages[pg];
      const std::string name = "ZenF" + std::to_string(fr.index) + "p" + std::to_string(pg);
      std::vector<std::pair<unsigned, unsigned>> codes;  // code, glyph
      for (unsigned c = 0; c < 256; ++c)
        if (page[c]) codes.emplace_back(c, page[c]);
      std::string enc =
          "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
          "/CMapName /" + name + " def\n/CMapType 1 def\n"
          "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
      std::string uni =
          "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
          "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
      auto hex2 = [](std::string& o, unsigned v) {
        static const char* k = "0123456789ABCDEF";
        o += k[(v >> 4) & 15];
        o += k[v & 15];
      };
      std::vector<std::pair<unsigned, std::string>> reads;
      for (const auto& [c, g] : codes)
        if (!fr.text[g].empty()) reads.emplace_back(c, Utf16Hex(fr.text[g]));
      for (size_t from = 0; from < codes.size(); from += 100) {
        const size_t to = std::min(codes.size(), from + 100);
        enc += std::to_string(to - from) + " begincidchar\n";
        for (size_t m = from; m < to; ++m) {
          enc += '<';
          hex2(enc, codes[m].first);
          enc += "> " + std::to_string(codes[m].second) + "\n";
        }
        enc += "endcidchar\n";
      }
      for (size_t from = 0; from < reads.size(); from += 100) {
        const size_t to = std::min(reads.size(), from + 100);
        uni += std::to_string(to - from) + " beginbfchar\n";
        for (size_t m = from; m < to; ++m) {
          uni += '<';
          hex2(uni, reads[m].first);
          uni += "> <" + reads[m].second + ">\n";
        }
        uni += "endbfchar\n";
      }
      const char* end = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
      enc += end;
      uni += end;
      const int encObj = NewObj(), uniObj = NewObj(), type0 = NewObj();
      Stream(encObj,
             "/Type /CMap /CMapName /" + name +
                 " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>",
             enc);
      Stream(uniObj, "", uni);
      Obj(type0, "<< /Type /Font /Subtype /Type0 /BaseFont " + base + " /Encoding " + std::to_string(encObj) +
                     " 0 R /DescendantFonts [" + std::to_string(cid) + " 0 R] /ToUnicode " + std::to_string(uniObj) +
                     " 0 R >>");
      fontObj_.push_back({"F" + std::to_string(fr.index) + (pg ? "_" + std::to_string(pg) : std::string()), type0});
    }
  }

  const TfrxPreparedPages& pages_;
  TfrxOutputFile& f_;
  size_t pos_ = 0;
  // Where each object is: in the file at a (type 1), or the b-th object of object stream a (type 2).
  struct Loc {
    uint8_t type = 0;
    uint64_t a = 0;
    uint32_t b = 0;
  };
  std::vector<Loc> locs_;
  std::vector<std::pair<int, std::string>> objects_;  // waiting for their object stream
  libdeflate_compressor* z_ = nullptr;
  std::string zbuf_;
  Packer packer_;
  int packing_ = 0;  // the object whose stream the packer holds
  std::string c_;  // the page's content
  GState g_;
  // What waits to be drawn on the page being written (see Wait).
  std::vector<Waiting> waiting_;
  std::vector<Seg> lines_, drawSegs_;
  std::vector<TfrxTextItem> texts_;
  std::unordered_map<TColor, int> colours_;  // of what waits, how many each
  std::vector<std::vector<uint32_t>> grid_;  // what waits in each cell
  int gridW_ = 1, gridH_ = 1;
  std::vector<uint32_t> settle_, seen_;
  uint32_t stamp_ = 0;
  bool linesSeen_ = false;  // a line drawn on the page so far, in the page's order
  std::vector<TfrxDisplayItem> hoisted_;  // what the form draws for every page
  int formObj_ = 0;
  bool inText_ = false;
  double lineX_ = 0, lineY_ = 0;  // where the text object's current line starts
  std::vector<std::array<double, 4>> decorations_;
  std::unordered_map<PangoFont*, std::unique_ptr<FontUse>> uses_;
  std::vector<std::unique_ptr<FaceRes>> faces_;
  std::vector<std::pair<std::string, int>> fontObj_;  // resource name, object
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
