/*
 * Draws one prepared report page at a time and turns toolbar clicks, keys and the wheel into
 * changes of the page number or the zoom. The commands meet in GoTo, SetZoom and the two fit
 * modes; these set the state, then Relayout asks for canvas room and Refresh brings the toolbar
 * and status line into step. Drawing and layout both derive the page's size from Scale, so they
 * agree on where it lies. A flag shared by Print and Export shuts out clicks, keys, wheel and
 * closing while their nested loops run. ShowPreview, registered at start-up as the view of a
 * dialog kind, builds the window and blocks until it gets a response.
 */
#include "platform/forms/gtk/Preview.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>

#include "platform/forms/Dialogs.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/PreviewProgress.h"
#include "platform/report/Printer.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

namespace forms::gtk {

namespace {

constexpr int kMargin = 10;  // grey around the page, in pixels
// ZoomIn multiplies by this and ZoomOut divides, so inside the limits one undoes the other: 1 goes
// to 1.25 and back to 1.
constexpr double kZoomStep = 1.25;
// The constructor, Scale and SetZoom all clamp to these bounds, so drawing gets a positive scale
// whatever the options or the window size say.
constexpr double kMinZoom = 0.1, kMaxZoom = 8;

// The page entry takes a page number; anything else puts the current one back.
bool ParsePage(const std::string& text, int& out) {
  // Nine digits at most keep the value at 999999999 or less, which fits an int, so std::stoi
  // cannot throw for range. Signs and blanks are refused too: "-3" and " 3" fail, "007" gives 7.
  // The unsigned char matters because std::isdigit is undefined for negative values.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  out = std::stoi(text);
  return true;
}

}  // namespace

// The form is kept by reference and must outlive the window. AddButton packs as it is called, so
// the order of the calls below is the order of the toolbar. Relayout and Refresh come last because
// they read and fill the widgets set up before them.
TPreviewWindow::TPreviewWindow(report::TfrxPreviewForm& form, Gtk::Window* parent)
    : Gtk::Dialog(form.Caption, false), form_(form) {
  if (parent) set_transient_for(*parent);
  // The border icons say which of the frame's buttons the window has: with
  // the system menu alone it is a dialog's frame, which has no minimise.
  if (!(form.BorderIcons & (report::biMinimize | report::biMaximize)))
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  else
    set_type_hint(Gdk::WINDOW_TYPE_HINT_NORMAL);
  // A zoom of 0 or less in the options means 100 %; anything else is brought into range, so 20
  // becomes 8.
  factor_ = std::clamp(form.Report().PreviewOptions.Zoom > 0 ? form.Report().PreviewOptions.Zoom : 1.0, kMinZoom,
                       kMaxZoom);
  // Room for the page at its zoom, within most of the screen.
  int width = 900, height = 700;
  if (auto screen = Gdk::Screen::get_default()) {
    // The extra pixels beyond the two margins leave room for the window's other parts. A page 794
    // wide at zoom 1 asks for 794 + 20 + 40 = 854, unless nine tenths of the screen is less. The
    // floor of 640 by 480 is applied afterwards and wins even on a smaller screen.
    width = std::min(screen->get_width() * 9 / 10, static_cast<int>(PageWidthUnits() * factor_) + 2 * kMargin + 40);
    height = std::min(screen->get_height() * 9 / 10, static_cast<int>(PageHeightUnits() * factor_) + 2 * kMargin + 100);
  }
  set_default_size(std::max(width, 640), std::max(height, 480));

  const unsigned buttons = form.Report().PreviewOptions.Buttons;
  if (buttons & report::pbPrint) AddButton("document-print", "Print", [this] { Print(); });
  if (buttons & report::pbExport) {
    exportButton_.set_label("Export");
    exportButton_.set_tooltip_text("Export");
    exportButton_.set_relief(Gtk::RELIEF_NONE);
    BuildExportMenu();
    exportButton_.set_popup(exportMenu_);
    toolbar_.pack_start(exportButton_, Gtk::PACK_SHRINK);
  }
  toolbar_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK, 4);
  AddButton("go-first", "First page", [this] { First(); });
  AddButton("go-previous", "Previous page", [this] { Prior(); });
  pageEntry_.set_width_chars(5);
  pageEntry_.set_max_width_chars(6);
  pageEntry_.set_alignment(Gtk::ALIGN_END);
  pageEntry_.set_tooltip_text("Page number");
  pageEntry_.set_name("PageNumber");
  // Users count pages from 1 and GoTo from 0. Typing 3 shows index 2; 0 becomes -1 and lands on
  // the first page, and a number past the end lands on the last, since GoTo clamps. Refresh runs
  // for rejected text as well, which is what restores the current number.
  pageEntry_.signal_activate().connect([this] {
    int n = 0;
    if (ParsePage(pageEntry_.get_text(), n)) GoTo(n - 1);
    Refresh();
  });
  toolbar_.pack_start(pageEntry_, Gtk::PACK_SHRINK);
  toolbar_.pack_start(pageOf_, Gtk::PACK_SHRINK, 4);
  AddButton("go-next", "Next page", [this] { Next(); });
  AddButton("go-last", "Last page", [this] { Last(); });
  toolbar_.pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK, 4);
  AddButton("", "Whole page", [this] { WholePage(); });
  AddButton("", "Page width", [this] { PageWidth(); });
  AddButton("", "100 %", [this] { SetZoom(1); }, "Actual size");
  AddButton("zoom-out", "Zoom out", [this] { ZoomOut(); });
  zoomLabel_.set_width_chars(6);
  toolbar_.pack_start(zoomLabel_, Gtk::PACK_SHRINK);
  AddButton("zoom-in", "Zoom in", [this] { ZoomIn(); });
  // Leaving the button out does not stop the user from closing: Escape in OnKey still sends the
  // close response.
  if (!(buttons & report::pbNoClose)) {
    Gtk::Button* close = AddButton("window-close", "Close", [this] { response(Gtk::RESPONSE_CLOSE); });
    // AddButton packs at the start like every other button; this moves the finished button to the
    // far end of the bar.
    toolbar_.child_property_pack_type(*close) = Gtk::PACK_END;
  }
  toolbar_.set_border_width(2);

  // A drawing area gets neither button presses nor the keyboard focus unless asked for them. The
  // click handler takes the focus out of the page entry, so that Home, End, plus and minus act on
  // the preview again.
  canvas_.add_events(Gdk::BUTTON_PRESS_MASK);
  canvas_.set_can_focus(true);
  canvas_.signal_draw().connect(sigc::mem_fun(*this, &TPreviewWindow::OnDraw));
  canvas_.signal_button_press_event().connect([this](GdkEventButton*) {
    canvas_.grab_focus();
    return false;
  });
  scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // Without overlay bars the vertical bar takes real width, which is the width Scale sets aside in
  // page-width mode.
  scroller_.set_overlay_scrolling(false);
  scroller_.add(canvas_);
  // The false connects the handler ahead of the toolkit's own, so returning true from OnScroll
  // keeps the scroller from moving as well. The key handler below is connected the same way to see
  // keys before the entry does.
  scroller_.signal_scroll_event().connect(sigc::mem_fun(*this, &TPreviewWindow::OnScroll), false);
  scroller_.signal_size_allocate().connect(sigc::mem_fun(*this, &TPreviewWindow::OnResize));
  // The page's grey surround.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("scrolledwindow.zen-preview, scrolledwindow.zen-preview viewport { background: #808080; }");
  scroller_.get_style_context()->add_class("zen-preview");
  scroller_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  status_.set_xalign(0);
  status_.set_margin_start(6);
  status_.set_margin_top(2);
  status_.set_margin_bottom(2);

  Gtk::Box* area = get_content_area();
  area->set_spacing(0);
  area->pack_start(toolbar_, Gtk::PACK_SHRINK);
  area->pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  area->pack_start(status_, Gtk::PACK_SHRINK);
  signal_key_press_event().connect(sigc::mem_fun(*this, &TPreviewWindow::OnKey), false);
  // Returning true from a delete event keeps the window open, so the frame's close button does
  // nothing during a print or an export.
  signal_delete_event().connect([this](GdkEventAny*) { return busy_; }, false);
  Relayout();
  Refresh();
  show_all_children();
  canvas_.grab_focus();
}

