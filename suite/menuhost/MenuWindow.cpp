#include "suite/menuhost/MenuWindow.h"

#include <glib-unix.h>
#include <signal.h>

#include <iostream>

#include "package/gtk/PackageViews.h"
#include "platform/forms/Forms.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Paint.h"
#include "platform/forms/gtk/Views.h"

namespace menuhost {

TMenuWindow::TMenuWindow(TMenuHost& host) : host_(host) {
  started_ = forms::gtk::Init();
  if (!started_) return;
  driver_ = std::make_unique<forms::gtk::TGtkDriver>();
  // The package's own dialogs (selection, notes) on screen too.
  pkg::gtk::RegisterViews();
  frame_ = std::make_unique<Gtk::Window>();
  forms::gtk::SetMainWindow(frame_.get());
  frame_->set_title(host.Frame()->Caption());
  frame_->set_name(host.Frame()->Name());
  frame_->set_default_size(host.Frame()->Width(), host.Frame()->Height());
  client_ = std::make_unique<forms::gtk::TPlacer>();
  frame_->add(*client_);
  client_->show();
  frame_->signal_delete_event().connect([this](GdkEventAny*) {
    Close();
    return true;
  });
  // Interrupted from its terminal, the menu closes as when its frame is
  // closed: the loop unloads the module, whose close handler runs. Heard
  // from the start, so that an interrupt during the load is not lost.
  auto interrupt = [](gpointer self) -> gboolean {
    static_cast<TMenuWindow*>(self)->interrupted_ = true;
    return G_SOURCE_CONTINUE;
  };
  signals_[0] = g_unix_signal_add(SIGINT, interrupt, this);
  signals_[1] = g_unix_signal_add(SIGTERM, interrupt, this);
  // The form is placed after the toolkit has finished placing the frame:
  // bounds changed while it allocates would be lost.
  frame_->signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (resize_.connected()) return;
    resize_ = Glib::signal_idle().connect([this] {
      Resized();
      return false;
    });
  });
}

TMenuWindow::~TMenuWindow() {
  // A resize not handled yet goes with the window.
  resize_.disconnect();
  if (!started_ || !frame_) return;
  for (guint s : signals_) g_source_remove(s);
  // The module's window belongs to its form, not to the frame.
  if (module_ && client_->Holds(*module_)) client_->Take(*module_);
  forms::gtk::SetMainWindow(nullptr);
  driver_.reset();
}

bool TMenuWindow::Open() {
  if (!started_) return false;
  frame_->show();
  forms::UIDriver().ProcessMessages();
  if (!host_.Load()) return false;
  forms::TCustomForm* form = host_.Form();
  if (!form) return false;
  module_ = forms::gtk::WidgetOfHandle(host_.WindowHandle());
  if (!module_) return false;
  if (module_->get_parent()) module_->get_parent()->remove(*module_);
  // The window keeps its form's width and its height below the menu bar,
  // whatever the frame's size.
  client_->Put(*module_, [this] {
    forms::TCustomForm* f = host_.Form();
    int minimum = 0, natural = 0;
    if (module_) module_->get_preferred_height(minimum, natural);
    return Gdk::Rectangle(0, 0, f ? f->Width() : 1, std::max(1, natural));
  });
  module_->show();
  // The frame carries the module's window's icon, as the menu shows it.
  if (auto icon = forms::gtk::PictureImage(form->Icon)) frame_->set_icon(icon);
  // The frame opens at the size the module's window asks for.
  Gtk::Requisition minimum, natural;
  module_->get_preferred_size(minimum, natural);
  frame_->resize(std::max(1, form->Width()), std::max(1, natural.height));
  return true;
}

void TMenuWindow::Resized() {
  if (closed_ || !module_) return;
  const int width = frame_->get_allocated_width(), height = frame_->get_allocated_height();
  if (width == lastWidth_ && height == lastHeight_) return;
  lastWidth_ = width;
  lastHeight_ = height;
  // As the menu does: the module hears of its frame's size...
  host_.Resize(height, width);
  // ...and its window, aligned to the whole of the frame, fills it below
  // its menu bar, within the limits the module set.
  forms::TCustomForm* form = host_.Form();
  Gtk::Widget* client = form ? forms::gtk::ClientOf(form) : nullptr;
  if (!client) return;
  int x = 0, top = 0;
  client->translate_coordinates(*module_, 0, 0, x, top);
  forms::gtk::Dispatch([form, width, height, top] { form->SetBounds(0, 0, width, height - top); }, form);
}

int TMenuWindow::Run() {
  if (!started_) return 69;
  while (!closed_ && !interrupted_ && !forms::Application()->Terminated()) {
    g_main_context_iteration(nullptr, TRUE);
    // Forms released by their handlers go now.
    forms::Application()->ProcessMessages();
  }
  Close();
  return 0;
}

void TMenuWindow::Close() {
  if (closed_) return;
  closed_ = true;
  // Unloading closes the module's form (its close handler runs and may ask
  // something, over the frame that still shows the window) and frees it,
  // and with it its window.
  host_.Unload();
  if (module_ && client_->Holds(*module_)) client_->Take(*module_);
  module_ = nullptr;
  frame_->hide();
}

}  // namespace menuhost

int ZenMenuWindow(menuhost::TMenuHost* host) {
  menuhost::TMenuWindow window(*host);
  if (!window.Started()) {
    std::cerr << "menuhost: there is no display for the window (DISPLAY is not set or cannot be "
                 "opened); without --gui the menu plays a script\n";
    return 69;
  }
  if (!window.Open()) {
    window.Close();
    return 1;
  }
  return window.Run();
}
