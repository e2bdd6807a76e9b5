// The base report form's components and the steps the start-up runs on them,
// each on a form built from its description but not shown (so that no
// start-up runs by itself).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "package/TZNavegador.h"
#include "package/TZPField.h"
#include "package/TZyFecha.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UPARAREP.h"
#include "tests/shell/SessionFixture.h"

using namespace forms;

namespace {

// Each test builds its own form with NuevaForma, so components created or changed on one form do
// not reach the next. The gSt, gSm and gBo session values, Application and Screen live outside the
// form, so a test writes the ones it depends on before calling a step.
class FormaReporte : public zentest::SessionFixture {};

TEST_F(FormaReporte, DescriptionBuildsTheStoredDesign) {
  auto f = NuevaForma();
  EXPECT_EQ(f->Name(), "frmFormaReporte");
  EXPECT_TRUE(f->Visible()) << "created visible: CreateForm shows it";
  EXPECT_TRUE(f->KeyPreview);
  EXPECT_EQ(f->Menu(), f->MnPrincipal);
  EXPECT_EQ(f->ClientWidth(), 789);
  EXPECT_EQ(f->DBQbe1->Width(), 86);
  EXPECT_TRUE(f->DBQbe1->Flat);
  EXPECT_EQ(f->DBGFrm->DataSource(), f->DtsFrm);
  EXPECT_EQ(f->DtsGnEmpre->DataSet(), f->CdsGnEmpre);
  EXPECT_EQ(f->dbtEmpresa->DataField(), "INI_EMPR");
  EXPECT_EQ(f->PnlHint->Caption(), TfrmFormaReporte::kTextoReposo);
  EXPECT_FALSE(f->BitBtnAyuda->Visible());
  EXPECT_FALSE(f->BitBtnCancelar->Visible());
  // Menus: the export entries under Archivo, the status text last on the bar.
  TMenuItem* bar = f->MnPrincipal->Items();
  // ASSERT rather than EXPECT, because the next check indexes the third entry and must not run on
  // a shorter bar.
  ASSERT_EQ(bar->Count(), 3);
  EXPECT_EQ(bar->Items(2), f->InfoBde);
  EXPECT_EQ(f->Vacio01->Caption, std::string(64, ' '));
  EXPECT_EQ(f->Exportar1->Parent(), f->Archivo1);
  EXPECT_EQ(f->Exportar1->Count(), 3);
  EXPECT_EQ(f->PpMGrilla->Items()->Count(), 5);
  // The company record's fields in their stored order.
  const char* campos[] = {"COD_EMPR", "INI_EMPR", "NOM_EMPR", "BMP_REPO", "NIT_EMPR", "PAI_EMPR"};
  ASSERT_EQ(f->CdsGnEmpre->FieldCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f->CdsGnEmpre->Fields()[i]->FieldName, campos[i]);
  EXPECT_EQ(f->CdsGnEmpre->Params().ParamByName("PSM_COD_EMPR").DataType, data::ftSmallint);
  EXPECT_EQ(f->QryGnUempr->ProviderName, "DtsPGnUempr");
}

TEST_F(FormaReporte, SessionParametersFromTheLoadValues) {
  // The position counts from one and the company code is whatever stands before the letter. In
  // "12D5C" the C is at 5, so the first four characters, "12D5", are the company and the D stays
  // part of it.
  struct Case {
    const char* tipo;
    const char* empresa;
    const char* letra;
    int16_t pos;
  } cases[] = {
      {"12D5C", "12D5", "C", 5},  // a C anywhere wins over a D before it
      {"3DA", "3", "D", 2},
      {"10A", "10", "A", 3},
      {"C", "", "C", 1},
  };
  // One form serves all the cases, so each call has to overwrite what the previous one left in the
  // session values.
  auto f = NuevaForma();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tipo);
    gStTipoUsuario = c.tipo;
    f->CargarParametrosSesion();
    EXPECT_EQ(gStCodEmpresa, c.empresa);
    EXPECT_EQ(gStEmpresaInicial, c.empresa);
    EXPECT_EQ(gStLetraTipo, c.letra);
    EXPECT_EQ(gSmPosTipo, c.pos);
  }
  // Text with none of the type letters is refused. The try block is used instead of EXPECT_THROW
  // because the message is checked too.
  gStTipoUsuario = "12345";
  try {
    f->CargarParametrosSesion();
    ADD_FAILURE() << "no type letter";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Tipo de Usuario Invalido");
  }

  // Empty load values leave the user and the second login value empty.
  gStCodUsuario = "VIEJO";
  gStDatoLogin2 = "viejo";
  gStParamUsuario.clear();
  gStParamLogin2.clear();
  // An entirely empty type is accepted, unlike "12345" above: an exception here would end the test
  // as failed.
  gStTipoUsuario.clear();
  f->CargarParametrosSesion();
  EXPECT_EQ(gStCodUsuario, "");
  EXPECT_EQ(gStDatoLogin2, "");
  EXPECT_EQ(f->pnlUsuario->Caption(), "");

  // DCOM goes to the named computer; anything else to the bridge here.
  gStServidorApp = "APPSRV";
  gStServerGuid = "{dcom}";
  gStServerGuidNet = "{bridge}";
  gStServerPublicT = "token";
  // The protocol is compared exactly, so "dcom" in lower case takes the bridge. It runs second on
  // the same form, which also shows that the computer name left by the DCOM pass is cleared again.
  for (const char* protocolo : {"DCOM", "dcom"}) {
    gStProtocolo = protocolo;
    f->CargarParametrosSesion();
    const bool dcom = gStProtocolo == "DCOM";
    EXPECT_EQ(f->DCOMCnction->ComputerName, dcom ? "APPSRV" : "") << protocolo;
    EXPECT_EQ(f->DCOMCnction->ServerGUID, dcom ? "{dcom}" : "{bridge}") << protocolo;
    EXPECT_EQ(f->DCOMCnction->ServerPublicT, dcom ? "" : "token") << protocolo;
  }
}

