/*
 * Measures, places and draws report text with Pango and cairo. Measure and Place both get a
 * PangoLayout from a cache in Impl, keyed by text, font and box settings, and Draw paints what
 * Place worked out. ShapeLine is a shorter way for one line of plain Latin text: it shapes with
 * HarfBuzz directly, remembers the glyphs, and returns false whenever the layout has to decide
 * instead. What comes back is borrowed: a layout lives until the cache drops it, and the run of
 * ShapeLine until the next call overwrites it. Nothing locks this shared state, so calls must not
 * overlap.
 */
#include "platform/report/TextEngine.h"

#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <string_view>
#include <unordered_map>

namespace report {

// Liberation Sans, Serif and Mono share their advance widths with Arial, Times New Roman and
// Courier New, so texts in those fonts keep their line breaks. The whole name is compared,
// ignoring case: "Arial Narrow" is returned unchanged.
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
  // Both the letter and the closing bracket must still fit: a text that ends in "<b" has no tag
  // there.
  if (j + 1 >= t.size()) return 0;
  // Setting bit 0x20 turns an ASCII capital into its small letter, so <B> counts as <b> and the
  // tag is handed back in small letters.
  char c = static_cast<char>(t[j] | 0x20);
  if ((c != 'b' && c != 'i' && c != 'u') || t[j + 1] != '>') return 0;
  tag = std::string(close ? "</" : "<") + c + ">";
  // Counts from the opening bracket: 3 for <b>, where j is i + 1, and 4 for </b>, where j is i +
  // 2.
  return j + 2 - i;
}

}  // namespace

