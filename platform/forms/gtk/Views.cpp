/*
 * Mirrors the form library's controls as GTK widgets and keeps the two in step in both directions.
 * The backend maps each control to one view; a change notice finds the view there and makes it
 * read the control again, while GTK signals travel back through Dispatch into the control. While a
 * view writes to its own widgets it raises a flag, so that the signals this causes are not taken
 * for user input. Placers give the widgets the bounds the library computed, and z-order follows
 * the order of the library's child list. A view is made on demand together with its children and
 * goes when its control reports its destruction.
 */
#include "platform/forms/gtk/Views.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/forms/Buttons.h"
#include "platform/forms/DBGrids.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Paint.h"
#include "platform/forms/gtk/ViewBase.h"

namespace forms::gtk {

// --- TPlacer ---------------------------------------------------------------------

TPlacer::TPlacer() {
  // Having no window of its own, the placer draws into the window around it, which is why
  // allocations and drawing below work with its offset in that window.
  set_has_window(false);
  set_redraw_on_allocate(false);
}

TPlacer::~TPlacer() {
  // The children belong to their own views: let go of them, do not destroy them.
  while (!children_.empty()) {
    // The entry leaves the list before the widget is released, so anything unparenting sets off no
    // longer finds it.
    Gtk::Widget* w = children_.back().widget;
    children_.pop_back();
    w->unparent();
  }
}

// The rectangle is a function, asked again at every allocation, so a control that moves needs only
// a resize request and no second Put. A widget already held is left alone and keeps its first
// function. New children land on top.
void TPlacer::Put(Gtk::Widget& child, TRect rect) {
  if (Holds(child)) return;
  children_.push_back({&child, std::move(rect)});
  child.set_parent(*this);
  Restack();
  queue_resize();
}

// Takes the child out without destroying it, as its view owns it. An unknown widget is ignored.
void TPlacer::Take(Gtk::Widget& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const Child& c) { return c.widget == &child; });
  if (it == children_.end()) return;
  children_.erase(it);
  child.unparent();
  queue_resize();
}

bool TPlacer::Holds(const Gtk::Widget& child) const {
  return std::any_of(children_.begin(), children_.end(),
                     [&](const Child& c) { return c.widget == &child; });
}

// Children that are not listed go to the bottom in their present order, and the listed ones
// follow. With a, b and c held, the order {c, b} gives a, c, b. Listed widgets that are not held
// here are skipped.
void TPlacer::Order(const std::vector<Gtk::Widget*>& bottomFirst) {
  std::vector<Child> ordered;
  for (const Child& c : children_)
    if (std::find(bottomFirst.begin(), bottomFirst.end(), c.widget) == bottomFirst.end())
      ordered.push_back(c);
  for (Gtk::Widget* w : bottomFirst)
    for (const Child& c : children_)
      if (c.widget == w) ordered.push_back(c);
  children_ = std::move(ordered);
  Restack();
  queue_draw();
}

// Each window is raised in turn, so the last child ends on top. Children not yet realized have no
// window to raise, which is why on_realize calls this again from an idle handler.
void TPlacer::Restack() {
  // The pointer goes to the window on top: the children's windows are
  // stacked as they are drawn.
  for (const Child& c : children_)
    if (c.widget->get_has_window() && c.widget->get_realized())
      if (Glib::RefPtr<Gdk::Window> w = c.widget->get_window()) w->raise();
}

// The early return saves a new layout pass when a form reports bounds it already had.
void TPlacer::SetNaturalSize(int width, int height) {
  if (width == naturalWidth_ && height == naturalHeight_) return;
  naturalWidth_ = width;
  naturalHeight_ = height;
  queue_resize();
}

void TPlacer::on_realize() {
  Gtk::Container::on_realize();
  Glib::signal_idle().connect_once(sigc::mem_fun(*this, &TPlacer::Restack));
}

void TPlacer::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  for (const Child& c : children_) {
    if (!c.widget->get_visible()) continue;
    const Gdk::Rectangle r = c.rect();
    // The toolkit wants to be asked for a size before it gives one.
    int minimum, natural;
    // The answers are thrown away on purpose: the control's bounds decide, even where the widget
    // would like more room.
    c.widget->get_preferred_width(minimum, natural);
    c.widget->get_preferred_height(minimum, natural);
    // Child positions count from the placer's corner, but the toolkit wants them in the
    // surrounding window. With a 28 pixel menu bar above the placer, a control at (10, 5) is
    // allocated at (10, 33). A size of 0 or less becomes 1, as the toolkit does not accept
    // negative sizes.
    Gtk::Allocation a(allocation.get_x() + r.get_x(), allocation.get_y() + r.get_y(),
                      std::max(1, r.get_width()), std::max(1, r.get_height()));
    c.widget->size_allocate(a);
  }
}

// The face comes first and the children over it, bottom to top. Saving and restoring the context
// keeps the painter's clip and transformation from reaching them.
bool TPlacer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Gtk::Allocation a = get_allocation();
  if (paint) {
    cr->save();
    paint(cr, a.get_width(), a.get_height());
    cr->restore();
  }
  for (const Child& c : std::vector<Child>(children_)) propagate_draw(*c.widget, cr);
  return true;
}

// The callback may remove the child it is given, as happens when a container is torn down, and
// that changes the list; hence the loop over a copy.
void TPlacer::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
  for (const Child& c : std::vector<Child>(children_)) callback(c.widget->gobj(), data);
}

// Serves the toolkit's plain add, which brings no rectangle: such a child sits in the corner at
// the size it already has.
void TPlacer::on_add(Gtk::Widget* child) {
  Put(*child, [child] { return Gdk::Rectangle(0, 0, child->get_width(), child->get_height()); });
}

void TPlacer::on_remove(Gtk::Widget* child) { Take(*child); }

GType TPlacer::child_type_vfunc() const { return Gtk::Widget::get_type(); }

Gtk::SizeRequestMode TPlacer::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }

// A minimum of 0 means the contents never force a window to grow; how large the placer would like
// to be comes only from SetNaturalSize.
void TPlacer::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = naturalWidth_;
}

void TPlacer::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = naturalHeight_;
}

