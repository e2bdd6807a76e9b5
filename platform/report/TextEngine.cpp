#include "platform/report/TextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <strings.h>

#include <list>
#include <unordered_map>

namespace report {

std::string MapFontFamily(const std::string& family) {
  static const struct { const char* from; const char* to; } map[] = {
      {"Arial", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Tahoma", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
  };
  for (const auto& m : map)
    if (strcasecmp(family.c_str(), m.from) == 0) return m.to;
  return family;
}

namespace {

// The tag at text[i] when it is one of <b> </b> <i> </i> <u> </u>: its length, else 0.
size_t HtmlTag(const std::string& t, size_t i, std::string& tag) {
  if (t[i] != '<') return 0;
  size_t j = i + 1;
  bool close = j < t.size() && t[j] == '/';
  if (close) ++j;
  if (j + 1 >= t.size()) return 0;
  char c = static_cast<char>(t[j] | 0x20);
  if ((c != 'b' && c != 'i' && c != 'u') || t[j + 1] != '>') return 0;
  tag = std::string(close ? "</" : "<") + c + ">";
  return j + 2 - i;
}

}  // namespace

std::string HtmlToMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::vector<char> open;
  for (size_t i = 0; i < text.size();) {
    std::string tag;
    if (size_t n = HtmlTag(text, i, tag)) {
      char c = tag[tag.size() - 2];
      if (tag[1] != '/') {
        open.push_back(c);
        out += tag;
      } else if (!open.empty() && open.back() == c) {
        open.pop_back();
        out += tag;
      }  // a closing tag with nothing to close is dropped
      i += n;
      continue;
    }
    char ch = text[i++];
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else out += ch;
  }
  while (!open.empty()) {  // close what the text left open
    out += std::string("</") + open.back() + ">";
    open.pop_back();
  }
  return out;
}

std::string StripHtml(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    std::string tag;
    if (size_t n = HtmlTag(text, i, tag)) { i += n; continue; }
    out += text[i++];
  }
  return out;
}

struct TfrxTextEngine::Impl {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;

  // Layouts are reused for repeated texts (headings, repeated values).
  struct Entry {
    std::string key;
    PangoLayout* layout;
  };
  std::list<Entry> lru;
  std::unordered_map<std::string, std::list<Entry>::iterator> index;
  static constexpr size_t kCacheSize = 4096;

  std::unordered_map<std::string, PangoFontDescription*> fonts;

  Impl() {
    fontMap = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 96.0);
    context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, fo);
    cairo_font_options_destroy(fo);
    pango_context_set_round_glyph_positions(context, FALSE);
  }
  ~Impl() {
    for (auto& e : lru) g_object_unref(e.layout);
    for (auto& [k, d] : fonts) pango_font_description_free(d);
    g_object_unref(context);
    g_object_unref(fontMap);
  }

  PangoFontDescription* Font(const TfrxFont& f) {
    std::string key = f.Name + '\x1f' + std::to_string(f.Height) + '\x1f' + std::to_string(f.Style);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, MapFontFamily(f.Name).c_str());
    pango_font_description_set_absolute_size(d, (f.Height < 0 ? -f.Height : f.Height) * PANGO_SCALE);
    pango_font_description_set_weight(d, (f.Style & fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, (f.Style & fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    fonts.emplace(key, d);
    return d;
  }

  PangoLayout* Layout(const std::string& text, const TfrxFont& font, double width, bool wrap,
                      bool html, TfrxHAlign align, double spacing) {
    std::string key;
    key.reserve(text.size() + 64);
    key += font.Name; key += '\x1f';
    key += std::to_string(font.Height); key += '\x1f';
    key += std::to_string(font.Style); key += '\x1f';
    key += std::to_string(width); key += '\x1f';
    key += static_cast<char>('0' + wrap + 2 * html + 4 * static_cast<int>(align));
    key += std::to_string(spacing); key += '\x1f';
    key += text;
    auto it = index.find(key);
    if (it != index.end()) {
      lru.splice(lru.begin(), lru, it->second);
      return it->second->layout;
    }
    PangoLayout* l = pango_layout_new(context);
    pango_layout_set_font_description(l, Font(font));
    pango_layout_set_spacing(l, static_cast<int>(spacing * PANGO_SCALE));
    if (wrap) {
      pango_layout_set_width(l, width > 0 ? static_cast<int>(width * PANGO_SCALE) : 0);
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    } else {
      pango_layout_set_width(l, -1);
    }
    switch (align) {
      case TfrxHAlign::haLeft: pango_layout_set_alignment(l, PANGO_ALIGN_LEFT); break;
      case TfrxHAlign::haRight: pango_layout_set_alignment(l, PANGO_ALIGN_RIGHT); break;
      case TfrxHAlign::haCenter: pango_layout_set_alignment(l, PANGO_ALIGN_CENTER); break;
      case TfrxHAlign::haBlock: pango_layout_set_justify(l, TRUE); break;
    }
    bool done = false;
    if (html) {
      std::string markup = HtmlToMarkup(text);
      PangoAttrList* attrs = nullptr;
      char* plain = nullptr;
      if (pango_parse_markup(markup.c_str(), -1, 0, &attrs, &plain, nullptr, nullptr)) {
        pango_layout_set_text(l, plain, -1);
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
        g_free(plain);
        done = true;
      }
    }
    if (!done) {
      std::string t = html ? StripHtml(text) : text;
      if (font.Style & (fsUnderline | fsStrikeOut)) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.Style & fsUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.Style & fsStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
      }
      pango_layout_set_text(l, t.c_str(), static_cast<int>(t.size()));
    }
    lru.push_front(Entry{key, l});
    index.emplace(std::move(key), lru.begin());
    if (lru.size() > kCacheSize) {
      index.erase(lru.back().key);
      g_object_unref(lru.back().layout);
      lru.pop_back();
    }
    return l;
  }
};

