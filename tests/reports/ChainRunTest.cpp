// The chain presentation's report run against the suite's application server
// over the sample database: the widening of an employee selection to its
// chain, the report run that orders the chain query and puts its text back,
// and the chain layout as the preview shows it and as it exports to PDF.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/UIDriver.h"
#include "platform/report/Preview.h"
#include "platform/rtl/SysUtils.h"
#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
#include "suite/database/SampleData.h"
#include "tests/report/Shell.h"
#include "tests/reports/ChainFixture.h"

using namespace forms;
namespace sample = suite::sample;

namespace {

const char* const kOrden = " order by SEC_CADE asc, SUE_BASI desc ";

class CorridaCadena : public zentest::ChainFixture {
 protected:
  void SetUp() override {
    ChainFixture::SetUp();
    if (IsSkipped()) return;
    directa_ = db_->Connect();
    Mostrar();
    q_ = datos_->QryNmCenca;
    base_ = q_->CommandText();
  }

  // The chain query opened on `condiciones` after the stored text, as a selection opens it.
  void Abrir(const std::string& condiciones) {
    q_->Close();
    q_->SetCommandText(rtl::TrimRight(base_) + condiciones);
    q_->Open();
  }
  std::vector<db::TDbRow> Filas(const std::string& sql) { return directa_->Execute(sql).Rows; }
  // A chain of the main company with its head row, and one of its members.
  void Cadena(int sec, double& miembro, int& filas) {
    auto r = Filas("SELECT MIN(COD_EMPL), COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1 AND SEC_CADE = " +
                   std::to_string(sec));
    miembro = r[0][0].AsFloat();
    filas = static_cast<int>(r[0][1].AsInt());
  }
  std::string Contador() const { return forma_->LblNroRegistros->Caption(); }
  static std::string Codigo(double c) { return rtl::FormatFloat("###,###,###,###", c); }