void TPlacer::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void TPlacer::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

// --- TView ------------------------------------------------------------------------

namespace {
// Gives each view a style class of its own, such as "zen-c1" and "zen-c2". The style sheets apply
// to the whole screen, so this number is what confines a view's rules to its own widgets.
int nextStyle = 1;
}

// The control is held by plain pointer, so the view must go no later than the control; the backend
// sees to that when destruction is announced. The connections are collected so that the destructor
// can cut them.
TView::TView(TControl* control) : control_(control) {
  styleClass_ = "zen-c" + std::to_string(nextStyle++);
  box_.get_style_context()->add_class("zen");
  box_.get_style_context()->add_class(styleClass_);
  box_.set_visible_window(true);
  // The box's event window stays below its children, so embedded widgets get their own clicks and
  // the box hears of the rest.
  box_.set_above_child(false);
  box_.set_name(control->Name());
  box_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
                  Gdk::BUTTON_RELEASE_MASK);
  box_.add(inner_);
  inner_.show();
  // Paint is virtual and is reached only at drawing time, when the derived view is complete.
  inner_.paint = [this](const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) { Paint(cr, w, h); };
  // The pointer over the control: crossings into its own parts are not. A
  // window that takes the pointer (a modal dialog opening over the control,
  // an open list) takes it off the control, and gives it back when it goes.
  auto crossed = [](const GdkEventCrossing* e) {
    if (e->detail == GDK_NOTIFY_INFERIOR) return false;
    switch (e->mode) {
      case GDK_CROSSING_NORMAL:
      case GDK_CROSSING_GRAB:
      case GDK_CROSSING_UNGRAB:
      case GDK_CROSSING_GTK_GRAB:
      case GDK_CROSSING_GTK_UNGRAB: return true;
      default: return false;
    }
  };
  signals_.push_back(box_.signal_enter_notify_event().connect([this, crossed](GdkEventCrossing* e) {
    if (crossed(e)) Dispatch([this] { control_->MouseEnter(); }, control_);
    return false;
  }));
  signals_.push_back(box_.signal_leave_notify_event().connect([this, crossed](GdkEventCrossing* e) {
    if (crossed(e)) Dispatch([this] { control_->MouseLeave(); }, control_);
    return false;
  }));
  signals_.push_back(box_.signal_button_press_event().connect([this](GdkEventButton* e) {
    // A double click also sends a separate event of another type after its second press; testing
    // the type keeps that event from counting as a press.
    if (e->button == 1 && e->type == GDK_BUTTON_PRESS) pressed_ = ClicksOnBox();
    return false;
  }));
  signals_.push_back(box_.signal_button_release_event().connect([this](GdkEventButton* e) {
    // The toolkit sends the release to the box where the button went down, even if the pointer has
    // left it. Coordinates outside the box mean the user moved off to cancel, so nothing is
    // clicked.
    const bool inside = e->x >= 0 && e->y >= 0 && e->x < box_.get_width() && e->y < box_.get_height();
    if (e->button == 1 && pressed_ && inside && control_->Enabled())
      Dispatch([this] { control_->Click(); }, control_);
    pressed_ = false;
    return false;
  }));
}

TView::~TView() {
  // The control is going: nothing its box is told from now on reaches it.
  for (sigc::connection& c : signals_) c.disconnect();
  // The painter calls back into this view, which is partly gone from here on, so it is taken away
  // before the box leaves its parent.
  inner_.paint = nullptr;
  // The provider is attached to the screen, not to a widget, so it would go on applying if it were
  // not removed here.
  if (css_) Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css_);
  if (Gtk::Container* parent = box_.get_parent()) parent->remove(box_);
}

void TView::Sync() {
  const bool tip = control_->ShowHint() && !control_->Hint().empty();
  if (tip) {
    // The short hint: the text before a bar, as the form library shows it.
    const std::string hint = control_->Hint();
    // "Save|Saves the file" shows "Save". Without a bar find returns npos and the whole hint is
    // kept.
    box_.set_tooltip_text(hint.substr(0, hint.find('|')));
  } else {
    box_.set_has_tooltip(false);
  }
  inner_.queue_draw();
}

void TView::Changed(TChange) { Sync(); }

void TView::Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  SetSource(cr, control_->Color());
  cr->rectangle(0, 0, width, height);
  cr->fill();
}

// For the view with class zen-c12, "& entry { }" becomes ".zen-c12 entry { }". Every & is
// replaced, wherever it stands in the text.
void TView::SetStyle(const std::string& css) {
  std::string text;
  for (size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '&') text += "." + styleClass_;
    else text += css[i];
  }
  // Sync calls this after any change, and loading a sheet makes the toolkit restyle its widgets;
  // equal text ends here.
  if (text == style_) return;
  style_ = text;
  if (!css_) {
    css_ = Gtk::CssProvider::create();
    // One step above the application's priority, so these rules win over an application-wide
    // sheet.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  try {
    css_->load_from_data(style_);
  } catch (const Glib::Error&) {
  }
}

void TView::TrackFocus(Gtk::Widget& widget) {
  auto* win = dynamic_cast<TWinControl*>(control_);
  // Controls that are not TWinControl cannot be a form's active control, so there is nothing to
  // report for them.
  if (!win) return;
  widget.signal_focus_in_event().connect([this, win](GdkEventFocus*) {
    if (syncing_) return false;
    // The comparison also ends the circle: when the backend moves the focus to match the form, the
    // control is already the active one and nothing is sent back.
    if (TCustomForm* form = GetParentForm(win); form && form->ActiveControl() != win && win->CanFocus())
      Dispatch([form, win] { form->SetActiveControl(win); }, win);
    return false;
  });
  // Internal parts too: a combo box takes the focus in its button.
  if (auto* c = dynamic_cast<Gtk::Container*>(&widget)) c->forall([this](Gtk::Widget& child) { TrackFocus(child); });
}

void TView::Fill(Gtk::Widget& widget) {
  // The size is read from the control at each allocation, so the widget follows its control
  // without being put again.
  inner_.Put(widget, [this] { return Gdk::Rectangle(0, 0, control_->Width(), control_->Height()); });
  widget.show();
}

