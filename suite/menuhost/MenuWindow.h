#pragma once
// The menu's frame on screen (menuhost --gui): a window with the menu's
// title that holds the window the module returns, found by its handle in
// the backend's table of widgets, passes the frame's resizes on to the
// module as the menu does, and unloads the module when it is closed. A
// library of its own (MenuWindow), which the menu host loads only for its
// window mode, so that the script mode never starts the toolkit.
#include <gtkmm.h>

#include <memory>

#include "platform/forms/gtk/Placer.h"
#include "suite/menuhost/MenuHost.h"

namespace menuhost {

class TMenuWindow {
 public:
  /// Starts the toolkit and its UI driver for `host`; Started() tells
  /// whether there was a display.
  explicit TMenuWindow(TMenuHost& host);
  ~TMenuWindow();
  TMenuWindow(const TMenuWindow&) = delete;
  TMenuWindow& operator=(const TMenuWindow&) = delete;

  bool Started() const { return started_; }
  /// Shows the frame, loads the module (its start-up's dialogs go over the
  /// frame) and puts the module's window into it. False when the module did
  /// not load or gave no window.
  bool Open();
  /// Runs until the frame is closed, the application asked to end or the
  /// program is interrupted (SIGINT, SIGTERM); the module is unloaded then.
  /// Returns the menu's exit status.
  int Run();
  /// Closes the frame as a person does: the module is unloaded.
  void Close();
  bool Closed() const { return closed_; }

  Gtk::Window& Frame() { return *frame_; }
  /// The module's window inside the frame, or null.
  Gtk::Widget* ModuleWidget() const { return module_; }

 private:
  void Resized();
  TMenuHost& host_;
  bool started_ = false;
  bool closed_ = false;
  bool interrupted_ = false;
  unsigned signals_[2] = {0, 0};
  sigc::connection resize_;  // the resize handled once the frame is placed
  int lastWidth_ = 0, lastHeight_ = 0;
  std::unique_ptr<forms::TUIDriver> driver_;
  std::unique_ptr<Gtk::Window> frame_;  // made once the toolkit is up
  // The frame's client area: the module's window lies in it at the window's
  // own size, as a child window lies in its parent.
  std::unique_ptr<forms::gtk::TPlacer> client_;
  Gtk::Widget* module_ = nullptr;
};

}  // namespace menuhost

extern "C" {
/// The window mode's entry, as menuhost looks it up by name: opens the frame
/// for `host`, runs it until it is closed and returns the exit status (69
/// when there is no display).
int ZenMenuWindow(menuhost::TMenuHost* host);
}