  std::unique_ptr<db::TDbConnection> directa_;
  pkg::YClientDataSet* q_ = nullptr;
  std::string base_;
};

TEST_F(CorridaCadena, EmployeeSelectionWidensToTheWholeChainOfItsFirstRow) {
  double m = 0;
  int filas = 0;
  Cadena(2, m, filas);
  const std::string e = rtl::FloatToStr(static_cast<long double>(m));
  const std::string cabeza = rtl::TrimRight(base_) + " ";
  struct Caso {
    std::string condiciones;
    std::string esperado;  ///< empty: the text stays as it was opened
  };
  const Caso casos[] = {
      // Everything from the employee column on gives way to the chain.
      {" where (COD_EMPL = " + e + ") AND (IND_ACTI IS NOT NULL)", cabeza + "  where (SEC_CADE = 2)"},
      {" WHERE (cod_empl = " + e + ")", cabeza + "  WHERE (SEC_CADE = 2)"},
      // Conditions before it and a qualifier in front of it stay; so does an ordering.
      {" where (IND_ACTI IS NOT NULL) AND (NM_CENCA.COD_EMPL = " + e + ") order by COD_EMRE desc",
       cabeza + "  where (IND_ACTI IS NOT NULL) AND (NM_CENCA.SEC_CADE = 2) order by COD_EMRE desc"},
      // The chain named anywhere, no where at all, or no row: nothing changes.
      {" where (COD_EMPL = " + e + ") AND (SEC_CADE = 2)", ""},
      {" where (COD_EMPL = " + e + ") order by SEC_CADE asc", ""},
      {" where (COD_EMPL = 12345)", ""},
      {"", ""},
      // Sorting by the employee is no employee condition.
      {" where (IND_ACTI IS NOT NULL) order by COD_EMPL asc", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.condiciones);
    ASSERT_NO_THROW(Abrir(c.condiciones));
    ASSERT_TRUE(q_->Active());
    EXPECT_EQ(q_->CommandText(), c.esperado.empty() ? rtl::TrimRight(base_) + c.condiciones : c.esperado);
    EXPECT_EQ(Contador(), "Nro. Registros: " + std::to_string(q_->RecordCount()));
    EXPECT_FALSE(q_->ControlsDisabled());
    if (c.esperado.empty()) continue;
    EXPECT_EQ(q_->RecordCount(), filas) << "every link of the chain, its head row too";
    for (q_->First(); !q_->Eof(); q_->Next()) EXPECT_EQ(datos_->QryNmCencaSEC_CADE->AsFloat(), 2);
  }
  Abrir(" where (COD_EMPL = 12345)");
  EXPECT_EQ(Contador(), "Nro. Registros: 0");
}

TEST_F(CorridaCadena, WideningThatTheServerRefusesLeavesTheQueryClosedOnTheWidenedText) {
  double m = 0;
  int filas = 0;
  Cadena(1, m, filas);
  // Without the parenthesis the chain condition closes one that was never opened.
  EXPECT_ANY_THROW(Abrir(" where COD_EMPL = " + rtl::FloatToStr(static_cast<long double>(m))));
  EXPECT_FALSE(q_->Active());
  EXPECT_FALSE(q_->ControlsDisabled());
  EXPECT_EQ(q_->CommandText(), rtl::TrimRight(base_) + "   where SEC_CADE = 1)");
}

TEST_F(CorridaCadena, EveryReportCommandShowsThePreviewAndPutsTheChainTextBack) {
  double m = 0;
  int filas = 0;
  Cadena(3, m, filas);
  forma_->DBQbe1->Aplicar({{"COD_EMPL", pkg::TQbeOperador::Igual, rtl::FloatToStr(static_cast<long double>(m))}},
                          {});
  const std::string seleccion = q_->CommandText();
  ASSERT_NE(seleccion.find("SEC_CADE = 3)"), std::string::npos) << "the selection widened";
  TScriptedDriver ui;
  for (rtl::TObject* boton : std::vector<rtl::TObject*>{forma_->BitBtnPrelimin, forma_->BitBtnImprimir,
                                                         forma_->Imprimir1, forma_->BitBtnPrelimin}) {
    std::string enCorrida;
    int paginas = -1;
    ui.Then([&](TDialog& d) {
      enCorrida = q_->CommandText();
      paginas = dynamic_cast<report::TfrxPreviewForm&>(d).PageCount();
      EXPECT_FALSE(q_->ControlsDisabled());
      return d.AnswerDefault();
    });
    const size_t antes = ui.History().size();
    if (boton == forma_->Imprimir1) forma_->Imprimir1->Click();
    else static_cast<TBitBtn*>(boton)->Click();
    ASSERT_EQ(ui.History().size(), antes + 1) << ui.Transcript();
    EXPECT_EQ(ui.History().back().kind, "ReportPreview");
    // The run orders the selection once, and the ordering does not widen it again.
    EXPECT_EQ(enCorrida, seleccion + kOrden);
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(q_->CommandText(), seleccion);
    EXPECT_FALSE(q_->Active());
    EXPECT_EQ(Contador(), "Nro. Registros: 0");
  }
}

TEST_F(CorridaCadena, AFailedRunStillPutsTheChainTextBack) {
  TScriptedDriver ui;
  // The open fails: the column is unknown to the database.
  Abrir(" where (IND_ACTI = 'S')");
  const std::string valido = q_->CommandText();
  q_->Close();
  q_->SetCommandText(rtl::TrimRight(base_) + " where (NO_EXISTE = 1)");
  const std::string roto = q_->CommandText();
  EXPECT_ANY_THROW(forma_->BtnReporteClick(forma_->BitBtnPrelimin));
  EXPECT_EQ(q_->CommandText(), roto);
  EXPECT_FALSE(q_->ControlsDisabled());
  EXPECT_FALSE(q_->Active());
  // The preview fails.
  q_->SetCommandText(valido);
  ui.Then([](TDialog&) -> int { throw rtl::Exception("la ventana no se pudo mostrar"); });
  EXPECT_THROW(forma_->BtnReporteClick(forma_->BitBtnPrelimin), rtl::Exception);
  EXPECT_EQ(q_->CommandText(), valido);
  EXPECT_FALSE(q_->Active());
  EXPECT_EQ(Contador(), "Nro. Registros: 0");
}

TEST_F(CorridaCadena, TheEmployeePresentationOpensTheChainQueryToo) {
  TScriptedDriver ui;
  double m = 0;
  int filas = 0;
  Cadena(2, m, filas);
  // An employee condition that no open has widened yet: the run's ordering
  // names the chain, so the run's open leaves it as it is.
  q_->Close();
  q_->SetCommandText(rtl::TrimRight(base_) + " where (COD_EMPL = " + rtl::FloatToStr(static_cast<long double>(m)) +
                     ")");
  const std::string seleccion = q_->CommandText();
  forma_->RadioGroup1->SetItemIndex(1);
  ASSERT_FALSE(q_->Active());
  const size_t antes = espias_.pedidos.size();
  // No employee selection made: no report and no message.
  forma_->BtnReporteClick(forma_->BitBtnImprimir);
  EXPECT_TRUE(ui.History().empty()) << ui.Transcript();
  EXPECT_NE(datos_->FindComponent("DtmReporte"), nullptr) << "the employee report ran";
  std::vector<std::string> textos;
  for (size_t i = antes; i < espias_.pedidos.size(); ++i)
    if (espias_.pedidos[i].ProviderName == "DtsPNmCenca") textos.push_back(espias_.pedidos[i].CommandText);
  EXPECT_EQ(textos, std::vector<std::string>{seleccion + kOrden});
  EXPECT_EQ(q_->CommandText(), seleccion);
  EXPECT_FALSE(q_->Active());
  EXPECT_EQ(Contador(), "Nro. Registros: 0");
}

// The company code travels as an integer from the row handler and the
// look-ups, although every query declares it a small integer; the other keys
// travel with the types the handlers set them with.
TEST_F(CorridaCadena, DependentQueriesAndLookUpsSendTheirKeysWithTheHandlersTypes) {
  using namespace data;
  Abrir(" where (SEC_CADE = 1)");
  ASSERT_GT(q_->RecordCount(), 1);
  q_->Last();  // a member's row: every key of the row is set
  ASSERT_FALSE(datos_->QryNmCencaCOD_EMPL->IsNull());
  struct Caso {
    const char* proveedor;
    std::vector<std::pair<std::string, TFieldType>> params;
  };
  const Caso casos[] = {
      {"DtsPCabNmCenca", {{"P_COD_EMPR", ftInteger}, {"P_SEC_CADE", ftFloat}}},
      {"DtsPNmContr", {{"P_COD_EMPR", ftInteger}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}}},
      {"DtsPNmEncarReem", {{"P_COD_EMPR", ftInteger}, {"P_COD_EMRE", ftFloat}, {"P_NRO_CONR", ftString}}},
      {"DtsPAcPlant",
       {{"P_COD_EMPR", ftInteger}, {"P_RMT_PLAN", ftInteger}, {"P_COD_EMPL", ftFloat}, {"P_COD_CARG", ftString}}},
      {"DtsPNmEncar", {{"P_COD_EMPR", ftInteger}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}}},
      {"DtsPBiEmple", {{"P_COD_EMPR", ftInteger}, {"P_COD_EMPL", ftFloat}}},
      {"DtsPGnNivel",
       {{"P_COD_EMPR", ftInteger},
        {"P_COD_ARBO", ftInteger},
        {"P_IDE_ARBO", ftString},
        {"P_NUM_NIVE", ftInteger},
        {"P_COD_NIVE", ftInteger}}},
      {"DtsPGnAnive", {{"P_COD_EMPR", ftInteger}, {"P_RMT_ANIV", ftInteger}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.proveedor);
    const data::TProviderRequest* p = nullptr;
    for (auto it = espias_.pedidos.rbegin(); it != espias_.pedidos.rend() && !p; ++it)
      if (it->ProviderName == c.proveedor) p = &*it;
    ASSERT_NE(p, nullptr);
    std::vector<std::pair<std::string, TFieldType>> enviados;
    for (const auto& r : p->Params) enviados.emplace_back(r.Name, r.DataType);
    EXPECT_EQ(enviados, c.params);
    EXPECT_EQ(p->Params[0].Value.AsInteger(), sample::kCompanyMain);
  }
}