namespace {

TTextAlign AlignOf(TAlignment a) {
  return a == taCenter ? TTextAlign::Center : a == taRightJustify ? TTextAlign::Right : TTextAlign::Left;
}

// --- panels and plain containers ---------------------------------------------------

class TPanelView : public TView {
 public:
  using TView::TView;
  bool ClicksOnBox() const override { return true; }
  // Also paints window controls that are not panels; for those p is null and the plain background
  // is all they get.
  void Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override {
    auto* p = dynamic_cast<TCustomPanel*>(control_);
    SetSource(cr, control_->Color());
    cr->rectangle(0, 0, width, height);
    cr->fill();
    if (!p) return;
    double x = 0, y = 0, w = width, h = height;
    auto bevel = [&](TBevelCut cut) {
      if (cut == bvNone) return;
      TColor top = clBtnHighlight, bottom = clBtnShadow;
      // A raised edge has the light at the top and the shadow at the bottom; lowered exchanges
      // them. The spacing kind uses the panel's own colour for both, so it takes up the same width
      // without being seen.
      if (cut == bvLowered) std::swap(top, bottom);
      if (cut == bvSpace) top = bottom = control_->Color();
      Frame3D(cr, x, y, w, h, top, bottom, p->BevelWidth);
    };
    bevel(p->BevelOuter);
    // The inner bevel stands further in by the border's width on every side: a BorderWidth of 2
    // moves x and y by 2 and takes 4 off the width and the height.
    x += p->BorderWidth;
    y += p->BorderWidth;
    w -= 2 * p->BorderWidth;
    h -= 2 * p->BorderWidth;
    bevel(p->BevelInner);
    if (p->ShowCaption && !control_->Caption().empty() && w > 0 && h > 0)
      DrawText(cr, inner_, control_->Caption(), control_->Font(),
               control_->Enabled() ? control_->Font().Color() : clGrayText, x + 1, y, w - 2, h,
               AlignOf(p->Alignment), true, true);
  }
};

// --- labels and images ------------------------------------------------------------------

class TLabelView : public TView {
 public:
  using TView::TView;
  void Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override {
    // NewView also hands this class controls no other view claims. For those l is null, and they
    // get an opaque background and left-aligned text with accelerator marks.
    auto* l = dynamic_cast<TCustomLabel*>(control_);
    if (!l || !l->Transparent) {
      SetSource(cr, control_->Color());
      cr->rectangle(0, 0, width, height);
      cr->fill();
    }
    const TColor color = control_->Enabled() ? control_->Font().Color() : clGrayText;
    DrawText(cr, inner_, control_->Caption(), control_->Font(), color, 0, 0, width, height,
             l ? AlignOf(l->Alignment) : TTextAlign::Left, false, !l || l->ShowAccelChar,
             l && l->WordWrap);
  }
};

class TImageView : public TView {
 public:
  using TView::TView;
  // Drops the cached picture, and the next Paint builds it again. A new picture in the control
  // therefore shows only after a Sync.
  void Sync() override {
    image_.reset();
    TView::Sync();
  }
  void Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override {
    auto* img = dynamic_cast<TImage*>(control_);
    if (!img) return;
    if (!img->Transparent) {
      SetSource(cr, control_->Parent() ? control_->Parent()->Color() : control_->Color());
      cr->rectangle(0, 0, width, height);
      cr->fill();
    }
    // Built at the first drawing and kept until the next Sync, so repeated redraws do not convert
    // the picture again.
    if (!image_) image_ = PictureImage(img->Picture());
    if (!image_) return;
    const int iw = image_->get_width(), ih = image_->get_height();
    // A 100 by 100 picture stretched into 200 by 100 gets sx = 2 and sy = 1; Proportional reduces
    // both to 1, and Center then sets ox to (200 - 100) / 2 = 50. An unstretched picture wider
    // than the control gets a negative ox, and the clip below cuts it evenly on both sides.
    double sx = 1, sy = 1, ox = 0, oy = 0;
    if (img->Stretch) {
      sx = static_cast<double>(width) / iw;
      sy = static_cast<double>(height) / ih;
      if (img->Proportional) sx = sy = std::min(sx, sy);
    }
    if (img->Center) {
      ox = (width - iw * sx) / 2;
      oy = (height - ih * sy) / 2;
    }
    cr->save();
    cr->rectangle(0, 0, width, height);
    cr->clip();
    cr->translate(ox, oy);
    cr->scale(sx, sy);
    Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
    // The filter belongs to the source pattern, so it can be set only after the picture has become
    // the source.
    cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
    cr->paint();
    cr->restore();
  }

 private:
  Glib::RefPtr<Gdk::Pixbuf> image_;
};

// --- buttons ------------------------------------------------------------------------------

class TButtonView : public TView {
 public:
  explicit TButtonView(TControl* control) : TView(control), content_(Gtk::ORIENTATION_HORIZONTAL, 4) {
    content_.set_halign(Gtk::ALIGN_CENTER);
    content_.set_valign(Gtk::ALIGN_CENTER);
    content_.pack_start(glyph_, Gtk::PACK_SHRINK);
    content_.pack_start(label_, Gtk::PACK_SHRINK);
    button_.add(content_);
    content_.show();
    label_.set_use_underline(true);
    label_.set_mnemonic_widget(button_);
    // A speed button takes no focus: the keyboard stays where it was.
    button_.set_can_focus(dynamic_cast<TWinControl*>(control) != nullptr);
    button_.set_focus_on_click(dynamic_cast<TWinControl*>(control) != nullptr);
    Fill(button_);
    TrackFocus(button_);
    // Covers the mouse and the keyboard alike, since the toolkit emits this signal for both.
    button_.signal_clicked().connect([this] {
      if (!syncing_) Dispatch([this] { control_->Click(); }, control_);
    });
  }
  // The button reports its own clicks. If the box counted them too, one press would click the
  // control twice.
  bool ClicksOnBox() const override { return false; }
  // Null for a speed button, which tells the backend to leave the focus where it is.
  Gtk::Widget* FocusWidget() override { return button_.get_can_focus() ? &button_ : nullptr; }

