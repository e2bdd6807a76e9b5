// What the base report form does while the user works: company change,
// closing, modal dialogs, keys, resizing, errors, the about box, help, grid
// colours, exports and preview hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "package/TFrmGnAcerc.h"
#include "platform/forms/Dialogs.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Paths.h"
#include "shell/UPARAREP.h"
#include "suite/database/SampleData.h"
#include "tests/shell/ServerFixture.h"
#include "tests/support/FileLimits.h"
#include "tests/support/TempDir.h"

using namespace forms;
namespace sample = suite::sample;

namespace {

/// A form after a complete start-up of an audit user (three companies).
class Sesion : public zentest::ServerFixture {
 protected:
  // A skip in the base SetUp ends just that function, so IsSkipped has to be asked before more is
  // done here. The start-up's driver lives in this function alone, leaving each test free to
  // install its own.
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    config_.MenuTokenRequired = false;
    Arrancar();
    Cargar(sample::kUserAudit, "1A");
    TScriptedDriver driver;
    f_ = Mostrar();
    ASSERT_TRUE(driver.History().empty()) << driver.Transcript();
  }
  void TearDown() override {
    // The form goes first, while what the base fixture takes down is still in place.
    f_.reset();
    ServerFixture::TearDown();
  }
  std::unique_ptr<TfrmFormaReporte> f_;
};

// Walks a change from company 1 to 2 and back. Selecting an item tells the server and updates the
// globals, the selection button, the panel colours and the company record; the panels take
// clInfoBk while the company differs from the login's.
TEST_F(Sesion, CompanyChangeTellsTheServerOnceAndColoursThePanels) {
  const int antes = Contar("AsignaEmpresa");
  const TColor lampara = f_->pnlMotor->Color();
  f_->cmbEmpresa->Select(1);
  EXPECT_EQ(Contar("AsignaEmpresa"), antes + 1);
  const zentest::Llamada& ultima = llamadas_.back();
  ASSERT_TRUE(ultima.primero.IsArray());
  EXPECT_EQ(ultima.primero.ArrayLength(), 1);
  EXPECT_EQ(ultima.primero[0].VarType(), rtl::varInteger);
  EXPECT_EQ(ultima.primero[0].AsInteger(), 2);
  EXPECT_EQ(gStCodEmpresa, "2");
  EXPECT_EQ(Application()->Tag, 2);
  EXPECT_EQ(f_->DBQbe1->CodEmpresa, "2");
  // 1=0 is false for each row, so a query with this condition appended returns nothing.
  EXPECT_EQ(f_->DBQbe1->CondicionExtra(), " AND 1=0 ");
  for (TPanel* p : {f_->PnlHint, f_->pnlUsuario, f_->pnlPrograma, f_->pnlEmpresa})
    EXPECT_EQ(p->Color(), clInfoBk) << p->Name();
  EXPECT_EQ(f_->pnlMotor->Color(), lampara) << "the lamp is not part of it";

  // The company record is asked for with the company as a small integer.
  const data::TProviderRequest& pedido = espias_.pedidos.back();
  EXPECT_EQ(pedido.ProviderName, "DtsGnEmpre");
  ASSERT_EQ(pedido.Params.size(), 1u);
  EXPECT_EQ(pedido.Params[0].DataType, data::ftSmallint);
  EXPECT_EQ(pedido.Params[0].Value.AsInteger(), 2);
  EXPECT_EQ(f_->CdsGnEmpre->FieldByName("COD_EMPR")->AsInteger(), 2);
  EXPECT_EQ(f_->dbtEmpresa->Caption(), f_->CdsGnEmpre->FieldByName("INI_EMPR")->AsString());

  f_->cmbEmpresa->Select(0);  // back to the login company
  for (TPanel* p : {f_->PnlHint, f_->pnlUsuario, f_->pnlPrograma, f_->pnlEmpresa})
    EXPECT_EQ(p->Color(), clBtnFace) << p->Name();
}