// The look-ups of the calculated fields, over rows the test makes: which
// providers a row asks and what the names then read.
TEST_F(CorridaCadena, LookUpsAskOnlyForTheKeysARowHoldsAndGiveEmptyTextsForUnknownOnes) {
  auto nivel = [&](const char* sql) { return Filas(sql)[0][0].AsText(); };
  const std::string regional = nivel("SELECT NOM_NIVE FROM GN_NIVEL WHERE COD_EMPR = 1 AND COD_ARBO = 1 AND "
                                     "IDE_ARBO = 'BI' AND NUM_NIVE = 1 AND COD_NIVE = 1");
  const int64_t nodoBI = Filas("SELECT MIN(RMT_ANIV) FROM GN_ANIVE WHERE COD_EMPR = 1 AND IDE_ARBO = 'BI' AND "
                               "NUM_NIVE = 2")[0][0].AsInt();
  const std::string dependencia = nivel(("SELECT N.NOM_NIVE FROM GN_ANIVE A, GN_NIVEL N WHERE A.COD_EMPR = 1 AND "
                                         "A.RMT_ANIV = " + std::to_string(nodoBI) +
                                         " AND N.COD_EMPR = 1 AND N.COD_ARBO = A.COD_ARBO AND N.IDE_ARBO = A.IDE_ARBO "
                                         "AND N.NUM_NIVE = A.NUM_NIVE AND N.COD_NIVE = A.COD_NIVE").c_str());
  const int64_t nodoAC = Filas("SELECT MIN(RMT_ANIV) FROM GN_ANIVE WHERE COD_EMPR = 1 AND IDE_ARBO = 'AC'")[0][0].AsInt();
  const rtl::Variant nulo = rtl::Variant::Null();
  struct Caso {
    rtl::Variant arbo, ide, niv1, nodo;
    int nivelesPedidos, nodosPedidos;
    const char* regional;     ///< null: left unset
    const char* dependencia;
  };
  const std::string sinNombre;
  const Caso casos[] = {
      {rtl::Variant(1), rtl::Variant("BI"), rtl::Variant(1), rtl::Variant(static_cast<int32_t>(nodoBI)), 1, 1,
       regional.c_str(), dependencia.c_str()},
      // Only the dependency is looked up; a node of another tree has no name here.
      {rtl::Variant(1), rtl::Variant("BI"), nulo, rtl::Variant(static_cast<int32_t>(nodoAC)), 0, 1, nullptr, ""},
      // Unknown level and node; a tree without code or identifier is sent as 0 and "".
      {rtl::Variant(1), rtl::Variant("BI"), rtl::Variant(99), rtl::Variant(99999), 1, 1, "", ""},
      {nulo, nulo, rtl::Variant(1), nulo, 1, 0, "", nullptr},
  };
  pkg::YClientDataSet* c = datos_->QryNmContr;
  c->Close();
  c->CreateDataSet();
  for (const Caso& k : casos) {
    c->Append();
    c->FieldByName("cod_arbo")->SetValue(k.arbo);
    c->FieldByName("ide_arbo")->SetValue(k.ide);
    c->FieldByName("cod_niv1")->SetValue(k.niv1);
    c->FieldByName("rmt_nive")->SetValue(k.nodo);
    c->Post();
  }
  auto pedidos = [&](const char* proveedor) {
    int n = 0;
    for (const auto& p : espias_.pedidos) n += p.ProviderName == proveedor;
    return n;
  };
  bool primera = true;
  for (const Caso& k : casos) {
    SCOPED_TRACE(rtl::VarToStr(k.niv1) + " / " + rtl::VarToStr(k.nodo));
    const int niveles = pedidos("DtsPGnNivel"), nodos = pedidos("DtsPGnAnive");
    // Moving to the row calculates it.
    if (primera) c->First();
    else c->Next();
    primera = false;
    EXPECT_EQ(pedidos("DtsPGnNivel") - niveles, k.nivelesPedidos);
    EXPECT_EQ(pedidos("DtsPGnAnive") - nodos, k.nodosPedidos);
    if (k.nivelesPedidos) {
      const data::TProviderRequest& p = espias_.pedidos.back().ProviderName == "DtsPGnNivel"
                                            ? espias_.pedidos.back()
                                            : espias_.pedidos[espias_.pedidos.size() - 2];
      EXPECT_EQ(p.Params[1].Value.AsInteger(), k.arbo.IsNull() ? 0 : 1) << "P_COD_ARBO";
      EXPECT_EQ(p.Params[2].Value.AsString(), k.ide.IsNull() ? "" : "BI") << "P_IDE_ARBO";
      EXPECT_EQ(p.Params[3].Value.AsInteger(), 1) << "P_NUM_NIVE";
    }
    EXPECT_EQ(datos_->QryNmContrDtfNmbRegional->IsNull(), k.regional == nullptr);
    EXPECT_EQ(datos_->QryNmContrDtfNmbRegional->AsString(), k.regional ? k.regional : "");
    EXPECT_EQ(datos_->QryNmContrDtfNmbDependencia->AsString(), k.dependencia ? k.dependencia : "");
  }
}