  void Sync() override {
    TView::Sync();
    const TBitmap* glyph = nullptr;
    int count = 1;
    bool flat = false;
    if (auto* b = dynamic_cast<TBitBtn*>(control_)) {
      glyph = &b->Glyph();
      count = b->NumGlyphs;
    } else if (auto* s = dynamic_cast<TSpeedButton*>(control_)) {
      glyph = &s->Glyph();
      count = s->NumGlyphs;
      flat = s->Flat;
    }
    const bool enabled = control_->Enabled();
    // A control that is neither kind of glyph button has no glyph, and the empty reference hides
    // the picture. A disabled button asks for picture 1 instead of 0.
    auto image = glyph ? GlyphImage(*glyph, count, enabled ? 0 : 1) : Glib::RefPtr<Gdk::Pixbuf>();
    if (image) {
      glyph_.set(image);
      glyph_.show();
    } else {
      glyph_.hide();
    }
    const std::string caption = Mnemonic(control_->Caption());
    if (label_.get_label() != caption) label_.set_text_with_mnemonic(caption);
    label_.set_visible(!caption.empty());
    button_.set_relief(flat ? Gtk::RELIEF_NONE : Gtk::RELIEF_NORMAL);
    const auto style = button_.get_style_context();
    if (flat) style->add_class("flat");
    else style->remove_class("flat");
    // The button Enter presses has the heavier frame.
    auto* push = dynamic_cast<TButtonControl*>(control_);
    if (push && push->Active()) style->add_class("zen-active");
    else style->remove_class("zen-active");
    button_.set_sensitive(enabled);
    // The background rule leaves out flat buttons, which are to show what lies behind them.
    SetStyle("& button, & label { " + CssFont(control_->Font()) + " color: " +
             CssColor(enabled ? control_->Font().Color() : clGrayText) + "; }\n"
             "& button:not(.flat) { background-color: " + CssColor(clBtnFace) + "; }\n");
  }
  // The button covers the whole box, so there is no face to paint.
  void Paint(const Cairo::RefPtr<Cairo::Context>&, int, int) override {}

 private:
  Gtk::Button button_;
  Gtk::Box content_;
  Gtk::Image glyph_;
  Gtk::Label label_;
};

// --- edits and combo boxes ------------------------------------------------------------

class TEditView : public TView {
 public:
  explicit TEditView(TControl* control) : TView(control) {
    Fill(entry_);
    TrackFocus(entry_);
    entry_.signal_changed().connect([this] {
      if (syncing_) return;
      // Copied before the dispatch, because the control's change notice may come back through Sync
      // and touch the entry while the call is still running.
      const std::string text = entry_.get_text();
      Dispatch([this, text] { control_->SetText(text); }, control_);
    });
  }
  bool ClicksOnBox() const override { return false; }
  Gtk::Widget* FocusWidget() override { return &entry_; }
  void Sync() override {
    TView::Sync();
    syncing_ = true;
    // Setting the text sends the cursor back to the start. As each keystroke can lead back here,
    // the entry is written only when the control really holds something else.
    if (entry_.get_text() != control_->Text()) entry_.set_text(control_->Text());
    if (auto* e = dynamic_cast<TCustomEdit*>(control_)) {
      entry_.set_editable(!e->ReadOnly);
      entry_.set_visibility(e->PasswordChar == 0);
      // The entry takes 0 as no limit, and negative lengths are brought to that.
      entry_.set_max_length(std::max(0, e->MaxLength));
    }
    entry_.set_sensitive(control_->Enabled());
    syncing_ = false;
    SetStyle("& entry { " + CssFont(control_->Font()) + " color: " + CssColor(control_->Font().Color()) +
             "; background-color: " + CssColor(control_->Color()) + "; background-image: none; }\n");
  }
  void Paint(const Cairo::RefPtr<Cairo::Context>&, int, int) override {}

 private:
  Gtk::Entry entry_;
};

class TComboView : public TView {
 public:
  explicit TComboView(TControl* control)
      : TView(control),
        combo_(dynamic_cast<TCustomComboBox*>(control)->Style != csDropDownList &&
               dynamic_cast<TCustomComboBox*>(control)->Style != csOwnerDrawFixed &&
               dynamic_cast<TCustomComboBox*>(control)->Style != csOwnerDrawVariable) {
    combo_.set_focus_on_click(true);
    Fill(combo_);
    TrackFocus(combo_);
    combo_.signal_changed().connect([this] {
      if (syncing_) return;
      auto* cb = dynamic_cast<TCustomComboBox*>(control_);
      // The toolkit gives -1 when the text was typed rather than picked. Row 2 picked while the
      // control has 0 calls Select(2), picking the current row does nothing, and typed text goes
      // to SetText.
      const int index = combo_.get_active_row_number();
      if (index >= 0 && index != cb->ItemIndex())
        Dispatch([cb, index] { cb->Select(index); }, cb);
      else if (index < 0 && combo_.get_has_entry())
        Dispatch([cb, this] { cb->SetText(combo_.get_entry_text()); }, cb);
    });
  }
  bool ClicksOnBox() const override { return false; }
  Gtk::Widget* FocusWidget() override { return &combo_; }
  void Sync() override {
    TView::Sync();
    auto* cb = dynamic_cast<TCustomComboBox*>(control_);
    syncing_ = true;
    std::vector<std::string> items;
    for (int i = 0; i < cb->Items().Count(); ++i) items.push_back(cb->Items().Get(i));
    // The list is refilled only when an item differs. Refilling loses the active row, so the
    // selection is set after it; an ItemIndex of -1 clears it.
    if (items != shown_) {
      combo_.remove_all();
      for (const std::string& s : items) combo_.append(s);
      shown_ = items;
    }
    if (combo_.get_active_row_number() != cb->ItemIndex()) combo_.set_active(cb->ItemIndex());
    combo_.set_sensitive(control_->Enabled());
    syncing_ = false;
    const std::string back = CssColor(control_->Color());
    SetStyle("& * { " + CssFont(control_->Font()) + " color: " + CssColor(control_->Font().Color()) +
             "; }\n& button, & entry { background-color: " + back +
             "; background-image: none; border-radius: 0; }\n& arrow { min-width: 12px; min-height: 12px; }\n");
  }
  void Paint(const Cairo::RefPtr<Cairo::Context>&, int, int) override {}

