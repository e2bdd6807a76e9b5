#pragma once
// The on-screen backend on GTK 3: the toolkit's start, its UI driver, and the
// views of the dialog kinds. Every dialog the form library and the layers
// above it hand to the UI driver is shown as a real modal window; a layer
// that has a dialog of its own registers the window that shows it for the
// dialog's kind (RegisterDialogView), and a kind nobody registered gets a
// generic dialog made from its description and the lines a person types.
//
// Nothing of this is used by the form library itself: a program that wants
// windows starts the toolkit, installs a TGtkDriver and asks for the widget
// of its form (Views.h).
#include <gtkmm.h>

#include <functional>
#include <string>

#include "platform/forms/UIDriver.h"
#include "platform/rtl/Component.h"

namespace forms::gtk {

/// Starts the toolkit once per process on the display $DISPLAY names, with
/// the suite's fonts and the style that lets controls take their stored
/// sizes. False (the toolkit stays down) when there is no display.
bool Init();
/// Whether Init succeeded.
bool Started();

/// Shows one dialog on screen: modally, over `parent` (null: no window to
/// go over), until the person answers. Returns the modal result, as
/// TUIDriver::Present does.
using TDialogView = std::function<int(TDialog& dialog, Gtk::Window* parent)>;

/// Registers the view of the dialogs whose Kind() is `kind`, replacing one
/// registered before. A library registers its views while it loads:
///   static const bool registered =
///       (forms::gtk::RegisterDialogView("ReportPreview", ShowPreview), true);
void RegisterDialogView(const std::string& kind, TDialogView view);
void UnregisterDialogView(const std::string& kind);
bool HasDialogView(const std::string& kind);

/// The toolkit's UI driver: a registered view for the dialog's kind, else
/// the driver's own views (message boxes and dialogs, the error library's
/// dialog, modal forms, colour, save, help), else the generic dialog.
/// Installs itself while it lives, as the scripted driver does; needs Init.
class TGtkDriver : public TUIDriver {
 public:
  TGtkDriver();
  ~TGtkDriver() override;
  TGtkDriver(const TGtkDriver&) = delete;
  TGtkDriver& operator=(const TGtkDriver&) = delete;

  int Present(TDialog& dialog) override;
  /// Lets the toolkit handle what is pending, without waiting.
  void ProcessMessages() override;

 private:
  TUIDriver* previous_ = nullptr;
};

/// The window a dialog shown now goes over: the innermost modal window the
/// driver shows, else the window that holds the main form, else the main
/// window set below, else null.
Gtk::Window* ActiveWindow();
/// The program's own main window (a host's frame), or null.
void SetMainWindow(Gtk::Window* window);

/// Runs `window` as a modal window over `parent` until `finished()` answers
/// true or the person closes the window (then `closed` is set); the window
/// is hidden afterwards. The nested loop is the one every view uses, so that
/// ActiveWindow knows about it.
void RunModalWindow(Gtk::Window& window, Gtk::Window* parent, const std::function<bool()>& finished,
                    bool* closed = nullptr);

/// Wakes a modal loop run by RunModalWindow so that it asks `finished` again
/// (call it after changing what `finished` reads).
void WakeModalLoops();

/// Shows the screen's cursor (forms::Screen()->Cursor()) over every window
/// of the program, and returns once the display shows it: work on the
/// toolkit's thread that sets the hourglass keeps the loop from drawing
/// until it is done. crDefault gives each window its own cursor back. The
/// backend calls it when the screen's cursor changes and when a modal
/// window opens.
void ShowScreenCursor();

/// A caption with the form library's accelerator mark ("&Preliminar") as the
/// toolkit's mnemonic ("_Preliminar"); a literal underscore is doubled and
/// "&&" stands for one "&".
std::string Mnemonic(const std::string& caption);

/// Runs `handling` as the form library runs a message (errors go to the
/// application's exception handling); an error of that handling itself is
/// shown, for nothing may leave a toolkit callback.
void Dispatch(const std::function<void()>& handling, rtl::TObject* sender = nullptr);

}  // namespace forms::gtk
