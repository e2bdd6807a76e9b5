// The report form over the chain data module, started against the suite's
// application server over the sample database as the load call starts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/forms/UIDriver.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
#include "suite/database/SampleData.h"
#include "tests/reports/ChainFixture.h"

using namespace forms;
namespace sample = suite::sample;

namespace {

// Adds a lookup over the provider requests recorded in the inherited espias_. Most tests start the
// form with Mostrar and then read these records and datos_ to see what it did.
class ReporteCadena : public zentest::ChainFixture {
 protected:
  /// The last provider request the server received for `provider`.
  const data::TProviderRequest* Pedido(const std::string& provider) const {
    // Searched from the newest entry back, because a provider can be asked again: after a company
    // change the request for the new company must be found, not an earlier one. The result points
    // into the recorded list, so read it before anything sends another request.
    for (auto it = espias_.pedidos.rbegin(); it != espias_.pedidos.rend(); ++it)
      if (it->ProviderName == provider) return &*it;
    // Null when the provider was not asked at all; callers assert on it before they dereference.
    return nullptr;
  }
};

// The form is built directly and not through Mostrar, so these are the values it has before the
// start-up steps run.
TEST_F(ReporteCadena, DescriptionOverTheBaseForm) {
  TFrmNmTobrel f(nullptr);
  EXPECT_EQ(f.Name(), "FrmNmTobrel");
  EXPECT_EQ(f.Caption(), "GESTIÓN ADMÓN. REC. HUMANOS - Nómina - Reporte Cadena de Encargos");
  EXPECT_EQ(f.ClientWidth(), 690);
  EXPECT_EQ(f.NotasZenvar->TituloForma, "Reporte cadena de encargos");
  EXPECT_EQ(f.NotasZenvar->Forma, "FrmNmTobrel");
  EXPECT_FALSE(f.Label1->Visible());
  EXPECT_FALSE(f.EdtTitulo->Visible());
  EXPECT_EQ(f.DBQbe1->Left(), 199);
  EXPECT_EQ(f.DBQbe2->Left(), 199);
  EXPECT_EQ(f.DBQbe2->Tag, 1);
  // A fatal assertion, because the next line indexes the list; the column counts below guard their
  // indexes the same way.
  ASSERT_EQ(f.DBQbe2->ExcluirCampos().Count(), 1);
  EXPECT_EQ(f.DBQbe2->ExcluirCampos()[0], "COD_EMPR");
  EXPECT_FALSE(f.DBQbe2->PermiteFiltro);
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(f.RadioGroup1->Items().Count(), 2);
  EXPECT_EQ(f.LblNroRegistros->Caption(), "Nro. Registros: 0");
  EXPECT_TRUE(f.DBGFrm->ReadOnly);
  EXPECT_FALSE(f.DBGFrm2->ReadOnly);
  ASSERT_EQ(f.DBGFrm->Columns().Count(), 15);
  EXPECT_EQ(f.DBGFrm->Columns()[0]->FieldName(), "SEC_CADE");
  EXPECT_FALSE(f.DBGFrm->Columns()[0]->WidthStored());
  EXPECT_EQ(f.DBGFrm->Columns()[14]->FieldName(), "DtfApeEmplOrig");
  ASSERT_EQ(f.DBGFrm2->Columns().Count(), 9);
  EXPECT_EQ(f.DBGFrm2->Columns()[8]->FieldName(), "SUE_BASI");
  // The chain grid and button lie over the employee ones.
  auto indice = [](TControl* c) {
    // The position in the parent's control list stands for depth: a later control is painted over
    // an earlier one, so a greater index means in front.
    for (int i = 0; i < c->Parent()->ControlCount(); ++i)
      if (c->Parent()->Controls(i) == c) return i;
    return -1;
  };
  EXPECT_GT(indice(f.DBGFrm), indice(f.DBGFrm2));
  EXPECT_GT(indice(f.DBQbe1), indice(f.DBQbe2));
  EXPECT_EQ(f.DtsFrm->DataSet(), datos_->QryNmCenca);
  EXPECT_EQ(f.DtsFrm2->DataSet(), datos_->QryNmEncar2);
  auto* permiso = f.FindComponentAs<pkg::YClientDataSet>("QryPermiso");
  ASSERT_NE(permiso, nullptr);
  EXPECT_EQ(permiso->ProviderName, "DtsPPermiso");
  EXPECT_EQ(permiso->RemoteServer(), f.DCOMCnction);
}

TEST_F(ReporteCadena, StartUpBindsTheQueriesAroundTheBaseStartUp) {
  TScriptedDriver driver;
  TFrmNmTobrel* f = Mostrar();
  // The driver exists before the form is shown, so a dialog raised during start-up would be in its
  // history. Empty means nobody had to answer anything.
  EXPECT_TRUE(driver.History().empty()) << driver.Transcript();
  EXPECT_EQ(gStCodPrograma, "ZNmTobrel");
  for (const auto& l : llamadas_) {
    if (l.metodo == "ProgramLogin" && l.donde == "server") {
      EXPECT_EQ(l.primero[5].AsString(), "ZNmTobrel");
    }
  }
  EXPECT_EQ(Application()->Title, "Reporte cadena de encargos");
  // The data module's queries took the form's connection once it existed.
  EXPECT_EQ(datos_->QryNmCenca->RemoteServer(), f->DCOMCnction);
  EXPECT_EQ(f->DBQbe1->Dataset(), datos_->QryNmCenca);
  EXPECT_EQ(f->DBQbe2->Dataset(), datos_->QryNmEncar2);
  EXPECT_TRUE(f->DBQbe1->Auditoria());
  // The start-up opened the chain grid's query; it has no audit columns to add.
  EXPECT_TRUE(datos_->QryNmCenca->Active());
  EXPECT_EQ(f->DBGFrm->Columns().Count(), 15);
  // The second button got the module's glyph and a square size; its width came back.
  EXPECT_EQ(f->DBQbe2->Width(), 86);
  EXPECT_EQ(f->DBQbe2->Height(), 28);
  EXPECT_TRUE(f->DBQbe2->Flat);
  EXPECT_TRUE(f->DBQbe2->Transparent);
  EXPECT_TRUE(f->DBQbe2->ParentFont());
  EXPECT_TRUE(f->DBQbe2->OnMouseEnter);
  EXPECT_EQ(f->DBQbe1->Width(), 86);
  // The company record that heads both reports.
  ASSERT_TRUE(datos_->QryGnEmpre->Active());
  EXPECT_EQ(datos_->QryGnEmpreCOD_EMPR->AsInteger(), 1);
  EXPECT_EQ(f->CodiUsua(), sample::kUserAudit);
  // Equality alone would also hold if both ids were still 0, so the next line requires a positive
  // one.
  EXPECT_EQ(f->getSessionID(), gInSesion);
  EXPECT_GT(f->getSessionID(), 0);
}

TEST_F(ReporteCadena, CompanyChangeReopensTheCompanyRecord) {
  TFrmNmTobrel* f = Mostrar();
  // Counted after start-up, which may already have made this call, so that only the increase
  // caused by the selection is judged.
  const int antes = Contar("AsignaEmpresa");
  f->cmbEmpresa->Select(1);
  EXPECT_EQ(Contar("AsignaEmpresa"), antes + 1) << "the base handler runs once";
  EXPECT_EQ(f->DBQbe1->CodEmpresa, "2");
  const data::TProviderRequest* p = Pedido("DtsGnEmpre");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Params.size(), 1u);
  EXPECT_EQ(p->Params[0].Name, "PSM_COD_EMPR");
  EXPECT_EQ(p->Params[0].DataType, data::ftSmallint);
  EXPECT_EQ(p->Params[0].Value.AsInteger(), 2);
  // The request shows that 2 was sent, this record that the answer for 2 was loaded; a stale
  // record would still say 1.
  EXPECT_EQ(datos_->QryGnEmpreCOD_EMPR->AsInteger(), 2);
}