TEST_F(FormaReporte, PermissionRuleOnTheUserType) {
  // For a C, the permission sits at the letter's position plus five: in "1C1234S" the C is at 2
  // and the S at 7. "1C12" has only four characters, so place 7 does not exist and the user is
  // refused. A and D need no such mark, and only A turns auditing on.
  struct Case {
    const char* tipo;
    int16_t pos;
    const char* usuario;
    bool permitido;
    bool auditoria;
  } cases[] = {
      {"1C1234S", 2, "JP", true, false},   // C with S five places after it
      {"1C1234N", 2, "JP", false, false},  // C with another permission
      {"1C12", 2, "JP", false, false},     // the string ends before that place
      {"1A", 2, "JP", true, true},        {"1D9", 2, "JP", true, false},
      {"1c1234S", 2, "JP", false, false},  // letters are compared exactly
      {"1A", 2, "", false, false},         // no user code: refused even for A
  };
  auto f = NuevaForma();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tipo + std::string(" user ") + c.usuario);
    // A fresh driver for each case keeps the dialog history to that case alone, so exactly one
    // message is expected on refusal and none otherwise.
    TScriptedDriver driver;
    gStTipoUsuario = c.tipo;
    // Set by hand here to test the rule alone; CargarParametrosSesion is the step that works out
    // this position from the user type.
    gSmPosTipo = c.pos;
    gStCodUsuario = c.usuario;
    // Starting from the opposite value means a rule that left the flag untouched would fail in
    // every case, including the refused ones.
    gBoAuditoria = !c.auditoria;  // cleared or set by the rule
    f->ValidarPermisos();
    EXPECT_EQ(gBoAuditoria, c.auditoria);
    if (c.permitido) {
      EXPECT_TRUE(driver.History().empty());
    } else {
      ASSERT_EQ(driver.History().size(), 1u);
      EXPECT_NE(driver.Transcript().find("El usuario No Tiene Permisos Para Acceder Al programa"),
                std::string::npos);
      EXPECT_TRUE(Application()->Terminated());
    }
  }
}