TfrxTextEngine& TfrxTextEngine::Instance() {
  static TfrxTextEngine engine;
  return engine;
}

TfrxTextEngine::TfrxTextEngine() : impl_(new Impl) {}
TfrxTextEngine::~TfrxTextEngine() { delete impl_; }

TfrxTextMetrics TfrxTextEngine::Measure(const std::string& text, const TfrxFont& font,
                                        double boxWidth, double gapX, bool wordWrap, bool html,
                                        TfrxHAlign align, double lineSpacing) {
  TfrxTextMetrics m;
  if (text.empty()) return m;
  PangoLayout* l = impl_->Layout(text, font, boxWidth - 2 * gapX, wordWrap, html, align, lineSpacing);
  PangoLayoutIter* it = pango_layout_get_iter(l);
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    m.LineBottoms.push_back(static_cast<double>(logical.y + logical.height) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  m.Height = static_cast<double>(logical.height) / PANGO_SCALE;
  return m;
}

void TfrxTextEngine::Draw(cairo_t* cr, const TfrxTextItem& item, const TfrxFont& font) {
  if (item.Text.empty()) return;
  double innerW = item.W - 2 * item.GapX;
  PangoLayout* l = impl_->Layout(item.Text, font, innerW, item.WordWrap, item.Html, item.HAlign,
                                 item.LineSpacing);
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  double textW = static_cast<double>(logical.width) / PANGO_SCALE;
  double x = item.X + item.GapX;
  if (!item.WordWrap) {
    // Without a wrap width pango aligns to the widest line only; place the block here.
    if (item.HAlign == TfrxHAlign::haRight) x = item.X + item.W - item.GapX - textW;
    else if (item.HAlign == TfrxHAlign::haCenter) x = item.X + (item.W - textW) / 2;
  }

  // The lines to show: all, or the slice of a memo split across pages.
  int lineCount = pango_layout_get_line_count(l);
  int first = item.FirstLine < 0 ? 0 : item.FirstLine;
  int last = item.LineCount < 0 ? lineCount : std::min(lineCount, first + item.LineCount);
  double top = 0, bottom = static_cast<double>(logical.height) / PANGO_SCALE;
  if (first > 0 || last < lineCount) {
    PangoLayoutIter* it = pango_layout_get_iter(l);
    int i = 0;
    do {
      PangoRectangle r;
      pango_layout_iter_get_line_extents(it, nullptr, &r);
      if (i == first) top = static_cast<double>(r.y) / PANGO_SCALE;
      if (i == last - 1) bottom = static_cast<double>(r.y + r.height) / PANGO_SCALE;
      ++i;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }
  double h = bottom - top;
  double y;
  switch (item.VAlign) {
    case TfrxVAlign::vaCenter: y = item.Y + (item.H - h) / 2; break;
    case TfrxVAlign::vaBottom: y = item.Y + item.H - item.GapY - h; break;
    default: y = item.Y + item.GapY; break;
  }

  cairo_save(cr);
  cairo_rectangle(cr, item.X, item.Y, item.W, item.H);
  cairo_clip(cr);
  TColor c = font.Color;
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  if (first == 0 && last == lineCount) {
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l);
  } else {
    PangoLayoutIter* it = pango_layout_get_iter(l);
    int i = 0;
    do {
      if (i >= first && i < last) {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        int baseline = pango_layout_iter_get_baseline(it);
        PangoRectangle r;
        pango_layout_iter_get_line_extents(it, nullptr, &r);
        cairo_move_to(cr, x + static_cast<double>(r.x) / PANGO_SCALE,
                      y - top + static_cast<double>(baseline) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr, line);
      }
      ++i;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }
  cairo_restore(cr);
}

}  // namespace report