// Shows the order of the steps by where each failure leaves them: the code is stored first, then
// converted to a number, then sent to the server, and the selection button is updated after the
// server agrees. "dos" fails at the conversion, 77 at the server.
TEST_F(Sesion, CompanyChangeFailures) {
  // A code that is not a number: the text is kept, nothing else moves.
  f_->cmbEmpresa->Codigos().Put(1, "dos");
  const int antes = Contar("AsignaEmpresa");
  EXPECT_THROW(f_->cmbEmpresa->Select(1), rtl::EConvertError);
  EXPECT_EQ(gStCodEmpresa, "dos");
  EXPECT_EQ(Application()->Tag, 1);
  EXPECT_EQ(Contar("AsignaEmpresa"), antes);
  // The server refuses a company the user has no rights on.
  f_->cmbEmpresa->Codigos().Put(1, "77");
  EXPECT_THROW(f_->cmbEmpresa->Select(1), data::EOleException);
  EXPECT_EQ(f_->DBQbe1->CodEmpresa, "1") << "the button keeps the old company";
}

TEST_F(Sesion, ServersErrorsReachTheErrorLibraryByTheirKind) {
  // A provider the server does not have fails the dataset; a method it does
  // not have fails the connection's late-bound call.
  auto* datos = f_->Create<data::TClientDataSet>("QryNoExiste");
  datos->ProviderName = "DtsPNoExiste";
  datos->SetRemoteServer(f_->DCOMCnction);
  const std::function<void()> fallos[] = {
      [&] { datos->Open(); },
      [&] { f_->DCOMCnction->AppServer().Call("NoExiste"); },
  };
  const char* tipos[] = {"(D)", "(X)"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(tipos[i]);
    TScriptedDriver driver;
    // Dispatch runs the function as an event of the form, so an exception ends in the handler the
    // start-up bound instead of leaving the test.
    Application()->Dispatch(fallos[i], f_.get());
    const auto errores = Errores(driver);
    ASSERT_EQ(errores.size(), 1u) << driver.Transcript();
    EXPECT_NE(errores[0].find(tipos[i]), std::string::npos) << errores[0];
  }
}

// Closing reports the program's name through ActualizarSalidas. With the line cut the server
// cannot be told, and the close still has to finish without an error or a dialog.
TEST_F(Sesion, ClosingTellsTheServerAndSurvivesABrokenLine) {
  const int antes = Contar("ActualizarSalidas");
  f_->Close();
  EXPECT_EQ(Contar("ActualizarSalidas"), antes + 1);
  EXPECT_EQ(llamadas_.back().primero.AsString(), "ZNmTobrel");

  espias_.cortado = true;
  TScriptedDriver driver;
  EXPECT_NO_THROW(f_->Close());
  EXPECT_TRUE(driver.History().empty()) << "nothing is asked without changed colours";
}

