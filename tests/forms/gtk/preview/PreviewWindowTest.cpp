// The report preview on screen: the chain report of the sample database run
// from the report form, shown in the toolkit's preview window under the
// tests' own X server, and used with real keys, clicks and the wheel.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtk/gtkunixprint.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Preview.h"
#include "platform/report/Render.h"
#include "tests/forms/gtk/Xvfb.h"
#include "tests/report/PrintServer.h"
#include "tests/report/Shell.h"
#include "tests/reports/ChainFixture.h"
#include "tests/support/TempDir.h"

// After the toolkit's headers, whose names its macros would spoil.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

using forms::gtk::TPreviewWindow;

// Besides the project's list (scripts/lsan.supp), two small losses inside
// the toolkit that only these tests reach: the file chooser's completion of
// a typed name, and the print dialog's backend for the print service.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:gtk_entry_completion_compute_prefix\nleak:libprintbackend-cups.so\n";
}

namespace {

// The wheel, turned once over `widget`, with Ctrl held when `ctrl`.
void Wheel(Gtk::Widget& widget, bool down, bool ctrl = false) {
  zentest::MoveTo(widget, widget.get_allocated_width() / 2, 40);
  Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const KeyCode control = XKeysymToKeycode(d, XK_Control_L);
  const unsigned button = down ? 5 : 4;
  if (ctrl) XTestFakeKeyEvent(d, control, True, 0);
  XTestFakeButtonEvent(d, button, True, 0);
  XTestFakeButtonEvent(d, button, False, 0);
  if (ctrl) XTestFakeKeyEvent(d, control, False, 0);
  XFlush(d);
  zentest::Pump();
}

// Runs `step` a little later from the toolkit's loop: a step that waits for
// something by asking again. Less often than the tests' pumping waits for
// quiet, so that a pump inside a step still ends.
void Soon(const std::function<void()>& step) { Glib::signal_timeout().connect_once(step, 60); }

// Does `act` with the window that `find` gives once it shows: a modal loop
// lets the toolkit handle what is pending before its window exists, so a
// step that waited there would hold the window back.
void WhenShown(std::function<Gtk::Window*()> find, std::function<void(Gtk::Window&)> act, std::string what) {
  struct Waiter {
    std::function<Gtk::Window*()> find;
    std::function<void(Gtk::Window&)> act;
    std::string what;
    std::chrono::steady_clock::time_point deadline;
    void Poll() {
      if (Gtk::Window* w = find()) {
        act(*w);
      } else if (std::chrono::steady_clock::now() < deadline) {
        Soon([this] { Poll(); });
        return;
      } else {
        ADD_FAILURE() << what << " did not show";
      }
      delete this;
    }
  };
  auto* w = new Waiter{std::move(find), std::move(act), std::move(what),
                       std::chrono::steady_clock::now() + std::chrono::seconds(20)};
  Soon([w] { w->Poll(); });
}

// Answers a dialog with a key. Its loop ends once the step that pressed the
// key is over, so whether the key took is looked at a little later: a dialog
// still there fails the test and is closed, so that nothing waits for ever.
void Press(Gtk::Window& window, const std::string& key) {
  zentest::FocusWindow(window);
  zentest::Key(key);
  const std::string title = window.get_title();
  Gtk::Window* const pressed = &window;
  Glib::signal_timeout().connect_once(
      [pressed, title, key] {
        for (Gtk::Window* t : Gtk::Window::list_toplevels())
          if (t == pressed && t->get_visible()) {
            ADD_FAILURE() << "\"" << title << "\" did not take " << key;
            t->close();
          }
      },
      3000);
}

// The visible toplevel window titled `title`, or null.
Gtk::Window* Titled(const std::string& title) {
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (w->get_visible() && w->get_title() == title) return w;
  return nullptr;
}

// The toplevel window that is a `T`, visible, or null.
template <class T>
T* FindToplevel() {
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (auto* t = dynamic_cast<T*>(w); t && t->get_visible()) return t;
  return nullptr;
}

// Every label text under `root`, joined.
std::string Texts(Gtk::Widget& root) {
  std::string out;
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    if (auto* l = dynamic_cast<Gtk::Label*>(&w)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(&w))
      for (Gtk::Widget* child : c->get_children()) walk(*child);
  };
  walk(root);
  return out;
}