TPreviewWindow::~TPreviewWindow() = default;

// The tooltip doubles as the button's identity: Button looks it up by that text and Refresh
// enables the paging buttons through it. Changing a tooltip here means changing the names used
// there. The toolbar owns the returned button.
Gtk::Button* TPreviewWindow::AddButton(const std::string& icon, const std::string& tooltip,
                                       std::function<void()> action, const std::string& label) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  // With no icon name, or a theme that lacks the icon, the button falls back to text, so it is
  // never left blank.
  if (!icon.empty() && Gtk::IconTheme::get_default()->has_icon(icon + "-symbolic")) {
    b->set_image_from_icon_name(icon + "-symbolic", Gtk::ICON_SIZE_BUTTON);
    if (tooltip == "Print" || tooltip == "Close") {
      b->set_label(tooltip);
      // Without this the desktop's setting for images in buttons could hide the picture once there
      // is a label beside it.
      b->set_always_show_image(true);
    }
  } else {
    b->set_label(label.empty() ? tooltip : label);
  }
  b->set_tooltip_text(tooltip);
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_focus_on_click(false);
  // What a button does runs as the form library runs a message: an error
  // goes to the application's exception handling, never out of the toolkit.
  b->signal_clicked().connect([this, action = std::move(action)] {
    if (!busy_) Dispatch(action);
  });
  toolbar_.pack_start(*b, Gtk::PACK_SHRINK);
  return b;
}