TEST_F(CorridaCadena, ANullOriginatorIsLeftUnsetInTheChainAndLookedUpAsZeroInTheHead) {
  auto ultimoPedido = [&] { return espias_.pedidos.back(); };
  pkg::YClientDataSet* cab = datos_->QryCabNmCenca;
  cab->Close();
  cab->CreateDataSet();
  cab->AppendRecord({rtl::Variant::Null(), rtl::Variant("X")});
  EXPECT_EQ(ultimoPedido().ProviderName, "DtsPBiEmple");
  EXPECT_EQ(ultimoPedido().Params[1].Value.AsDouble(), 0);
  EXPECT_FALSE(datos_->QryCabNmCencaDtfNmbEmplOrig->IsNull()) << "an empty text, written";
  EXPECT_EQ(datos_->QryCabNmCencaDtfApeEmplOrig->AsString(), "");

  // The chain's own row: the member is looked up, the missing originator is not.
  const double miembro = Filas("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1")[0][0].AsFloat();
  pkg::YClientDataSet* q = datos_->QryNmCenca;
  q->Close();
  q->CreateDataSet();
  const size_t antes = espias_.pedidos.size();
  q->Append();
  datos_->QryNmCencaSEC_CADE->SetAsFloat(1);
  datos_->QryNmCencaCOD_EMPL->SetAsFloat(miembro);
  q->Post();
  int nombres = 0;
  for (size_t i = antes; i < espias_.pedidos.size(); ++i)
    if (espias_.pedidos[i].ProviderName == "DtsPBiEmple") {
      ++nombres;
      EXPECT_EQ(espias_.pedidos[i].Params[1].Value.AsDouble(), miembro);
    }
  EXPECT_GE(nombres, 1);
  EXPECT_TRUE(datos_->QryNmCencaDtfNmbEmplOrig->IsNull());
  EXPECT_NE(datos_->QryNmCencaDtfApeEmpleado->AsString(), "");
}

