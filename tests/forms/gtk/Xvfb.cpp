/*
 * Starts a private X server as a child process, points the toolkit at it, then drives and inspects
 * windows there. Two connections to the server are in play: fake input goes out on the test's own
 * one, while the toolkit receives the resulting events on its own. Waiting therefore means syncing
 * the first connection, then the second, then running the main loop until it falls quiet.
 * StartWindows must have succeeded before input is sent, since those functions use the shared
 * connection unchecked. Lookups walk the live widget tree, and pixels come from drawing a widget
 * into an image, not from the screen.
 */
#include "tests/forms/gtk/Xvfb.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/forms/gtk/GtkUI.h"

namespace zentest {

namespace {

// Above zero only while a server child is running and not yet reaped.
pid_t serverPid = 0;
std::string display;
Display* input = nullptr;  // the test's own connection, for the X test extension

// Closes the connection before ending the server, because Xlib ends the whole process when it
// finds a connection broken. The resets make a second call do nothing, so both the failure paths
// and the exit handler may call it.
void StopServer() {
  if (input) XCloseDisplay(input);
  input = nullptr;
  if (serverPid > 0) {
    kill(serverPid, SIGTERM);
    // Reaps the child, so no zombie stays behind.
    waitpid(serverPid, nullptr, 0);
  }
  serverPid = 0;
}

bool StartServer() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The server goes with the test program, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    // Keeps the server's own messages out of the test output.
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    // The pipe's write end stays open across exec, so the server gets its descriptor number as
    // text and writes to it directly.
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-dpi", "96", "-screen",
           "0", "1280x1024x24", "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and buffered output copied from
    // the parent; the closing pipe then tells the parent that nothing started.
    _exit(127);
  }
  // The parent must drop its copy of the write end: otherwise a server that dies early would never
  // give end of file, and the read below would wait out the timeout.
  close(fds[1]);
  serverPid = pid;
  // The server writes its display number once it accepts clients.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The 20 seconds apply to each byte, not to the whole number. Bytes "9", "9", newline give "99"
  // and so the display ":99"; end of file before a digit leaves the number empty, which counts as
  // a failed start.
  while (poll(&p, 1, 20000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    std::cerr << "window tests: Xvfb did not start\n";
    StopServer();
    return false;
  }
  display = ":" + number;
  // Has to be set before the toolkit starts, which StartWindows does next, since the toolkit picks
  // its display from the environment.
  setenv("DISPLAY", display.c_str(), 1);
  input = XOpenDisplay(display.c_str());
  if (!input) {
    std::cerr << "window tests: cannot open " << display << "\n";
    StopServer();
    return false;
  }
  // Registered only on success; the failure paths above have already stopped the server.
  std::atexit(StopServer);
  return true;
}

// A full round trip, not a mere flush: on return the server has processed the fake input sent so
// far. Queued events are kept.
void Flush() {
  if (input) XSync(input, False);
}

// Finds the key that carries a symbol and whether it needs Shift. For "A" the key's plain level
// gives "a" and its second level "A", so shifted becomes true; for "a" it stays false. Returns 0
// when the keyboard has no such key.
KeyCode CodeOf(KeySym sym, bool& shifted) {
  const KeyCode code = XKeysymToKeycode(input, sym);
  shifted = code && XkbKeycodeToKeysym(input, code, 0, 0) != sym &&
            XkbKeycodeToKeysym(input, code, 0, 1) == sym;
  return code;
}

// Only queues the event; the caller's Pump or Flush sends it.
void PressCode(KeyCode code, bool down) { XTestFakeKeyEvent(input, code, down ? True : False, 0); }

}  // namespace

bool StartWindows() {
  // 0 is not tried yet, 1 is running, -1 is failed. It is set to -1 before the attempt, so a
  // failure is remembered and later calls return false at once instead of starting another server.
  static int state = 0;
  if (state) return state > 0;
  state = -1;
  if (!StartServer()) return false;
  if (!forms::gtk::Init()) {
    std::cerr << "window tests: the toolkit did not start on " << display << "\n";
    return false;
  }
  state = 1;
  return true;
}

const std::string& XDisplay() { return display; }

