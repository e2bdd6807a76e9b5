/*
 * Drives real dialogs through the GTK driver the way a person would, with clicks, keys and typed
 * text, and checks what the modal call gives back. A modal call does not return until the dialog
 * is answered, so each test first queues the person's part with Later or WhenWindow and only then
 * opens the dialog. The same pattern covers message boxes, the generic dialog, a registered view
 * and the save dialog; the mnemonic test alone needs no window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/gtk/GtkUI.h"
#include "tests/forms/gtk/Xvfb.h"
#include "tests/support/TempDir.h"

using namespace forms;

namespace {

class Dialogs : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test waits for a window
  // without a display.
  void SetUp() override { ASSERT_TRUE(zentest::StartWindows()); }
  gtk::TGtkDriver driver;
};

// A dialog of a kind the driver has no view of: it takes typed lines.
class Lines : public TDialog {
 public:
  std::string Kind() const override { return "Lineas"; }
  std::vector<std::string> Describe() const override {
    std::vector<std::string> d{"Líneas"};
    for (const std::string& l : typed) d.push_back("- " + l);
    return d;
  }
  // What RunModal gives back once Aceptar is clicked; Cancelar and Escape give mrCancel instead.
  int AnswerDefault() override { return 7; }
  bool Enter(const std::string& line) override {
    // The empty check comes first because line[0] is read next. A refused line is not stored: of
    // "COD_EMPL = 5" and "!no", typed keeps only the first.
    if (line.empty() || line[0] == '!') return false;
    typed.push_back(line);
    return true;
  }
  std::vector<std::string> typed;
};

TEST_F(Dialogs, AMessageDialogIsAnsweredByTheButtonThePersonClicks) {
  zentest::Later([] {
    Gtk::Window* w = zentest::WaitForWindow("Confirm");
    ASSERT_NE(w, nullptr);
    zentest::SaveScreenshot(*w, "dialog-message");
    Gtk::Widget* no = zentest::FindWidget(*w, "&No");
    ASSERT_NE(no, nullptr);
    zentest::FocusWindow(*w);
    zentest::Click(*no);
  });
  EXPECT_EQ(MessageDlg("¿Continuar?", mtConfirmation, mbYesNo), mrNo);

  // The keyboard answers too: Return presses the default button (Yes).
  zentest::Later([] {
    Gtk::Window* w = zentest::WaitForWindow("Confirm");
    ASSERT_NE(w, nullptr);
    zentest::FocusWindow(*w);
    zentest::Key("Return");
  });
  EXPECT_EQ(MessageDlg("¿Continuar?", mtConfirmation, mbYesNo), mrYes);
}

TEST_F(Dialogs, AnUnknownKindGetsTheGenericDialogThatTakesTypedLines) {
  Lines dialog;
  zentest::Later([] {
    Gtk::Window* w = zentest::WaitForWindow("Líneas");
    ASSERT_NE(w, nullptr);
    zentest::FocusWindow(*w);
    zentest::Type("COD_EMPL = 5");
    zentest::Key("Return");
    zentest::Type("!no");
    zentest::Key("Return");
    zentest::SaveScreenshot(*w, "dialog-generic");
    zentest::Click(*zentest::FindWidget(*w, "&Aceptar"));
  });
  EXPECT_EQ(RunModal(dialog), 7);
  EXPECT_EQ(dialog.typed, (std::vector<std::string>{"COD_EMPL = 5"}));

  zentest::Later([] {
    Gtk::Window* w = zentest::WaitForWindow("Líneas");
    ASSERT_NE(w, nullptr);
    zentest::FocusWindow(*w);
    zentest::Click(*zentest::FindWidget(*w, "&Cancelar"));
  });
  EXPECT_EQ(RunModal(dialog), mrCancel);
}

TEST_F(Dialogs, ARegisteredViewShowsItsKindAndTheGenericDialogComesBackWithoutIt) {
  Lines dialog;
  std::string seen;
  // The view stands in for the whole dialog: no window opens, and its 42 becomes RunModal's
  // result. It holds seen by reference, so it must be unregistered before this test ends.
  gtk::RegisterDialogView("Lineas", [&](TDialog& d, Gtk::Window*) {
    seen = d.Describe().front();
    return 42;
  });
  EXPECT_TRUE(gtk::HasDialogView("Lineas"));
  EXPECT_EQ(RunModal(dialog), 42);
  EXPECT_EQ(seen, "Líneas");
  gtk::UnregisterDialogView("Lineas");
  zentest::Later([] {
    Gtk::Window* w = zentest::WaitForWindow("Líneas");
    ASSERT_NE(w, nullptr);
    zentest::FocusWindow(*w);
    zentest::Key("Escape");
  });
  EXPECT_EQ(RunModal(dialog), mrCancel);
}

TEST(Mnemonics, AcceleratorMarksBecomeTheToolkitsAndUnderscoresStayLiteral) {
  // A single & marks the accelerator and becomes GTK's _, while && stands for a literal &. GTK
  // would read a lone _ as a mark too, so COD_EMPL must come out with its underscore doubled.
  const std::pair<const char*, const char*> cases[] = {
      {"&Preliminar", "_Preliminar"}, {"Ay&uda", "Ay_uda"}, {"A && B", "A & B"},
      {"COD_EMPL", "COD__EMPL"},      {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(gtk::Mnemonic(in), out) << in;
}

}  // namespace

namespace {

TEST_F(Dialogs, TheSaveDialogTakesTheNameTypedWithTheDefaultExtension) {
  zentest::TempDir dir;
  TSaveDialog save(nullptr);
  save.Title = "ZenvaR - Exportar ";
  save.Filter = "Todos los Archivos|*.*|Texto|*.txt";
  // Counts from 1: the filter string holds pairs of name and pattern split by |, so 2 picks Texto
  // with *.txt.
  save.FilterIndex = 2;
  save.DefaultExt = "txt";
  save.InitialDir = dir.str();
  std::string filters;
  zentest::WhenWindow("ZenvaR - Exportar ", [&](Gtk::Window& w) {
    // The cast to a reference throws if the window is not a file chooser, so a wrong window cannot
    // pass unnoticed.
    for (const auto& f : dynamic_cast<Gtk::FileChooser&>(w).list_filters()) filters += f->get_name() + ";";
    filters += "chosen " + dynamic_cast<Gtk::FileChooser&>(w).get_filter()->get_name();
    zentest::FocusWindow(w);
    // Typed without an extension; DefaultExt has to turn it into informe.txt.
    zentest::Type("informe");
    // The chooser reads its folder on a thread of its own: it saves once
    // its button says it can.
    Gtk::Button* save = zentest::FindButton(w, "Guardar");
    ASSERT_NE(save, nullptr);
    zentest::PumpUntil([save] { return save->is_sensitive(); });
    zentest::Key("Return");
  });
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, dir.file("informe.txt"));
  EXPECT_EQ(filters, "Todos los Archivos (*.*);Texto (*.txt);chosen Texto (*.txt)");
}

}  // namespace
