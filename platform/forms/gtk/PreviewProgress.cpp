/*
 * Shows how far a task on the UI's own thread has got. As that task blocks the main loop, the
 * window drains pending events itself when it opens, at each accepted update and when it goes
 * away.
 */
#include "platform/forms/gtk/PreviewProgress.h"

#include <gtkmm.h>

#include <algorithm>
#include <chrono>

#include "platform/forms/gtk/GtkUI.h"

namespace forms::gtk {

namespace {

class TGtkProgress : public forms::TProgressWindow {
 public:
  explicit TGtkProgress(const std::string& caption) : window_(Gtk::WINDOW_TOPLEVEL) {
    window_.set_title(caption);
    window_.set_modal(true);
    window_.set_deletable(false);
    window_.set_resizable(false);
    window_.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    // Asked before this window is shown, so it finds the window the task was started from.
    if (Gtk::Window* over = ActiveWindow()) window_.set_transient_for(*over);
    window_.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    box_.set_border_width(12);
    box_.set_spacing(8);
    label_.set_text(caption);
    label_.set_xalign(0);
    count_.set_xalign(0);
    bar_.set_size_request(280, -1);
    box_.pack_start(label_, Gtk::PACK_SHRINK);
    box_.pack_start(bar_, Gtk::PACK_SHRINK);
    box_.pack_start(count_, Gtk::PACK_SHRINK);
    window_.add(box_);
    window_.show_all();
    Pump();
  }
  ~TGtkProgress() override {
    window_.hide();
    // Without this last round the hidden window could stay on screen until the main loop runs
    // again.
    Pump();
  }
  void Update(int done, int total) override {
    // The screen is redrawn a few dozen times a second, not at every page.
    auto now = std::chrono::steady_clock::now();
    // The last update is exempt from the limit, so the window ends on the full count.
    if (done < total && now - last_ < std::chrono::milliseconds(30)) return;
    last_ = now;
    count_.set_text(std::to_string(done) + " of " + std::to_string(total) + " pages written");
    // A total of 0 gives an empty bar instead of a division by zero.
    bar_.set_fraction(total > 0 ? std::clamp(double(done) / total, 0.0, 1.0) : 0);
    Pump();
  }

 private:
  static void Pump() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }
  Gtk::Window window_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label label_, count_;
  Gtk::ProgressBar bar_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

std::unique_ptr<forms::TProgressWindow> ShowProgressWindow(const std::string& caption) {
  return std::make_unique<TGtkProgress>(caption);
}

}  // namespace forms::gtk