// The menu items keep plain pointers to the filters, so the filters have to live as long as the
// menu.
void TPreviewWindow::BuildExportMenu() {
  // One entry a format: the filter of the report's own module before an
  // equal one elsewhere, as the typed command chooses.
  std::vector<report::TfrxCustomExportFilter*> chosen;
  rtl::TComponent* home = form_.Report().Owner();
  for (report::TfrxCustomExportFilter* f : form_.ExportFilters()) {
    auto same = std::find_if(chosen.begin(), chosen.end(),
                             [f](auto* c) { return c->Description() == f->Description(); });
    // A replacement keeps the place of the entry it replaces. If a foreign "PDF" comes first and
    // the report's own "PDF" later, the own one takes the first slot; among equals from the same
    // side the first one found stays.
    if (same == chosen.end()) chosen.push_back(f);
    else if (f->Owner() == home && (*same)->Owner() != home) *same = f;
  }
  for (report::TfrxCustomExportFilter* f : chosen) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(f->Description());
    item->signal_activate().connect([this, f] { Dispatch([this, f] { Export(f); }); });
    exportMenu_.append(*item);
  }
  exportMenu_.show_all();
  exportButton_.set_sensitive(!form_.ExportFilters().empty());
}

// The cast picks the overload of get_children that yields widgets the caller may change; the
// toolbar itself is not altered.
Gtk::Widget* TPreviewWindow::Button(const std::string& name) const {
  for (Gtk::Widget* w : const_cast<Gtk::Box&>(toolbar_).get_children())
    if (w->get_tooltip_text() == name) return w;
  return nullptr;
}

int TPreviewWindow::PageCount() const { return form_.PageCount(); }

// With no pages a fixed size stands in, so that the divisions in Scale and the window's first size
// still have something to work on. Otherwise page_ must be a valid index, which GoTo ensures.
double TPreviewWindow::PageWidthUnits() const {
  return PageCount() ? form_.Page(page_).Width : 794;
}
double TPreviewWindow::PageHeightUnits() const {
  return PageCount() ? form_.Page(page_).Height : 1123;
}