// Follows the changed-colours flag: a cancelled dialog leaves it off, an accepted one sets it, and
// closing with it set asks whether to write the colours. No leaves no file, Yes writes all three.
TEST_F(Sesion, ChangedColoursAreOfferedAndWrittenToTheSettingsFile) {
  const std::string textos = rtl::MapPath(kArchivoTextos);
  {
    TScriptedDriver driver;
    driver.ThenResult(mrCancel);  // the colour dialog
    f_->ColorFoco1Click(f_->ColorFoco1);
    EXPECT_FALSE(gBoColoresCambiados) << "a cancelled dialog changes nothing";
    driver.Then([](TDialog& d) {
      dynamic_cast<TColorDialog&>(d).Color = clRed;
      return mrOk;
    });
    f_->ColorFilaA1Click(f_->ColorFilaA1);
    EXPECT_EQ(f_->DBGFrm->ColorFilaA, clRed);
    EXPECT_TRUE(gBoColoresCambiados);
    driver.Then([](TDialog& d) {
      dynamic_cast<TColorDialog&>(d).Color = 0x123456;
      return mrOk;
    });
    // Texto1 matches none of the grid's colours, so the accepted 0x123456 goes nowhere and the
    // focus colour keeps its clBlue.
    f_->CustomColor(f_->Texto1);  // not a colour item: the flag only
    EXPECT_EQ(f_->DBGFrm->ColorFoco, clBlue);
  }
  {
    TScriptedDriver driver;
    driver.ThenResult(mrNo);
    f_->Close();
    ASSERT_EQ(driver.History().size(), 1u);
    EXPECT_NE(
        driver.Transcript().find("Desea Guardar La Nueva Configuración de Colores de La Grilla"),
        std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(textos));
  }
  {
    TScriptedDriver driver;
    driver.ThenResult(mrYes);
    f_->Close();
    // The colours are stored by name; ColorFilaB and ColorFoco were not changed, yet they are
    // written too.
    rtl::TIniFile ini(kArchivoTextos);
    EXPECT_EQ(ini.ReadString("GRILLA", "ColorFilaA", ""), "clRed");
    EXPECT_EQ(ini.ReadString("GRILLA", "ColorFilaB", ""), "clWhite");
    EXPECT_EQ(ini.ReadString("GRILLA", "ColorFoco", ""), "clBlue");
  }
  // Switching colouring off and back to the defaults needs no dialog.
  gBoColoresCambiados = false;
  TScriptedDriver driver;
  f_->DesactivarColores1Click(nullptr);
  EXPECT_FALSE(f_->DBGFrm->ColoresActivos);
  EXPECT_TRUE(gBoColoresCambiados);
  f_->ColoresDefault1Click(nullptr);
  EXPECT_TRUE(f_->DBGFrm->ColoresActivos);
  EXPECT_EQ(f_->DBGFrm->ColorFilaB, pkg::TZenvarDBgrid::DefaultColorFilaB);
  EXPECT_TRUE(driver.History().empty());

  // A settings file that cannot be written stops the close before the server is told.
  std::filesystem::remove(textos);
  std::filesystem::remove_all(std::filesystem::path(textos).parent_path());
  // A plain file under the folder's name keeps the folder from being made again. The temporary
  // stream closes at the end of the statement, so the file is there before the form's close
  // begins.
  std::ofstream(std::filesystem::path(textos).parent_path()) << "a file where the folder goes";
  const int antes = Contar("ActualizarSalidas");
  driver.ThenResult(mrYes);
  EXPECT_THROW(f_->Close(), rtl::Exception);
  EXPECT_EQ(Contar("ActualizarSalidas"), antes);
}

// Both flags start as true, the opposite of what is expected, so the checks also prove that the
// dialog's script ran. The grid is looked at separately because its own Enabled has to change, not
// just the form's.
TEST_F(Sesion, ModalDialogsDisableTheFormAndItsGrids) {
  bool formaDurante = true, grillaDurante = true;
  TScriptedDriver driver;
  driver.Then([&](TDialog&) {
    formaDurante = f_->Enabled();
    grillaDurante = f_->DBGFrm->Enabled();
    return mrOk;
  });
  ShowMessage("hola");
  EXPECT_FALSE(formaDurante);
  EXPECT_FALSE(grillaDurante);
  EXPECT_TRUE(f_->Enabled());
  EXPECT_TRUE(f_->DBGFrm->Enabled());
  EXPECT_GE(driver.ProcessMessagesCalls(), 2);
}

// Opened twice, since the box is held in the global FrmGnAcerc: a second click has to create a new
// one after the first was freed.
TEST_F(Sesion, AboutBoxShowsTheSessionsIdentity) {
  TScriptedDriver driver;
  f_->ImgZenvar->Click();
  f_->ImgZenvar->Click();
  ASSERT_EQ(driver.History().size(), 2u);
  const std::string t = driver.Transcript();
  for (const char* v : {"Reporte cadena de encargos", "ZNmTobrel", "Menu", "1.0.0"})
    EXPECT_NE(t.find(v), std::string::npos) << v;
  EXPECT_NE(t.find(gStFechaInicio), std::string::npos);
  EXPECT_EQ(pkg::FrmGnAcerc.get(), nullptr) << "each box is freed when it closes";
}

