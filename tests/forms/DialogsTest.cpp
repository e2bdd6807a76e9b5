/*
 * Opens message, colour and save dialogs and checks the answer their callers get. The first test
 * makes no driver and gets the default button. The others make a TScriptedDriver, where each Then
 * queues the answer for one dialog and History keeps the dialogs in the order shown. A dialog with
 * nothing queued gets its default answer.
 */
#include "platform/forms/Dialogs.h"

#include <gtest/gtest.h>

using namespace forms;

namespace {

TEST(Dialogs, DefaultDriverPressesTheDefaultButton) {
  struct Case {
    TMsgDlgButtons buttons;
    int expected;
  } dlg[] = {{Buttons({mbOK}), mrOk},
             {mbYesNo, mrYes},
             {mbOKCancel, mrOk},
             {Buttons({mbNo, mbCancel}), mrNo},
             {mbAbortRetryIgnore, mrAbort}};
  for (const Case& c : dlg) EXPECT_EQ(MessageDlg("x", mtConfirmation, c.buttons), c.expected);
  struct BoxCase {
    unsigned flags;
    int expected;
  } box[] = {{MB_OK, IDOK}, {MB_YESNO, IDYES}, {MB_YESNO | MB_DEFBUTTON2, IDNO},
             {MB_OKCANCEL | MB_ICONSTOP, IDOK}, {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}};
  // MB_DEFBUTTON2 moves the default to No, but Retry/Cancel has no third button, so MB_DEFBUTTON3
  // falls back to the first.
  for (const BoxCase& c : box) EXPECT_EQ(Application()->MessageBox("x", "t", c.flags), c.expected);
}

TEST(Dialogs, ScriptedDriverRecordsWhatWasShownAndAnswers) {
  TScriptedDriver driver;
  Application()->Title = "Reporte cadena de encargos";
  driver.Then([](TDialog& d) { return static_cast<TMessageDialog&>(d).Press("No"); });
  EXPECT_EQ(MessageDlg("Desea Guardar La Nueva Configuración de Colores de La Grilla", mtConfirmation,
                       mbYesNo),
            mrNo);
  // Nothing is queued, so the default answer closes it. The \r splits the text into two recorded
  // lines, and the heading is the application's title.
  ShowMessage("ZenvaR\rNo Existe Usuario de Conexión a ZenvaR!!");
  ASSERT_EQ(driver.History().size(), 2u);
  EXPECT_EQ(driver.History()[0].lines,
            (std::vector<std::string>{"Confirm", "(question)",
                                      "Desea Guardar La Nueva Configuración de Colores de La Grilla",
                                      "[&Yes] [&No]"}));
  EXPECT_EQ(driver.History()[1].lines,
            (std::vector<std::string>{"Reporte cadena de encargos", "ZenvaR",
                                      "No Existe Usuario de Conexión a ZenvaR!!", "[OK]"}));
  driver.Then([](TDialog& d) { return static_cast<TMessageDialog&>(d).Press("Retry"); });
  // The box has only an OK button, so pressing "Retry" throws, and the error passes through
  // MessageDlg to the caller.
  EXPECT_THROW(MessageDlg("x", mtError, Buttons({mbOK})), rtl::EInvalidOperation);
  Application()->Title.clear();
}

TEST(Dialogs, CommonDialogsKeepTheirAnswerOnlyWhenConfirmed) {
  TScriptedDriver driver;
  rtl::TComponent owner;
  TColorDialog colors(&owner);
  colors.Color = clWhite;
  driver.Then([&](TDialog&) {
    colors.Color = clRed;  // the user picks red, then cancels: the caller ignores Color
    return mrCancel;
  });
  EXPECT_FALSE(colors.Execute());

  TSaveDialog save(&owner);
  save.DefaultExt = "txt";
  save.Filter = "Todos los Archivos|*.*|Texto|*.txt|DBase|*.dbf";
  save.Title = "ZenvaR - Exportar ";
  EXPECT_FALSE(save.Execute());  // nothing typed: saving needs a name
  driver.Then([&](TDialog&) {
    // The dot belongs to the folder, so the name still counts as having no extension and gets
    // ".txt".
    save.FileName = "c:\\datos.v1\\cadena";
    return mrOk;
  });
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, "c:\\datos.v1\\cadena.txt");
  EXPECT_EQ(save.FilterEntries().size(), 3u);
  EXPECT_EQ(save.FilterEntries()[2].second, "*.dbf");
  // Entry 0 is the cancelled colour dialog; entry 1 is the save dialog nothing was typed into,
  // which is recorded too.
  EXPECT_EQ(driver.History()[1].lines[0], "ZenvaR - Exportar ");

  // What a script types into them.
  driver.Then([](TDialog& d) { return d.Enter("nonsense") ? mrOk : mrCancel; });
  EXPECT_FALSE(colors.Execute());
  driver.Then([](TDialog& d) { return d.Enter("$000080FF") ? mrOk : mrCancel; });
  EXPECT_TRUE(colors.Execute());
  EXPECT_EQ(colors.Color, 0x000080FF);
  driver.Then([](TDialog& d) { return d.Enter("c:\\otro") ? mrOk : mrCancel; });
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, "c:\\otro.txt");
  TMessageDlgDialog message("x", mtError, Buttons({mbOK}), 0);
  EXPECT_FALSE(static_cast<TDialog&>(message).Enter("anything"));
}

}  // namespace