// In the two fit modes the scale is worked out anew from the scroller's size at each call. For a
// 900 by 700 scroller and a page of 794 by 1123, sx is (900 - 24) / 794 = 1.10 and sy is (700 -
// 24) / 1123 = 0.60; the whole page takes the smaller, 0.60. Page width uses sx alone, after
// taking off the scroll bar's natural width.
double TPreviewWindow::Scale() const {
  if (zoomMode_ == TZoomMode::zmFactor) return factor_;
  Gtk::Allocation a = const_cast<Gtk::ScrolledWindow&>(scroller_).get_allocation();
  int w = a.get_width(), h = a.get_height();
  if (w <= 1 || h <= 1) return factor_;  // not placed yet
  // A page fitted to the width is taller than the window: room for the bar.
  int bar = 0;
  if (zoomMode_ == TZoomMode::zmPageWidth) {
    int min = 0, nat = 0;
    const_cast<Gtk::ScrolledWindow&>(scroller_).get_vscrollbar()->get_preferred_width(min, nat);
    bar = nat;
  }
  double sx = (w - bar - 2.0 * kMargin - 4) / PageWidthUnits();
  double sy = (h - 2.0 * kMargin - 4) / PageHeightUnits();
  double s = zoomMode_ == TZoomMode::zmWholePage ? std::min(sx, sy) : sx;
  // The clamp also covers a window smaller than its margins: a width of 20 gives a negative sx,
  // which becomes the minimum zoom.
  return std::clamp(s, kMinZoom, kMaxZoom);
}

// Centres the page where the canvas is larger and otherwise keeps the margin. A page 794 wide in a
// canvas of 900 starts at x = 53; in a canvas of 814 it starts at 10.
Gdk::Rectangle TPreviewWindow::PageRect() const {
  const double s = Scale();
  // Rounding up keeps a partly covered last pixel: 794 at 1.25 is 992.5 and becomes 993. The tiny
  // subtraction stops floating-point noise just above a whole number from adding a pixel.
  const int pw = static_cast<int>(std::ceil(PageWidthUnits() * s - 1e-6));
  const int ph = static_cast<int>(std::ceil(PageHeightUnits() * s - 1e-6));
  Gtk::Allocation a = const_cast<Gtk::DrawingArea&>(canvas_).get_allocation();
  // Whole pixels, so that the page's own pixels land as a PNG of it has them.
  const int x = std::max(kMargin, (a.get_width() - pw) / 2);
  const int y = std::max(kMargin, (a.get_height() - ph) / 2);
  return Gdk::Rectangle(x, y, pw, ph);
}

// Asks for the page plus a margin on each side, 814 by 1143 for a page of 794 by 1123 at zoom 1.
// The rounding must stay the same as in PageRect, or the margins on the far sides would be off.
void TPreviewWindow::Relayout() {
  const double s = Scale();
  const int pw = static_cast<int>(std::ceil(PageWidthUnits() * s - 1e-6));
  const int ph = static_cast<int>(std::ceil(PageHeightUnits() * s - 1e-6));
  canvas_.set_size_request(pw + 2 * kMargin, ph + 2 * kMargin);
  canvas_.queue_draw();
}

// A fixed factor does not depend on the window, so only the fit modes have work here. The tracked
// slot is dropped if the window is destroyed before the idle call comes.
void TPreviewWindow::OnResize(Gtk::Allocation&) {
  if (zoomMode_ == TZoomMode::zmFactor) return;
  // A size request changed while sizes are handed out is lost: ask afterwards.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        Relayout();
        Refresh();
      },
      *this));
}

// Writes the whole visible state from page_, PageCount and Scale, so callers change the state
// first and call this last. In a fit mode the label shows the computed scale: 0.602 reads "60 %".
void TPreviewWindow::Refresh() {
  const int n = PageCount();
  pageEntry_.set_text(n ? std::to_string(page_ + 1) : "0");
  pageOf_.set_text("of " + std::to_string(n));
  status_.set_text(StatusText());
  zoomLabel_.set_text(std::to_string(static_cast<int>(std::lround(Scale() * 100))) + " %");
  auto sensitive = [this](const char* name, bool on) {
    if (Gtk::Widget* w = Button(name)) w->set_sensitive(on);
  };
  // With no pages n is 0 and page_ is 0, so all four tests fail and paging is switched off.
  sensitive("First page", page_ > 0);
  sensitive("Previous page", page_ > 0);
  sensitive("Next page", page_ + 1 < n);
  sensitive("Last page", page_ + 1 < n);
}

std::string TPreviewWindow::StatusText() const {
  const int n = PageCount();
  return "Page " + std::to_string(n ? page_ + 1 : 0) + " of " + std::to_string(n);
}