TEST_F(FormaReporte, CompanyListAndStartingCompany) {
  auto f = NuevaForma();
  rtl::TStringList codigos, nombres;
  codigos.SetCommaText("1,2,3");
  // The quotes keep each two-word name together, since comma text also splits at blanks. "Sobra"
  // is a fourth name with no fourth code.
  nombres.SetCommaText("\"Empresa Uno\",\"Empresa Dos\",\"Empresa Tres\",Sobra");
  f->LlenarEmpresas(codigos, nombres);
  EXPECT_EQ(f->cmbEmpresa->Items().Count(), 3) << "names beyond the codes are ignored";
  EXPECT_EQ(f->cmbEmpresa->Items()[1], "Empresa Dos");

  // The tag receives the company code as a number, not the list index: code "2" is at index 1 and
  // gives tag 2. An unknown or empty starting code falls back to the first company, index 0 with
  // tag 1.
  for (auto [inicial, indice, tag] : {std::tuple{"2", 1, 2}, {"9", 0, 1}, {"", 0, 1}}) {
    gStCodEmpresa = inicial;
    f->SeleccionarEmpresa();
    EXPECT_EQ(f->cmbEmpresa->ItemIndex(), indice) << inicial;
    EXPECT_EQ(Application()->Tag, tag) << inicial;
  }

  // A code without its name, an empty list, a code that is not a number.
  nombres.SetCommaText("Uno");
  EXPECT_THROW(f->LlenarEmpresas(codigos, nombres), rtl::EListError);
  // Filling from an empty list is allowed; the error comes only on selecting, when there is no
  // first company to fall back on.
  codigos.Clear();
  f->LlenarEmpresas(codigos, nombres);
  EXPECT_THROW(f->SeleccionarEmpresa(), rtl::EListError);
  // "uno" can be listed, but selecting it fails because the code must convert to a number for the
  // tag.
  codigos.SetCommaText("uno");
  f->LlenarEmpresas(codigos, nombres);
  EXPECT_THROW(f->SeleccionarEmpresa(), rtl::EConvertError);
}

TEST_F(FormaReporte, SessionDateFormatReachesEverySelectionButton) {
  auto f = NuevaForma();
  // Another module's data module owned by the application, and a button of
  // the application's own.
  auto otroModulo = std::make_unique<rtl::TDataModule>(Application());
  auto* ajeno = otroModulo->Create<pkg::TZYDBQbe>("QbeAjeno");
  auto propio = std::make_unique<pkg::TZYDBQbe>(Application());

  // The start date is read with the day first, as 1 February, and rewritten in the new format with
  // its time kept. The old text must therefore be parsed under the format it was written in, not
  // the new one.
  gStFechaInicio = "01/02/2026 10:30:00";
  f->AsignarFormatoFecha("yyyy-mm-dd");
  EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, "yyyy-mm-dd");
  // With this flag on, a change in the system's regional settings would reload the formats and
  // overwrite the session's short date format.
  EXPECT_FALSE(Application()->UpdateFormatSettings);
  EXPECT_EQ(gStFechaInicio, "2026-02-01 10:30:00");
  EXPECT_EQ(f->DBQbe1->FormatoFecha, "yyyy-mm-dd");
  EXPECT_EQ(ajeno->FormatoFecha, "yyyy-mm-dd");
  EXPECT_EQ(propio->FormatoFecha, "yyyy-mm-dd");

  // Text that cannot be read as a date is left alone without an error, and the new format is still
  // put in force.
  gStFechaInicio = "no es fecha";
  f->AsignarFormatoFecha("dd.mm.yyyy");
  EXPECT_EQ(gStFechaInicio, "no es fecha");
  EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, "dd.mm.yyyy");

  // The previous call left "dd.mm.yyyy" in force, so the defaults are restored before a date
  // written with slashes is given.
  rtl::ResetFormatSettings();
  gStFechaInicio = "04/03/2026";  // midnight: no time part is written
  f->AsignarFormatoFecha("yyyy-mm-dd");
  EXPECT_EQ(gStFechaInicio, "2026-03-04");
}

TEST_F(FormaReporte, StatusTextAndEngineLamp) {
  auto f = NuevaForma();
  gStProtocolo = "LOCAL";
  // For ORA the base stays blank and the second argument, "ORCL", is shown as the server; other
  // engines show both arguments in their own places. The session values receive both unchanged in
  // either case. Colours are in blue-green-red order, so 0x0000FF is red and 0xFF0000 is blue.
  struct Case {
    const char* motor;
    const char* texto;
    TColor lampara;
  } cases[] = {
      {"ORA", "    Motor :ORA  Base :   Servidor : ORCL     Protocolo: LOCAL", 0x0000FF},
      {"MSSQL", "    Motor :MSSQL  Base : ORCL  Servidor : S1     Protocolo: LOCAL", 0xFF0000},
      {"PG", "    Motor :PG  Base : ORCL  Servidor : S1     Protocolo: LOCAL", 0x008000},
      {"SQLITE", "    Motor :SQLITE  Base : ORCL  Servidor : S1     Protocolo: LOCAL", 0x008000},
  };
  // The order of the cases matters: SQLITE has no colour of its own and is expected to show the
  // green left by PG just before it.
  for (const Case& c : cases) {
    f->MostrarInfoBde(c.motor, "ORCL", "S1");
    EXPECT_EQ(f->InfoBde->Caption, c.texto) << c.motor;
    EXPECT_EQ(f->pnlMotor->Color(), c.lampara) << c.motor << ": another engine keeps the colour";
    EXPECT_EQ(gStServidorBD, "S1");
    EXPECT_EQ(gStBaseDatos, "ORCL");
  }
}