TEST_F(ReporteCadena, PresentationChoiceSwapsGridsButtonsAndClosesTheOtherQuery) {
  TFrmNmTobrel* f = Mostrar();
  // Opened here with company 1 because the test needs both queries active: the first switch must
  // close only the chain query, and the switch back needs an open employee query to close.
  datos_->QryNmEncar2->Params().ParamByName("P_COD_EMPR").SetAsSmallInt(1);
  datos_->QryNmEncar2->Open();
  ASSERT_TRUE(datos_->QryNmCenca->Active());

  f->RadioGroup1->SetItemIndex(1);
  EXPECT_FALSE(datos_->QryNmCenca->Active());
  EXPECT_TRUE(datos_->QryNmEncar2->Active()) << "the current presentation's query stays";
  EXPECT_TRUE(f->DBGFrm2->Visible());
  EXPECT_FALSE(f->DBGFrm->Visible());
  const auto& botones = *f->PnlOkCancel;
  EXPECT_EQ(botones.Controls(botones.ControlCount() - 1), f->DBQbe2)
      << "the employee button in front";

  f->RadioGroup1->SetItemIndex(0);
  EXPECT_FALSE(datos_->QryNmEncar2->Active());
  EXPECT_TRUE(f->DBGFrm->Visible());
  EXPECT_FALSE(f->DBGFrm2->Visible());
  EXPECT_EQ(botones.Controls(botones.ControlCount() - 1), f->DBQbe1);
  EXPECT_EQ(botones.Controls(0), f->DBQbe2);
}