// Ends once `settle` has passed with nothing dispatched; each dispatched event restarts that time.
// A source firing more often than `settle` therefore keeps this from returning.
void Pump(std::chrono::milliseconds settle) {
  using clock = std::chrono::steady_clock;
  Flush();
  auto quietSince = clock::now();
  while (clock::now() - quietSince < settle) {
    // Makes the server answer the toolkit's outstanding requests, so the events they cause have
    // arrived before the loop is asked what is pending.
    gdk_display_sync(gdk_display_get_default());
    bool any = false;
    while (g_main_context_pending(nullptr)) {
      g_main_context_iteration(nullptr, FALSE);
      any = true;
    }
    if (any) quietSince = clock::now();
    else std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Tests the condition before looking at the clock, and again after each single dispatch, so a
// state that lasts only briefly between two events can still be seen.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    Flush();
    gdk_display_sync(gdk_display_get_default());
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void Later(std::function<void()> step) {
  Glib::signal_idle().connect_once(std::move(step));
}

namespace {
// Needs the window mapped as well as visible, because the visible flag is already set before the
// window reaches the screen.
Gtk::Window* ShownWindow(const std::string& title) {
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (w->get_visible() && w->get_mapped() && w->get_title() == title) return w;
  return nullptr;
}
}  // namespace

namespace {
struct Waiting {
  std::string title;
  std::function<void(Gtk::Window&)> step;
};

// Runs the step from the loop once the window is there, so that the step
// may pump and press as it likes while the code under test waits.
void RunLater(Waiting* w, Gtk::Window* window) {
  Glib::signal_idle().connect_once([w, window] {
    // Takes ownership here, so the record is freed after the step even if the step throws.
    std::unique_ptr<Waiting> own(w);
    Pump();
    own->step(*window);
  });
}

// Called for each widget that maps, hence the type test first. TRUE keeps the hook for the next
// map, FALSE removes it. The step is not run here, since the window is still in the middle of its
// map signal.
gboolean OnMap(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
  auto* w = static_cast<Waiting*>(data);
  GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
  if (!GTK_IS_WINDOW(object)) return TRUE;
  const char* title = gtk_window_get_title(GTK_WINDOW(object));
  if (!title || w->title != title) return TRUE;
  RunLater(w, Glib::wrap(GTK_WINDOW(object)));
  return FALSE;  // once
}
}  // namespace

// A window already on screen will not send the map signal again, so it is looked for before the
// hook is installed.
void WhenWindow(const std::string& title, std::function<void(Gtk::Window&)> step) {
  auto* w = new Waiting{title, std::move(step)};
  if (Gtk::Window* shown = ShownWindow(title)) {
    RunLater(w, shown);
    return;
  }
  // Told when any window maps: no polling that would keep the loop busy.
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnMap, w, nullptr);
}

Gtk::Window* WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  Gtk::Window* found = nullptr;
  PumpUntil([&] { return (found = ShownWindow(title)) != nullptr; }, timeout);
  if (found) Pump();
  return found;
}

// Depth first, the root itself included. A widget that was given no name answers with its type
// name, which can match too.
Gtk::Widget* FindWidget(Gtk::Widget& root, const std::string& name) {
  if (root.get_name() == name) return &root;
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    // forall: the inner children too (a dialog's action area, a button's label).
    Gtk::Widget* found = nullptr;
    // The toolkit's C callback cannot capture, so the name and the result slot travel through its
    // data pointer. The walk cannot be stopped early; once the slot is filled, the remaining
    // children are passed over.
    std::pair<const std::string*, Gtk::Widget**> search{&name, &found};
    gtk_container_forall(
        c->gobj(),
        [](GtkWidget* child, gpointer data) {
          auto* self = static_cast<std::pair<const std::string*, Gtk::Widget**>*>(data);
          if (*self->second) return;
          if (Gtk::Widget* w = Glib::wrap(child)) *self->second = FindWidget(*w, *self->first);
        },
        &search);
    return found;
  }
  return nullptr;
}

// Collects entry texts as well as labels, each followed by a newline, a widget's own text before
// that of its children.
std::string Texts(Gtk::Widget& root) {
  std::string out;
  if (auto* l = dynamic_cast<Gtk::Label*>(&root)) out += l->get_text() + "\n";
  if (auto* e = dynamic_cast<Gtk::Entry*>(&root)) out += e->get_text() + "\n";
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    gtk_container_forall(
        c->gobj(),
        [](GtkWidget* child, gpointer data) {
          if (Gtk::Widget* w = Glib::wrap(child)) *static_cast<std::string*>(data) += Texts(*w);
        },
        &out);
  }
  return out;
}

Gtk::Label* FindLabel(Gtk::Widget& root, const std::string& part) {
  if (auto* l = dynamic_cast<Gtk::Label*>(&root); l && l->get_text().find(part) != Glib::ustring::npos)
    return l;
  Gtk::Label* found = nullptr;
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    std::pair<const std::string*, Gtk::Label**> search{&part, &found};
    gtk_container_forall(
        c->gobj(),
        [](GtkWidget* child, gpointer data) {
          auto* s = static_cast<std::pair<const std::string*, Gtk::Label**>*>(data);
          if (!*s->second)
            if (Gtk::Widget* w = Glib::wrap(child)) *s->second = FindLabel(*w, *s->first);
        },
        &search);
  }
  return found;
}