// Pango refuses markup with unbalanced tags, so a stack of open letters keeps the output balanced.
// For "<b><i>x</b>y</i>" the </b> is dropped because i is on top, and the end closes b, which
// gives "<b><i>xy</i></b>".
std::string HtmlToMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::vector<char> open;
  for (size_t i = 0; i < text.size();) {
    std::string tag;
    if (size_t n = HtmlTag(text, i, tag)) {
      // The letter stands just before the closing bracket in opening and closing tags alike.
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
    // Everything that is not one of the known tags is literal text. An entity is escaped as well,
    // so "&amp;" in the text is shown as those five characters.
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

// Removes the same tags that HtmlToMarkup knows, balanced or not, and keeps any other "<" as text.
std::string StripHtml(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    std::string tag;
    if (size_t n = HtmlTag(text, i, tag)) { i += n; continue; }
    out += text[i++];
  }
  return out;
}

// The length of a wrapped text without the blanks that end it. Blanks at the
// end of a line hang past the box instead of pushing the last word onto a
// line of its own: fixed-width fields arrive padded with blanks, and their
// last word must stay where it can be seen.
static size_t WrappedLength(const std::string& text) {
  // Only spaces are cut, not tabs or line ends. "AB  " gives 2, and a text of nothing but spaces
  // gives 0.
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

// Numbers go into cache keys as their bytes: formatting them as text would
// cost more than the look-up they serve.
namespace {
template <class T>
void AppendBytes(std::string& key, T v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}
}  // namespace

// Owns the Pango objects and the caches. Entries of fonts and lineFonts are not removed before the
// destructor runs, so pointers to them may be kept.
struct TfrxTextEngine::Impl {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;

  // Layouts are reused for repeated texts (headings, repeated values).
  struct Entry {
    std::string key;
    PangoLayout* layout;
  };
  // Newest first. The index holds iterators into this list, which stay valid when entries are
  // moved or others are erased.
  std::list<Entry> lru;
  std::unordered_map<std::string, std::list<Entry>::iterator> index;
  static constexpr size_t kCacheSize = 4096;

  std::unordered_map<std::string, PangoFontDescription*> fonts;

  Impl() {
    fontMap = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 96.0);
    context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* fo = cairo_font_options_create();
    // Without hinting, glyph shapes and metrics are not fitted to the pixel grid, so widths scale
    // evenly with the font size.
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, fo);
    cairo_font_options_destroy(fo);
    // Pango would otherwise round advances to whole pixels, and the layout's widths would part
    // from those that ShapeLine adds up.
    pango_context_set_round_glyph_positions(context, FALSE);
  }
  static PangoGlyphItem MakeRun(PangoItem* item) {
    PangoGlyphItem r;
    // Clears every field that the Pango headers in use declare, so offsets not set here are zero.
    std::memset(&r, 0, sizeof r);
    r.item = item;
    r.glyphs = pango_glyph_string_new();
    return r;
  }

  // What a single line of plain text needs of its font, found once per font
  // from a layout of a sample text, so that shaping it matches the layout.
  struct LineFont {
    PangoFont* font = nullptr;  // the font that the layout gives Latin text
    hb_font_t* hb = nullptr;    // pango's shaping font of it
    hb_language_t language = HB_LANGUAGE_INVALID;
    int baseline = 0, height = 0;  // of the line, pango units
  };
  // Growing an unordered_map does not move its elements. lastLineFont and the keys of the shaped
  // lines rely on these addresses.
  std::unordered_map<std::string, LineFont> lineFonts;
  // What shaping a single line gave, by its font and text: a report repeats
  // its headings on every page and many values from row to row. One entry a
  // slot, the newest text in it; the entries keep their room, so a report of
  // texts that never repeat costs no memory traffic.
  struct Shaped {
    std::string key;     // the font's entry address, then the text; empty: free
    bool plain = false;  // false: the text is not one run of its font's own glyphs
    bool latin = false;
    int width = 0;
    std::vector<PangoGlyphInfo> glyphs;
    std::vector<int> clusters;
    PangoRectangle ink{};
  };
  // Must stay a power of two, since a slot is picked by masking with kShapedSlots - 1.
  static constexpr size_t kShapedSlots = 4096;
  std::vector<Shaped> shaped = std::vector<Shaped>(kShapedSlots);
  // A member rather than a local, so that building a key can reuse its room from call to call.
  std::string shapedKey;
  hb_buffer_t* buffer = hb_buffer_create();
  // Has to be declared before run, whose initialiser uses it.
  PangoItem* item = pango_item_new();
  PangoGlyphItem run = MakeRun(item);
  std::string runText;

  ~Impl() {
    for (auto& [k, f] : lineFonts)
      if (f.font) g_object_unref(f.font);
    // pango_item_free would release this font once more, although the loop above has already given
    // back the reference held in lineFonts.
    item->analysis.font = nullptr;  // not the item's own reference
    pango_item_free(item);
    pango_glyph_string_free(run.glyphs);
    hb_buffer_destroy(buffer);
    for (auto& e : lru) g_object_unref(e.layout);
    for (auto& [k, d] : fonts) pango_font_description_free(d);
    g_object_unref(context);
    g_object_unref(fontMap);
  }

  // The colour is left out because Draw sets it on the cairo context, so texts that differ only in
  // colour share a layout. The separator ends the name, which has no fixed length.
  static std::string FontKey(const TfrxFont& f) {
    std::string key = f.Name + '\x1f';
    AppendBytes(key, f.Height);
    AppendBytes(key, f.Style);
    return key;
  }

  // The last font asked for: a page's texts come mostly in runs of one font.
  TfrxFont lastFont;
  const LineFont* lastLineFont = nullptr;

  // Gives an entry with a null font when the sample is not a single Latin run. That answer is
  // cached too, so such a font is tried once and ShapeLine declines it from then on.
  const LineFont& LineFontOf(const TfrxFont& f) {
    // Compares the fields directly, which spares building a key for each text of the same font.
    if (lastLineFont && f.Height == lastFont.Height && f.Style == lastFont.Style && f.Name == lastFont.Name)
      return *lastLineFont;
    std::string key = FontKey(f);
    auto it = lineFonts.find(key);
    if (it != lineFonts.end()) {
      lastFont = f;
      lastLineFont = &it->second;
      return it->second;
    }
    LineFont lf;
    PangoLayout* l = pango_layout_new(context);
    pango_layout_set_font_description(l, Font(f));
    pango_layout_set_text(l, "Ag", -1);
    PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
    // More than one run would mean that the sample was split, for example between two fonts, and
    // then no single font stands for the line.
    if (line && line->runs && !line->runs->next) {
      auto* r = static_cast<PangoGlyphItem*>(line->runs->data);
      if (r->item->analysis.font && r->item->analysis.script == PANGO_SCRIPT_LATIN) {
        // The layout is released below, so the font needs a reference of its own. The HarfBuzz
        // font belongs to the Pango font and lives as long as it does.
        lf.font = PANGO_FONT(g_object_ref(r->item->analysis.font));
        lf.hb = pango_font_get_hb_font(lf.font);
        lf.language = hb_language_from_string(pango_language_to_string(r->item->analysis.language), -1);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        lf.height = logical.height;
        lf.baseline = pango_layout_get_baseline(l);
      }
    }
    g_object_unref(l);
    const LineFont& made = lineFonts.emplace(std::move(key), lf).first->second;
    lastFont = f;
    lastLineFont = &made;
    return made;
  }

  // The description stays owned by the map. Underline and strikeout are not part of it: Layout
  // adds them as attributes.
  PangoFontDescription* Font(const TfrxFont& f) {
    std::string key = FontKey(f);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, MapFontFamily(f.Name).c_str());
    // The sign of Height is dropped and the size is absolute, so the resolution does not scale it:
    // -13 becomes 13 * 1024 = 13312 Pango units.
    pango_font_description_set_absolute_size(d, (f.Height < 0 ? -f.Height : f.Height) * PANGO_SCALE);
    pango_font_description_set_weight(d, (f.Style & fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, (f.Style & fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    fonts.emplace(key, d);
    return d;
  }

  // Returns a layout that the cache owns. A later call that makes a new layout may push it out, so
  // finish with it before asking for the next one.
  PangoLayout* Layout(const std::string& text, const TfrxFont& font, double width, bool wrap,
                      bool html, TfrxHAlign align, double spacing) {
    std::string key = FontKey(font);
    key.reserve(key.size() + text.size() + 24);
    AppendBytes(key, width);
    // Wrap adds 1, html 2 and the alignment multiples of 4, so no two combinations share a
    // character: wrapped plain text with alignment value 2 gives '0' + 9.
    key += static_cast<char>('0' + wrap + 2 * html + 4 * static_cast<int>(align));
    AppendBytes(key, spacing);
    // The text comes last: the fields before it have a fixed size or an end mark, so two different
    // requests cannot run together into one key.
    key += text;
    auto it = index.find(key);
    if (it != index.end()) {
      // Moves the entry to the front without copying it, and the iterator in the index stays good.
      lru.splice(lru.begin(), lru, it->second);
      return it->second->layout;
    }
    PangoLayout* l = pango_layout_new(context);
    pango_layout_set_font_description(l, Font(font));
    pango_layout_set_spacing(l, static_cast<int>(spacing * PANGO_SCALE));
    if (wrap) {
      // A negative width would tell Pango not to wrap, so a box narrower than its gaps gets 0 and
      // breaks wherever it can.
      pango_layout_set_width(l, width > 0 ? static_cast<int>(width * PANGO_SCALE) : 0);
      // Breaks between words, and inside a word only where it does not fit on a line by itself.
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
      // Fails on markup Pango cannot read, such as bytes that are not UTF-8. The text is then laid
      // out below without its tags.
      if (pango_parse_markup(markup.c_str(), -1, 0, &attrs, &plain, nullptr, nullptr)) {
        pango_layout_set_text(l, plain, -1);
        pango_layout_set_attributes(l, attrs);
        // The layout keeps its own reference to the attributes and its own copy of the text.
        pango_attr_list_unref(attrs);
        g_free(plain);
        done = true;
      }
    }
    if (!done) {
      std::string t = html ? StripHtml(text) : text;
      if (wrap) t.resize(WrappedLength(t));
      if (font.Style & (fsUnderline | fsStrikeOut)) {
        PangoAttrList* attrs = pango_attr_list_new();
        // An attribute made without a range covers the whole text.
        if (font.Style & fsUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.Style & fsStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
      }
      pango_layout_set_text(l, t.c_str(), static_cast<int>(t.size()));
    }
    // The key is copied into the list before it is moved into the index. The entry needs its copy
    // so that eviction can find the index item.
    lru.push_front(Entry{key, l});
    index.emplace(std::move(key), lru.begin());
    // Each call adds one entry at most, so dropping the oldest one is enough to get back to the
    // limit.
    if (lru.size() > kCacheSize) {
      index.erase(lru.back().key);
      g_object_unref(lru.back().layout);
      lru.pop_back();
    }
    return l;
  }
};

namespace {

// Code points that a layout shapes as ordinary glyphs in one run: Latin
// letters, digits, punctuation and symbols. Left out are controls, line and
// paragraph separators, the soft hyphen, zero-width and direction marks.
bool PlainCodePoint(uint32_t c) {
  // The ranges leave gaps on purpose: U+200B to U+200F lie before 0x2010, and the separators
  // U+2028 and U+2029 with the direction controls after them lie between 0x2027 and 0x2030.
  return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0x24F && c != 0xAD) || (c >= 0x2010 && c <= 0x2027) ||
         (c >= 0x2030 && c <= 0x205E) || c == 0x20AC;
}

// The next code point of UTF-8 text at s[i], or -1 when the bytes are not UTF-8.
int64_t NextCodePoint(const std::string& s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The top bits of the first byte give the length of the sequence. A continuation byte in first
  // place matches none of the patterns and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return -1;
  // Keeps the payload bits of the first byte. For the euro sign, E2 82 AC, n is 3 and the mask
  // 0x0F: 2, then 0x82, then 0x20AC.
  uint32_t cp = n == 1 ? c : c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b >> 6) != 2) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Reached only for a complete sequence; on failure i stays where it was.
  i += n;
  return cp;
}

}  // namespace