// Clamping here lets Prior, Next and Last pass an index one step outside: Last on an empty report
// passes -1 and gets 0. The view goes back to the top even when the index does not change, so Next
// on the last page scrolls up.
void TPreviewWindow::GoTo(int index) {
  index = std::clamp(index, 0, std::max(0, PageCount() - 1));
  const bool moved = index != page_;
  page_ = index;
  scroller_.get_vadjustment()->set_value(0);
  if (moved) Relayout();  // pages may differ in size
  canvas_.queue_draw();
  Refresh();
}

// Leaves any fit mode, since from here on the factor is fixed until the user asks for a fit again.
void TPreviewWindow::SetZoom(double factor) {
  factor_ = std::clamp(factor, kMinZoom, kMaxZoom);
  zoomMode_ = TZoomMode::zmFactor;
  Relayout();
  Refresh();
}

// Starting from Scale rather than factor_ makes the step follow what is on screen: from a whole
// page shown at 0.6 this goes to 0.75, whatever factor was set earlier.
void TPreviewWindow::ZoomIn() { SetZoom(Scale() * kZoomStep); }
void TPreviewWindow::ZoomOut() { SetZoom(Scale() / kZoomStep); }

void TPreviewWindow::WholePage() {
  zoomMode_ = TZoomMode::zmWholePage;
  Relayout();
  Refresh();
}

void TPreviewWindow::PageWidth() {
  zoomMode_ = TZoomMode::zmPageWidth;
  Relayout();
  Refresh();
}

bool TPreviewWindow::OnDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // This must come before anything that uses the page index. An empty report gets only the
  // surround, and OnPageDrawn is not called.
  if (PageCount() == 0) {
    cr->set_source_rgb(0.5, 0.5, 0.5);
    cr->paint();
    return true;
  }
  const auto start = std::chrono::steady_clock::now();
  const Gdk::Rectangle r = PageRect();
  cairo_t* c = cr->cobj();
  // The grey surround, a thin shadow, then the paper.
  cairo_set_source_rgb(c, 0.5, 0.5, 0.5);
  cairo_paint(c);
  // The paper is painted over the shadow, so only a strip 3 pixels wide shows at the right and at
  // the bottom.
  cairo_set_source_rgb(c, 0.3, 0.3, 0.3);
  cairo_rectangle(c, r.get_x() + 3, r.get_y() + 3, r.get_width(), r.get_height());
  cairo_fill(c);
  cairo_set_source_rgb(c, 1, 1, 1);
  cairo_rectangle(c, r.get_x(), r.get_y(), r.get_width(), r.get_height());
  cairo_fill(c);
  // The clip holds content that runs over the page's edge inside the paper, and the translation
  // puts the page's origin at its corner. The restore undoes both.
  cairo_save(c);
  cairo_rectangle(c, r.get_x(), r.get_y(), r.get_width(), r.get_height());
  cairo_clip(c);
  cairo_translate(c, r.get_x(), r.get_y());
  report::DrawPreparedPage(c, form_.Report().PreparedPages(), page_, Scale());
  cairo_restore(c);
  if (OnPageDrawn)
    OnPageDrawn(page_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return true;
}

// Returning true ends the key's journey; false lets the focused widget have it.
bool TPreviewWindow::OnKey(GdkEventKey* event) {
  if (busy_) return true;
  const bool ctrl = event->state & GDK_CONTROL_MASK;
  // While the user types a page number, Home, End, plus and minus belong to the entry. Control
  // with Home or End still pages, and Page Up and Page Down always do.
  const bool inEntry = pageEntry_.has_focus();
  switch (event->keyval) {
    case GDK_KEY_Escape: response(Gtk::RESPONSE_CLOSE); return true;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: Next(); return true;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: Prior(); return true;
    case GDK_KEY_Home: case GDK_KEY_KP_Home:
      if (inEntry && !ctrl) return false;
      First();
      return true;
    case GDK_KEY_End: case GDK_KEY_KP_End:
      if (inEntry && !ctrl) return false;
      Last();
      return true;
    // The equals sign counts as plus because on many keyboards plus is the same key with Shift.
    case GDK_KEY_plus: case GDK_KEY_KP_Add: case GDK_KEY_equal:
      if (inEntry) return false;
      ZoomIn();
      return true;
    case GDK_KEY_minus: case GDK_KEY_KP_Subtract:
      if (inEntry) return false;
      ZoomOut();
      return true;
    default: return false;
  }
}

