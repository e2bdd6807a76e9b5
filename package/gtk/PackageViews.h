#pragma once
// The on-screen windows of the package's own dialogs: the query-by-example
// button's selection dialog (fields, conditions, orderings) and the notes
// window. A library of its own on the window backend, which only the menu
// host's window mode and the window tests load.
#include <gtkmm.h>

#include "package/TZNotas.h"
#include "package/TZYDBQbe.h"

namespace pkg::gtk {

/// Registers both views with the toolkit's UI driver ("QbeSelection",
/// "Notas"); calling it again changes nothing.
void RegisterViews();

/// The selection dialog over `parent`: the person picks a field, a
/// comparison and a value for each condition, and fields for the orderings;
/// the dialog's lists hold what was chosen. mrOk or mrCancel.
int ShowSelection(TQbeDialog& dialog, Gtk::Window* parent);
/// The notes window: the notes in an editable text; Aceptar keeps the text
/// in the dialog (mrOk), Cerrar leaves it (mrCancel).
int ShowNotes(TNotasDialog& dialog, Gtk::Window* parent);

}  // namespace pkg::gtk
