#pragma once
// Window tests: a private X server, the toolkit on it, real input through
// the X test extension, and what a widget draws read back as pixels.
//
// A test program links the library zen_gtktest and calls zentest::StartWindows()
// (in SetUp): the first call starts `Xvfb -displayfd ... -nolisten tcp -dpi 96`,
// points DISPLAY at it for the whole process and starts the toolkit; the
// server goes when the program ends.
#include <gtkmm.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zentest {

/// Starts the private server and the toolkit once per process; false (with
/// the reason on standard error) when Xvfb cannot be started.
bool StartWindows();
/// The display the server has (":N"), empty before StartWindows.
const std::string& XDisplay();

/// Lets the toolkit handle everything pending (and what that makes pending)
/// for up to `settle` without new events.
void Pump(std::chrono::milliseconds settle = std::chrono::milliseconds(30));
/// Pumps until `done()` answers true or `timeout` passes; returns done().
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
/// Runs `step` from the toolkit's loop as soon as it is idle.
void Later(std::function<void()> step);
/// Runs `step` with the window titled `title` once it shows (looking every
/// few milliseconds from the toolkit's loop, whichever loop runs it): what a
/// test does in a modal window that the code under test is waiting in. The
/// step runs at most once; a window that never shows never runs it.
void WhenWindow(const std::string& title, std::function<void(Gtk::Window&)> step);

/// The visible toplevel window whose title is `title` (the newest one when
/// several have it), waiting for it up to `timeout`; null when none shows.
Gtk::Window* WaitForWindow(const std::string& title,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
/// The widget named `name` (Gtk::Widget::set_name) inside `root`, or null.
Gtk::Widget* FindWidget(Gtk::Widget& root, const std::string& name);
/// The texts of every label inside `root`, one a line, in widget order.
std::string Texts(Gtk::Widget& root);
/// The first label inside `root` whose text holds `part`, or null.
Gtk::Label* FindLabel(Gtk::Widget& root, const std::string& part);
/// The button inside `root` whose label holds `part`, or null.
Gtk::Button* FindButton(Gtk::Widget& root, const std::string& part);

/// Where `widget` is on the screen: its top-left corner in root coordinates.
void ScreenOrigin(Gtk::Widget& widget, int& x, int& y);

// Real input, as a person gives it: the events go through the X server to
// whatever window is there, and the toolkit is pumped until it handled them.
/// Gives the keyboard focus to `window` (with no window manager nobody else
/// does), waiting until the toolkit knows.
void FocusWindow(Gtk::Window& window);
/// Moves the pointer to (x, y) inside `widget`.
void MoveTo(Gtk::Widget& widget, int x, int y);
/// Presses and releases the first button at (x, y) inside `widget`.
void ClickAt(Gtk::Widget& widget, int x, int y);
/// Clicks the middle of `widget`.
void Click(Gtk::Widget& widget);
/// Presses the first button at (x, y) inside `widget`, moves the pointer to
/// (toX, toY) in a few steps and lets go there.
void Drag(Gtk::Widget& widget, int x, int y, int toX, int toY);
/// Presses and releases a key by its X name ("Tab", "Return", "a", "F5"),
/// holding the modifiers named before it ("shift+Tab", "ctrl+q", "alt+p").
void Key(const std::string& keys);
/// Types `text` one key at a time (ASCII letters, digits, blanks and the
/// usual signs).
void Type(const std::string& text);

/// Whether the display shows now, under the pointer, the cursor the cursor
/// theme calls `name` ("wait", "text", "help"; an animated one in any of its
/// pictures), asked of the server over the test's own connection.
bool ShowsCursor(const std::string& name);

/// What `widget` draws, drawn into an image of its size (not grabbed from
/// the screen, which may not be painted yet after a resize).
Cairo::RefPtr<Cairo::ImageSurface> Draw(Gtk::Widget& widget);
/// The colour ($RRGGBB) at (x, y) of what `widget` draws.
uint32_t PixelAt(Gtk::Widget& widget, int x, int y);
uint32_t PixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& image, int x, int y);
/// Writes what `widget` draws as a PNG file, for a person to look at, into
/// $ZEN_SCREENSHOTS (default: the build's screenshots folder); returns the path.
std::string SaveScreenshot(Gtk::Widget& widget, const std::string& name);

}  // namespace zentest