TEST_F(Sesion, NotesIconFollowsTheNotesKeptByTheServer) {
  // A copy of the glyph without notes, kept to prove that emptying the notes brings the same
  // picture back.
  const forms::TBitmap sinNotas = f_->NotasZenvar->Glyph();
  f_->NotasZenvar->GrabarNotas("revisar la cadena 12");
  f_->NotasZenvarClick(f_->NotasZenvar);
  EXPECT_FALSE(f_->NotasZenvar->Glyph().Empty());
  EXPECT_NE(f_->NotasZenvar->Glyph(), sinNotas);
  EXPECT_EQ(f_->NotasZenvar->NumGlyphs, 2) << "the count set before stays";
  f_->NotasZenvar->GrabarNotas("");
  f_->NotasZenvarClick(f_->NotasZenvar);
  EXPECT_EQ(f_->NotasZenvar->Glyph(), sinNotas);
}

TEST_F(Sesion, QbeMenuItemPressesTheSelectionButton) {
  TScriptedDriver driver;
  driver.ThenResult(mrCancel);
  auto datos = std::make_unique<pkg::YClientDataSet>(nullptr);
  data::NewField<data::TIntegerField>(datos.get(), "", datos.get(), "COD_EMPL");
  f_->DBQbe1->SetDataset(datos.get());
  EXPECT_TRUE(f_->IsShortCut(ShortCut('Q', ssCtrl)));
  ASSERT_EQ(driver.History().size(), 1u);
  EXPECT_EQ(driver.History()[0].kind, "QbeSelection");
  // Detached before datos is freed at the end of the test, as the form lives on until TearDown.
  f_->DBQbe1->SetDataset(nullptr);
}

// The start-up hangs on showing the form, so hiding and showing it logs in again under a new
// session. The export menu grows too: two items per showing makes 3 + 2 + 2 = 7.
TEST_F(Sesion, ShowingAgainRunsTheWholeStartUpAgain) {
  const int logins = Contar("ProgramLogin");
  const int32_t sesion = gInSesion;
  f_->Hide();
  TScriptedDriver driver;
  f_->Show();
  EXPECT_TRUE(driver.History().empty()) << driver.Transcript();
  EXPECT_EQ(Contar("ProgramLogin"), logins + 1);
  EXPECT_NE(gInSesion, sesion) << "a new session";
  EXPECT_EQ(f_->Exportar1->Count(), 7) << "two more run-time items each time";
}

TEST_F(Sesion, RemoteFunctionGoesThroughTheFormsConnection) {
  // Both outputs start with old text, so a call that leaves one untouched is noticed; on success
  // the error has to come back empty.
  rtl::OleVariant salida("viejo");
  std::string error = "viejo";
  const int estado = f_->ExecRemoteFunction(
      "DiviPol", rtl::VarArrayOf({rtl::Variant(int32_t{999})}), salida, error);
  EXPECT_EQ(estado, 0) << error;
  ASSERT_TRUE(salida.IsArray());
  EXPECT_EQ(salida[0].AsString(), "NO EXISTE");
  EXPECT_EQ(error, "");
}

// --- without a server ------------------------------------------------------------

class Forma : public zentest::SessionFixture {};

