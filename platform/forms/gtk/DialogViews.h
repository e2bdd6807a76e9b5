#pragma once
// The driver's own views of the form library's dialogs.
#include <gtkmm.h>

#include <string>

#include "platform/forms/UIDriver.h"

namespace forms::gtk {

/// A dialog window of the suite: its caption, a body (the content area,
/// `border` pixels in from the edge, its parts `spacing` apart) and a row of
/// answering buttons.
struct DialogWindow {
  Gtk::Dialog window;
  int result = mrNone;
  bool answered = false;

  DialogWindow(const std::string& caption, Gtk::Window* parent, int border = 12, int spacing = 8);
  /// A button that answers `answer`, named by its caption.
  Gtk::Button* AddButton(const std::string& caption, int answer);
  /// Shows the window until a button answers; false when the person closed
  /// it instead.
  bool Run();
};

/// Message boxes, message dialogs and every dialog made like them (the
/// error library's), modal forms, the colour and save dialogs, help; any
/// other kind: the generic dialog. Returns the modal result.
int ShowBuiltInDialog(TDialog& dialog, Gtk::Window* parent);

/// The generic dialog: the description's lines, a line to type into the
/// dialog (each line goes to TDialog::Enter), and the buttons Aceptar (the
/// dialog's default answer, after what was typed) and Cancelar.
int ShowGenericDialog(TDialog& dialog, Gtk::Window* parent);

}  // namespace forms::gtk