// Climbs from the first matching label to the nearest button around it, so a label nested in boxes
// inside the button is found too. A label outside any button gives null.
Gtk::Button* FindButton(Gtk::Widget& root, const std::string& part) {
  for (Gtk::Widget* w = FindLabel(root, part); w; w = w->get_parent())
    if (auto* b = dynamic_cast<Gtk::Button*>(w)) return b;
  return nullptr;
}

void ScreenOrigin(Gtk::Widget& widget, int& x, int& y) {
  x = y = 0;
  Glib::RefPtr<Gdk::Window> window = widget.get_window();
  // A widget not yet realized has no window and is reported at (0, 0).
  if (!window) return;
  window->get_origin(x, y);
  // A widget without its own window shares its parent's, and its allocation is relative to that.
  // With the window at (100, 50) and the label at (10, 20) the result is (110, 70).
  if (!widget.get_has_window()) {
    const Gtk::Allocation a = widget.get_allocation();
    x += a.get_x();
    y += a.get_y();
  }
}

void FocusWindow(Gtk::Window& window) {
  window.present();
  Pump();
  if (Glib::RefPtr<Gdk::Window> w = window.get_window()) {
    // The X server refuses focus to a window that is not viewable, so the Pump above comes first.
    // Window ids hold server-wide, which lets the test's connection name the toolkit's window.
    XSetInputFocus(input, gdk_x11_window_get_xid(w->gobj()), RevertToParent, CurrentTime);
    Flush();
  }
  PumpUntil([&] { return window.has_toplevel_focus(); }, std::chrono::milliseconds(2000));
  Pump();
}

void MoveTo(Gtk::Widget& widget, int x, int y) {
  int ox, oy;
  ScreenOrigin(widget, ox, oy);
  // -1 means the screen the pointer is on.
  XTestFakeMotionEvent(input, -1, ox + x, oy + y, 0);
  Pump();
}

// Button events carry no position: the press goes to whatever lies under the pointer, so the move
// must come first.
void ClickAt(Gtk::Widget& widget, int x, int y) {
  MoveTo(widget, x, y);
  XTestFakeButtonEvent(input, 1, True, 0);
  Flush();
  XTestFakeButtonEvent(input, 1, False, 0);
  Pump();
}

void Drag(Gtk::Widget& widget, int x, int y, int toX, int toY) {
  MoveTo(widget, x, y);
  XTestFakeButtonEvent(input, 1, True, 0);
  Flush();
  Pump();
  constexpr int steps = 5;
  // Multiplying before dividing makes the last step land exactly: from 10 to 30 the stops are 14,
  // 18, 22, 26, 30. The widget's origin is looked up anew for each stop.
  for (int i = 1; i <= steps; ++i) MoveTo(widget, x + (toX - x) * i / steps, y + (toY - y) * i / steps);
  XTestFakeButtonEvent(input, 1, False, 0);
  Pump();
}

void Click(Gtk::Widget& widget) {
  const Gtk::Allocation a = widget.get_allocation();
  ClickAt(widget, a.get_width() / 2, a.get_height() / 2);
}

void Key(const std::string& keys) {
  std::vector<KeySym> held;
  std::string rest = keys;
  // Peels modifiers off the front: "ctrl+shift+Tab" leaves "Tab". A leading '+' or an unknown
  // modifier ends the loop, and the remainder is looked up as one key name.
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;) {
    const std::string mod = rest.substr(0, plus);
    if (mod == "shift") held.push_back(XK_Shift_L);
    else if (mod == "ctrl") held.push_back(XK_Control_L);
    else if (mod == "alt") held.push_back(XK_Alt_L);
    else break;
    rest = rest.substr(plus + 1);
  }
  const KeySym sym = XStringToKeysym(rest.c_str());
  if (sym == NoSymbol) {
    std::cerr << "window tests: no key " << rest << "\n";
    return;
  }
  bool shifted = false;
  const KeyCode code = CodeOf(sym, shifted);
  if (!code) return;
  if (shifted && std::find(held.begin(), held.end(), static_cast<KeySym>(XK_Shift_L)) == held.end())
    held.push_back(XK_Shift_L);
  for (KeySym m : held) PressCode(XKeysymToKeycode(input, m), true);
  PressCode(code, true);
  PressCode(code, false);
  // Released in reverse order of pressing, so no modifier stays down for the next call.
  for (auto m = held.rbegin(); m != held.rend(); ++m) PressCode(XKeysymToKeycode(input, *m), false);
  Pump();
}