// Master lines on a page: the left frame of the first column, one line high.
int LineasDeEnlace(const report::TfrxPreparedPage& p) {
  int n = 0;
  const double x0 = 10 * report::UnitsPerMM;
  for (const auto& it : p.Items)
    if (auto* l = std::get_if<report::TfrxLineItem>(&it))
      if (std::fabs(l->X1 - x0) < 0.01 && std::fabs(l->X2 - x0) < 0.01 && std::fabs(l->Y2 - l->Y1 - 12) < 0.01) ++n;
  return n;
}

// Rows the test makes, so that a chain outgrows a page.
TEST_F(CorridaCadena, ALongChainGoesOnWithoutANewHeadBlockAndAMemberZeroIsHidden) {
  const double miembro = Filas("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1")[0][0].AsFloat();
  pkg::YClientDataSet* q = datos_->QryNmCenca;
  q->Close();
  q->CreateDataSet();
  const int enlaces = 70;
  for (int i = 0; i <= enlaces; ++i) {
    q->Append();
    datos_->QryNmCencaSEC_CADE->SetAsFloat(1);
    datos_->QryNmCencaCOD_EMPL->SetAsFloat(i == 30 ? 0 : miembro);
    q->Post();
  }
  datos_->frxRNmTobrel->PrepareReport(true);
  const report::TfrxPreparedPages& pp = datos_->frxRNmTobrel->PreparedPages();
  ASSERT_EQ(pp.Count(), 2);
  EXPECT_EQ(LineasDeEnlace(pp.Page(0)) + LineasDeEnlace(pp.Page(1)), enlaces);
  EXPECT_GT(LineasDeEnlace(pp.Page(1)), 0);
  auto tiene = [&](int pagina, const std::string& texto) {
    for (const auto& it : pp.Page(pagina).Items)
      if (auto* t = std::get_if<report::TfrxTextItem>(&it); t && t->Text == texto) return true;
    return false;
  };
  EXPECT_TRUE(tiene(0, "CABEZA DEL ENCARGO"));
  EXPECT_FALSE(tiene(1, "CABEZA DEL ENCARGO"));
  EXPECT_TRUE(tiene(1, "Página: 2"));
}