TEST_F(FormaReporte, GlyphsAndHoverHooksForThePackageComponents) {
  auto f = NuevaForma();
  auto* qbe2 = f->Create<pkg::TZYDBQbe>("DBQbe2");
  // Given the same 86 width as DBQbe1, so that the later width of 28 can only come from
  // PrepararComponentes.
  qbe2->SetBounds(0, 0, 86, 28);
  auto* campo = f->Create<pkg::TZPField>("ZPField1");
  auto* fecha = f->Create<pkg::TZyFecha>("ZyFecha1");
  // A second notes button beside NotasZenvar. Its width is remembered because only NotasZenvar is
  // to be restyled.
  auto* otrasNotas = f->Create<pkg::TZNotas>("OtrasNotas");
  const int anchoNotas = otrasNotas->Width();
  auto* navVacio = f->Create<pkg::TZNavegador>("NavVacio");
  auto* navLleno = f->Create<pkg::TZNavegador>("NavLleno");
  // One hint of its own is enough for a navigator to keep its list; only the empty one is filled
  // with the twelve standard texts.
  navLleno->Hints().Add("propia");

  f->PrepararComponentes();
  for (auto* b : std::initializer_list<TSpeedButton*>{qbe2, campo, fecha, f->NotasZenvar}) {
    SCOPED_TRACE(b->Name());
    EXPECT_EQ(b->Width(), 28);
    EXPECT_EQ(b->Height(), 28);
    EXPECT_EQ(b->NumGlyphs, 2);
    EXPECT_FALSE(b->Glyph().Empty());
  }
  EXPECT_TRUE(qbe2->OnMouseEnter && campo->OnMouseEnter);
  EXPECT_FALSE(fecha->OnMouseEnter) << "date pickers get a glyph but no hooks";
  EXPECT_EQ(f->DBQbe1->Width(), 86) << "the first selection button keeps its stored look";
  EXPECT_EQ(otrasNotas->Width(), anchoNotas);
  EXPECT_TRUE(otrasNotas->Glyph().Empty());
  EXPECT_FALSE(otrasNotas->OnMouseEnter);

  EXPECT_EQ(navVacio->Height(), 28);
  ASSERT_EQ(navVacio->Hints().Count(), 12);
  EXPECT_EQ(navVacio->Hints()[0], pkg::BtnHintOpcion[0]);
  EXPECT_EQ(navLleno->Hints().Count(), 1);
  EXPECT_TRUE(navVacio->Button(5)->OnMouseEnter);

  // The hooks write the control's hint into the status panel and put the
  // rest text back; an empty hint leaves the panel as it was.
  qbe2->SetHint("Selección de empleados");
  qbe2->MouseEnter();
  EXPECT_EQ(f->PnlHint->Caption(), "Selección de empleados");
  // This field was given no hint, so entering it is the empty case and the button's text stays in
  // the panel.
  campo->MouseEnter();
  EXPECT_EQ(f->PnlHint->Caption(), "Selección de empleados");
  campo->MouseLeave();
  EXPECT_EQ(f->PnlHint->Caption(), TfrmFormaReporte::kTextoReposo);
}

TEST_F(FormaReporte, ServerAndSessionHandedToTheComponents) {
  auto f = NuevaForma();
  // Unlike the glyphs, the server and session values go to every notes button on the form, not
  // just NotasZenvar.
  auto* otrasNotas = f->Create<pkg::TZNotas>("OtrasNotas");
  // The title and user code are set before the call because the hint is built from "Notas " plus
  // the title, and the user code is copied to each button.
  Application()->Title = "Reporte cadena de encargos";
  gStCodUsuario = "JPEREZ";
  f->CargarServidorComponentes();
  for (pkg::TZNotas* n : {f->NotasZenvar, otrasNotas}) {
    EXPECT_EQ(n->Servidor(), f->DCOMCnction);
    EXPECT_EQ(n->CodUsuario, "JPEREZ");
    EXPECT_EQ(n->Forma, "frmFormaReporte");
    EXPECT_EQ(n->Hint(), "Notas Reporte cadena de encargos");
    EXPECT_TRUE(n->ShowHint());
  }
}