 private:
  Gtk::ComboBoxText combo_;
  std::vector<std::string> shown_;
};

// --- radio groups ------------------------------------------------------------------------

class TRadioGroupView : public TView {
 public:
  using TView::TView;
  bool ClicksOnBox() const override { return false; }
  // The focus goes to the chosen item, or to the first when none is chosen; an empty group has
  // nothing to focus.
  Gtk::Widget* FocusWidget() override {
    auto* rg = dynamic_cast<TCustomRadioGroup*>(control_);
    const int i = rg->ItemIndex();
    if (i >= 0 && i < static_cast<int>(buttons_.size())) return buttons_[static_cast<size_t>(i)].get();
    return buttons_.empty() ? nullptr : buttons_.front().get();
  }
  void Sync() override {
    TView::Sync();
    auto* rg = dynamic_cast<TCustomRadioGroup*>(control_);
    syncing_ = true;
    std::vector<std::string> items;
    for (int i = 0; i < rg->Items().Count(); ++i) items.push_back(rg->Items().Get(i));
    if (items != shown_) Rebuild(items);
    const int index = rg->ItemIndex();
    // Toolkit radio buttons cannot all be off, so with no item chosen the extra button none_,
    // which is never placed, is switched on and the visible ones go off.
    if (index >= 0 && index < static_cast<int>(buttons_.size()))
      buttons_[static_cast<size_t>(index)]->set_active(true);
    else
      none_.set_active(true);
    for (auto& b : buttons_) b->set_sensitive(control_->Enabled());
    syncing_ = false;
    SetStyle("& radiobutton, & label { " + CssFont(control_->Font()) + " color: " +
             CssColor(control_->Font().Color()) + "; }\n");
    // The item rectangles come from the control and can change, with the font or the number of
    // columns say, while its bounds stay the same.
    inner_.queue_resize();
  }
  void Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override {
    SetSource(cr, control_->Color());
    cr->rectangle(0, 0, width, height);
    cr->fill();
    // The group's etched frame, from the middle of the caption's line down.
    const double top = (std::abs(control_->Font().Height()) + 3) / 2.0;
    double x = 0, y = std::floor(top), w = width, h = height - std::floor(top);
    Frame3D(cr, x, y, w, h, clBtnShadow, clBtnHighlight, 1);
    Frame3D(cr, x, y, w, h, clBtnHighlight, clBtnShadow, 1);
    if (!control_->Caption().empty()) {
      // A patch in the background colour, a little wider than the text, breaks the frame's top
      // line so that it does not run through the caption.
      const int tw = TextWidth(inner_, control_->Caption(), control_->Font());
      SetSource(cr, control_->Color());
      cr->rectangle(6, 0, tw + 4, top * 2);
      cr->fill();
      DrawText(cr, inner_, control_->Caption(), control_->Font(), control_->Font().Color(), 8, 0,
               tw + 2, top * 2 + 2, TTextAlign::Left, false, true);
    }
  }

 private:
  void Rebuild(const std::vector<std::string>& items) {
    // The placer holds plain pointers, so each button is taken out before clear destroys it.
    for (auto& b : buttons_) inner_.Take(*b);
    buttons_.clear();
    // All new buttons join the group of none_, which outlives every rebuild and so keeps the
    // group's rule of one active button.
    Gtk::RadioButton::Group group = none_.get_group();
    auto* rg = dynamic_cast<TCustomRadioGroup*>(control_);
    for (size_t i = 0; i < items.size(); ++i) {
      auto b = std::make_unique<Gtk::RadioButton>(group, Mnemonic(items[i]), true);
      const int index = static_cast<int>(i);
      inner_.Put(*b, [rg, index] {
        int l, t, w, h;
        rg->ItemRect(index, l, t, w, h);
        return Gdk::Rectangle(l, t, w, h);
      });
      b->show();
      b->signal_toggled().connect([this, rg, index, raw = b.get()] {
        // Switching items signals twice, once for the button going off and once for the one going
        // on; only the latter counts. The index comparison stops a choice the control already has.
        if (syncing_ || !raw->get_active() || rg->ItemIndex() == index) return;
        Dispatch([rg, index] { rg->SetItemIndex(index); }, rg);
      });
      TrackFocus(*b);
      buttons_.push_back(std::move(b));
    }
    shown_ = items;
  }
  Gtk::RadioButton none_;  // checked when no item is
  std::vector<std::unique_ptr<Gtk::RadioButton>> buttons_;
  std::vector<std::string> shown_;
};

// --- forms and their menus -------------------------------------------------------------

class TFormView : public TView {
 public:
  explicit TFormView(TControl* control) : TView(control), column_(Gtk::ORIENTATION_VERTICAL, 0) {
    // The menu bar stands above the client area, as it does on the system's
    // windows: the controls' places are counted from below it.
    box_.remove();
    box_.add(column_);
    column_.pack_start(menuBar_, Gtk::PACK_SHRINK);
    column_.pack_start(inner_, Gtk::PACK_EXPAND_WIDGET);
    column_.show();
    inner_.set_name(control->Name() + ".client");
    menuBar_.get_style_context()->add_class("zen");
    // The box has no window at this point; keys can be watched only once it has been put into one.
    hierarchy_ = box_.signal_hierarchy_changed().connect([this](Gtk::Widget*) { WatchKeys(); });
  }
  ~TFormView() override {
    // Out of its window while this view is whole: leaving it tells the box.
    hierarchy_.disconnect();
    keys_.disconnect();
    if (Gtk::Container* parent = box_.get_parent()) parent->remove(box_);
    // The column is a member of this class and is destroyed before the base's box, so it is taken
    // out first.
    box_.remove();
  }
  bool ClicksOnBox() const override { return false; }
  TCustomForm* Form() const { return static_cast<TCustomForm*>(control_); }

