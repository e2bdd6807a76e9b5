#pragma once
// Drawing helpers the views share: the form library's colours and fonts in
// the toolkit's terms, bevels, texts with accelerator marks, bitmaps.
#include <gtkmm.h>

#include <string>

#include "platform/forms/Graphics.h"

namespace forms::gtk {

/// $RRGGBB of a form library colour (system colours by the classic table).
uint32_t Rgb(TColor color);
/// "#rrggbb", for style sheets.
std::string CssColor(TColor color);
void SetSource(const Cairo::RefPtr<Cairo::Context>& cr, TColor color);
void SetSourceRgb(const Cairo::RefPtr<Cairo::Context>& cr, uint32_t rgb);
/// Whether text on `back` reads better in white.
bool IsDark(TColor back);

/// The font as the toolkit draws it: the face through the suite's aliases,
/// the height in pixels (so the screen's resolution changes nothing).
Pango::FontDescription FontOf(const TFont& font);
/// The same as a style sheet's declarations ("font-family: ...; ...").
std::string CssFont(const TFont& font);

/// Draws the 3D frame of a bevel around the rectangle and moves it in by
/// `width`: the top and left edges in `top`, the bottom and right in `bottom`.
void Frame3D(const Cairo::RefPtr<Cairo::Context>& cr, double& x, double& y, double& w, double& h,
             TColor top, TColor bottom, int width);

/// The text of a caption without its accelerator marks, and the place of the
/// marked letter in the result (-1 for none).
std::string StripAccelerator(const std::string& caption, int& marked);

enum class TTextAlign { Left, Center, Right };
/// Draws one line of text in the rectangle: aligned, centred vertically
/// when `middle`, clipped to the rectangle, the accelerator letter
/// underlined when `accelerators`.
void DrawText(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const std::string& text,
              const TFont& font, TColor color, double x, double y, double w, double h,
              TTextAlign align, bool middle, bool accelerators, bool wrap = false);
/// The pixel width of one line of text in `font`.
int TextWidth(Gtk::Widget& widget, const std::string& text, const TFont& font);

/// One image of a glyph strip (images side by side), the colour of its
/// bottom-left pixel made transparent as the form library's glyphs have it.
Glib::RefPtr<Gdk::Pixbuf> GlyphImage(const TBitmap& glyph, int count, int index);
/// The picture's image (PNG, BMP or icon data), null when it cannot be read.
Glib::RefPtr<Gdk::Pixbuf> PictureImage(const TPicture& picture);

}  // namespace forms::gtk