bool TfrxTextEngine::ShapeLine(const TfrxTextItem& t, const TfrxFont& font, TfrxGlyphLine& out) {
  // Markup, underline and strikeout need attributes, and a slice of a split memo needs line
  // breaks. These cases are left to the layout.
  if (t.Text.empty() || t.Html || (font.Style & (fsUnderline | fsStrikeOut)) || t.FirstLine > 0 || t.LineCount == 0)
    return false;
  const Impl::LineFont& lf = impl_->LineFontOf(font);
  if (!lf.font) return false;
  int len = static_cast<int>(t.WordWrap ? WrappedLength(t.Text) : t.Text.size());
  if (len == 0) return false;

  // The font by the address of its entry, which stays as long as the engine.
  std::string& key = impl_->shapedKey;
  const Impl::LineFont* self = &lf;
  // The address stands for the whole font, so the key stays short. It is unique because entries of
  // lineFonts do not move.
  key.assign(reinterpret_cast<const char*>(&self), sizeof self);
  key.append(t.Text, 0, static_cast<size_t>(len));
  const size_t hash = std::hash<std::string_view>()(key);
  // Folds the upper half of the hash into the lower one and keeps 12 bits, a slot from 0 to 4095.
  // Two texts that meet in a slot replace each other.
  Impl::Shaped& sh = impl_->shaped[(hash ^ (hash >> 32)) & (Impl::kShapedSlots - 1)];
  // The full key is compared, so a text that merely shares the slot is not taken for this one.
  const bool fresh = sh.key != key;
  if (fresh) {
    sh.key = key;
    sh.plain = true;
    sh.latin = false;
    sh.width = 0;
    sh.glyphs.clear();
    sh.clusters.clear();
    hb_unicode_funcs_t* uf = hb_unicode_funcs_get_default();
    for (size_t i = 0; i < t.Text.size() && sh.plain;) {
      int64_t cp = NextCodePoint(t.Text, i);
      hb_codepoint_t glyph;
      // A character without a glyph in this font would make the layout switch to another font, and
      // the line would no longer be one run.
      if (cp < 0 || !PlainCodePoint(static_cast<uint32_t>(cp)) ||
          !hb_font_get_nominal_glyph(lf.hb, static_cast<hb_codepoint_t>(cp), &glyph)) {
        sh.plain = false;
        break;
      }
      hb_script_t script = hb_unicode_script(uf, static_cast<hb_codepoint_t>(cp));
      // Digits, blanks and punctuation are of the common script and go along with the letters: "12
      // kg" is shaped as Latin, "12,50" as common.
      if (script == HB_SCRIPT_LATIN) sh.latin = true;
      else if (script != HB_SCRIPT_COMMON) sh.plain = false;
    }
    if (sh.plain) {
      // As the layout shapes one item that is the whole paragraph.
      hb_buffer_t* b = impl_->buffer;
      // Clearing also drops direction, script and language, so they are set again for each text.
      hb_buffer_clear_contents(b);
      hb_buffer_set_direction(b, HB_DIRECTION_LTR);
      hb_buffer_set_script(b, sh.latin ? HB_SCRIPT_LATIN : HB_SCRIPT_COMMON);
      hb_buffer_set_language(b, lf.language);
      hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
      hb_buffer_set_flags(b, static_cast<hb_buffer_flags_t>(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
      hb_buffer_set_invisible_glyph(b, PANGO_GLYPH_EMPTY);
      // The cluster values count bytes from the start of the text, which is what log_clusters of a
      // Pango glyph string holds.
      hb_buffer_add_utf8(b, t.Text.data(), len, 0, len);
      hb_shape(lf.hb, b, nullptr, 0);
      unsigned n = 0;
      hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
      hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, nullptr);
      sh.glyphs.resize(n);
      sh.clusters.resize(n);
      for (unsigned i = 0; i < n; ++i) {
        PangoGlyphInfo& g = sh.glyphs[i];
        std::memset(&g, 0, sizeof g);
        g.glyph = info[i].codepoint;
        g.geometry.width = pos[i].x_advance;
        g.geometry.x_offset = pos[i].x_offset;
        // HarfBuzz counts y upwards and Pango downwards.
        g.geometry.y_offset = -pos[i].y_offset;
        // Glyphs that share a cluster belong together: cluster values 0, 0, 3 mark the first and
        // the third glyph as starts.
        g.attr.is_cluster_start = i == 0 || info[i].cluster != info[i - 1].cluster;
        g.attr.is_color = 0;
        sh.clusters[i] = static_cast<int>(info[i].cluster);
        sh.width += pos[i].x_advance;
      }
    }
  }
  // A text that was turned down keeps its slot as well, so its next use gets here without another
  // scan.
  if (!sh.plain) return false;
  const bool latin = sh.latin;
  const int width = sh.width;
  PangoGlyphString* gs = impl_->run.glyphs;
  const int n = static_cast<int>(sh.glyphs.size());
  pango_glyph_string_set_size(gs, n);
  if (n) {
    std::memcpy(gs->glyphs, sh.glyphs.data(), sizeof(PangoGlyphInfo) * static_cast<size_t>(n));
    std::memcpy(gs->log_clusters, sh.clusters.data(), sizeof(int) * static_cast<size_t>(n));
  }
  // Needs the glyphs copied just above. The result is kept in the slot, so a repeated text skips
  // the measuring.
  if (fresh) pango_glyph_string_extents(gs, lf.font, &sh.ink, nullptr);
  out.InkX = sh.ink.x;
  out.InkY = sh.ink.y;
  out.InkWidth = sh.ink.width;
  out.InkHeight = sh.ink.height;

  double x = t.X + t.GapX;
  if (t.WordWrap) {
    // The same sum and the same cut to whole units as in Place and Layout, so both ways work with
    // one box width.
    int layoutWidth = static_cast<int>((t.W - 2 * t.GapX) * PANGO_SCALE);
    if (layoutWidth <= 0 || width >= layoutWidth) return false;  // it may wrap: the layout decides
    int offset = 0;
    if (t.HAlign == TfrxHAlign::haRight) {
      offset = layoutWidth - width;
    } else if (t.HAlign == TfrxHAlign::haCenter) {
      offset = (layoutWidth - width) / 2;
      // Follows Pango's own centring, which rounds to a pixel when both widths are whole pixels. A
      // box of 96 pixels with a text of 39 gives 29184 units, or 28.5 pixels, rounded to 29.
      if (((layoutWidth | width) & (PANGO_SCALE - 1)) == 0) offset = PANGO_UNITS_ROUND(offset);
    }
    x += static_cast<double>(offset) / PANGO_SCALE;
  } else {
    // Unwrapped text is placed with the formulas that Place uses, so the two ways put it at the
    // same x.
    double textW = static_cast<double>(width) / PANGO_SCALE;
    if (t.HAlign == TfrxHAlign::haRight) x = t.X + t.W - t.GapX - textW;
    else if (t.HAlign == TfrxHAlign::haCenter) x = t.X + (t.W - textW) / 2;
  }
  double h = static_cast<double>(lf.height) / PANGO_SCALE, y;
  switch (t.VAlign) {
    case TfrxVAlign::vaCenter: y = t.Y + (t.H - h) / 2; break;
    case TfrxVAlign::vaBottom: y = t.Y + t.H - t.GapY - h; break;
    default: y = t.Y + t.GapY; break;
  }

  PangoItem* item = impl_->item;
  item->offset = 0;
  // Counted in bytes, while num_chars counts characters: an "é" is 2 and 1.
  item->length = len;
  item->num_chars = static_cast<int>(g_utf8_strlen(t.Text.data(), len));
  // Borrowed from lineFonts without a new reference, which is why the destructor clears it before
  // freeing the item.
  item->analysis.font = lf.font;
  item->analysis.level = 0;
  item->analysis.script = latin ? PANGO_SCRIPT_LATIN : PANGO_SCRIPT_COMMON;
  item->analysis.extra_attrs = nullptr;
  // The run refers to its text by byte offsets, so a copy is kept for the caller. It holds until
  // the next line is shaped.
  impl_->runText = t.Text.substr(0, static_cast<size_t>(len));
  out.Run = &impl_->run;
  out.Text = impl_->runText.c_str();
  out.X = x;
  out.Baseline = y + static_cast<double>(lf.baseline) / PANGO_SCALE;
  return true;
}

TfrxTextEngine& TfrxTextEngine::Instance() {
  static TfrxTextEngine engine;
  return engine;
}

TfrxTextEngine::TfrxTextEngine() : impl_(new Impl) {}
TfrxTextEngine::~TfrxTextEngine() { delete impl_; }

// Heights are in pixels from the top of the layout: three lines of 16 without spacing give bottoms
// of 16, 32 and 48. An empty text has no lines.
TfrxTextMetrics TfrxTextEngine::Measure(const std::string& text, const TfrxFont& font,
                                        double boxWidth, double gapX, bool wordWrap, bool html,
                                        TfrxHAlign align, double lineSpacing) {
  TfrxTextMetrics m;
  if (text.empty()) return m;
  // Takes the gap off both sides just as Place does, so measuring and drawing a text with the same
  // settings share one cached layout and break alike.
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

TfrxTextPlacement TfrxTextEngine::Place(const TfrxTextItem& item, const TfrxFont& font) {
  TfrxTextPlacement p;
  // Leaves the placement without a layout, which Draw takes as nothing to paint.
  if (item.Text.empty()) return p;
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
  // Only the shown lines count for the vertical alignment, not the height of the whole layout.
  double h = bottom - top;
  double y;
  switch (item.VAlign) {
    case TfrxVAlign::vaCenter: y = item.Y + (item.H - h) / 2; break;
    case TfrxVAlign::vaBottom: y = item.Y + item.H - item.GapY - h; break;
    default: y = item.Y + item.GapY; break;
  }
  p.Layout = l;
  p.OriginX = x;
  // The origin is that of the whole layout, so it is raised by the lines left out: with y at 100
  // and four lines of 16 skipped, it is 36.
  p.OriginY = y - top;
  p.First = first;
  p.Last = last;
  p.LineCount = lineCount;
  return p;
}

void TfrxTextEngine::Draw(cairo_t* cr, const TfrxTextItem& item, const TfrxFont& font) {
  TfrxTextPlacement p = Place(item, font);
  if (!p.Layout) return;
  cairo_save(cr);
  // Text that is larger than its box is cut at the edges. The save and restore around it keep the
  // clip and the colour from reaching later drawing.
  cairo_rectangle(cr, item.X, item.Y, item.W, item.H);
  cairo_clip(cr);
  TColor c = font.Color;
  // A TColor holds red in its lowest byte: 0x0000FF is pure red.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  if (p.First == 0 && p.Last == p.LineCount) {
    cairo_move_to(cr, p.OriginX, p.OriginY);
    pango_cairo_show_layout(cr, p.Layout);
  } else {
    PangoLayoutIter* it = pango_layout_get_iter(p.Layout);
    int i = 0;
    do {
      if (i >= p.First && i < p.Last) {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        int baseline = pango_layout_iter_get_baseline(it);
        PangoRectangle r;
        pango_layout_iter_get_line_extents(it, nullptr, &r);
        // A single line is drawn from its baseline, unlike a layout, which starts at its top left
        // corner. r.x carries the shift that the alignment gave the line.
        cairo_move_to(cr, p.OriginX + static_cast<double>(r.x) / PANGO_SCALE,
                      p.OriginY + static_cast<double>(baseline) / PANGO_SCALE);
        pango_cairo_show_layout_line(cr, line);
      }
      ++i;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
  }
  cairo_restore(cr);
}

}  // namespace report
