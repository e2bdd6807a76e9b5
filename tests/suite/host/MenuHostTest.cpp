/*
 * Plays scripts against the menu host and checks the transcript it prints. The fixture's Run gives
 * a TMenuHost the load settings and a script, then returns its exit status with all the text; the
 * tests look for pieces of that text, mostly what the panels of FakeModule show after a command.
 * Status 0 means the script was played, 1 that the module did not load, and 2 that part of the
 * script could not be done. One test skips the module and hands a dialog straight to THostDriver.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "platform/forms/Forms.h"
#include "platform/rtl/Exceptions.h"
#include "suite/menuhost/MenuHost.h"
#include "tests/support/TempDir.h"

namespace {

using menuhost::TLoadSettings;
using menuhost::TMenuHost;

class MenuHost : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZEN_PARAMS", dir.file("token").c_str(), 1); }
  void TearDown() override { unsetenv("ZEN_PARAMS"); }

  static TLoadSettings Fake() {
    TLoadSettings s;
    s.module = "FakeModule";
    // Nine arguments, counted from 0 here. The one at index 6, "1C", is what the end request test
    // replaces to make the module ask for the end.
    s.args = {"", "LOCAL", "l0", "srv", "JPEREZ", "l2", "1C", "AND X", "menu;01/01/2027"};
    return s;
  }
  // Runs `script` and gives the host's exit status and transcript.
  std::pair<int, std::string> Run(const TLoadSettings& s, const std::string& script) {
    std::ostringstream out;
    int rc;
    {
      // The inner block destroys the host before the text is taken, so whatever it writes on its
      // way out is in the transcript. The stream is declared outside because it must outlive the
      // host.
      TMenuHost host(s, out);
      std::istringstream in(script);
      rc = host.RunScript(in);
    }
    return {rc, out.str()};
  }

  zentest::TempDir dir;
};

// Prints the whole transcript on failure, since the missing part alone would not show what the
// host did instead.
#define EXPECT_HAS(text, part) EXPECT_NE((text).find(part), std::string::npos) << (text)

TEST_F(MenuHost, ScriptPlaysThePersonAndPrintsWhatChanges) {
  // An answer stands before the click that opens its dialog, because the dialog is answered while
  // the click is still being handled. In "/tmp/informe.pdf | Save" the text to type comes before
  // the bar and the button after it. "company dos" is enough to pick "Empresa Dos".
  auto [rc, out] = Run(Fake(),
                       "# a person at the window\n"
                       "company dos\n"
                       "presentation Empleado\n"
                       "answer No\n"
                       "click BtnPregunta\n"
                       "answer /tmp/informe.pdf | Save\n"
                       "click BtnGuardar\n"
                       "answer Cancel\n"
                       "click BtnGuardar\n"
                       "key Enter\n"
                       "key Tab\n"
                       "resize 600 800\n"
                       "resize 500\n"
                       "unload\n"
                       "click BtnPregunta\n");
  EXPECT_EQ(rc, 0) << out;
  // The load: the arguments in order, the token the menu left, the panels.
  EXPECT_HAS(out, "pnlArgs: \"|LOCAL|l0|srv|JPEREZ|l2|1C|AND X|menu;01/01/2027\"");
  EXPECT_HAS(out, "pnlToken: \"token\"");
  EXPECT_HAS(out, "pnlMotor: \"\" clGreen");
  EXPECT_HAS(out, "cmbEmpresa: [Empresa Uno] | Empresa Dos");
  EXPECT_HAS(out, "RadioGroup1: ( ) Cadena ( ) Empleado");
  // Each command, and only what it changed.
  EXPECT_HAS(out, "> company dos\n-- changed:\n  pnlResultado: \"empresa Empresa Dos\"");
  EXPECT_HAS(out, "presentacion Empleado");
  // The answer "No" leads to the panel's "no" below, which shows that the button chosen reached
  // the module's handler.
  EXPECT_HAS(out, "[MessageDlg] Confirm\n    (question)\n    ¿Continuar?\n    [Yes] [No]\n  -> No");
  EXPECT_HAS(out, "pnlResultado: \"no\"");
  EXPECT_HAS(out, "[SaveDialog] Guardar como\n    \n    [Save] [Cancel]\n  typed: /tmp/informe.pdf\n  -> OK");
  EXPECT_HAS(out, "pnlResultado: \"guardar /tmp/informe.pdf\"");
  EXPECT_HAS(out, "pnlResultado: \"cancelado\"");
  EXPECT_HAS(out, "pnlResultado: \"tecla 13\"");
  // Tab moves the focus to the next control, and the host says where it went.
  EXPECT_HAS(out, "> key Tab\n-- changed:\n  Focus: cmbEmpresa\n");
  // Two numbers arrive as "600x800", while the single number of the second resize arrives as
  // "500".
  EXPECT_HAS(out, "pnlTamano: \"600x800\"");
  EXPECT_HAS(out, "; at most 582 high, any width\n");
  EXPECT_HAS(out, "pnlTamano: \"500\"");
  EXPECT_HAS(out, "== Module unloaded");
  // Nothing runs after the unload.
  EXPECT_EQ(out.find("BtnPregunta", out.find("== Module unloaded")), std::string::npos);
}

TEST_F(MenuHost, SettingsFileGivesTheArgumentsAndTheCall) {
  const std::string ini = dir.file("menu.ini");
  // The keys under Argumentos count from 1: 2=DCOM lands at index 1, 5=ANA at index 4 and 7=3D at
  // index 6, and the rest stay empty. Llamada=W shows up as the "W:" in front of the arguments,
  // and Token=0 as "no token". The temporary stream closes at the end of the statement, so the
  // file is complete before it is read.
  std::ofstream(ini) << "[Modulo]\r\nNombre=FakeModule\r\nToken=0\r\nLlamada=W\r\n"
                        "[Argumentos]\r\n2=DCOM\r\n5=ANA\r\n7=3D\r\n[Servidor]\r\nPuerto=4711\r\n";
  const TLoadSettings s = TLoadSettings::FromFile(ini);
  EXPECT_EQ(s.serverPort, 4711);
  // Zero and 65536 lie just outside the range of usable ports, and "47x" must not be read as 47.
  // The loop overwrites the file, but s was read before it and still holds the first settings for
  // the run below.
  for (const char* bad : {"0", "65536", "47x", "-1"}) {
    std::ofstream(ini) << "[Servidor]\r\nPuerto=" << bad << "\r\n";
    EXPECT_THROW(TLoadSettings::FromFile(ini), rtl::EConvertError) << bad;
  }
  auto [rc, out] = Run(s, "");
  EXPECT_EQ(rc, 0);
  EXPECT_HAS(out, "pnlArgs: \"W:|DCOM|||ANA||3D||\"");
  EXPECT_HAS(out, "pnlToken: \"no token\"");
  EXPECT_HAS(out, "== Module unloaded");
}

TEST_F(MenuHost, WhatThePersonCannotDoIsSaidAndCounted) {
  // A command that cannot be done does not stop the script: the commands after it are still tried,
  // and the status of 2 tells of the failures at the end.
  auto [rc, out] = Run(Fake(),
                       "click BtnOculto\n"
                       "click NoSuchButton\n"
                       "company Empresa Tres\n"
                       "dance\n"
                       "answer Maybe\n"
                       "click BtnPregunta\n");
  EXPECT_EQ(rc, 2);
  EXPECT_HAS(out, "(cannot do that: BtnOculto cannot be clicked now (hidden or disabled))");
  EXPECT_HAS(out, "(cannot do that: The window has no control NoSuchButton)");
  EXPECT_HAS(out, "(cannot do that: cmbEmpresa has no item Empresa Tres)");
  EXPECT_HAS(out, "(cannot do that: Unknown command dance)");
  // An answer that fits no button gets the default one, and is noted.
  EXPECT_HAS(out, "(the script's answer \"Maybe\" does not fit: no button Maybe)\n  -> Yes");
  // The handler of the hidden button must not have run; a refusal in the transcript would not
  // prove that alone.
  EXPECT_EQ(out.find("clicked hidden"), std::string::npos);
  EXPECT_HAS(out, "== Not everything in the script could be done");
}

// A dialog's lines go out one by one, each written before the next is made,
// so that a long report's pages are never all held as text; the layout is
// the one a whole list gets.
TEST(HostDriver, WritesADialogsLinesAsTheDialogMakesThem) {
  struct Long : forms::TDialog {
    std::ostringstream* out = nullptr;
    std::string Kind() const override { return "ReportPreview"; }
    std::vector<std::string> Describe() const override {
      // Fails the test if the driver asks for the list as a whole instead of line by line.
      ADD_FAILURE() << "the whole list was asked for";
      return {};
    }
    void DescribeEach(const std::function<void(const std::string&)>& line) const override {
      const std::vector<std::string> lines{"Vista previa", "2 pages", "[&Print] [Close]", "--- page 1 of 2 ---",
                                           "fila 1", "--- page 2 of 2 ---", "fila 2"};
      for (const std::string& l : lines) {
        line(l);
        // Checked straight after each call, so a driver that gathered the lines and wrote them
        // later would fail at the first. The button line is compared in its printed form, where
        // "[&Print]" has lost its "&".
        EXPECT_TRUE(out->str().ends_with(l.starts_with("[") ? "[Print] [Close]" : l)) << out->str();
      }
    }
    // No script answer is given to the driver, so Present must fall back on this one, printed as
    // "-> Close".
    int AnswerDefault() override { return forms::mrClose; }
  };
  std::ostringstream out;
  menuhost::THostDriver driver(out);
  Long dialog;
  dialog.out = &out;
  EXPECT_EQ(driver.Present(dialog), forms::mrClose);
  EXPECT_EQ(out.str(),
            "[ReportPreview] Vista previa\n    2 pages\n    [Print] [Close]\n    --- page 1 of 2 ---\n    fila 1\n"
            "    --- page 2 of 2 ---\n    fila 2\n  -> Close\n");
}

// Without a button named, select presses the selection button in front; an
// answer that no dialog asked for means the script went wrong.
TEST_F(MenuHost, SelectPressesTheButtonInFrontAndUnusedAnswersFail) {
  // At first button 1 is in front; "presentation Empleado" brings button 2 forward, so the second
  // select gives "seleccion 2". Naming DBQbe1 reaches button 1 all the same, and the plain click
  // answered with Cancelar gives "sin seleccion". The checks below do not follow that order.
  auto [rc, out] = Run(Fake(),
                       "select COD = 1\n"
                       "presentation Empleado\n"
                       "select COD = 2\n"
                       "select DBQbe1 COD = 3\n"
                       "answer Cancelar\n"
                       "click DBQbe1\n");
  EXPECT_EQ(rc, 0) << out;
  EXPECT_HAS(out, "pnlResultado: \"sin seleccion\"");
  EXPECT_HAS(out, "pnlResultado: \"seleccion 1 COD = 1\"");
  EXPECT_HAS(out, "pnlResultado: \"seleccion 2 COD = 2\"");
  EXPECT_HAS(out, "pnlResultado: \"seleccion 1 COD = 3\"");
  EXPECT_EQ(out.find("Not everything"), std::string::npos);

  // "company dos" opens no dialog that would use the answer, so it is left over. That alone turns
  // the status to 2, although the command itself is a valid one.
  std::tie(rc, out) = Run(Fake(), "answer export pdf | Close\ncompany dos\n");
  EXPECT_EQ(rc, 2);
  EXPECT_HAS(out, "== 1 answer was never asked for\n== Not everything in the script could be done\n");
}

TEST_F(MenuHost, ErrorOfAHandlerIsShownByTheApplication) {
  auto [rc, out] = Run(Fake(), "click BtnFallo\n");
  // An error shown in a message box counts as something the module did, not as a failure of the
  // script, so the status stays 0.
  EXPECT_EQ(rc, 0);
  EXPECT_HAS(out, "[MessageBox] ");
  EXPECT_HAS(out, "'x' is not a valid integer value.");
}

TEST_F(MenuHost, MissingModuleIsReported) {
  TLoadSettings s = Fake();
  s.module = "NoSuchModule";
  auto [rc, out] = Run(s, "company uno\n");
  // Differs from the 2 of a script that was only partly done, so a caller can tell that the module
  // never loaded.
  EXPECT_EQ(rc, 1);
  EXPECT_HAS(out, "The module NoSuchModule could not be loaded.");
}

// Last: the application object stays asked to end for the rest of the process.
TEST_F(MenuHost, EndRequestStopsTheScriptAndUnloads) {
  TLoadSettings s = Fake();
  s.args[6] = "BLOQUEADO";
  // "answer OK" fits the box's only button, although that is labelled Aceptar. The company command
  // is never played, and the status is still 0, because stopping at the module's request is no
  // failure.
  auto [rc, out] = Run(s, "answer OK\ncompany dos\n");
  EXPECT_EQ(rc, 0);
  EXPECT_HAS(out, "[MessageBox] Reporte de prueba\n    (error)\n    ZenvaR\n    Usuario bloqueado\n"
                  "    [Aceptar]\n  -> Aceptar");
  EXPECT_HAS(out, "== The application was asked to end");
  EXPECT_EQ(out.find("> company dos"), std::string::npos);
  EXPECT_HAS(out, "== Module unloaded");
  EXPECT_TRUE(forms::Application()->Terminated());
}

}  // namespace
