#pragma once
// The change notification: controls, menus and forms say what changed in
// them, so that a windowing backend that shows them updates that one thing
// instead of drawing the whole window again. Nothing here knows a toolkit;
// with no listener a notification costs a test of an empty list.
#include <cstdint>

namespace rtl {
class TComponent;
}

namespace forms {

/// What changed in a component.
enum class TChange : uint8_t {
  Bounds,       ///< place or size
  Visible,
  Enabled,
  Caption,      ///< caption or text
  Color,
  Font,
  Hint,         ///< hint text or ShowHint
  ZOrder,       ///< place among its siblings
  Parent,       ///< put on a parent or taken off (the sender is the child)
  Items,        ///< the items of a list (combo box, radio group)
  ItemIndex,    ///< the selected item
  Paint,        ///< anything else drawn from the control's state (glyph, picture, colours of a grid)
  Data,         ///< the dataset behind a data-aware control moved, opened, closed or changed
  Layout,       ///< a grid's columns
  Focus,        ///< the form's active control (the sender is the form)
  ModalResult,  ///< a modal form's result (the sender is the form)
  Menu,         ///< a menu item's sub-items (the sender is the item), or a form's menu
  Cursor,       ///< the screen's cursor (no sender): a backend shows it before the caller goes on
  Destroying,   ///< the component is being destroyed: forget it
};

/// Receives the notifications of every component (there may be several).
class TChangeListener {
 public:
  virtual ~TChangeListener() = default;
  virtual void Changed(rtl::TComponent* sender, TChange what) = 0;
};

/// Adds a listener (not owned); removing one that is not there does nothing.
/// A listener may add or remove listeners while it is being told.
void AddChangeListener(TChangeListener* listener);
void RemoveChangeListener(TChangeListener* listener);

/// Tells every listener that `what` changed in `sender`.
void NotifyChange(rtl::TComponent* sender, TChange what);

}  // namespace forms