TEST_F(FormaReporte, MenusAddedAtEveryShowing) {
  auto f = NuevaForma();
  gStCodPrograma = "ZNmTobrel";
  // A made-up handle is put in the slot first, so reading 0 afterwards shows that ConfigurarMenus
  // wrote to it.
  Screen()->SetCursors(5, 77);
  f->ConfigurarMenus();
  EXPECT_EQ(Screen()->Cursors(5), 0u) << "the module carries no help cursor";
  EXPECT_EQ(f->pnlPrograma->Caption(), "ZNmTobrel");
  // The stored design has three export entries, so the two added ones land at indexes 3 and 4,
  // after Paradox1. Nothing removes them between showings: 3 + 2 + 2 gives the 7 below.
  ASSERT_EQ(f->Exportar1->Count(), 5);
  EXPECT_EQ(f->Exportar1->Items(2), f->Paradox1);
  EXPECT_EQ(f->Exportar1->Items(3)->Caption, "Administrador de Tareas");
  EXPECT_EQ(ShortCutToText(f->Exportar1->Items(3)->ShortCut), "Alt+Q");
  EXPECT_EQ(f->Exportar1->Items(4)->Caption, "QBE");
  EXPECT_EQ(ShortCutToText(f->Exportar1->Items(4)->ShortCut), "Ctrl+Q");
  f->ConfigurarMenus();
  EXPECT_EQ(f->Exportar1->Count(), 7) << "a second showing adds two more";
}

TEST_F(FormaReporte, GridGetsTheAuditColumnsOnlyForAuditUsers) {
  for (bool auditoria : {false, true}) {
    SCOPED_TRACE(auditoria ? "audit" : "plain");
    // A new form for each pass, since columns added to a grid stay there and would upset the next
    // count.
    auto f = NuevaForma();
    auto* ds = f->Create<data::TClientDataSet>("Datos");
    for (const char* n : {"COD_EMPL", "act_usua", "act_hora", "act_esta"})
      ds->FieldDefs().Add(n, data::ftString, 10);
    ds->CreateDataSet();
    f->DtsFrm->SetDataSet(ds);
    // The grid starts with one column of its own, so an audit user ends with 1 + 3 = 4, the audit
    // fields following at indexes 1 to 3.
    f->DBGFrm->Columns().Add()->SetFieldName("COD_EMPL");
    gBoAuditoria = auditoria;
    // The wait cursor is set beforehand to show that AbrirGrilla puts the default one back.
    Screen()->SetCursor(crHourGlass);
    f->AbrirGrilla();
    EXPECT_EQ(Screen()->Cursor(), crDefault);
    ASSERT_EQ(f->DBGFrm->Columns().Count(), auditoria ? 4 : 1);
    if (auditoria) {
      EXPECT_EQ(f->DBGFrm->Columns()[1]->Field(), ds->FieldByName("act_usua"));
      EXPECT_EQ(f->DBGFrm->Columns()[3]->Field(), ds->FieldByName("act_esta"));
    }
  }
  // An audit user's grid over a dataset with only some of the audit fields
  // shows those it has.
  auto f = NuevaForma();
  auto* ds = f->Create<data::TClientDataSet>("Datos");
  ds->FieldDefs().Add("COD_EMPL", data::ftInteger);
  ds->FieldDefs().Add("act_hora", data::ftDateTime);
  ds->CreateDataSet();
  f->DtsFrm->SetDataSet(ds);
  gBoAuditoria = true;
  EXPECT_NO_THROW(f->AbrirGrilla());
  // No column was added by hand this time, so act_hora, the only audit field present, is the sole
  // column and sits at index 0.
  ASSERT_EQ(f->DBGFrm->Columns().Count(), 1);
  EXPECT_EQ(f->DBGFrm->Columns()[0]->Field(), ds->FieldByName("act_hora"));
}

}  // namespace