// Checks which letter each class of exception gets, from conversion errors (C) to a missing
// exception object (G). EDBClient shares (D) with EDatabaseError, while EOleException falls under
// (X) like a plain Exception.
TEST_F(Forma, ErrorKindsHandedToTheErrorLibrary) {
  auto f = NuevaForma();
  f->NotasZenvar->TituloForma = "Reporte cadena de encargos";
  rtl::EConvertError conversion("'x' is not a valid integer value");
  rtl::EDatabaseError base("Field 'X' not found");
  data::EDBClient cliente("proveedor");
  data::EOleException servidor("Unknown name: X");
  rtl::EOutOfResources recursos("Out of system resources");
  rtl::Exception otra("otra");
  struct Case {
    rtl::Exception* e;
    const char* tipo;
  } cases[] = {{&conversion, "(C)"}, {&base, "(D)"}, {&cliente, "(D)"}, {&servidor, "(X)"},
               {&recursos, "(R)"},   {&otra, "(X)"}, {nullptr, "(G)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tipo);
    TScriptedDriver driver;
    Screen()->SetCursor(crHourGlass);
    f->AppException(nullptr, c.e);
    ASSERT_EQ(driver.History().size(), 1u);
    EXPECT_EQ(driver.History()[0].kind, "ErrorDialog");
    EXPECT_EQ(driver.History()[0].lines[0], "Reporte cadena de encargos");
    EXPECT_NE(driver.Transcript().find(c.tipo), std::string::npos) << driver.Transcript();
    if (c.e) {
      EXPECT_NE(driver.Transcript().find(c.e->Message), std::string::npos);
    }
    EXPECT_EQ(Screen()->Cursor(), crDefault);
  }
  // Out of memory is not shown: it is raised again.
  rtl::EOutOfMemory memoria("Out of memory");
  TScriptedDriver driver;
  Screen()->SetCursor(crHourGlass);
  EXPECT_THROW(f->AppException(nullptr, &memoria), rtl::EOutOfMemory);
  EXPECT_TRUE(driver.History().empty());
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}

// The form takes over the application's events and gives them back when destroyed; a handler left
// behind would point into a freed form.
TEST_F(Forma, ApplicationEventsGoBackToTheHostsWhenTheFormGoes) {
  bool delAnfitrion = false;
  Application()->OnException = [&](rtl::TObject*, rtl::Exception*) { delAnfitrion = true; };
  {
    auto f = NuevaForma();
    f->AsignarEventosAplicacion();
    // The second binding must not store the form's own handlers as the host's, or the destructor
    // would restore those.
    f->AsignarEventosAplicacion();  // a second showing binds them again
    Application()->SetHint("sobre el logo");
    EXPECT_EQ(f->PnlHint->Caption(), "sobre el logo");
  }
  rtl::Exception e("despues");
  Application()->HandleException(nullptr, &e);
  EXPECT_TRUE(delAnfitrion);
  EXPECT_FALSE(Application()->OnHint);
  Application()->SetHint("nadie escucha");
}

// The missing user is checked first: although the call says the user is blocked, just the dialog
// about the user appears. Once a user code is set, the blocked flag decides.
TEST_F(Forma, AccessCheckWithoutUserShowsOnlyItsDialog) {
  auto f = NuevaForma();
  TScriptedDriver driver;
  EXPECT_FALSE(f->ValidarAcceso("bloqueado", true));
  ASSERT_EQ(driver.History().size(), 1u);
  EXPECT_EQ(driver.History()[0].kind, "MessageDlg");
  EXPECT_NE(driver.Transcript().find("No Existe Usuario de Conexión a ZenvaR!!"),
            std::string::npos);
  gStCodUsuario = "JP";
  EXPECT_TRUE(f->ValidarAcceso("", false));

  // A blocked user whose message cannot be shown gets the general one.
  TScriptedDriver fallido;
  fallido.Then([](TDialog&) -> int { throw rtl::EOutOfResources("sin ventanas"); });
  EXPECT_FALSE(f->ValidarAcceso("bloqueado", true));
  ASSERT_EQ(fallido.History().size(), 2u) << "the server's message, then the general one";
  EXPECT_NE(
      fallido.Transcript().find("Verifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"),
      std::string::npos)
      << fallido.Transcript();
}

// Goes through the three stages of the look-up: no help.ini, a file without this module's entry,
// and an entry that is found. The module NM matches the second and third letters of ZNmTobrel in
// capitals.
TEST_F(Forma, HelpFileFoundThroughTheSuitesHelpSettings) {
  auto f = NuevaForma();
  gStCodPrograma = "ZNmTobrel";
  {
    TScriptedDriver driver;
    f->BitBtnAyudaClick(nullptr);
    EXPECT_NE(driver.Transcript().find(
                  "Archivo c:\\Zenvar\\Version\\help.ini | No Existe en el Disco Duro!!"),
              std::string::npos)
        << driver.Transcript();
  }
  rtl::TIniFile ayudas(kArchivoAyudas);
  ayudas.WriteString("AYUDAS", "XX", "otro.chm");
  {
    TScriptedDriver driver;
    f->BitBtnAyudaClick(nullptr);
    ASSERT_EQ(driver.History().size(), 1u);
    EXPECT_EQ(driver.History()[0].lines.back().find("Para Modulo NM"), std::string::npos);
    EXPECT_NE(driver.Transcript().find(
                  "No Existe Seccion en Archivo c:\\Zenvar\\Version\\help.ini | Para Modulo NM"),
              std::string::npos)
        << driver.Transcript();
  }
  ayudas.WriteString("AYUDAS", "NM", "nomina.chm");
  TScriptedDriver driver;
  f->BitBtnAyudaClick(nullptr);
  EXPECT_EQ(Application()->HelpFile, "nomina.chm");
  ASSERT_EQ(driver.History().size(), 1u);
  EXPECT_EQ(driver.History()[0].kind, "Help");
}

// Tab is turned into a focus move by the form, except when a grid has the focus; there it has to
// stay with the grid.
TEST_F(Forma, TabMovesTheFocusUnlessAGridHasIt) {
  auto f = NuevaForma();
  f->EdtTitulo->SetFocus();
  f->PressKey('\t');
  EXPECT_NE(f->ActiveControl(), f->EdtTitulo);
  f->EdtTitulo->SetFocus();
  f->PressKey('\t', ssShift);
  EXPECT_EQ(f->ActiveControl(), f->cmbEmpresa) << "Shift+Tab goes backwards";

  f->DBGFrm->Columns().Add()->SetFieldName("A");
  f->DBGFrm->Columns().Add()->SetFieldName("B");
  f->DBGFrm->SetFocus();
  f->PressKey('\t');
  EXPECT_EQ(f->ActiveControl(), f->DBGFrm);
  EXPECT_EQ(f->DBGFrm->SelectedIndex(), 1) << "the grid moves between its cells";
  char otra = 'x';
  // Called directly with a key other than Tab: the character is passed by reference, so a handler
  // that swallowed it would change it.
  f->FormKeyPress(f.get(), otra);
  EXPECT_EQ(otra, 'x');
}

// A height loses 18 and a width loses 2: 600 becomes 582 and 800 becomes 798. A height of 18 gives
// 0, which in Constraints stands for no limit.
TEST_F(Forma, ResizeCallsSetTheLimits) {
  auto f = NuevaForma();
  f->CambiarAltura(600);
  EXPECT_EQ(f->Constraints().MaxHeight, 582);
  f->CambiarTamano(600, 800);
  EXPECT_EQ(f->Constraints().MaxHeight, 582);
  EXPECT_EQ(f->Constraints().MaxWidth, 798);
  f->CambiarAltura(18);
  EXPECT_EQ(f->Constraints().MaxHeight, 0) << "no limit";
}

class Exportacion : public zentest::SessionFixture {
 protected:
  // Builds a dataset with five fields, one of them calculated, and three rows, and puts it behind
  // the form's data source. act_usua is in lower case and ACT_HORA in capitals, which lets the
  // tests tell which of the two the field choice drops.
  void SetUp() override {
    SessionFixture::SetUp();
    f_ = NuevaForma();
    ds_ = f_->Create<data::TClientDataSet>("Datos");
    data::NewField<data::TStringField>(ds_, "", ds_, "NOMBRE", 20);
    data::NewField<data::TIntegerField>(ds_, "", ds_, "COD");
    data::NewField<data::TStringField>(ds_, "", ds_, "act_usua", 8);
    data::NewField<data::TStringField>(ds_, "", ds_, "CALCULADO", 10, data::fkCalculated);
    data::NewField<data::TStringField>(ds_, "", ds_, "ACT_HORA", 8);
    ds_->CreateDataSet();
    for (auto [nombre, cod, usua, hora] :
         {std::tuple{"Ana", 1, "u1", "h1"}, {"", 2, "u2", "h2"}, {"Eva", 3, "u3", "h3"}}) {
      ds_->Append();
      ds_->FieldByName("NOMBRE")->SetAsString(nombre);
      ds_->FieldByName("COD")->SetAsString(std::to_string(cod));
      ds_->FieldByName("act_usua")->SetAsString(usua);
      ds_->FieldByName("ACT_HORA")->SetAsString(hora);
      ds_->Post();
    }
    f_->DtsFrm->SetDataSet(ds_);
  }
  // Type 1 is the text export; the file is read back whole, so the checks see separators and line
  // ends byte for byte.
  std::string Exportar() {
    const std::string archivo = dir_.file("datos.txt");
    f_->ExportarDatos(1, archivo);
    return zentest::ReadFile(archivo);
  }
  std::unique_ptr<TfrmFormaReporte> f_;
  data::TClientDataSet* ds_ = nullptr;
};

// The choice of fields depends on the exact case of the audit names. By default act_usua is left
// out and ACT_HORA stays, giving Ana, 1, h1; with CamposEnMayusculas it is ACT_HORA that goes,
// giving Ana, 1, u1. An empty name still keeps its tab, so the columns stay aligned.
TEST_F(Exportacion, TextExportChoosesItsFieldsAndSeparatesThemByTabs) {
  ds_->SetRecNo(2);
  EXPECT_EQ(Exportar(), "Ana\t1\th1\r\n\t2\th2\r\nEva\t3\th3\r\n");
  EXPECT_EQ(ds_->RecNo(), 2) << "the grid keeps its row";
  EXPECT_FALSE(ds_->ControlsDisabled());

  f_->DBQbe1->CamposEnMayusculas = true;  // the audit names in capitals
  EXPECT_EQ(Exportar(), "Ana\t1\tu1\r\n\t2\tu2\r\nEva\t3\tu3\r\n");

  gBoAuditoria = true;  // every field but the calculated one
  EXPECT_EQ(Exportar(), "Ana\t1\tu1\th1\r\n\t2\tu2\th2\r\nEva\t3\tu3\th3\r\n");

  // No rows gives an empty file: there is no header line.
  ds_->EmptyDataSet();
  EXPECT_EQ(Exportar(), "");
}

TEST_F(Exportacion, FailedRowLeavesTheLinesBeforeItAndTheGridAsItWas) {
  int vistas = 0;
  ds_->First();
  ds_->OnCalcFields = [&](data::TDataSet*) {
    // The first event is let through whatever its row; after that, calculating the row with COD 3
    // throws, so the export fails at its third line.
    if (++vistas > 1 && ds_->FieldByName("COD")->AsInteger() == 3)
      throw rtl::EDatabaseError("fila ilegible");
  };
  ds_->SetRecNo(1);
  const std::string archivo = dir_.file("parcial.txt");
  EXPECT_THROW(f_->ExportarDatos(1, archivo), rtl::EDatabaseError);
  // The handler refers to the local counter and would throw again on the third row, so it is
  // removed before the dataset is used further.
  ds_->OnCalcFields = nullptr;
  EXPECT_EQ(zentest::ReadFile(archivo), "Ana\t1\th1\r\n\t2\th2\r\n");
  EXPECT_EQ(ds_->RecNo(), 1);
  EXPECT_FALSE(ds_->ControlsDisabled());
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}

TEST_F(Exportacion, ExportMenuAsksForATextFile) {
  TScriptedDriver driver;
  std::string filtro;
  driver.Then([&](TDialog& d) {
    auto& dlg = dynamic_cast<TSaveDialog&>(d);
    filtro = dlg.Filter;
    // The name is given without an extension; the export adds it and writes menu.txt.
    dlg.FileName = dir_.file("menu");
    return mrOk;
  });
  f_->Texto1Click(nullptr);
  EXPECT_EQ(filtro, "Texto|*.txt");
  EXPECT_EQ(zentest::ReadFile(dir_.file("menu.txt")).substr(0, 6), "Ana\t1\t");
  driver.ThenResult(mrCancel);
  f_->Texto1Click(nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("menu")));
}

