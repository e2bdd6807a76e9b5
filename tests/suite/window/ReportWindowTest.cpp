// The report window on screen as a person uses it: the menu's frame holds
// the module's window, loaded by name over the suite's application server
// on the sample database; real pointer and key events go through a private
// X server, and what the window shows is read back from its pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/forms/DBGrids.h"
#include "platform/forms/Forms.h"
#include "platform/forms/gtk/GtkUI.h"
#include "platform/forms/gtk/Views.h"
#include "platform/os/DynLib.h"
#include "package/TFrmGnAcerc.h"
#include "platform/rtl/Paths.h"
#include "shell/UPARAREP.h"
#include "suite/database/SampleData.h"
#include "suite/menuhost/MenuHost.h"
#include "suite/menuhost/MenuWindow.h"
#include "suite/setup/Installation.h"
#include "tests/forms/gtk/Xvfb.h"
#include "tests/support/Installation.h"
#include "tests/support/TempDir.h"

namespace {

using forms::TControl;

constexpr uint32_t kBtnFace = 0xF0F0F0, kInfoBk = 0xFFFFE1;

class ReportWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zentest::StartWindows());
    zentest::EnsureInstallation();
    setenv("ZEN_PARAMS", dir.file("token").c_str(), 1);
    setenv("ZEN_REGISTRY", dir.file("registry.ini").c_str(), 1);
  }
  void TearDown() override {
    if (window) window->Close();
    window.reset();
    host.reset();
    unsetenv("ZEN_PARAMS");
    unsetenv("ZEN_REGISTRY");
  }

  static menuhost::TLoadSettings Settings(const std::string& user = suite::sample::kUserQuery,
                                          const std::string& type = "1CNNNNS") {
    menuhost::TLoadSettings s;
    s.serverDatabase = suite::kSuiteDatabase;
    s.args = {"", "LOCAL", "", "", user, "zenvar", type, "", "Menú ZENVAR;01/01/2027 08:00"};
    return s;
  }
  // The menu's frame with the module's window in it, focused.
  void Open(const menuhost::TLoadSettings& s = Settings()) {
    host = std::make_unique<menuhost::TMenuHost>(s, out);
    window = std::make_unique<menuhost::TMenuWindow>(*host);
    ASSERT_TRUE(window->Started());
    ASSERT_TRUE(window->Open()) << out.str();
    zentest::FocusWindow(window->Frame());
    zentest::Pump();
  }
  TfrmFormaReporte* Form() const { return dynamic_cast<TfrmFormaReporte*>(host->Form()); }
  TControl* Control(const std::string& name) const {
    auto* c = dynamic_cast<TControl*>(Find(Form(), name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  static rtl::TComponent* Find(rtl::TComponent* owner, const std::string& name) {
    if (rtl::TComponent* c = owner->FindComponent(name)) return c;
    for (rtl::TComponent* c : owner->ComponentList())
      if (rtl::TComponent* found = Find(c, name)) return found;
    return nullptr;
  }
  Gtk::Widget& W(const std::string& name) const { return *forms::gtk::WidgetOf(Control(name)); }
  uint32_t Pixel(const std::string& name, int x, int y) const { return zentest::PixelAt(W(name), x, y); }
  // Whether the keys open the window titled `title`; Escape closes it again.
  static bool KeysOpen(const std::string& keys, const std::string& title) {
    bool opened = false;
    zentest::WhenWindow(title, [&](Gtk::Window& w) {
      opened = true;
      zentest::FocusWindow(w);
      zentest::Key("Escape");
    });
    zentest::Key(keys);
    zentest::Pump();
    return opened;
  }

  // Where a control is on screen, counted from the form's client area.
  std::vector<int> OnScreen(TControl* c) const {
    Gtk::Widget& w = *forms::gtk::WidgetOf(c);
    int x = 0, y = 0;
    w.translate_coordinates(*forms::gtk::ClientOf(Form()), 0, 0, x, y);
    return {x, y, w.get_allocated_width(), w.get_allocated_height()};
  }
  static std::vector<int> Stored(TControl* c) {
    int x = c->Left(), y = c->Top();
    for (TControl* p = c->Parent(); p && !dynamic_cast<forms::TCustomForm*>(p); p = p->Parent()) {
      x += p->Left();
      y += p->Top();
    }
    return {x, y, c->Width(), c->Height()};
  }
  // Every control of the form, parents first.
  std::vector<TControl*> AllControls() const {
    std::vector<TControl*> all;
    std::function<void(forms::TWinControl*)> walk = [&](forms::TWinControl* p) {
      for (int i = 0; i < p->ControlCount(); ++i) {
        all.push_back(p->Controls(i));
        if (auto* w = dynamic_cast<forms::TWinControl*>(p->Controls(i))) walk(w);
      }
    };
    walk(Form());
    return all;
  }

  zentest::TempDir dir;
  std::ostringstream out;
  std::unique_ptr<menuhost::TMenuHost> host;
  std::unique_ptr<menuhost::TMenuWindow> window;
};

TEST_F(ReportWindow, EveryControlOfTheReportFormIsOnScreenAtItsStoredBounds) {
  Open();
  zentest::SaveScreenshot(window->Frame(), "report-window");
  int shown = 0;
  for (TControl* c : AllControls()) {
    Gtk::Widget* w = forms::gtk::ExistingWidgetOf(c);
    ASSERT_NE(w, nullptr) << c->Name();
    EXPECT_EQ(w->is_visible(), c->Showing()) << c->Name();
    if (!c->Showing()) continue;
    EXPECT_EQ(OnScreen(c), Stored(c)) << c->Name();
    ++shown;
  }
  EXPECT_GT(shown, 20);
  // The status bar lies at the bottom, under the scroll box.
  EXPECT_EQ(OnScreen(Form()->PnlStatus)[1], OnScreen(Form()->ScBFrm)[1] + Form()->ScBFrm->Height());
  // The company's initials in the status bar, the panels' colour, the logo
  // and the buttons' glyphs.
  EXPECT_EQ(Form()->dbtEmpresa->Caption(), "ZDEMO     ");
  EXPECT_EQ(Pixel("pnlUsuario", 2, 8), kBtnFace);
  EXPECT_EQ(Pixel("ImgZenvar", 1, 1), 0x1F4E9Cu);
  auto shows = [](Gtk::Widget& w, uint32_t rgb) {
    const auto image = zentest::Draw(w);
    for (int y = 0; y < image->get_height(); ++y)
      for (int x = 0; x < image->get_width(); ++x)
        if (zentest::PixelAt(image, x, y) == rgb) return true;
    return false;
  };
  EXPECT_TRUE(shows(W("BitBtnPrelimin"), 0x3070B0)) << "its glyph";
  EXPECT_TRUE(shows(W("DBQbe1"), 0x2090A0)) << "its glyph";
}

TEST_F(ReportWindow, TabAndShiftTabMoveTheFocusInTabOrderOnScreen) {
  Open();
  auto* form = Form();
  // Each key goes where the form's tab order says, and the keyboard focus on
  // screen goes with it.
  auto press = [&](const char* key, forms::TWinControl* from) {
    from->SetFocus();
    zentest::Pump();
    forms::TWinControl* next = form->FindNextControl(from, key[0] != 's', true, false);
    zentest::Key(key);
    EXPECT_EQ(form->ActiveControl(), next) << key << " from " << from->Name();
    Gtk::Widget* focus = window->Frame().get_focus();
    Gtk::Widget* shown = forms::gtk::WidgetOf(next);
    EXPECT_TRUE(focus && (focus == shown || focus->is_ancestor(*shown))) << next->Name();
    return next;
  };
  EXPECT_EQ(press("Tab", form->BitBtnPrelimin), form->BitBtnImprimir);
  EXPECT_EQ(press("shift+Tab", form->BitBtnImprimir), form->BitBtnPrelimin);
  EXPECT_EQ(press("Tab", form->cmbEmpresa), form->DBGFrm);
  press("shift+Tab", dynamic_cast<forms::TWinControl*>(Control("RadioGroup1")));
  // In the grid, Tab moves between its columns and the focus stays there.
  form->DBGFrm->SetFocus();
  zentest::Pump();
  const int column = form->DBGFrm->SelectedIndex();
  zentest::Key("Tab");
  EXPECT_EQ(form->ActiveControl(), form->DBGFrm);
  EXPECT_EQ(form->DBGFrm->SelectedIndex(), column + 1);
  zentest::Key("shift+Tab");
  EXPECT_EQ(form->DBGFrm->SelectedIndex(), column);
}

TEST_F(ReportWindow, ACompanyChosenInTheComboColoursTheStatusPanels) {
  Open();
  const char* const panels[] = {"PnlHint", "pnlUsuario", "pnlPrograma", "pnlEmpresa"};
  // Inside the panels' bevels, clear of their texts.
  for (const char* p : panels) EXPECT_EQ(Pixel(p, 2, 8), kBtnFace) << p;
  // The person opens the list and takes the second company.
  zentest::Click(W("cmbEmpresa"));
  zentest::Key("Down");
  zentest::Key("Return");
  zentest::Pump();
  EXPECT_EQ(gStCodEmpresa, "2");
  zentest::SaveScreenshot(window->Frame(), "report-window-company-2");
  for (const char* p : panels) EXPECT_EQ(Pixel(p, 2, 8), kInfoBk) << p;
  EXPECT_EQ(Pixel("pnlMotor", 5, 8), kBtnFace) << "the engine lamp is not coloured";
  EXPECT_EQ(Form()->dbtEmpresa->Caption().substr(0, 4), "INOR");
  // The login company again: the panels go back.
  zentest::Click(W("cmbEmpresa"));
  zentest::Key("Up");
  zentest::Key("Return");
  zentest::Pump();
  EXPECT_EQ(gStCodEmpresa, "1");
  for (const char* p : panels) EXPECT_EQ(Pixel(p, 2, 8), kBtnFace) << p;
  // The first letter of a company's name picks it, in the list the person
  // clicked (its list opened and closed again) and reached by Tab.
  Form()->BitBtnPrelimin->SetFocus();
  zentest::Pump();
  zentest::Click(W("cmbEmpresa"));
  zentest::Key("Escape");
  zentest::Pump();
  EXPECT_EQ(Form()->ActiveControl(), Form()->cmbEmpresa) << "the click put the keyboard in the list";
  zentest::Key("i");
  zentest::Pump();
  EXPECT_EQ(gStCodEmpresa, "2");
  for (const char* p : panels) EXPECT_EQ(Pixel(p, 2, 8), kInfoBk) << p;
  zentest::Key("z");
  zentest::Pump();
  EXPECT_EQ(gStCodEmpresa, "1");
  // The list on screen shows it too.
  std::function<Gtk::ComboBoxText*(Gtk::Widget&)> combo = [&](Gtk::Widget& w) -> Gtk::ComboBoxText* {
    if (auto* c = dynamic_cast<Gtk::ComboBoxText*>(&w)) return c;
    if (auto* box = dynamic_cast<Gtk::Container*>(&w))
      for (Gtk::Widget* child : box->get_children())
        if (Gtk::ComboBoxText* c = combo(*child)) return c;
    return nullptr;
  };
  ASSERT_NE(combo(W("cmbEmpresa")), nullptr);
  EXPECT_EQ(combo(W("cmbEmpresa"))->get_active_text().substr(0, 6), "ZENVAR");
}

TEST_F(ReportWindow, TheHintPanelFollowsThePointer) {
  Open();
  struct Case {
    const char* control;
    const char* hint;
  };
  for (const Case& c : {Case{"BitBtnPrelimin", "Presentación Preliminar"}, Case{"BitBtnImprimir", "Imprimir"},
                        Case{"DBQbe1", "Selección y ordenamientos"}, Case{"ImgZenvar", "Acerca de ZenvaR"},
                        Case{"NotasZenvar", "Notas Reporte cadena de encargos"}}) {
    zentest::MoveTo(W(c.control), 5, 5);
    EXPECT_EQ(Form()->PnlHint->Caption(), c.hint) << c.control;
    // Off the control, over one without hooks: the rest text comes back.
    zentest::MoveTo(W("LblNroRegistros"), 2, 2);
    EXPECT_EQ(Form()->PnlHint->Caption(), TfrmFormaReporte::kTextoReposo) << c.control;
  }
  // A modal window opening over the control takes the pointer off it; when
  // it closes over the control, the pointer is back.
  zentest::MoveTo(W("ImgZenvar"), 5, 5);
  std::string whileOpen;
  zentest::WhenWindow("Acerca de ZenvaR", [&](Gtk::Window& w) {
    whileOpen = Form()->PnlHint->Caption();
    zentest::FocusWindow(w);
    zentest::Key("Return");
  });
  zentest::Click(W("ImgZenvar"));
  zentest::Pump();
  EXPECT_EQ(whileOpen, TfrmFormaReporte::kTextoReposo);
  EXPECT_EQ(Form()->PnlHint->Caption(), "Acerca de ZenvaR");
  // What the panel shows is what it draws: its pixels change with the text.
  const auto rest = zentest::Draw(W("PnlHint"));
  zentest::MoveTo(W("BitBtnPrelimin"), 5, 5);
  const auto hint = zentest::Draw(W("PnlHint"));
  int differ = 0;
  for (int x = 0; x < 270; ++x)
    for (int y = 0; y < 17; ++y) differ += zentest::PixelAt(rest, x, y) != zentest::PixelAt(hint, x, y);
  EXPECT_GT(differ, 50);
}

TEST_F(ReportWindow, EnterAsksForTheReportAndPreliminarsFrameSaysSo) {
  Open();
  // "Preliminar" is the form's default button: its frame is the heavy one.
  auto frame = [this](const char* name) { return Pixel(name, 0, 14); };
  EXPECT_EQ(frame("BitBtnPrelimin"), 0x000000u);
  EXPECT_NE(frame("BitBtnImprimir"), 0x000000u);
  // Enter in the company list shows the chain report; Escape closes the preview.
  Form()->cmbEmpresa->SetFocus();
  zentest::Pump();
  EXPECT_TRUE(KeysOpen("Return", "Preview"));
  // With the focus on "Imprimir" Enter presses that one, and its frame shows it.
  zentest::FocusWindow(window->Frame());
  Form()->BitBtnImprimir->SetFocus();
  zentest::Pump();
  EXPECT_EQ(frame("BitBtnImprimir"), 0x000000u);
  EXPECT_NE(frame("BitBtnPrelimin"), 0x000000u);
  EXPECT_TRUE(KeysOpen("Return", "Preview"));
}

// Every button's Alt and marked letter, with real keys: the two "&Selección"
// buttons share a place and a letter, and the one in front is pressed.
TEST_F(ReportWindow, AltAndTheMarkedLetterPressesTheButtonInFront) {
  Open();
  // The fields the selection dialog offers, when Alt+S opens it; Escape closes it.
  auto selection = [this] {
    std::string fields = "(no dialog)";
    zentest::WhenWindow("Selección y ordenamientos", [&](Gtk::Window& w) {
      fields = zentest::Texts(*zentest::FindWidget(w, "Campos"));
      zentest::FocusWindow(w);
      zentest::Key("Escape");
    });
    zentest::FocusWindow(window->Frame());
    zentest::Key("alt+s");
    zentest::Pump();
    return fields;
  };
  EXPECT_NE(selection().find("(SEC_CADE)"), std::string::npos);
  for (const char* keys : {"alt+p", "alt+i"}) {
    zentest::FocusWindow(window->Frame());
    EXPECT_TRUE(KeysOpen(keys, "Preview")) << keys;
  }
  zentest::Click(*zentest::FindLabel(W("RadioGroup1"), "Empleado"));
  EXPECT_NE(selection().find("(TIP_ENCA)"), std::string::npos);
  // The menu bar keeps its own letter.
  zentest::Key("alt+a");
  zentest::Pump();
  bool menuOpen = false;
  for (Gtk::Window* top : Gtk::Window::list_toplevels())
    if (top->get_type_hint() != Gdk::WINDOW_TYPE_HINT_NORMAL && top->get_mapped() &&
        zentest::FindLabel(*top, "Preparar")) menuOpen = true;
  EXPECT_TRUE(menuOpen);
  zentest::Key("Escape");
  zentest::Pump();
}

// The frame is placed before its new size reaches the module, which waits
// until the toolkit is idle: a frame gone in between leaves nothing behind
// that still runs (the leak checker's build sees a late one use it).
TEST_F(ReportWindow, AFrameGoneBeforeItsResizeReachedTheModuleLeavesNothingToRun) {
  Open();
  window->Frame().resize(800, 500);
  // One event at a time, until the frame has its size: the module's turn,
  // after it, is still to come.
  sigc::connection tick = Glib::signal_timeout().connect([] { return true; }, 5);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (window->Frame().get_allocated_width() != 800 && std::chrono::steady_clock::now() < until)
    g_main_context_iteration(nullptr, TRUE);
  tick.disconnect();
  ASSERT_EQ(window->Frame().get_allocated_width(), 800);
  window.reset();
  zentest::Pump();
  // The module is still there for the menu to unload.
  EXPECT_NE(host->Form(), nullptr);
}

TEST_F(ReportWindow, ResizingTheFrameAndTheResizeExportRealignTheWindow) {
  Open();
  auto* form = Form();
  const int width = form->Width(), scrollBox = form->ScBFrm->Width(), grid = form->DBGFrm->Width();
  window->Frame().resize(900, 560);
  ASSERT_TRUE(zentest::PumpUntil([&] { return form->Width() == 898; })) << form->Width();
  zentest::Pump();
  // The menu told the module its frame's size, and the window fills the frame.
  EXPECT_EQ(form->Constraints().MaxHeight, 542);
  EXPECT_EQ(form->Constraints().MaxWidth, 898);
  EXPECT_EQ(form->ScBFrm->Width(), scrollBox + 898 - width);
  EXPECT_EQ(form->DBGFrm->Width(), grid + 898 - width) << "anchored left and right";
  for (const char* name : {"PnlFrmPrncpal", "ScBFrm", "DBGFrm", "PnlZenvaR", "PnlStatus"})
    EXPECT_EQ(OnScreen(Control(name)), Stored(Control(name))) << name;
  zentest::SaveScreenshot(window->Frame(), "report-window-wide");

  // The host's resize export narrows the limits: the window shrinks on screen.
  void* module = os::LoadLibrary("CNmTobrel");
  auto tamano = reinterpret_cast<void (*)(int32_t, int32_t)>(os::GetProcAddress(module, "CambiarTamano"));
  ASSERT_NE(tamano, nullptr);
  tamano(400, 600);
  zentest::Pump();
  EXPECT_EQ(form->Width(), 598);
  EXPECT_EQ(form->Height(), 382);
  EXPECT_EQ(form->DBGFrm->Width(), grid + 598 - width);
  for (const char* name : {"PnlFrmPrncpal", "DBGFrm", "PnlZenvaR"})
    EXPECT_EQ(OnScreen(Control(name)), Stored(Control(name))) << name;
  // The height alone, from the other export.
  auto altura = reinterpret_cast<void (*)(int32_t)>(os::GetProcAddress(module, "CambiarAltura"));
  ASSERT_NE(altura, nullptr);
  altura(300);
  zentest::Pump();
  EXPECT_EQ(form->Height(), 282);
  EXPECT_EQ(form->Width(), 598);
  EXPECT_EQ(OnScreen(Control("PnlFrmPrncpal")), Stored(Control("PnlFrmPrncpal")));
  EXPECT_EQ(forms::gtk::ClientOf(form)->get_allocated_height(), 282);
  os::FreeLibrary(module);
}

TEST_F(ReportWindow, TheSelectionDialogFilledInNarrowsTheGrid) {
  Open();
  data::TDataSet* chain = Form()->DBGFrm->DataSet();
  const int before = chain->RecordCount();
  std::string conditions;
  zentest::WhenWindow("Selección y ordenamientos", [&](Gtk::Window& w) {
    zentest::FocusWindow(w);
    // The field from the list, then the value; Return adds the condition.
    Gtk::Label* field = zentest::FindLabel(*zentest::FindWidget(w, "Campos"), "(COD_EMPL)");
    ASSERT_NE(field, nullptr) << zentest::Texts(w);
    zentest::Click(*field);
    zentest::Type("1000006");
    zentest::Key("Return");
    // An ordering too, descending.
    zentest::Click(*zentest::FindWidget(w, "OrdenDescendente"));
    zentest::Click(*zentest::FindWidget(w, "AgregarOrden"));
    conditions = zentest::Texts(*zentest::FindWidget(w, "Condiciones")) +
                 zentest::Texts(*zentest::FindWidget(w, "Ordenes"));
    zentest::SaveScreenshot(w, "dialog-selection");
    zentest::Click(*zentest::FindWidget(w, "&Aceptar"));
  });
  zentest::Click(W("DBQbe1"));
  zentest::Pump();
  EXPECT_NE(conditions.find("(COD_EMPL) = 1000006"), std::string::npos) << conditions;
  EXPECT_NE(conditions.find("(COD_EMPL) descendente"), std::string::npos) << conditions;
  // The employee's whole chain, and the grid shows no more rows than that.
  const int after = chain->RecordCount();
  EXPECT_GT(after, 0);
  EXPECT_LT(after, before);
  EXPECT_EQ(dynamic_cast<forms::TLabel*>(Control("LblNroRegistros"))->Caption(),
            "Nro. Registros: " + std::to_string(after));
  zentest::SaveScreenshot(window->Frame(), "report-window-selected");
  EXPECT_FALSE(zentest::FindWidget(W("DBGFrm"), "DBGFrm.cells") == nullptr);
}

// A value that is not of its field's type is said when the person accepts,
// over the selection dialog, which stays open with what was typed; the
// value put right, the selection is made.
TEST_F(ReportWindow, AValueNotOfItsFieldsTypeKeepsTheSelectionDialogWithWhatWasTyped) {
  Open();
  data::TDataSet* chain = Form()->DBGFrm->DataSet();
  const int before = chain->RecordCount();
  std::string error, kept, after;
  bool stayed = false;
  zentest::WhenWindow("Selección y ordenamientos", [&](Gtk::Window& w) {
    zentest::FocusWindow(w);
    zentest::Click(*zentest::FindLabel(*zentest::FindWidget(w, "Campos"), "(COD_EMPL)"));
    zentest::Type("1000006");
    zentest::Key("Return");
    zentest::Type("x");  // a second condition, not a number
    zentest::Key("Return");
    zentest::WhenWindow("Error", [&](Gtk::Window& e) {
      error = zentest::Texts(e);
      zentest::SaveScreenshot(e, "dialog-selection-error");
      zentest::FocusWindow(e);
      zentest::Key("Return");
    });
    zentest::Click(*zentest::FindWidget(w, "&Aceptar"));
    zentest::Pump();
    stayed = w.get_visible();
    kept = zentest::Texts(*zentest::FindWidget(w, "Condiciones"));
    // The wrong one taken away, the selection is accepted.
    zentest::Click(*zentest::FindLabel(*zentest::FindWidget(w, "Condiciones"), "= x"));
    zentest::Click(*zentest::FindWidget(w, "QuitarCondicion"));
    after = zentest::Texts(*zentest::FindWidget(w, "Condiciones"));
    zentest::Click(*zentest::FindWidget(w, "&Aceptar"));
  });
  zentest::Click(W("DBQbe1"));
  zentest::Pump();
  EXPECT_NE(error.find("'x' no es un valor válido"), std::string::npos) << error;
  EXPECT_TRUE(stayed);
  EXPECT_NE(kept.find("(COD_EMPL) = 1000006\nIdentificación (COD_EMPL) = x"), std::string::npos) << kept;
  EXPECT_EQ(after.find("= x"), std::string::npos) << after;
  EXPECT_GT(chain->RecordCount(), 0);
  EXPECT_LT(chain->RecordCount(), before);
}

TEST_F(ReportWindow, TheSaveDialogFilledInWritesTheFile) {
  Open();
  const std::string file = dir.file("cadena");
  // The dialog opens in the test's folder; the person types a name there.
  Form()->Exportar->InitialDir = dir.str();
  zentest::WhenWindow("ZenvaR - Exportar ", [&](Gtk::Window& w) {
    zentest::FocusWindow(w);
    zentest::Type("cadena");
    // The chooser reads its folder on a thread of its own: it saves once
    // its button says it can.
    Gtk::Button* save = zentest::FindButton(w, "Guardar");
    ASSERT_NE(save, nullptr);
    zentest::PumpUntil([save] { return save->is_sensitive(); });
    zentest::SaveScreenshot(w, "dialog-save");
    zentest::Key("Return");
  });
  // While the rows are written the hourglass the export sets is on the
  // display, over the window the pointer is on.
  data::TDataSet* rows = Form()->DBGFrm->DataSet();
  const data::TDataSetNotifyEvent scrolled = rows->AfterScroll;
  bool busy = false;
  rows->AfterScroll = [&](data::TDataSet* ds) {
    busy = busy || zentest::ShowsCursor("wait");
    if (scrolled) scrolled(ds);
  };
  zentest::MoveTo(W("PnlStatus"), 5, 5);
  forms::gtk::Dispatch([this] { Form()->Texto1Click(nullptr); });
  rows->AfterScroll = scrolled;
  EXPECT_TRUE(busy);
  zentest::Pump();
  EXPECT_FALSE(zentest::ShowsCursor("wait")) << "the cursor is back once the export is done";
  // The text export's default extension went on the name typed.
  std::ifstream in(file + ".txt");
  ASSERT_TRUE(in) << file;
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, Form()->DBGFrm->DataSet()->RecordCount());
}

TEST_F(ReportWindow, AFailingStartUpShowsTheErrorDialogWithItsKind) {
  menuhost::TLoadSettings s = Settings();
  s.leaveToken = false;  // started without the menu's token: the login stops
  std::string shown;
  zentest::WhenWindow("Reporte cadena de encargos", [&](Gtk::Window& w) {
    shown = zentest::Texts(w);
    zentest::SaveScreenshot(w, "dialog-error");
    zentest::FocusWindow(w);
    zentest::Click(*zentest::FindWidget(w, "Aceptar"));
  });
  Open(s);
  EXPECT_NE(shown.find("Error de la aplicación (X)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("No ha ejecutado el programa a través del Menú ZENVAR QHS"), std::string::npos) << shown;
  // The window is shown all the same, stopped where the start-up stopped.
  EXPECT_TRUE(Form()->cmbEmpresa->Items().Count() == 0);
}

TEST_F(ReportWindow, TheLogoOpensTheAboutBoxAndTheNotesButtonTheNotes) {
  Open();
  int offCentre = -1;
  zentest::WhenWindow("Acerca de ZenvaR", [&](Gtk::Window& w) {
    // It opens over the middle of the frame.
    int x, y, fx, fy;
    zentest::ScreenOrigin(w, x, y);
    zentest::ScreenOrigin(window->Frame(), fx, fy);
    offCentre = std::abs((x + w.get_allocated_width() / 2) - (fx + window->Frame().get_allocated_width() / 2)) +
                std::abs((y + w.get_allocated_height() / 2) - (fy + window->Frame().get_allocated_height() / 2));
    zentest::SaveScreenshot(w, "dialog-about");
    zentest::FocusWindow(w);
    zentest::Click(*zentest::FindWidget(w, "BtnAceptar"));
  });
  zentest::Click(W("ImgZenvar"));
  zentest::Pump();
  EXPECT_EQ(pkg::FrmGnAcerc.get(), nullptr) << "the box is freed once closed";
  EXPECT_GE(offCentre, 0);
  EXPECT_LE(offCentre, 4);

  // Notes typed and accepted are stored, and the button's glyph says so.
  const uint32_t without = Pixel("NotasZenvar", 14, 14);
  zentest::WhenWindow("Notas - Reporte cadena de encargos", [&](Gtk::Window& w) {
    zentest::FocusWindow(w);
    zentest::Type("Revisar la cadena 3");
    zentest::SaveScreenshot(w, "dialog-notes");
    zentest::Click(*zentest::FindWidget(w, "&Aceptar"));
  });
  zentest::Click(W("NotasZenvar"));
  zentest::Pump();
  EXPECT_EQ(Form()->NotasZenvar->LeerNotas(), "Revisar la cadena 3");
  EXPECT_NE(Pixel("NotasZenvar", 14, 14), without);
  // Removed again, for the next test.
  Form()->NotasZenvar->GrabarNotas("");
}

}  // namespace

namespace {

TEST_F(ReportWindow, TheGridAndTheDatasetFollowEachOther) {
  Open();
  auto* grid = Form()->DBGFrm;
  data::TDataSet* chain = grid->DataSet();
  Gtk::Widget& cells = *zentest::FindWidget(W("DBGFrm"), "DBGFrm.cells");
  // Rows are 18 pixels below a title row of 18: the third row's middle, in
  // the middle of the sixth column (64 pixels and a line each, after the
  // indicator's 12).
  const int rowHeight = 18, titles = 18, y3 = titles + 2 * rowHeight + rowHeight / 2, x = 12 + 65 * 5 + 32;
  EXPECT_NE(zentest::PixelAt(cells, x, y3), 0xC0C0C0u);
  zentest::ClickAt(cells, x, y3);
  EXPECT_EQ(chain->RecNo(), 3) << "the dataset follows the grid";
  EXPECT_EQ(Form()->ActiveControl(), grid);
  // The current row is painted in the grid's focus colour (clSilver).
  EXPECT_EQ(zentest::PixelAt(cells, x, y3), 0xC0C0C0u);
  zentest::Key("Down");
  EXPECT_EQ(chain->RecNo(), 4);
  // The grid follows the dataset, also to rows out of view.
  forms::gtk::Dispatch([chain] { chain->Last(); });
  zentest::Pump();
  EXPECT_NE(zentest::PixelAt(cells, x, y3), 0xC0C0C0u) << "the fourth row is not current any more";
  auto* bar = dynamic_cast<Gtk::Scrollbar*>(zentest::FindWidget(W("DBGFrm"), "DBGFrm.vbar"));
  ASSERT_NE(bar, nullptr);
  EXPECT_GT(bar->get_value(), 0) << "scrolled to show the last row";
  // The column the keyboard goes to comes into view: End, the last one;
  // Home, the first; Left from there, each one before it.
  auto* across = dynamic_cast<Gtk::Scrollbar*>(zentest::FindWidget(W("DBGFrm"), "DBGFrm.hbar"));
  ASSERT_NE(across, nullptr);
  ASSERT_TRUE(across->get_visible());
  auto adj = across->get_adjustment();
  zentest::Key("End");
  EXPECT_EQ(grid->SelectedIndex(), static_cast<int>(grid->DrawColumns().size()) - 1);
  EXPECT_EQ(adj->get_value(), adj->get_upper() - adj->get_page_size()) << "the last column shows";
  zentest::Key("Home");
  EXPECT_EQ(adj->get_value(), 0);
  zentest::Key("End");
  for (int i = 0; i < 5; ++i) zentest::Key("Left");
  // Its cell is inside the view: from the column's left edge to its right.
  int left = 0;
  for (int c = 0; c < grid->SelectedIndex(); ++c) left += grid->DrawColumns()[static_cast<size_t>(c)].Width + 1;
  EXPECT_GE(left, adj->get_value());
  EXPECT_LE(left + grid->DrawColumns()[static_cast<size_t>(grid->SelectedIndex())].Width,
            adj->get_value() + adj->get_page_size());

  // The right edge of a column's title takes the column's width with the
  // pointer, which shows it there.
  zentest::Key("Home");
  const int edge = 12 + grid->DrawColumns()[0].Width;
  zentest::MoveTo(cells, edge + 1, titles / 2);
  EXPECT_TRUE(zentest::ShowsCursor("col-resize"));
  zentest::MoveTo(cells, edge + 20, titles / 2);
  EXPECT_FALSE(zentest::ShowsCursor("col-resize"));
  const int second = grid->DrawColumns()[1].Width;
  zentest::Drag(cells, edge + 1, titles / 2, edge + 41, titles / 2);
  EXPECT_EQ(grid->Columns().Items(0)->Width(), 64 + 40);
  EXPECT_EQ(grid->DrawColumns()[1].Width, second) << "the next column keeps its width";
  // Drawn so: the second title's left line lies 40 pixels further on.
  const uint32_t line = zentest::PixelAt(cells, edge + 40, titles / 2);
  EXPECT_NE(line, zentest::PixelAt(cells, edge + 44, titles / 2));
  EXPECT_EQ(chain->RecNo(), chain->RecordCount()) << "no row was picked by the drag";
}

TEST_F(ReportWindow, TheEmployeePresentationBringsItsGridAndItsButtonToTheFront) {
  Open();
  // The second item of the radio group, clicked.
  Gtk::Label* empleado = zentest::FindLabel(W("RadioGroup1"), "Empleado");
  ASSERT_NE(empleado, nullptr);
  zentest::Click(*empleado);
  auto* group = dynamic_cast<forms::TRadioGroup*>(Control("RadioGroup1"));
  EXPECT_EQ(group->ItemIndex(), 1);
  // The keyboard is on the item clicked: the arrow goes from there.
  Gtk::Widget* focus = window->Frame().get_focus();
  EXPECT_TRUE(focus && empleado->is_ancestor(*focus)) << (focus ? focus->get_name() : "no focus");
  zentest::Key("Up");
  EXPECT_EQ(group->ItemIndex(), 0);
  zentest::Key("Down");
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_FALSE(W("DBGFrm").is_visible());
  EXPECT_TRUE(W("DBGFrm2").is_visible());
  zentest::SaveScreenshot(window->Frame(), "report-window-employee");
  // The two selection buttons share a place: the click goes to the one in
  // front, the employee's, whose dialog does not offer the company.
  std::string fields;
  zentest::WhenWindow("Selección y ordenamientos", [&](Gtk::Window& w) {
    fields = zentest::Texts(*zentest::FindWidget(w, "Campos"));
    zentest::FocusWindow(w);
    zentest::Click(*zentest::FindWidget(w, "&Cancelar"));
  });
  zentest::Click(W("DBQbe2"));
  zentest::Pump();
  EXPECT_NE(fields.find("(COD_EMPL)"), std::string::npos) << fields;
  EXPECT_EQ(fields.find("(COD_EMPR)"), std::string::npos) << fields;
  EXPECT_NE(fields.find("(TIP_ENCA)"), std::string::npos) << "the employee query's fields: " << fields;
}

TEST_F(ReportWindow, TheMenuShowsItsRunTimeItemsAndTheirShortcutsWork) {
  Open();
  // Ctrl+Q is the run-time item "QBE": the selection dialog opens.
  EXPECT_TRUE(KeysOpen("ctrl+q", "Selección y ordenamientos"));
  // The menu bar: Archivo, then Exportar with its run-time items.
  Gtk::Widget* file = zentest::FindWidget(window->Frame(), "Archivo1");
  ASSERT_NE(file, nullptr);
  zentest::FocusWindow(window->Frame());
  zentest::Click(*file);
  auto* exportar = dynamic_cast<Gtk::MenuItem*>(zentest::FindWidget(
      *dynamic_cast<Gtk::MenuItem*>(file)->get_submenu(), "Exportar1"));
  ASSERT_NE(exportar, nullptr);
  const std::string items = zentest::Texts(*exportar->get_submenu());
  EXPECT_NE(items.find("Texto\nDbase\nParadox\nAdministrador de Tareas\nQBE"), std::string::npos) << items;
  // The items' pictures stand before their captions, and Exportar shows the
  // arrow of its submenu at its right end.
  auto count = [](Gtk::Widget& w, int fromX, int toX, const std::function<bool(uint32_t)>& test) {
    const auto image = zentest::Draw(w);
    int n = 0;
    for (int y = 0; y < image->get_height(); ++y)
      for (int x = std::max(0, fromX); x < std::min(toX, image->get_width()); ++x) n += test(zentest::PixelAt(image, x, y));
    return n;
  };
  Gtk::Widget* preliminar = zentest::FindWidget(*exportar->get_parent(), "PresentacinPreliminar1");
  ASSERT_NE(preliminar, nullptr);
  EXPECT_GT(count(*preliminar, 0, 40, [](uint32_t p) { return p == 0x3070B0; }), 20);
  const int width = exportar->get_allocated_width();
  const auto dark = [](uint32_t p) { return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80; };
  EXPECT_GT(count(*exportar, width - 30, width, dark), 4) << "no arrow";
  zentest::SaveScreenshot(*exportar->get_parent(), "menu-archivo");
  // Their shortcuts stand beside them.
  std::vector<std::string> accels;
  for (Gtk::Widget* child : exportar->get_submenu()->get_children())
    if (auto* label = dynamic_cast<Gtk::AccelLabel*>(dynamic_cast<Gtk::MenuItem*>(child)->get_child())) {
      guint key;
      Gdk::ModifierType mods;
      label->get_accel(key, mods);
      if (key) accels.push_back(std::string((mods & Gdk::CONTROL_MASK) ? "Ctrl+" : "") +
                                ((mods & Gdk::MOD1_MASK) ? "Alt+" : "") + gdk_keyval_name(gdk_keyval_to_upper(key)));
    }
  EXPECT_EQ(accels, (std::vector<std::string>{"Alt+Q", "Ctrl+Q"}));
  zentest::Key("Escape");
  zentest::Key("Escape");
}

TEST_F(ReportWindow, ClosingTheFrameAsksAboutChangedColoursAndUnloadsTheModule) {
  Open();
  gBoColoresCambiados = true;
  std::string asked;
  zentest::WhenWindow("Confirm", [&](Gtk::Window& w) {
    asked = zentest::Texts(w);
    zentest::SaveScreenshot(w, "dialog-confirm");
    zentest::FocusWindow(w);
    zentest::Click(*zentest::FindWidget(w, "&No"));
  });
  // As the window manager's close button does.
  window->Frame().close();
  zentest::Pump();
  gBoColoresCambiados = false;
  EXPECT_NE(asked.find("Desea Guardar La Nueva Configuración de Colores de La Grilla"), std::string::npos)
      << asked;
  EXPECT_TRUE(window->Closed());
  EXPECT_FALSE(host->Loaded());
  EXPECT_FALSE(window->Frame().is_visible());
}

TEST_F(ReportWindow, TheColourDialogRecoloursTheGridAndHelpNamesItsFile) {
  Open();
  zentest::WhenWindow("Color", [](Gtk::Window& w) {
    zentest::SaveScreenshot(w, "dialog-colour");
    auto& chooser = dynamic_cast<Gtk::ColorChooserDialog&>(w);
    chooser.set_rgba(Gdk::RGBA("#ff8000"));
    zentest::FocusWindow(w);
    chooser.response(Gtk::RESPONSE_OK);
  });
  forms::gtk::Dispatch([this] { Form()->ColorFoco1Click(Form()->ColorFoco1); });
  zentest::Pump();
  gBoColoresCambiados = false;
  EXPECT_EQ(Form()->DBGFrm->ColorFoco, 0x0080FF) << "orange as the form library keeps it";
  Gtk::Widget& cells = *zentest::FindWidget(W("DBGFrm"), "DBGFrm.cells");
  EXPECT_EQ(zentest::PixelAt(cells, 400, 18 + 9), 0xFF8000u) << "the current row";

  std::string shown;
  zentest::WhenWindow("Ayuda", [&](Gtk::Window& w) {
    shown = zentest::Texts(w);
    zentest::SaveScreenshot(w, "dialog-help");
    zentest::FocusWindow(w);
    zentest::Key("Return");
  });
  forms::gtk::Dispatch([this] { Form()->BitBtnAyudaClick(nullptr); });
  EXPECT_NE(shown.find("ZNmTobrel.chm"), std::string::npos) << shown;
}

}  // namespace

namespace {

TEST_F(ReportWindow, ABlockedUserIsToldWhyAndTheFrameClosesAsTheApplicationEnds) {
  std::string told;
  zentest::WhenWindow("Reporte cadena de encargos", [&](Gtk::Window& w) {
    told = zentest::Texts(w);
    zentest::SaveScreenshot(w, "dialog-blocked");
    zentest::FocusWindow(w);
    zentest::Key("Return");
  });
  Open(Settings(suite::sample::kUserBlocked));
  EXPECT_NE(told.find("ZenvaR"), std::string::npos) << told;
  EXPECT_TRUE(forms::Application()->Terminated());
  // The menu's loop sees the end request at once: the module goes, and the frame.
  EXPECT_EQ(window->Run(), 0);
  EXPECT_TRUE(window->Closed());
  EXPECT_FALSE(host->Loaded());
}

}  // namespace
