#pragma once
// Inside the backend: the container that places widgets at the bounds the
// form library computed, and the view every control gets.
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Changes.h"
#include "platform/forms/Controls.h"

namespace forms::gtk {

/// A container without a window of its own that gives each child exactly
/// the rectangle its function answers, whatever size the child would like,
/// and draws them in the order given (the first at the bottom). It asks for
/// no size of its own but the natural one it is told.
class TPlacer : public Gtk::Container {
 public:
  using TRect = std::function<Gdk::Rectangle()>;
  TPlacer();
  ~TPlacer() override;

  void Put(Gtk::Widget& child, TRect rect);
  void Take(Gtk::Widget& child);
  bool Holds(const Gtk::Widget& child) const;
  /// The children in drawing order, bottom first; children not named keep
  /// their place below the named ones.
  void Order(const std::vector<Gtk::Widget*>& bottomFirst);

  /// Draws the container's own face, below the children.
  std::function<void(const Cairo::RefPtr<Cairo::Context>&, int width, int height)> paint;
  void SetNaturalSize(int width, int height);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_realize() override;
  void forall_vfunc(gboolean include_internals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const override;

 private:
  void Restack();
  struct Child {
    Gtk::Widget* widget;
    TRect rect;
  };
  std::vector<Child> children_;
  int naturalWidth_ = 0, naturalHeight_ = 0;
};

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
