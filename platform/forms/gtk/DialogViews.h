#pragma once
// The driver's own views of the form library's dialogs.
#include <gtkmm.h>

#include "platform/forms/UIDriver.h"

namespace forms::gtk {

/// Message boxes, message dialogs and every dialog made like them (the
/// error library's), modal forms, the colour and save dialogs, help; any
/// other kind: the generic dialog. Returns the modal result.
int ShowBuiltInDialog(TDialog& dialog, Gtk::Window* parent);

/// The generic dialog: the description's lines, a line to type into the
/// dialog (each line goes to TDialog::Enter), and the buttons Aceptar (the
/// dialog's default answer, after what was typed) and Cancelar.
int ShowGenericDialog(TDialog& dialog, Gtk::Window* parent);

}  // namespace forms::gtk
