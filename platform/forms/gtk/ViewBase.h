#pragma once
// Inside the backend: the container that places widgets at the bounds the
// form library computed, and the view every control gets.
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Changes.h"
#include "platform/forms/Controls.h"
#include "platform/forms/gtk/Placer.h"

namespace forms::gtk {

/// The view of one control: a box with a window of its own (so that the
/// control is clipped to its bounds, stacked among its siblings and told of
/// the pointer), holding a placer whose face the view paints and where the
/// child controls' views and the view's own widgets go.
class TView {
 public:
  explicit TView(TControl* control);
  virtual ~TView();
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;

  TControl* Control() const { return control_; }
  /// The widget the parent places: the box.
  Gtk::Widget& Outer() { return box_; }
  /// Where the children's views go.
  TPlacer& Inner() { return inner_; }

  /// Reads the control's state again (after any change but the geometry).
  virtual void Sync();
  /// A change the backend does not handle itself.
  virtual void Changed(TChange what);
  /// The widget that takes the keyboard focus for the control, or null.
  virtual Gtk::Widget* FocusWidget() { return nullptr; }
  /// Paints the control's own face.
  virtual void Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  /// Whether a click on the box is the control's click (controls without a
  /// widget that clicks by itself).
  virtual bool ClicksOnBox() const { return true; }

 protected:
  /// Sets the style sheet declarations of the view's widgets: `css` is the
  /// body of rules, `&` standing for the view's own selector.
  void SetStyle(const std::string& css);
  /// Tells the form library when one of `widget`'s parts takes the focus.
  void TrackFocus(Gtk::Widget& widget);
  /// Puts a widget of the view's own over the whole of it.
  void Fill(Gtk::Widget& widget);

  TControl* control_;
  Gtk::EventBox box_;
  TPlacer inner_;
  bool syncing_ = false;  // the view itself is changing its widgets

 private:
  std::string styleClass_;
  std::string style_;
  Glib::RefPtr<Gtk::CssProvider> css_;
  std::vector<sigc::connection> signals_;
  bool pressed_ = false;
};

/// The view of a data grid (GridView.cpp).
std::unique_ptr<TView> MakeGridView(TControl* grid);

}  // namespace forms::gtk