// A disk that fills up while an export overwrites an earlier one: the error
// is told, and the earlier file is still there as it was.
TEST_F(Exportacion, AnExportThatCannotBeWrittenWholeLeavesTheFileItWouldReplace) {
  // Makes the export outgrow the 4096-byte limit used below: even the shortest added text line,
  // with a 19-character name, takes 26 bytes, so 400 of them exceed 10000.
  for (int i = 0; i < 400; ++i) {
    ds_->Append();
    ds_->FieldByName("NOMBRE")->SetAsString("Nombre de relleno " + std::to_string(i));
    ds_->FieldByName("COD")->SetAsInteger(100 + i);
    ds_->Post();
  }
  for (int tipo : {1, 2}) {
    SCOPED_TRACE(tipo);
    const std::string archivo = dir_.file(tipo == 1 ? "anterior.txt" : "anterior.xml");
    { std::ofstream(archivo) << "lo exportado antes\n"; }
    {
      // The limit holds for this block alone, so the same export can succeed once it ends.
      zentest::FileSizeLimit limite(4096);
      EXPECT_THROW(f_->ExportarDatos(static_cast<int16_t>(tipo), archivo), rtl::EStreamError);
    }
    EXPECT_TRUE(zentest::ReadFile(archivo) == "lo exportado antes\n") << "the earlier export is lost";
    f_->ExportarDatos(static_cast<int16_t>(tipo), archivo);
    EXPECT_GT(zentest::ReadFile(archivo).size(), 4096u) << "with room, the export is written";
  }
  int sobrantes = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    sobrantes += e.path().filename().string().starts_with(".");
  EXPECT_EQ(sobrantes, 0) << "no file of the failed write is left";
}