TEST_F(ReporteCadena, TextExportOfTheChainRowsLeavesOutTheLookedUpNames) {
  TFrmNmTobrel* f = Mostrar(sample::kUserQuery, "1CNNNNS");
  f->DBQbe1->Aplicar({{"SEC_CADE", pkg::TQbeOperador::Mayor, "0"}}, {});
  pkg::YClientDataSet* q = datos_->QryNmCenca;
  ASSERT_TRUE(q->Active());
  ASSERT_GT(q->RecordCount(), 1);
  q->First();
  const std::string apellido = q->FieldByName("DtfApeEmplOrig")->AsString();
  const std::string secuencia = q->FieldByName("SEC_CADE")->AsString();
  // Searching for an empty text finds it at position 0, so a blank surname would make the later
  // search fail for the wrong reason.
  ASSERT_FALSE(rtl::Trim(apellido).empty()) << "the chain's origin is looked up";
  // Leaves the first row, so the final check can tell a restored position from a cursor that the
  // export left at the start.
  q->SetRecNo(2);

  const std::string archivo = dir_.file("cadena.txt");
  f->ExportarDatos(1, archivo);
  rtl::TStringList lineas;
  lineas.LoadFromFile(archivo);
  ASSERT_EQ(lineas.Count(), q->RecordCount());
  // Thirteen of the chain query's seventeen fields are its own; the four
  // names it looks up are not exported.
  for (int i = 0; i < lineas.Count(); ++i) {
    const std::string linea = lineas[i];
    // Seventeen fields less four leaves 13, and 13 values on a line have 12 tabs between them. A
    // tab after the last value would make it 13.
    EXPECT_EQ(std::count(linea.begin(), linea.end(), '\t'), 12) << linea;
  }
  const std::string primera = lineas[0];
  EXPECT_EQ(primera.find(rtl::Trim(apellido)), std::string::npos) << primera;
  EXPECT_EQ(primera.substr(0, primera.find('\t')), secuencia);
  EXPECT_EQ(q->RecNo(), 2) << "the grid keeps its row";
}

TEST_F(ReporteCadena, EmployeeSelectionSendsTheCompanyAsASmallInteger) {
  TFrmNmTobrel* f = Mostrar();
  // Start-up leaves company 1, so a 2 in the request below can only come from this choice.
  f->cmbEmpresa->Select(1);
  f->RadioGroup1->SetItemIndex(1);
  // COD_EMPR is not offered; the company comes from the form.
  for (const pkg::TQbeCampo& c : f->DBQbe2->CamposOfrecidos()) EXPECT_NE(c.Nombre, "COD_EMPR");

  f->DBQbe2SetupParametros();
  EXPECT_FALSE(datos_->QryNmEncar2->Active()) << "setting the parameter opens nothing";
  // With both lists empty the button adds no condition of its own, so the company limit rests on
  // the parameter set above.
  f->DBQbe2->Aplicar({}, {});
  ASSERT_TRUE(datos_->QryNmEncar2->Active());
  const data::TProviderRequest* p = Pedido("DtsPNmEncar2");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Params.size(), 1u);
  EXPECT_EQ(p->Params[0].DataType, data::ftSmallint);
  EXPECT_EQ(p->Params[0].Value.AsInteger(), 2);
  for (datos_->QryNmEncar2->First(); !datos_->QryNmEncar2->Eof(); datos_->QryNmEncar2->Next())
    EXPECT_EQ(datos_->QryNmEncar2COD_EMPR->AsInteger(), 2);
}

}  // namespace