class PreviewWindow : public zentest::ChainFixture {
 protected:
  void SetUp() override {
    ChainFixture::SetUp();
    if (IsSkipped()) return;
    if (!zentest::StartWindows()) GTEST_SKIP() << "no X server for window tests";
    Mostrar();
    driver_ = std::make_unique<forms::gtk::TGtkDriver>();
  }
  void TearDown() override {
    driver_.reset();
    ChainFixture::TearDown();
  }

  // Runs the chain report from the form's preview button; `inside` works in
  // the preview window while the report waits for it, and the window is
  // closed afterwards if `inside` left it open.
  void Run(const std::function<void(TPreviewWindow&)>& inside) {
    bool ran = false;
    WhenShown([] { return FindToplevel<TPreviewWindow>(); },
              [&](Gtk::Window& window) {
                auto& w = dynamic_cast<TPreviewWindow&>(window);
                zentest::FocusWindow(w);
                zentest::Pump();
                inside(w);
                ran = true;
                if (w.get_visible()) w.response(Gtk::RESPONSE_CLOSE);
              },
              "the preview window");
    forma_->BitBtnPrelimin->Click();
    EXPECT_TRUE(ran);
  }

  std::unique_ptr<forms::gtk::TGtkDriver> driver_;
};

// The window shows how many pages there are and goes from page to page by
// key, by button and by the wheel; Esc closes it and the form is back as it
// was after a run.
TEST_F(PreviewWindow, ShowsThePageCountAndPagesByKeysButtonsAndTheWheel) {
  int pages = 0;
  bool closedByEsc = false;
  Run([&](TPreviewWindow& w) {
    w.signal_response().connect([&](int) { closedByEsc = true; });
    pages = w.PageCount();
    ASSERT_GE(pages, 3) << "one chain a page: the sample has several";
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_EQ(w.StatusText(), "Page 1 of " + std::to_string(pages));
    zentest::SaveScreenshot(w, "preview-chain");

    zentest::Key("Next");
    EXPECT_EQ(w.PageIndex(), 1);
    EXPECT_EQ(w.StatusText(), "Page 2 of " + std::to_string(pages));
    zentest::Key("Prior");
    EXPECT_EQ(w.PageIndex(), 0);
    zentest::Click(*w.Button("Next page"));
    EXPECT_EQ(w.PageIndex(), 1);
    zentest::Click(*w.Button("Previous page"));
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_FALSE(w.Button("Previous page")->get_sensitive());
    zentest::Key("End");
    EXPECT_EQ(w.PageIndex(), pages - 1);
    EXPECT_FALSE(w.Button("Next page")->get_sensitive());
    zentest::Key("Next");  // past the last page: stays
    EXPECT_EQ(w.PageIndex(), pages - 1);
    zentest::Key("Home");
    EXPECT_EQ(w.PageIndex(), 0);
    zentest::Click(*w.Button("Last page"));
    EXPECT_EQ(w.PageIndex(), pages - 1);
    zentest::Click(*w.Button("First page"));
    EXPECT_EQ(w.PageIndex(), 0);

    // The page number typed into its field.
    Gtk::Widget* field = zentest::FindWidget(w, "PageNumber");
    ASSERT_NE(field, nullptr);
    zentest::Click(*field);
    zentest::Key("ctrl+a");
    zentest::Type("3");
    zentest::Key("Return");
    EXPECT_EQ(w.PageIndex(), 2);
    zentest::Key("ctrl+a");
    zentest::Type("x");
    zentest::Key("Return");  // no number: the page stays and its number comes back
    EXPECT_EQ(w.PageIndex(), 2);
    EXPECT_EQ(dynamic_cast<Gtk::Entry*>(field)->get_text(), "3");
    zentest::Click(*w.Button("First page"));

    // A whole page in view: the wheel turns the pages.
    zentest::Click(*w.Button("Whole page"));
    zentest::Pump();
    Wheel(w.Canvas(), true);
    EXPECT_EQ(w.PageIndex(), 1);
    Wheel(w.Canvas(), false);
    EXPECT_EQ(w.PageIndex(), 0);

    zentest::Key("Escape");
  });
  EXPECT_TRUE(closedByEsc);
  EXPECT_EQ(forma_->LblNroRegistros->Caption(), "Nro. Registros: 0");
  EXPECT_FALSE(datos_->QryNmCenca->Active());
  EXPECT_EQ(pages, datos_->frxRNmTobrel->PreparedPages().Count());
}