bool TPreviewWindow::OnScroll(GdkEventScroll* event) {
  if (busy_) return true;
  int dir = 0;  // 1 down, -1 up
  if (event->direction == GDK_SCROLL_DOWN) dir = 1;
  else if (event->direction == GDK_SCROLL_UP) dir = -1;
  else if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0) dir = event->delta_y > 0 ? 1 : -1;
  if (dir == 0) return false;
  if (event->state & GDK_CONTROL_MASK) {
    dir > 0 ? ZoomOut() : ZoomIn();
    return true;
  }
  // Past the page's end the wheel turns the page.
  auto v = scroller_.get_vadjustment();
  // This is the largest value the bar can reach. With a content height of 1143 and a view of 700
  // it is 443, and from 442.5 on the next notch down turns the page. A page that fits has 0 here,
  // so each notch turns it. The page tests keep the wheel on the last page from calling Next,
  // which would jump to the top.
  const double bottom = v->get_upper() - v->get_page_size();
  if (dir > 0 && v->get_value() >= bottom - 0.5 && page_ + 1 < PageCount()) {
    Next();
    return true;
  }
  if (dir < 0 && v->get_value() <= 0.5 && page_ > 0) {
    Prior();
    // Reading back up, the previous page shows its end first.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
          // GoTo has just scrolled to the top, and the bar's range still belongs to the old page
          // until the new size is laid out. The idle call runs after that and reads the adjustment
          // afresh.
          auto va = scroller_.get_vadjustment();
          va->set_value(va->get_upper() - va->get_page_size());
        },
        *this));
    return true;
  }
  return false;
}

// Runs the system's dialog and prints inside this call: the print operation is not asynchronous,
// so run returns when it is over. The handlers below rely on that when they refer to locals.
void TPreviewWindow::Print() {
  report::TfrxReport& report = form_.Report();
  if (PageCount() == 0) return;
  std::string printer;
  try {
    printer = report::PrinterDestination(report.PrintOptions.Printer);
  } catch (const report::EPrinterError& e) {
    // The window stays open; the user is told and may export instead.
    forms::MessageDlg(e.Message, forms::mtError, forms::Buttons({forms::mbOK}));
    return;
  }
  auto op = Gtk::PrintOperation::create();
  const report::TfrxPreparedPages& pages = report.PreparedPages();
  op->set_n_pages(pages.Count());
  op->set_current_page(page_);
  // The origin is the corner of the sheet, not of the printable area, which together with the zero
  // margins puts layout positions where the page has them.
  op->set_use_full_page(true);
  op->set_unit(Gtk::UNIT_POINTS);
  op->set_job_name(report.ReportOptions.Name.empty() ? report.Name() : report.ReportOptions.Name);
  auto settings = Gtk::PrintSettings::create();
  settings->set_printer(printer);
  // A copy count of 0 or less in the options still prints one.
  settings->set_n_copies(std::max(1, report.PrintOptions.Copies));
  op->set_print_settings(settings);
  // Each page on paper of its own size, upright or lying as the layout has it.
  auto setupFor = [&pages](int index, const Glib::RefPtr<Gtk::PageSetup>& setup) {
    // Layout units are 96 to the inch and points 72. The paper is described upright and then
    // turned: a page of 960 by 480 units is 720 by 360 points, so it gets paper "zen-360x720" with
    // landscape orientation. A square page counts as portrait.
    const report::TfrxPreparedPage& p = pages.Page(index);
    const double w = p.Width * 72 / 96, h = p.Height * 72 / 96;
    const bool landscape = w > h;
    auto paper = Gtk::PaperSize(
        "zen-" + std::to_string(std::lround(std::min(w, h))) + "x" + std::to_string(std::lround(std::max(w, h))),
        "Report page", std::min(w, h), std::max(w, h), Gtk::UNIT_POINTS);
    setup->set_paper_size(paper);
    setup->set_orientation(landscape ? Gtk::PAGE_ORIENTATION_LANDSCAPE : Gtk::PAGE_ORIENTATION_PORTRAIT);
    setup->set_top_margin(0, Gtk::UNIT_POINTS);
    setup->set_bottom_margin(0, Gtk::UNIT_POINTS);
    setup->set_left_margin(0, Gtk::UNIT_POINTS);
    setup->set_right_margin(0, Gtk::UNIT_POINTS);
  };
  // The dialog starts from the current page's paper; the handler below then sets up each page by
  // its own size, so one job can mix formats.
  auto first = Gtk::PageSetup::create();
  setupFor(page_, first);
  op->set_default_page_setup(first);
  op->signal_request_page_setup().connect(
      [&](const Glib::RefPtr<Gtk::PrintContext>&, int index, const Glib::RefPtr<Gtk::PageSetup>& setup) {
        setupFor(index, setup);
      });
  op->signal_draw_page().connect([&pages](const Glib::RefPtr<Gtk::PrintContext>& ctx, int index) {
    // The same 72 to 96 ratio as in setupFor, so the drawing fills exactly the paper chosen there.
    report::DrawPreparedPage(ctx->get_cairo_context()->cobj(), pages, index, 72.0 / 96.0);
  });
  // The dialog runs a nested main loop in which this window still gets events; the flag makes its
  // handlers ignore them. It is cleared before the error message opens, which is why the text is
  // kept in a variable first.
  busy_ = true;
  std::string error;
  try {
    op->run(Gtk::PRINT_OPERATION_ACTION_PRINT_DIALOG, *this);
  } catch (const Glib::Error& e) {
    error = e.what();
  }
  busy_ = false;
  if (!error.empty()) forms::MessageDlg("cannot print: " + error, forms::mtError, forms::Buttons({forms::mbOK}));
}

