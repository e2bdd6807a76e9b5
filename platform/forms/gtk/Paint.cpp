/*
 * Turns the form library's colours, fonts, captions and bitmaps into what GTK, Pango, Cairo and
 * style sheets take, and draws bevels and text with them. Colours pass through Rgb, whether they
 * end up in a Cairo source, a style sheet or the darkness test. Text that is drawn and text that
 * is measured get their layout from one helper, so both use the font FontOf builds. Nothing is
 * kept between calls.
 */
#include "platform/forms/gtk/Paint.h"

#include <cstdio>
#include <cstdlib>

namespace forms::gtk {

uint32_t Rgb(TColor color) {
  // The form library holds red in the lowest byte, so the outer bytes trade places: 0x112233
  // becomes 0x332211.
  const uint32_t bgr = ColorToRGB(color);
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

std::string CssColor(TColor color) {
  // Room for "#", six digits and the closing null; Rgb never fills more than 24 bits, so nothing
  // is cut off.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06x", Rgb(color));
  return buf;
}

void SetSourceRgb(const Cairo::RefPtr<Cairo::Context>& cr, uint32_t rgb) {
  cr->set_source_rgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void SetSource(const Cairo::RefPtr<Cairo::Context>& cr, TColor color) { SetSourceRgb(cr, Rgb(color)); }

bool IsDark(TColor back) {
  const uint32_t c = Rgb(back);
  // The weights add up to 1, so luma runs from 0 to 255: pure red gives about 76 and is dark, pure
  // green about 150 and is not.
  const double luma = 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
  return luma < 128;
}

Pango::FontDescription FontOf(const TFont& font) {
  Pango::FontDescription d;
  d.set_family(font.Name().empty() ? "Arial" : font.Name());
  // A positive height holds the internal leading too: the letters are a
  // little smaller than the cell.
  const int px = font.Height() < 0 ? -font.Height() : (font.Height() * 8 + 5) / 10;
  // Height -11 gives 11 pixels, height 16 gives (128 + 5) / 10 = 13. Height 0 would give 0 and is
  // raised to 1.
  d.set_absolute_size(std::max(1, px) * PANGO_SCALE);
  d.set_weight((font.Style() & fsBold) ? Pango::WEIGHT_BOLD : Pango::WEIGHT_NORMAL);
  d.set_style((font.Style() & fsItalic) ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL);
  return d;
}

std::string CssFont(const TFont& font) {
  // The same sum as in FontOf; change both together, or styled widgets and drawn text differ in
  // size.
  const int px = font.Height() < 0 ? -font.Height() : (font.Height() * 8 + 5) / 10;
  std::string css = "font-family: \"" + (font.Name().empty() ? std::string("Arial") : font.Name()) +
                    "\"; font-size: " + std::to_string(std::max(1, px)) + "px;";
  css += (font.Style() & fsBold) ? " font-weight: bold;" : " font-weight: normal;";
  css += (font.Style() & fsItalic) ? " font-style: italic;" : " font-style: normal;";
  return css;
}

void Frame3D(const Cairo::RefPtr<Cairo::Context>& cr, double& x, double& y, double& w, double& h,
             TColor top, TColor bottom, int width) {
  // Stops early once a side is down to one pixel, so x and y may move by less than `width`. A 10
  // by 10 rectangle with width 2 ends as 6 by 6.
  for (int i = 0; i < width && w > 1 && h > 1; ++i) {
    // Pixel lines: each edge one pixel wide, drawn as filled rectangles.
    SetSource(cr, top);
    cr->rectangle(x, y, w - 1, 1);
    cr->rectangle(x, y, 1, h - 1);
    cr->fill();
    SetSource(cr, bottom);
    // The bottom and right edges take the full length, so the bottom-left and top-right corners
    // get this colour.
    cr->rectangle(x, y + h - 1, w, 1);
    cr->rectangle(x + w - 1, y, 1, h);
    cr->fill();
    x += 1;
    y += 1;
    w -= 2;
    h -= 2;
  }
}

std::string StripAccelerator(const std::string& caption, int& marked) {
  std::string out;
  marked = -1;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (marked < 0 && i + 1 < caption.size()) {
        // The mark itself is not copied, so the next letter lands at this byte offset: "A&&B &Cd"
        // gives "A&B Cd" and 4. Later single marks and one at the very end are dropped without
        // marking anything.
        marked = static_cast<int>(out.size());
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

namespace {
Glib::RefPtr<Pango::Layout> Layout(Gtk::Widget& widget, const std::string& text, const TFont& font) {
  auto layout = widget.create_pango_layout(text);
  layout->set_font_description(FontOf(font));
  return layout;
}
}  // namespace

void DrawText(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::string& text,
              const TFont& font, TColor color, double x, double y, double w, double h,
              TTextAlign align, bool middle, bool accelerators, bool wrap) {
  int marked = -1;
  const std::string shown = accelerators ? StripAccelerator(text, marked) : text;
  auto layout = Layout(widget, shown, font);
  if (wrap) {
    layout->set_width(static_cast<int>(w) * PANGO_SCALE);
    layout->set_wrap(Pango::WRAP_WORD);
  }
  Pango::AttrList attrs;
  if (marked >= 0) {
    auto underline = Pango::Attribute::create_attr_underline(Pango::UNDERLINE_SINGLE);
    // Byte offsets of the marked letter (a UTF-8 letter may be several bytes).
    size_t end = static_cast<size_t>(marked) + 1;
    while (end < shown.size() && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) ++end;
    underline.set_start_index(static_cast<unsigned>(marked));
    underline.set_end_index(static_cast<unsigned>(end));
    attrs.insert(underline);
  }
  if (font.Style() & fsUnderline) {
    // An attribute without indexes covers the whole text.
    auto u = Pango::Attribute::create_attr_underline(Pango::UNDERLINE_SINGLE);
    attrs.insert(u);
  }
  if (font.Style() & fsStrikeOut) {
    auto s = Pango::Attribute::create_attr_strikethrough(true);
    attrs.insert(s);
  }
  layout->set_attributes(attrs);
  int tw, th;
  layout->get_pixel_size(tw, th);
  double tx = x;
  if (!wrap) {
    // Text wider than the rectangle starts left of it: w 50 and tw 70 give x - 10, and the clip
    // below cuts both ends.
    if (align == TTextAlign::Center) tx = x + (w - tw) / 2;
    else if (align == TTextAlign::Right) tx = x + w - tw;
  } else {
    layout->set_alignment(align == TTextAlign::Center  ? Pango::ALIGN_CENTER
                          : align == TTextAlign::Right ? Pango::ALIGN_RIGHT
                                                       : Pango::ALIGN_LEFT);
  }
  const double ty = middle ? y + (h - th) / 2 : y;
  cr->save();
  cr->rectangle(x, y, w, h);
  cr->clip();
  SetSource(cr, color);
  cr->move_to(std::floor(tx), std::floor(ty));
  layout->show_in_cairo_context(cr);
  cr->restore();
}

// Accelerator marks count as drawn characters here; strip them first to measure a caption.
int TextWidth(Gtk::Widget& widget, const std::string& text, const TFont& font) {
  int w, h;
  Layout(widget, text, font)->get_pixel_size(w, h);
  return w;
}

Glib::RefPtr<Gdk::Pixbuf> GlyphImage(const TBitmap& glyph, int count, int index) {
  if (glyph.Empty()) return {};
  count = std::max(1, count);
  const int w = glyph.Width() / count, h = glyph.Height();
  if (w <= 0) return {};
  // An index past the strip falls back to the first image.
  if (index >= count) index = 0;
  auto pix = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, w, h);
  // Taken from the first image, and applied to whichever image is asked for.
  const uint32_t clear = glyph.Pixel(0, h - 1) & 0xFFFFFF;
  guint8* data = pix->get_pixels();
  // Rows may be padded, so they are stepped by the stride and not by 4 * w.
  const int stride = pix->get_rowstride();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = glyph.Pixel(index * w + x, y);
      guint8* d = data + y * stride + 4 * x;
      d[0] = (p >> 16) & 0xFF;
      d[1] = (p >> 8) & 0xFF;
      d[2] = p & 0xFF;
      d[3] = (p & 0xFFFFFF) == clear ? 0 : 0xFF;
    }
  return pix;
}

Glib::RefPtr<Gdk::Pixbuf> PictureImage(const TPicture& picture) {
  if (picture.Empty()) return {};
  try {
    auto loader = Gdk::PixbufLoader::create();
    loader->write(picture.Data().data(), picture.Data().size());
    // Closing ends the decoding and throws on incomplete data, so it has to come before the image
    // is fetched.
    loader->close();
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

}  // namespace forms::gtk
