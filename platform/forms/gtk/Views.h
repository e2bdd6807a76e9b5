#pragma once
// The widgets that show the form library's controls. A control's widget is
// made, with its children's, the first time it is asked for; from then on
// the change notification keeps it up to date, and what the person does in
// it reaches the control as the script mode's commands do.
#include <gtkmm.h>

#include "platform/forms/Controls.h"

namespace forms {
class TCustomForm;
}

namespace forms::gtk {

/// The widget that shows `control` (null when the backend shows no such
/// control, or the toolkit is not started).
Gtk::Widget* WidgetOf(TControl* control);
/// The widget of a window handle: how a host's frame holds the window a
/// module returns. Null when the handle names no control.
Gtk::Widget* WidgetOfHandle(HWND handle);
/// The widget of `control` when it has been made, else null (makes none).
Gtk::Widget* ExistingWidgetOf(const TControl* control);
/// The client area of a form's widget: where the controls' places are
/// counted from (below the form's menu bar). Null without a widget.
Gtk::Widget* ClientOf(TCustomForm* form);

}  // namespace forms::gtk