TEST_F(Exportacion, XmlExportNeedsAClientDataSet) {
  f_->ExportarDatos(2, dir_.file("datos.xml"));
  EXPECT_NE(zentest::ReadFile(dir_.file("datos.xml")).find("DATAPACKET"), std::string::npos);
  // A plain TDataSet is not a TClientDataSet, so the XML export throws on its cast.
  data::TDataSet otro;
  f_->DtsFrm->SetDataSet(&otro);
  Screen()->SetCursor(crHourGlass);
  EXPECT_THROW(f_->ExportarDatos(2, dir_.file("otro.xml")), rtl::EInvalidCast);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  // otro is a local and dies before the form, so the data source lets go of it first.
  f_->DtsFrm->SetDataSet(nullptr);
}

TEST_F(Forma, PreviewHooksReachEveryReportOfTheGivenModules) {
  auto f = NuevaForma();
  rtl::TDataModule modulo;
  auto* r1 = modulo.Create<report::TfrxReport>("frxUno");
  auto* r2 = modulo.Create<report::TfrxReport>("frxDos");
  modulo.Create<data::TClientDataSet>("NoEsReporte");
  rtl::TComponent* componentes[] = {&modulo};
  f->HbAsignarRptPreview(componentes);
  ASSERT_TRUE(r1->OnPreview);
  ASSERT_TRUE(r2->OnPreview);
  f->HbAsignarRptPreview({});

  Application()->Title = "Reporte cadena de encargos";
  std::string caption;
  unsigned iconos = 0;
  TScriptedDriver driver;
  // The preview runs as a scripted dialog: the script notes the caption and border icons while the
  // window is open, then closes it.
  driver.Then([&](TDialog& d) {
    auto& p = dynamic_cast<report::TfrxPreviewForm&>(d);
    caption = p.Caption;
    iconos = p.BorderIcons;
    p.Close();
    return mrOk;
  });
  r1->ShowReport();
  EXPECT_EQ(caption, "Reporte cadena de encargos");
  EXPECT_EQ(iconos, unsigned(report::biSystemMenu));
  EXPECT_NO_THROW(f->HbRptPreview(r2)) << "no preview window: nothing to do";
}

}  // namespace