  void Sync() override {
    TView::Sync();
    inner_.SetNaturalSize(control_->Width(), control_->Height());
    SetStyle("& menubar, & menubar label { " + CssFont(control_->Font()) + " }\n");
  }
  void Changed(TChange what) override {
    // A change of bounds touches neither text nor style, so a full Sync is spared while a form is
    // being resized.
    if (what == TChange::Bounds) {
      inner_.SetNaturalSize(control_->Width(), control_->Height());
      return;
    }
    Sync();
  }
  // The form's own area; what its window is given beyond it stays the frame's.
  void Paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) override {
    SetSource(cr, control_->Color());
    cr->rectangle(0, 0, std::min(width, control_->Width()), std::min(height, control_->Height()));
    cr->fill();
  }

  /// Builds the menu bar again from the form's menu.
  void SyncMenu(const std::unordered_set<const TMenuItem*>& live);

 private:
  void WatchKeys();
  bool KeyPressed(GdkEventKey* e);
  Gtk::Box column_;
  Gtk::MenuBar menuBar_;
  sigc::connection hierarchy_;
  sigc::connection keys_;
  Gtk::Window* watched_ = nullptr;
};

// Follows the box from window to window, with the old connection cut before the new one is made.
void TFormView::WatchKeys() {
  auto* top = dynamic_cast<Gtk::Window*>(box_.get_toplevel());
  // For a box outside any window the toolkit returns the topmost widget, whatever it is, so the
  // result is used only if it is a real top-level window.
  if (top && !top->get_is_toplevel()) top = nullptr;
  if (top == watched_) return;
  keys_.disconnect();
  watched_ = top;
  // Connected ahead of the window's own handler, so the form library sees a key before the focused
  // widget does.
  if (top) keys_ = top->signal_key_press_event().connect(sigc::mem_fun(*this, &TFormView::KeyPressed), false);
}

// Tries the key in a fixed order: menu shortcut, button accelerator, Tab, then an ordinary
// character for the form. True swallows the key; false passes it on to the menu bar and the
// focused widget.
bool TFormView::KeyPressed(GdkEventKey* e) {
  TCustomForm* form = Form();
  if (!form->Enabled() || !form->Showing()) return false;
  TShiftState shift = 0;
  if (e->state & GDK_SHIFT_MASK) shift |= ssShift;
  if (e->state & GDK_CONTROL_MASK) shift |= ssCtrl;
  if (e->state & GDK_MOD1_MASK) shift |= ssAlt;
  const guint key = e->keyval;
  // The menus' shortcuts: control and alt combinations and function keys.
  uint16_t vk = 0;
  if (key >= GDK_KEY_F1 && key <= GDK_KEY_F12) {
    // Function keys run in sequence in both numberings: F1 gives 0x70, F5 gives 0x74 and F12 gives
    // 0x7B.
    vk = static_cast<uint16_t>(0x70 + (key - GDK_KEY_F1));
  } else if (shift & (ssCtrl | ssAlt)) {
    // Case is folded first, so Ctrl with s and Ctrl with S both look for the shortcut of 'S',
    // 0x53.
    const guint32 u = gdk_keyval_to_unicode(gdk_keyval_to_upper(key));
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) vk = static_cast<uint16_t>(u);
  }
  if (vk) {
    bool used = false;
    Dispatch([&] { used = form->IsShortCut(ShortCut(vk, shift)); }, form);
    if (used) return true;
    // An unclaimed control combination goes on to the widget, which is how Ctrl+C still copies in
    // an entry. A function key nobody took gives no character below and goes on too.
    if (shift & ssCtrl) return false;
    // Alt and a letter: the accelerator of a button of the form, decided by
    // the form library as in the script mode (two buttons in one place share
    // their letter: the one in front is pressed). What no button takes goes
    // on to the menu bar's letters.
    if (shift == ssAlt && vk < 0x70) {
      const char letter = static_cast<char>(vk);
      Dispatch([&] { used = form->PressAccelerator(letter); }, form);
      if (used) return true;
    }
  }
  if (key == GDK_KEY_Tab || key == GDK_KEY_ISO_Left_Tab || key == GDK_KEY_KP_Tab) {
    // Tab goes through the form (its key preview, then the focused control):
    // the form library decides where the focus goes.
    Dispatch([&] { form->PressKey('\t', static_cast<TShiftState>(shift & ssShift)); }, form);
    return true;
  }
  if (shift & (ssCtrl | ssAlt)) return false;
  // Return, Escape, Backspace and the printable ASCII characters are shown to the form; every
  // other key goes on to the widget.
  char ch = 0;
  if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) ch = '\r';
  else if (key == GDK_KEY_Escape) ch = 27;
  else if (key == GDK_KEY_BackSpace) ch = 8;
  else if (const guint32 u = gdk_keyval_to_unicode(key); u >= 32 && u < 127) ch = static_cast<char>(u);
  if (!ch) return false;
  // Starts as the key itself, so if the call fails before giving a result, the key counts as not
  // swallowed.
  char left = ch;
  Dispatch([&] { left = form->PressKey(ch, shift); }, form);
  // A handler that swallowed the key keeps it from the focused widget.
  return left == 0;
}