// Letters and digits are their own X key names; signs need the table, and '+' would otherwise be
// read by Key as a separator. Each character costs a full Pump.
void Type(const std::string& text) {
  static const std::pair<char, const char*> names[] = {
      {' ', "space"},   {'.', "period"},     {',', "comma"},     {'/', "slash"},
      {'-', "minus"},   {'_', "underscore"}, {'=', "equal"},     {'<', "less"},
      {'>', "greater"}, {'%', "percent"},    {'\'', "apostrophe"}, {':', "colon"},
      {'*', "asterisk"}, {'(', "parenleft"}, {')', "parenright"}, {'!', "exclam"},
      {'\\', "backslash"}, {'"', "quotedbl"}, {'+', "plus"}, {';', "semicolon"}};
  for (char c : text) {
    std::string name(1, c);
    for (const auto& [ch, n] : names)
      if (ch == c) name = n;
    Key(name);
  }
}

bool ShowsCursor(const std::string& name) {
  if (!input) return false;
  XFixesCursorImage* shown = XFixesGetCursorImage(input);
  if (!shown) return false;
  bool same = false;
  if (shown->atom)
    if (char* n = XGetAtomName(input, shown->atom)) {
      same = name == n;
      XFree(n);
    }
  // The pictures of an animated cursor have no name: the theme's pictures
  // of the cursor are compared instead, as the toolkit loaded them.
  XcursorImages* pictures =
      XcursorLibraryLoadImages(name.c_str(), XcursorGetTheme(input), XcursorGetDefaultSize(input));
  // A picture counts only if its size and each pixel match. The loop is skipped when the name
  // already matched or the theme has no such cursor.
  for (int i = 0; pictures && i < pictures->nimage && !same; ++i) {
    const XcursorImage* p = pictures->images[i];
    if (static_cast<int>(p->width) != shown->width || static_cast<int>(p->height) != shown->height) continue;
    same = true;
    // XFixes gives each pixel in an unsigned long, which may be wider than 32 bits, so it is
    // narrowed before comparing.
    for (int k = 0; k < shown->width * shown->height && same; ++k)
      same = static_cast<uint32_t>(shown->pixels[k]) == p->pixels[k];
  }
  if (pictures) XcursorImagesDestroy(pictures);
  XFree(shown);
  return same;
}

Cairo::RefPtr<Cairo::ImageSurface> Draw(Gtk::Widget& widget) {
  const Gtk::Allocation a = widget.get_allocation();
  // At least one pixel each way, so a widget without a size still gives an image that can be read.
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, a.get_width()),
                                           std::max(1, a.get_height()));
  auto cr = Cairo::Context::create(image);
  // Parts the widget leaves unpainted come out white.
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  gtk_widget_draw(widget.gobj(), cr->cobj());
  image->flush();
  return image;
}

uint32_t PixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& image, int x, int y) {
  // Outside the image the answer is 0, the same as black.
  if (x < 0 || y < 0 || x >= image->get_width() || y >= image->get_height()) return 0;
  const unsigned char* row = image->get_data() + static_cast<size_t>(y) * image->get_stride();
  uint32_t argb;
  // ARGB32 pixels are 32-bit words in the machine's byte order, so copying the word gives the
  // colour on either endianness; the mask then drops alpha. Rows are found by stride, which may
  // exceed four bytes times the width.
  std::memcpy(&argb, row + 4 * x, 4);
  return argb & 0xFFFFFF;
}

// Redraws the widget on each call; to read many pixels, call Draw once and use the other overload.
uint32_t PixelAt(Gtk::Widget& widget, int x, int y) { return PixelAt(Draw(widget), x, y); }

std::string SaveScreenshot(Gtk::Widget& widget, const std::string& name) {
  std::string dir;
  // An empty variable counts as unset.
  if (const char* d = std::getenv("ZEN_SCREENSHOTS"); d && *d) dir = d;
  else dir = std::string(ZEN_BINARY_DIR) + "/screenshots";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".png";
  auto image = Draw(widget);
  auto* window = dynamic_cast<Gtk::Window*>(&widget);
  if (!window) {
    image->write_to_png(path);
    return path;
  }
  // Without a window manager nobody draws the title bar: the picture gets
  // one, so that a person sees which window it is.
  constexpr int bar = 24;
  auto framed = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, image->get_width(), image->get_height() + bar);
  auto cr = Cairo::Context::create(framed);
  cr->set_source_rgb(0.16, 0.30, 0.52);
  cr->paint();
  auto layout = widget.create_pango_layout(window->get_title());
  Pango::FontDescription font("Liberation Sans Bold");
  font.set_absolute_size(12 * PANGO_SCALE);
  layout->set_font_description(font);
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(8, 5);
  layout->show_in_cairo_context(cr);
  // The image is shifted down by the bar's height, so a 400x300 window gives a 400x324 picture.
  // Above its top edge the source is transparent and the title stays visible.
  cr->set_source(image, 0, bar);
  cr->paint();
  framed->write_to_png(path);
  return path;
}

}  // namespace zentest
