#pragma once
// The container the backend places widgets with: each child gets exactly
// the rectangle the form library computed for it. A host's frame uses it
// too, to hold a module's window at the window's own size.
#include <gtkmm.h>

#include <functional>
#include <vector>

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

}  // namespace forms::gtk