// The set is held by reference in the click handlers and must outlive the bar. The backend passes
// its own set, and the backend is never destroyed.
void TFormView::SyncMenu(const std::unordered_set<const TMenuItem*>& live) {
  for (Gtk::Widget* w : menuBar_.get_children()) menuBar_.remove(*w);
  TMainMenu* menu = Form()->Menu();
  if (!menu) {
    menuBar_.hide();
    return;
  }
  // Clicks look the item up again: an item freed since the bar was built
  // is not clicked.
  auto clickable = [&live](TMenuItem* item) {
    return [item, &live] {
      if (live.count(item) && item->Enabled) Dispatch([item] { item->Click(); }, item);
    };
  };
  std::function<void(Gtk::MenuShell&, TMenuItem*, bool)> fill = [&](Gtk::MenuShell& shell, TMenuItem* parent,
                                                                 bool bar) {
    for (int i = 0; i < parent->Count(); ++i) {
      TMenuItem* item = parent->Items(i);
      if (!item->Visible) continue;
      Gtk::MenuItem* entry;
      // A caption of a single dash is the form library's mark for a separator line.
      if (item->Caption == "-") {
        entry = Gtk::manage(new Gtk::SeparatorMenuItem());
      } else {
        entry = Gtk::manage(new Gtk::MenuItem());
        auto* label = Gtk::manage(new Gtk::AccelLabel(Mnemonic(item->Caption), true));
        label->set_xalign(0);
        label->set_accel_widget(*entry);
        // The item's picture stands before its caption.
        if (auto image = GlyphImage(item->Bitmap(), 1, 0)) {
          auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
          row->pack_start(*Gtk::manage(new Gtk::Image(image)), Gtk::PACK_SHRINK);
          row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
          entry->add(*row);
        } else {
          entry->add(*label);
        }
        entry->show_all();
        if (item->ShortCut != scNone) {
          // The low byte holds the key and flags above it the modifiers; this is the reverse of
          // the numbering in KeyPressed, so 0x74 is shown as F5. The label only displays the
          // combination; pressing it is handled by KeyPressed.
          const uint16_t key = item->ShortCut & 0xFF;
          guint keyval = key >= 0x70 && key <= 0x7B ? GDK_KEY_F1 + (key - 0x70) : gdk_unicode_to_keyval(key);
          int mods = 0;
          if (item->ShortCut & scShift) mods |= GDK_SHIFT_MASK;
          if (item->ShortCut & scCtrl) mods |= GDK_CONTROL_MASK;
          if (item->ShortCut & scAlt) mods |= GDK_MOD1_MASK;
          label->set_accel(keyval, static_cast<Gdk::ModifierType>(mods));
        }
        entry->set_sensitive(item->Enabled);
        // An item with children opens its submenu and gets no click handler of its own.
        if (item->Count() > 0) {
          auto* sub = Gtk::manage(new Gtk::Menu());
          sub->get_style_context()->add_class("zen-menu");
          fill(*sub, item, false);
          entry->set_submenu(*sub);
        } else {
          entry->signal_activate().connect(clickable(item));
        }
      }
      entry->set_name(item->Name());
      entry->show();
      shell.append(*entry);
      (void)bar;
    }
  };
  fill(menuBar_, menu->Items(), true);
  menuBar_.set_visible(menu->Items()->Count() > 0);
}

// --- the backend -------------------------------------------------------------------------

class TBackend : public TChangeListener {
 public:
  static TBackend& Get() {
    // Created at the first use and never deleted, so change notices that arrive while the program
    // shuts down still find it.
    static TBackend* backend = new TBackend();  // views live as long as their controls
    return *backend;
  }
  TView* Find(const rtl::TComponent* c) {
    auto it = views_.find(c);
    return it == views_.end() ? nullptr : it->second.get();
  }
  TView* Make(TControl* c);
  void Changed(rtl::TComponent* sender, TChange what) override;

 private:
  // From here on the backend hears of every change the library announces. Earlier ones are not
  // lost, since Make reads a control's whole state.
  TBackend() { AddChangeListener(this); }
  void Place(TView& child);
  void Reorder(TWinControl* parent);
  void Forget(const rtl::TComponent* c);
  void MenusChanged();
  void Focus(TCustomForm* form);
  void NoteItems(TMenuItem* item);

  std::unordered_map<const rtl::TComponent*, std::unique_ptr<TView>> views_;
  // Items enter when a bar is built and leave when they are destroyed. Click handlers look here
  // before touching an item, because the bar is rebuilt only later.
  std::unordered_set<const TMenuItem*> liveItems_;
  bool menusPending_ = false;
};

// The first match wins, so the special kinds stand before the general one: TWinControl near the
// end takes only what no earlier test claimed, and the label view takes the rest. Forms must
// always get a TFormView, as Make casts to it unchecked.
std::unique_ptr<TView> NewView(TControl* c) {
  if (dynamic_cast<TCustomForm*>(c)) return std::make_unique<TFormView>(c);
  if (dynamic_cast<TCustomDBGrid*>(c)) return MakeGridView(c);
  if (dynamic_cast<TCustomRadioGroup*>(c)) return std::make_unique<TRadioGroupView>(c);
  if (dynamic_cast<TButtonControl*>(c) || dynamic_cast<TSpeedButton*>(c))
    return std::make_unique<TButtonView>(c);
  if (dynamic_cast<TCustomEdit*>(c)) return std::make_unique<TEditView>(c);
  if (dynamic_cast<TCustomComboBox*>(c)) return std::make_unique<TComboView>(c);
  if (dynamic_cast<TImage*>(c)) return std::make_unique<TImageView>(c);
  if (dynamic_cast<TWinControl*>(c)) return std::make_unique<TPanelView>(c);
  return std::make_unique<TLabelView>(c);
}

// Builds the view of a control and, through recursion, of everything on it. A control that has a
// view gets the same one back, without a new Sync.
TView* TBackend::Make(TControl* c) {
  if (TView* v = Find(c)) return v;
  // The view is in the map before its children are made, because Place finds the parent's view
  // there. The plain pointer stays good when the map grows, since the map moves only the owning
  // pointers.
  TView* view = (views_[c] = NewView(c)).get();
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    for (int i = 0; i < w->ControlCount(); ++i) Place(*Make(w->Controls(i)));
    Reorder(w);
  }
  view->Sync();
  view->Outer().set_visible(c->Visible());
  if (auto* form = dynamic_cast<TCustomForm*>(c)) {
    // The items have to be noted before the bar is built, or clicks on them would be ignored as
    // clicks on freed items.
    if (form->Menu()) NoteItems(form->Menu()->Items());
    static_cast<TFormView*>(view)->SyncMenu(liveItems_);
  }
  return view;
}

// Moves a view to the placer of its control's present parent. If it is there already nothing
// happens; if the control has no parent, or the parent no view, it is only taken out of its old
// place.
void TBackend::Place(TView& child) {
  TControl* c = child.Control();
  TView* parent = c->Parent() ? Find(c->Parent()) : nullptr;
  if (Gtk::Container* old = child.Outer().get_parent()) {
    if (parent && &parent->Inner() == old) return;
    old->remove(child.Outer());
  }
  if (!parent) return;
  parent->Inner().Put(child.Outer(),
                      [c] { return Gdk::Rectangle(c->Left(), c->Top(), c->Width(), c->Height()); });
}