// The report's preview event runs once the window exists and before it is
// shown: what the base form's hook sets (the application's title, the system
// menu alone) is what the window on screen has.
TEST_F(PreviewWindow, ThePreviewEventSetsUpTheWindowBeforeItShows) {
  const std::string before = forms::Application()->Title;
  forms::Application()->Title = "Nómina de prueba";
  rtl::TComponent* modulos[] = {datos_.get()};
  forma_->HbAsignarRptPreview(modulos);
  std::string title;
  bool dialogFrame = false;
  Run([&](TPreviewWindow& w) {
    title = w.get_title();
    dialogFrame = w.get_type_hint() == Gdk::WINDOW_TYPE_HINT_DIALOG;
  });
  forms::Application()->Title = before;
  EXPECT_EQ(title, "Nómina de prueba");
  EXPECT_TRUE(dialogFrame);
}

// At 100 % the window draws a page as the PNG renderer draws it; every zoom
// changes the drawn size, and a page larger than the window gets scroll bars.
TEST_F(PreviewWindow, DrawsThePageAsThePngRendererAndZooms) {
  zentest::TempDir dir;
  Run([&](TPreviewWindow& w) {
    zentest::Key("Next");
    ASSERT_EQ(w.PageIndex(), 1);
    zentest::Click(*w.Button("100 %"));
    zentest::Pump();
    const report::TfrxPreparedPages& pages = w.Form().Report().PreparedPages();
    const std::string png = dir.file("page2.png");
    report::RenderPng(pages, 1, png, 96);
    auto expected = Cairo::ImageSurface::create_from_png(png);
    auto drawn = zentest::Draw(w.Canvas());
    const Gdk::Rectangle r = w.PageRect();
    ASSERT_EQ(r.get_width(), expected->get_width());
    ASSERT_EQ(r.get_height(), expected->get_height());
    long differ = 0, inked = 0;
    for (int y = 0; y < r.get_height(); ++y)
      for (int x = 0; x < r.get_width(); ++x) {
        const uint32_t a = zentest::PixelAt(drawn, r.get_x() + x, r.get_y() + y);
        const uint32_t b = zentest::PixelAt(expected, x, y);
        if (b != 0xFFFFFF) ++inked;
        for (int shift : {0, 8, 16})
          if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
            ++differ;
            break;
          }
      }
    EXPECT_GT(inked, 2000) << "the page has its texts and lines";
    EXPECT_LE(differ, long(r.get_width()) * r.get_height() / 1000) << "pixels that differ";
    zentest::SaveScreenshot(w, "preview-chain-100");

    // Each zoom draws the paper at its size: white across the page's width
    // on a row of the page, grey beyond it.
    auto paperWidth = [&] {
      zentest::Pump();
      auto img = zentest::Draw(w.Canvas());
      const Gdk::Rectangle p = w.PageRect();
      const int y = p.get_y() + 4;
      int white = 0;
      for (int x = 0; x < img->get_width(); ++x)
        if (zentest::PixelAt(img, x, y) == 0xFFFFFF) ++white;
      EXPECT_EQ(white, p.get_width());
      return p.get_width();
    };
    const int full = paperWidth();
    EXPECT_EQ(full, expected->get_width());
    EXPECT_TRUE(w.Scroller().get_hscrollbar()->get_mapped() || w.Scroller().get_vscrollbar()->get_mapped());
    zentest::Key("plus");
    const int in = paperWidth();
    EXPECT_NEAR(in, full * 1.25, 2);
    zentest::Key("minus");
    EXPECT_NEAR(paperWidth(), full, 1);
    Wheel(w.Canvas(), true, true);  // Ctrl + wheel down: smaller
    EXPECT_NEAR(paperWidth(), full / 1.25, 2);
    Wheel(w.Canvas(), false, true);
    EXPECT_NEAR(paperWidth(), full, 1);

    zentest::Click(*w.Button("Whole page"));
    const int whole = paperWidth();
    const Gtk::Allocation view = w.Scroller().get_allocation();
    EXPECT_LT(whole, full);
    EXPECT_LE(w.PageRect().get_height(), view.get_height());
    EXPECT_LE(w.PageRect().get_width(), view.get_width());
    EXPECT_FALSE(w.Scroller().get_vscrollbar()->get_mapped());
    zentest::Click(*w.Button("Page width"));
    const int width = paperWidth();
    EXPECT_GT(width, view.get_width() - 60);
    EXPECT_LE(width, view.get_width());
    zentest::Click(*w.Button("100 %"));
    EXPECT_NEAR(paperWidth(), full, 1);
    EXPECT_EQ(w.PageIndex(), 1) << "zooming keeps the page";
  });
}