// A report run only reads: a look-up that every row repeats (the chain's
// head, the organisation levels) reaches the server once in the run, and
// the next run asks again.
TEST_F(CorridaCadena, ARunSendsEachDistinctRequestOnce) {
  TScriptedDriver ui;
  auto run = [&] {
    const size_t from = espias_.pedidos.size();
    ui.Then([](TDialog& d) { return d.AnswerDefault(); });
    forma_->BtnReporteClick(forma_->BitBtnPrelimin);
    std::map<std::string, int> sent;
    for (size_t i = from; i < espias_.pedidos.size(); ++i) {
      const data::TProviderRequest& p = espias_.pedidos[i];
      std::string key = p.ProviderName + "|" + p.CommandText;
      for (const auto& r : p.Params) key += "|" + r.Name + "=" + std::to_string(r.DataType) + ":" + rtl::VarToStr(r.Value);
      ++sent[key];
    }
    return sent;
  };
  const auto first = run();
  ASSERT_FALSE(first.empty());
  int niveles = 0;
  for (const auto& [key, n] : first) {
    EXPECT_EQ(n, 1) << key;
    niveles += key.rfind("DtsPGnNivel|", 0) == 0;
  }
  EXPECT_GT(niveles, 0);
  EXPECT_EQ(run(), first) << "a run keeps nothing for the next";
}

TEST_F(CorridaCadena, EachChainPrintsOnAPageOfItsOwnAndExportsToPdf) {
  auto cadenas = Filas(
      "SELECT SEC_CADE, SUM(CASE WHEN COD_EMPL IS NULL THEN 0 ELSE 1 END), MAX(COD_EMOC), "
      "SUM(CASE WHEN COD_EMPL IS NULL THEN 1 ELSE 0 END) FROM NM_CENCA WHERE COD_EMPR = 1 GROUP BY SEC_CADE "
      "ORDER BY SEC_CADE");
  ASSERT_GE(cadenas.size(), 2u);
  zentest::TempDir dir;
  const std::string pdf = dir.file("cadenas");
  TScriptedDriver ui;
  std::vector<std::string> textos;
  std::vector<int> lineas;
  bool exportado = false;
  ui.Then([&](TDialog& d) {
    auto& f = dynamic_cast<report::TfrxPreviewForm&>(d);
    for (int i = 0; i < f.PageCount(); ++i) {
      textos.push_back(f.PageText(i));
      lineas.push_back(LineasDeEnlace(f.Page(i)));
    }
    exportado = f.Export(datos_->frxPDFExport1);
    return d.AnswerDefault();
  });
  ui.Then([&](TDialog& d) {
    dynamic_cast<TSaveDialog&>(d).FileName = pdf;
    return mrOk;
  });
  forma_->BtnReporteClick(forma_->BitBtnPrelimin);
  ASSERT_EQ(textos.size(), cadenas.size()) << ui.Transcript();
  for (size_t i = 0; i < cadenas.size(); ++i) {
    SCOPED_TRACE(textos[i]);
    const auto& c = cadenas[i];
    const std::string& t = textos[i];
    const size_t sec = t.find("SECUENCIAL DE CADENA");
    ASSERT_NE(sec, std::string::npos);
    const size_t fin = t.find('\n', sec);
    EXPECT_EQ(rtl::Trim(t.substr(sec + 20, fin - sec - 20)), c[0].AsText());
    EXPECT_NE(t.find("CABEZA DEL ENCARGO"), std::string::npos);
    EXPECT_NE(t.find("ZenvaR: ZNmTobrel"), std::string::npos);
    EXPECT_NE(t.find("Usuario: ADMIN"), std::string::npos);
    // One line per link; the head row has none.
    EXPECT_EQ(lineas[i], c[1].AsInt());
    const bool conCabeza = c[3].AsInt() > 0;
    EXPECT_EQ(t.find(Codigo(c[2].AsFloat())) != std::string::npos, conCabeza)
        << "the head block names the originator only when the chain has its head row";
  }
  ASSERT_TRUE(exportado);
  ASSERT_TRUE(zentest::Have("pdftotext"));
  zentest::ShRun texto = zentest::Sh("pdftotext -layout '" + pdf + ".pdf' -");
  ASSERT_EQ(texto.status, 0) << texto.out;
  EXPECT_NE(texto.out.find("Reporte cadena de encargos"), std::string::npos);
  EXPECT_NE(texto.out.find("SECUENCIAL DE CADENA"), std::string::npos);
  EXPECT_NE(texto.out.find("Usuario: ADMIN"), std::string::npos);
  EXPECT_EQ(zentest::Sh("pdfinfo '" + pdf + ".pdf' | grep -c '^Pages: *" + std::to_string(cadenas.size()) + "$'")
                .status,
            0);
}

}  // namespace