namespace {

// The driver in use, with the preview's progress window for what asks to
// show its progress: an export from the preview shows how far it has gone.
class TProgressDriver : public forms::TUIDriver {
 public:
  // Creating the object installs it and remembers the driver it displaced; destroying it puts that
  // one back. It therefore has to be a scoped local, and the forwarding keeps dialogs and message
  // handling with the earlier driver.
  TProgressDriver() : inner_(forms::SetUIDriver(this)) {}
  ~TProgressDriver() override { forms::SetUIDriver(inner_); }
  int Present(forms::TDialog& dialog) override { return Inner().Present(dialog); }
  void ProcessMessages() override { Inner().ProcessMessages(); }
  std::unique_ptr<forms::TProgressWindow> ShowProgress(const std::string& caption) override {
    return ShowProgressWindow(caption);
  }

 private:
  forms::TUIDriver& Inner() { return inner_ ? *inner_ : fallback_; }
  forms::TUIDriver* inner_;
  forms::TDefaultDriver fallback_;  // when none was installed
};

}  // namespace

void TPreviewWindow::Export(report::TfrxCustomExportFilter* filter) {
  // A guard rather than plain assignments, so the flag is also cleared when the export throws on
  // its way to Dispatch.
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(busy_);
  // Declared after the guard and so destroyed before it: the earlier driver is back in place by
  // the time the window accepts input again.
  TProgressDriver progress;
  form_.Export(filter);
}

// --- showing it ------------------------------------------------------------------

int ShowPreview(forms::TDialog& dialog, Gtk::Window* parent) {
  // The reference cast throws std::bad_cast for a dialog of another class, so only preview forms
  // may be registered under this view.
  auto& form = dynamic_cast<report::TfrxPreviewForm&>(dialog);
  TPreviewWindow window(form, parent);
  bool done = false;
  // Any response ends the loop, whether from the button, Escape or the frame. The flag is set
  // before the wake-up, so that the loop finds its condition met when it looks again.
  window.signal_response().connect([&done](int) {
    done = true;
    WakeModalLoops();
  });
  RunModalWindow(window, parent, [&done] { return done; });
  form.Close();
  return forms::mrClose;
}

namespace {
// The initialiser exists for its side effect: the view is registered while the program loads,
// without anyone calling it, and the constant merely holds the result of the comma expression.
const bool registered = (RegisterDialogView("ReportPreview", ShowPreview), true);
}  // namespace

}  // namespace forms::gtk