// Export: the format from the export menu, the file name typed into the
// save dialog, which opens where the last export went; the chain module's filter shows its progress window, which
// closes by itself; the file is the report as PDF.
TEST_F(PreviewWindow, ExportsThroughTheSaveDialogWithItsProgress) {
  zentest::TempDir dir;
  const std::string file = dir.file("cadena.pdf");
  // The dialog opens in the folder of the name the filter had last.
  datos_->frxPDFExport1->FileName = dir.file("anterior.pdf");
  // The progress window comes and goes within the export: it is caught as
  // it maps, and its texts are read as it unmaps.
  struct Watch {
    bool seen = false;
    std::string text;
  } progress;
  const guint mapSignal = g_signal_lookup("map", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      mapSignal, 0,
      [](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
        GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
        if (!GTK_IS_WINDOW(object)) return TRUE;
        const char* title = gtk_window_get_title(GTK_WINDOW(object));
        if (!title || std::string(title) != "Exporting to PDF file") return TRUE;
        auto* watch = static_cast<Watch*>(data);
        watch->seen = true;
        g_signal_connect(object, "unmap", G_CALLBACK(+[](GtkWidget* w, gpointer d) {
                           static_cast<Watch*>(d)->text = Texts(*Glib::wrap(w));
                         }),
                         data);
        return TRUE;
      },
      &progress, nullptr);
  Run([&](TPreviewWindow& w) {
    Gtk::Widget* exportButton = w.Button("Export");
    ASSERT_NE(exportButton, nullptr);
    zentest::Click(*exportButton);
    Gtk::Menu* menu = dynamic_cast<Gtk::MenuButton&>(*exportButton).get_popup();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(zentest::PumpUntil([&] { return menu->get_visible(); }));
    std::vector<std::string> formats;
    Gtk::MenuItem* pdf = nullptr;
    for (Gtk::Widget* child : menu->get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) {
        formats.push_back(item->get_label());
        if (item->get_label() == "PDF file") pdf = item;
      }
    EXPECT_EQ(formats, std::vector<std::string>{"PDF file"}) << "one entry a format";
    ASSERT_NE(pdf, nullptr);
    // The save dialog, then the progress window while the file is written.
    WhenShown(
        []() -> Gtk::Window* {
          auto* chooser = FindToplevel<Gtk::FileChooserDialog>();
          return chooser && chooser->get_mapped() ? chooser : nullptr;
        },
              [&](Gtk::Window& chooser) {
                zentest::FocusWindow(chooser);
                zentest::SaveScreenshot(chooser, "preview-export-save");
                zentest::Key("ctrl+a");
                zentest::Type("cadena.pdf");
                // The chooser takes the name in once it has looked at its folder.
                Gtk::Widget* save =
                    dynamic_cast<Gtk::Dialog&>(chooser).get_widget_for_response(Gtk::RESPONSE_ACCEPT);
                zentest::PumpUntil([&] { return save && save->get_sensitive(); });
                Press(chooser, "Return");
              },
              "the save dialog");
    zentest::Pump();
    zentest::Key("Down");  // the menu's first entry
    zentest::Key("Return");
    ASSERT_TRUE(zentest::PumpUntil([&] { return std::filesystem::exists(file); }));
    zentest::Pump();
    EXPECT_TRUE(w.get_visible()) << "the preview stays open";
  });
  g_signal_remove_emission_hook(mapSignal, hook);
  EXPECT_TRUE(progress.seen);
  const int pages = datos_->frxRNmTobrel->PreparedPages().Count();
  EXPECT_NE(progress.text.find(std::to_string(pages) + " of " + std::to_string(pages) + " pages written"),
            std::string::npos)
      << progress.text;
  for (Gtk::Window* t : Gtk::Window::list_toplevels())
    EXPECT_FALSE(t->get_visible() && t->get_title() == "Exporting to PDF file") << "the progress window closed";
  ASSERT_TRUE(std::filesystem::exists(file));
  if (zentest::Have("pdftotext")) {
    zentest::ShRun text = zentest::Sh("pdftotext -layout '" + file + "' -");
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("SECUENCIAL DE CADENA"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Reporte cadena de encargos"), std::string::npos);
  }
}

// An export that fails reaches the application's error handling, which
// shows its error dialog; the preview stays open.
TEST_F(PreviewWindow, AFailedExportShowsTheApplicationsErrorAndKeepsTheWindow) {
  datos_->frxPDFExport1->ShowDialog = false;
  datos_->frxPDFExport1->FileName = "/nonexistent/folder/cadena.pdf";
  std::string shown;
  Run([&](TPreviewWindow& w) {
    WhenShown(
        []() -> Gtk::Window* {
          // A dialog: neither the preview nor the export's progress window.
          for (Gtk::Window* t : Gtk::Window::list_toplevels())
            if (t->get_visible() && t->get_mapped() && dynamic_cast<Gtk::Dialog*>(t) &&
                !dynamic_cast<TPreviewWindow*>(t))
              return t;
          return nullptr;
        },
        [&](Gtk::Window& error) {
          shown = Texts(error);
          Press(error, "Return");
        },
        "the error dialog");
    zentest::Click(*w.Button("Export"));
    zentest::Key("Down");
    zentest::Key("Return");
    zentest::Pump();
    EXPECT_TRUE(w.get_visible());
  });
  EXPECT_NE(shown.find("EReportError"), std::string::npos) << shown;
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/folder/cadena.pdf"));
}

// Print: the system's print dialog over the print service, on the report's
// printer (the default queue) with its copies; the job arrives as the report.
TEST_F(PreviewWindow, PrintsThroughThePrintDialogToThePrintService) {
  if (std::string why = zentest::PrintServerMissing(); !why.empty()) GTEST_SKIP() << why;
  zentest::PrivatePrintServer server;
  ASSERT_TRUE(server.Running()) << server.Log();
  datos_->frxRNmTobrel->PrintOptions.Copies = 2;
  std::string printer;
  Run([&](TPreviewWindow& w) {
    // Ready once the print service has named its printers.
    WhenShown(
        [] () -> Gtk::Window* {
          for (Gtk::Window* t : Gtk::Window::list_toplevels())
            if (t->get_visible() && GTK_IS_PRINT_UNIX_DIALOG(t->gobj()) &&
                gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(t->gobj())))
              return t;
          return nullptr;
        },
        [&](Gtk::Window& window) {
          auto* dialog = GTK_PRINT_UNIX_DIALOG(window.gobj());
          printer = gtk_printer_get_name(gtk_print_unix_dialog_get_selected_printer(dialog));
          zentest::SaveScreenshot(window, "preview-print-dialog");
          Press(window, "Return");
        },
        "the print dialog");
    zentest::Click(*w.Button("Print"));
    EXPECT_TRUE(w.get_visible());
  });
  EXPECT_EQ(printer, "ZenPdf");
  const std::string job = server.WaitForAnyJob();
  ASSERT_FALSE(job.empty()) << server.Log();
  EXPECT_TRUE(job.ends_with("-2.pdf")) << job << ": the report's copies";
  if (zentest::Have("pdftotext")) {
    zentest::ShRun text = zentest::Sh("pdftotext -layout '" + job + "' -");
    EXPECT_NE(text.out.find("SECUENCIAL DE CADENA"), std::string::npos) << text.out;
    const int pages = datos_->frxRNmTobrel->PreparedPages().Count();
    zentest::ShRun info = zentest::Sh("pdfinfo '" + job + "'");
    const size_t at = info.out.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info.out;
    EXPECT_EQ(std::atoi(info.out.c_str() + at + 6), pages) << "every page is printed";
  }
}

// With no printer the window says so and stays open.
TEST_F(PreviewWindow, PrintingWithoutAPrinterSaysSoAndKeepsTheWindow) {
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  std::string message;
  Run([&](TPreviewWindow& w) {
    WhenShown([] { return Titled("Error"); },
              [&](Gtk::Window& error) {
                message = Texts(error);
                Press(error, "Return");
              },
              "the message");
    zentest::Click(*w.Button("Print"));
    zentest::Pump();
    EXPECT_TRUE(w.get_visible());
  });
  EXPECT_NE(message.find("printer"), std::string::npos) << message;
}

}  // namespace
