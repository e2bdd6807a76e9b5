#include "platform/forms/gtk/GtkUI.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/forms/Forms.h"
#include "platform/forms/gtk/DialogViews.h"
#include "platform/forms/gtk/Paint.h"
#include "platform/forms/gtk/Views.h"
#include "platform/rtl/Exceptions.h"

namespace forms::gtk {

namespace {

int started = 0;  // 0 not tried, 1 up, -1 no display

// The faces the forms name, to the fonts every machine of the suite has:
// Arial is Liberation Sans by its metrics; the others have no such twin and
// take the same family, so that a form looks the same everywhere.
const char kFontAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Arial</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Tahoma</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>MS Sans Serif</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Microsoft Sans Serif</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Segoe UI</family><prefer><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>Courier New</family><prefer><family>Liberation Mono</family></prefer></alias>
  <alias binding="same"><family>Times New Roman</family><prefer><family>Liberation Serif</family></prefer></alias>
</fontconfig>
)";

// The toolkit's theme gives its widgets minimum sizes and paddings larger
// than the forms' (a combo box of height 22 came out 34): the controls of a
// form take exactly their stored bounds, so their style asks for no minimum
// and no padding. The menus' pop-ups count as the menu bar's parts: their
// items keep room around their captions and the arrow of a submenu its
// size. A hint is shown as the form library shows hints, black on the info
// colour in the forms' face. Colours and fonts come per control (Views.cpp).
const char kStyle[] = R"(
.zen, .zen * {
  min-height: 0; min-width: 0; padding: 0; margin: 0;
  transition: none; text-shadow: none; -gtk-icon-shadow: none; box-shadow: none;
  outline-offset: 0;
}
.zen button, button.zen {
  border: 1px solid #a0a0a0; border-radius: 2px; background-image: none;
}
.zen button.flat, button.zen.flat { border-color: transparent; background: transparent; }
.zen button:hover, button.zen:hover { border-color: #3c7fb1; }
.zen button.zen-active { border-color: #000000; box-shadow: inset 0 0 0 1px #000000; }
.zen entry, entry.zen { border: 1px solid #a0a0a0; border-radius: 0; padding: 0 3px; }
.zen combobox button, combobox.zen button { border-radius: 0; padding: 0 2px; }
.zen radiobutton, radiobutton.zen { padding: 0; }
.zen radiobutton radio, radiobutton.zen radio { margin: 0 4px 0 0; min-width: 12px; min-height: 12px; }
.zen menubar { padding: 0; border: none; }
.zen menubar > menuitem { padding: 2px 6px; min-height: 0; }
.zen menu > menuitem { padding: 3px 6px; }
.zen menu menuitem arrow { min-width: 16px; min-height: 16px; margin-left: 10px; }
scrollbar.zen slider { min-width: 8px; min-height: 8px; }
tooltip, tooltip.background {
  background-color: #ffffe1; border: 1px solid #000000; border-radius: 0; box-shadow: none;
  padding: 1px 3px; opacity: 1;
}
tooltip label { color: #000000; font-family: "Liberation Sans"; font-size: 11px; text-shadow: none; }
)";

void LoadFontAliases() {
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return;
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontAliases), FcTrue);
}

std::map<std::string, TDialogView>& Views() {
  static auto* views = new std::map<std::string, TDialogView>();  // libraries register while loading
  return *views;
}

std::vector<Gtk::Window*>& ModalWindows() {
  static std::vector<Gtk::Window*> windows;
  return windows;
}

}  // namespace

bool Init() {
  if (started) return started > 0;
  // A desktop's settings daemon and accessibility bus are not the window's
  // business: without them the toolkit neither waits nor warns.
  setenv("NO_AT_BRIDGE", "1", 0);
  setenv("GSETTINGS_BACKEND", "memory", 0);
  LoadFontAliases();
  if (!gtk_init_check(nullptr, nullptr)) {
    started = -1;
    return false;
  }
  Gtk::Main::init_gtkmm_internals();
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-enable-animations", FALSE, "gtk-cursor-blink", FALSE, nullptr);
  // Labels that size themselves to their captions measure them as they
  // are drawn.
  SetTextMeasure([](const TFont& font, const std::string& text, int& width, int& height) {
    static const Glib::RefPtr<Pango::Context> context = Glib::wrap(gdk_pango_context_get());
    auto layout = Pango::Layout::create(context);
    layout->set_font_description(FontOf(font));
    layout->set_text(text);
    layout->get_pixel_size(width, height);
  });
  auto css = Gtk::CssProvider::create();
  css->load_from_data(kStyle);
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  started = 1;
  return true;
}

bool Started() { return started > 0; }

void RegisterDialogView(const std::string& kind, TDialogView view) { Views()[kind] = std::move(view); }

void UnregisterDialogView(const std::string& kind) { Views().erase(kind); }

bool HasDialogView(const std::string& kind) { return Views().count(kind) > 0; }

TGtkDriver::TGtkDriver() { previous_ = SetUIDriver(this); }

TGtkDriver::~TGtkDriver() {
  if (&UIDriver() == this) SetUIDriver(previous_);
}

int TGtkDriver::Present(TDialog& dialog) {
  if (!Started()) throw rtl::EInvalidOperation("The window system is not started");
  Gtk::Window* parent = ActiveWindow();
  auto it = Views().find(dialog.Kind());
  if (it != Views().end()) {
    // A copy: the view may register or unregister views while it runs.
    const TDialogView view = it->second;
    return view(dialog, parent);
  }
  return ShowBuiltInDialog(dialog, parent);
}

void TGtkDriver::ProcessMessages() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

namespace {
Gtk::Window* mainWindow = nullptr;
}

void SetMainWindow(Gtk::Window* window) { mainWindow = window; }

Gtk::Window* ActiveWindow() {
  if (!ModalWindows().empty()) return ModalWindows().back();
  if (mainWindow) return mainWindow;
  if (TCustomForm* main = Application()->MainForm())
    if (Gtk::Widget* w = ExistingWidgetOf(main))
      if (auto* top = dynamic_cast<Gtk::Window*>(w->get_toplevel()); top && top->get_is_toplevel())
        return top;
  return nullptr;
}

void RunModalWindow(Gtk::Window& window, Gtk::Window* parent, const std::function<bool()>& finished,
                    bool* closed) {
  bool wasClosed = false;
  if (parent && parent != &window) window.set_transient_for(*parent);
  window.set_modal(true);
  auto onDelete = window.signal_delete_event().connect([&](GdkEventAny*) {
    wasClosed = true;
    return true;  // the caller hides it
  });
  ModalWindows().push_back(&window);
  struct Leave {
    Gtk::Window& w;
    sigc::connection c;
    ~Leave() {
      c.disconnect();
      auto& list = ModalWindows();
      list.erase(std::remove(list.begin(), list.end(), &w), list.end());
      w.hide();
    }
  } leave{window, onDelete};
  window.show();
  window.present();
  // A window opened while the application is busy shows it too.
  if (Screen()->Cursor() != crDefault) ShowScreenCursor();
  // Each pass waits for one event and looks again: a button that answers
  // only needs to set what `finished` reads.
  while (!wasClosed && !(finished && finished())) g_main_context_iteration(nullptr, TRUE);
  if (closed) *closed = wasClosed;
}

void WakeModalLoops() { g_main_context_wakeup(nullptr); }

namespace {

// The cursor theme's name for a cursor of the form library, or null for the
// windows' own (crDefault, and registered cursors: this backend has no
// pictures for them).
const char* CursorName(TCursor cursor) {
  switch (cursor) {
    case crNone: return "none";
    case crArrow: return "default";
    case crCross: return "crosshair";
    case crIBeam: return "text";
    case crSizeNESW: return "nesw-resize";
    case crSizeNS: return "ns-resize";
    case crSizeNWSE: return "nwse-resize";
    case crSizeWE: return "ew-resize";
    case crUpArrow: return "n-resize";
    case crHourGlass: return "wait";
    case crDrag: return "dnd-move";
    case crNoDrop: return "no-drop";
    case crHSplit: return "col-resize";
    case crVSplit: return "row-resize";
    case crMultiDrag: return "dnd-copy";
    case crSQLWait: return "wait";
    case crNo: return "not-allowed";
    case crAppStart: return "progress";
    case crHelp: return "help";
    case crHandPoint: return "pointer";
    case crSizeAll: return "move";
    default: return nullptr;
  }
}

// The windows the screen's cursor covers, with the cursor each had of its own.
struct Covered {
  Glib::RefPtr<Gdk::Window> window;
  Glib::RefPtr<Gdk::Cursor> own;
};
std::vector<Covered>& CoveredWindows() {
  static auto* covered = new std::vector<Covered>();
  return *covered;
}

void Cover(const Glib::RefPtr<Gdk::Window>& window, const Glib::RefPtr<Gdk::Cursor>& cursor) {
  CoveredWindows().push_back({window, window->get_cursor()});
  window->set_cursor(cursor);
  // A part with a cursor of its own (an edit's I-beam) would show it instead.
  for (const Glib::RefPtr<Gdk::Window>& child : window->get_children()) Cover(child, cursor);
}

}  // namespace

void ShowScreenCursor() {
  if (!Started()) return;
  Glib::RefPtr<Gdk::Display> display = Gdk::Display::get_default();
  for (const Covered& c : CoveredWindows()) c.window->set_cursor(c.own);
  CoveredWindows().clear();
  if (const char* name = CursorName(Screen()->Cursor())) {
    Glib::RefPtr<Gdk::Cursor> cursor = Gdk::Cursor::create(display, name);
    // Without a cursor theme the display's own hourglass stands in.
    if (!cursor && Screen()->Cursor() == crHourGlass) cursor = Gdk::Cursor::create(display, Gdk::WATCH);
    if (cursor)
      for (Gtk::Window* top : Gtk::Window::list_toplevels())
        if (top->get_realized()) Cover(top->get_window(), cursor);
  }
  // The work that set it holds the loop: the display has it before the
  // work goes on.
  display->sync();
}

std::string Mnemonic(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else {
      out += c;
    }
  }
  return out;
}

void Dispatch(const std::function<void()>& handling, rtl::TObject* sender) {
  try {
    Application()->Dispatch(handling, sender);
  } catch (const rtl::Exception& e) {
    // The application's handler failed itself (its error library is not
    // there): the person still learns what happened.
    try {
      Application()->ShowException(&e);
    } catch (...) {
    }
  } catch (...) {
    try {
      Application()->ShowException(nullptr);
    } catch (...) {
    }
  }
}

}  // namespace forms::gtk