// The library lists its controls from bottom to top, the order the placer expects. Children
// without a view yet are left out.
void TBackend::Reorder(TWinControl* parent) {
  TView* pv = Find(parent);
  if (!pv) return;
  std::vector<Gtk::Widget*> order;
  for (int i = 0; i < parent->ControlCount(); ++i)
    if (TView* v = Find(parent->Controls(i))) order.push_back(&v->Outer());
  pv->Inner().Order(order);
}

void TBackend::Forget(const rtl::TComponent* c) {
  auto it = views_.find(c);
  if (it == views_.end()) return;
  // Out of the map first: the widgets going may still report.
  std::unique_ptr<TView> view = std::move(it->second);
  // The view itself is destroyed at the end of this method, when Find no longer returns it.
  views_.erase(it);
}

void TBackend::NoteItems(TMenuItem* item) {
  liveItems_.insert(item);
  for (int i = 0; i < item->Count(); ++i) NoteItems(item->Items(i));
}

void TBackend::MenusChanged() {
  // One rebuild serves a whole burst of changes: adding twenty items asks twenty times but queues
  // a single idle call.
  if (menusPending_) return;
  menusPending_ = true;
  // After the change is complete (a menu being built adds item after item).
  Glib::signal_idle().connect_once([this] {
    // Cleared before the work, so a change made during the rebuild queues another one.
    menusPending_ = false;
    // A menu notice does not say which form it concerns, so the bars of all forms are built again.
    for (auto& [c, v] : views_)
      if (auto* form = dynamic_cast<TFormView*>(v.get())) {
        if (form->Form()->Menu()) NoteItems(form->Form()->Menu()->Items());
        form->SyncMenu(liveItems_);
      }
  });
}

void TBackend::Focus(TCustomForm* form) {
  TWinControl* active = form->ActiveControl();
  TView* v = active ? Find(active) : nullptr;
  if (!v) return;
  // The keyboard is in the control already (the person clicked one of its
  // parts, say another item of a radio group): it stays in that part.
  if (auto* top = dynamic_cast<Gtk::Window*>(v->Outer().get_toplevel()))
    if (Gtk::Widget* f = top->get_focus(); f && f->has_focus() && f->is_ancestor(v->Outer())) return;
  // A widget that is not realized has no window yet and cannot take the keyboard, so the request
  // is dropped.
  if (Gtk::Widget* w = v->FocusWidget(); w && !w->has_focus() && w->get_realized()) w->grab_focus();
}

void TBackend::Changed(rtl::TComponent* sender, TChange what) {
  // Handled before all else because the sender is on its way out. A menu item leaves the live set
  // at once, which disarms its entry until the bar is rebuilt. Forget does nothing for components
  // without a view.
  if (what == TChange::Destroying) {
    if (auto* item = dynamic_cast<TMenuItem*>(sender)) {
      liveItems_.erase(item);
      MenusChanged();
    } else if (dynamic_cast<TMenu*>(sender)) {
      MenusChanged();
    }
    Forget(sender);
    return;
  }
  if (what == TChange::Menu) {
    MenusChanged();
    return;
  }
  if (what == TChange::ModalResult) {
    WakeModalLoops();
    return;
  }
  if (what == TChange::Cursor) {
    ShowScreenCursor();
    return;
  }
  auto* control = dynamic_cast<TControl*>(sender);
  if (!control) return;
  TView* view = Find(control);
  if (what == TChange::Parent) {
    // A new child gets a view only if its parent has one; otherwise it waits until Make reaches it
    // through its parent. A control taken off its parent keeps its view, out of any placer, until
    // it is destroyed.
    if (!view && control->Parent() && Find(control->Parent())) view = Make(control);
    if (view) {
      Place(*view);
      if (control->Parent()) Reorder(control->Parent());
    }
    return;
  }
  // Nothing is shown for this control yet, and a later Make will read its state in full, so the
  // change can be passed over.
  if (!view) return;
  switch (what) {
    case TChange::Bounds:
      view->Changed(what);
      // The parent's placer gives out the new place, hence the request there. The inner one is
      // asked too, because the widgets that fill the view take their size from the control.
      if (Gtk::Container* p = view->Outer().get_parent()) p->queue_resize();
      view->Inner().queue_resize();
      break;
    case TChange::Visible:
      view->Outer().set_visible(control->Visible());
      if (Gtk::Container* p = view->Outer().get_parent()) p->queue_resize();
      // A window shown goes on top of its siblings: put it back in its place.
      if (control->Parent()) Reorder(control->Parent());
      break;
    case TChange::ZOrder:
      if (control->Parent()) Reorder(control->Parent());
      break;
    case TChange::Focus:
      if (auto* form = dynamic_cast<TCustomForm*>(control)) Focus(form);
      break;
    // Text, font, colour, enabled state and the like all end in the view's Changed, which by
    // default reads everything again.
    default:
      view->Changed(what);
      break;
  }
}

}  // namespace

// Creates the view, and those of all its children, if there is none yet. Null means no control, or
// a toolkit that has not been started.
Gtk::Widget* WidgetOf(TControl* control) {
  if (!control || !Started()) return nullptr;
  return &TBackend::Get().Make(control)->Outer();
}

Gtk::Widget* WidgetOfHandle(HWND handle) { return WidgetOf(FindControl(handle)); }

// Only looks, so asking about a control never creates widgets as WidgetOf would.
Gtk::Widget* ExistingWidgetOf(const TControl* control) {
  if (!control || !Started()) return nullptr;
  TView* v = TBackend::Get().Find(control);
  return v ? &v->Outer() : nullptr;
}

// Gives the area below the menu bar, the one control positions count from, and not the outer box.
// Null until the form has a view.
Gtk::Widget* ClientOf(TCustomForm* form) {
  if (!form || !Started()) return nullptr;
  TView* v = TBackend::Get().Find(form);
  return v ? &v->Inner() : nullptr;
}

}  // namespace forms::gtk
