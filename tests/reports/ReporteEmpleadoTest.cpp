// The employee presentation against the real application server over the
// sample database, with the report form started as the load call starts it:
// the selection copied into the master table, each employee's history rebuilt
// and numbered, the preview or the PDF file, the listing file, and the run's
// silence about its own failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "library/UGnLibre.h"
#include "platform/forms/UIDriver.h"
#include "platform/report/Preview.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "reports/DNmReporte.h"
#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
#include "suite/database/SampleData.h"
#include "tests/report/Shell.h"
#include "tests/shell/ServerFixture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
namespace sample = suite::sample;
using rtl::Variant;

namespace {

const char* const kCarpetaListado = "C:\\Zenvar\\Welm\\nm\\wrk\\";

// What a selected row is for the checks: the employee and the values that the
// master table must carry.
struct Seleccion {
  double codEmpl;
  std::string nroCont, tipEnca, nomCarg;
  double sueBasi;
};

class ReporteEmpleado : public zentest::ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped()) return;
    config_.MenuTokenRequired = false;
    setenv("ZEN_DRIVE_D", dir_.file("d").c_str(), 1);
    rtl::ForceDirectories("D:\\");
    rtl::ForceDirectories(kCarpetaListado);
  }
  void TearDown() override {
    forma_.reset();
    DtmNmTobrel = nullptr;
    datos_.reset();
    unsetenv("ZEN_DRIVE_D");
    ServerFixture::TearDown();
  }

  /// The server, the chain module and the form, started for the audit user
  /// on the main company; `base` replaces the shared sample database.
  void Iniciar(const suitetest::SampleDb* base = nullptr) {
    if (base) config_.Params = base->Params;
    directa_ = (base ? base : db_)->Connect();
    Arrancar();
    datos_ = std::make_unique<TDtmNmTobrel>(nullptr);
    DtmNmTobrel = datos_.get();
    Cargar(sample::kUserAudit, "1A");
    forma_ = std::make_unique<TFrmNmTobrel>(nullptr);
    FrmNmTobrel = forma_.get();
    forma_->AfterConstruction();
    ASSERT_EQ(forms::Application()->Tag, sample::kCompanyMain);
  }

  /// The employee selection of a company, as its button opens it.
  void Seleccionar(int empresa) {
    pkg::YClientDataSet* q = datos_->QryNmEncar2;
    q->Close();
    q->Params().ParamByName("P_COD_EMPR").SetAsSmallInt(empresa);
    q->Open();
  }

  std::vector<Seleccion> Selección() {
    std::vector<Seleccion> out;
    pkg::YClientDataSet* q = datos_->QryNmEncar2;
    for (q->First(); !q->Eof(); q->Next())
      out.push_back({datos_->QryNmEncar2COD_EMPL->AsFloat(), datos_->QryNmEncar2NRO_CONT->AsString(),
                     datos_->QryNmEncar2TIP_ENCA->AsString(), datos_->QryNmEncar2NOM_CARG->AsString(),
                     datos_->QryNmEncar2SUE_BASI->AsFloat()});
    return out;
  }

  /// The run's modules, in the order the runs made them.
  std::vector<TDtmReporte*> Corridas() const {
    std::vector<TDtmReporte*> out;
    for (rtl::TComponent* c : datos_->ComponentList())
      if (auto* r = dynamic_cast<TDtmReporte*>(c)) out.push_back(r);
    return out;
  }

  std::string Listado() const {
    return std::string(kCarpetaListado) + sample::kUserAudit + rtl::IntToStr(gInSesion) + "ZNmSpenk.txt";
  }

  int64_t Contar(const char* tabla, double codEmpl) {
    db::TDbResult r = directa_->Execute(
        std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE COD_EMPR = 1 AND COD_EMPL = :E", {{"E", codEmpl}});
    return r.Rows[0][0].AsInt();
  }

  std::unique_ptr<db::TDbConnection> directa_;
  std::unique_ptr<TDtmNmTobrel> datos_;
  std::unique_ptr<TFrmNmTobrel> forma_;
};

// The texts that the report placed at `left` (layout units from the band's
// left edge), page after page, in the order they were placed.
std::vector<std::string> Columna(const report::TfrxPreparedPages& pp, double left) {
  const double x = 10 * report::UnitsPerMM + left;
  std::vector<std::string> out;
  for (int p = 0; p < pp.Count(); ++p)
    for (const report::TfrxDisplayItem& item : pp.Page(p).Items)
      if (auto* t = std::get_if<report::TfrxTextItem>(&item))
        if (std::fabs(t->X - x) < 0.01 && t->Text.rfind("ZenvaR: ", 0) != 0) out.push_back(t->Text);
  return out;
}

std::string Leer(const std::string& ruta) {
  return zentest::ReadFile(rtl::MapPath(ruta));
}

}  // namespace

// The employee presentation through the chain module, as the report run calls
// it: every selected row reaches the master table, each employee's block lists
// his history (or, with none, his current assignments) numbered from 1, a
// block goes on numbering while the next row is the same employee, and the
// total counts the selected rows. Rows changed in the grid arrive changed.
TEST_F(ReporteEmpleado, PreviewListsEachEmployeesNumberedHistoryAndTheTotalOfSelectedRows) {
  Iniciar();
  Seleccionar(sample::kCompanyMain);
  std::vector<Seleccion> sel = Selección();
  ASSERT_GE(sel.size(), 6u);
  // Changed in the grid: the second row repeats the first employee (one block,
  // numbered on), the fifth repeats him apart (a block of its own), the fourth
  // names nobody (a block with no lines).
  auto cambiar = [&](size_t fila, double codEmpl) {
    datos_->QryNmEncar2->SetRecNo(static_cast<int>(fila) + 1);
    datos_->QryNmEncar2->Edit();
    datos_->QryNmEncar2COD_EMPL->SetAsFloat(codEmpl);
    datos_->QryNmEncar2->Post();
    sel[fila].codEmpl = codEmpl;
  };
  cambiar(1, sel[0].codEmpl);
  cambiar(3, 999);
  cambiar(4, sel[0].codEmpl);

  std::vector<std::string> izquierda, resoluciones, identificaciones;
  int secuencia = 0;
  for (size_t i = 0; i < sel.size(); ++i) {
    const double e = sel[i].codEmpl;
    if (i == 0 || e != sel[i - 1].codEmpl) {
      izquierda.insert(izquierda.end(), {"IDENTIFICACIÓN", "CARGO", "Secuencial"});
      identificaciones.push_back(rtl::FormatFloat("###,###,###,###", e));
      secuencia = 0;
    }
    const int64_t historia = Contar("NM_HENCA", e), actuales = Contar("NM_ENCAR", e);
    for (int64_t n = 0; n < (historia > 0 ? historia : actuales); ++n) {
      izquierda.push_back(rtl::IntToStr(++secuencia));
      resoluciones.push_back(historia > 0 ? "H" : "R");
    }
  }
  izquierda.push_back("TOTAL DE ENCARGOS " + rtl::IntToStr(static_cast<int64_t>(sel.size())));
  ASSERT_NE(std::find(resoluciones.begin(), resoluciones.end(), "H"), resoluciones.end());
  ASSERT_NE(std::find(resoluciones.begin(), resoluciones.end(), "R"), resoluciones.end());

  forms::TScriptedDriver ui;
  ui.ThenResult(forms::mrClose);
  const size_t antes = espias_.pedidos.size();
  datos_->GenerarReporte();
  ASSERT_EQ(ui.History().size(), 1u) << ui.Transcript();
  EXPECT_EQ(ui.History()[0].kind, "ReportPreview");
  // The run sends the company as a small integer, unlike the chain module's
  // handlers, and the employee as a float.
  std::map<std::string, std::vector<std::pair<std::string, data::TFieldType>>> tipos;
  for (size_t i = antes; i < espias_.pedidos.size(); ++i) {
    const data::TProviderRequest& p = espias_.pedidos[i];
    std::vector<std::pair<std::string, data::TFieldType>> enviados;
    for (const auto& r : p.Params) enviados.emplace_back(r.Name, r.DataType);
    tipos[p.ProviderName] = enviados;
    EXPECT_EQ(p.Params.at(0).Value.AsInteger(), sample::kCompanyMain) << p.ProviderName;
  }
  using data::ftFloat;
  using data::ftSmallint;
  EXPECT_EQ(tipos, (std::map<std::string, std::vector<std::pair<std::string, data::TFieldType>>>{
                       {"DtsGnEmpre", {{"PSM_COD_EMPR", ftSmallint}}},
                       {"DtsPNmHenca", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}}},
                       {"DtsPNmEncarD", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}}}}));

  std::vector<TDtmReporte*> corridas = Corridas();
  ASSERT_EQ(corridas.size(), 1u);
  TDtmReporte* r = corridas[0];
  EXPECT_NE(r, DtmReporte);
  EXPECT_EQ(r->QryNmHenca->RemoteServer(), forma_->DCOMCnction);
  EXPECT_EQ(r->gStUsuar, sample::kUserAudit);
  EXPECT_EQ(r->gInSessionID, gInSesion);
  ASSERT_TRUE(DtmGnLibre);
  EXPECT_EQ(DtmGnLibre->Owner(), r);

  // The master table: every selected row, in its order, with its values.
  ASSERT_EQ(r->CdsNmEncar->RecordCount(), static_cast<int>(sel.size()));
  r->CdsNmEncar->First();
  for (const Seleccion& s : sel) {
    EXPECT_EQ(r->CdsNmEncarCOD_EMPL->AsFloat(), s.codEmpl);
    EXPECT_EQ(r->CdsNmEncarNRO_CONT->AsString(), s.nroCont);
    EXPECT_EQ(r->CdsNmEncarTIP_ENCA->AsString(), s.tipEnca);
    EXPECT_EQ(r->CdsNmEncarNOM_CARG->AsString(), s.nomCarg);
    EXPECT_EQ(r->CdsNmEncarSUE_BASI->AsFloat(), s.sueBasi);
    EXPECT_EQ(r->CdsNmEncarCOD_EMPR->AsInteger(), sample::kCompanyMain);
    r->CdsNmEncar->Next();
  }

  const report::TfrxPreparedPages& pp = r->frxRCadeEmpl->PreparedPages();
  EXPECT_GT(pp.Count(), 1);
  EXPECT_EQ(Columna(pp, 0), izquierda);
  std::vector<std::string> enBloques;  // beside the post, which starts with a letter
  for (const std::string& t : Columna(pp, 96))
    if (!t.empty() && isdigit(static_cast<unsigned char>(t[0]))) enBloques.push_back(t);
  EXPECT_EQ(enBloques, identificaciones);
  // History rows ("H-" resolutions) hide the current ones ("R-").
  std::vector<std::string> letras;
  for (const std::string& t : Columna(pp, 1088))
    if (t != "NRO RES POSESION") letras.push_back(t.substr(0, 1));
  EXPECT_EQ(letras, resoluciones);
  // The replaced employee's identification, in general form without grouping.
  for (const std::string& t : Columna(pp, 496)) {
    if (t != "CODIGO EMPLEADO A REEMPLAZAR") {
      EXPECT_EQ(t.find_first_not_of("0123456789"), std::string::npos) << t;
    }
  }

  // The listing file: made empty, closed, left on disk.
  EXPECT_TRUE(rtl::FileExists(Listado()));
  EXPECT_EQ(Leer(Listado()), "");
  EXPECT_FALSE(r->FArchivoListado.IsOpen());
  EXPECT_EQ(r->gStArchivoListado, Listado());
}

// Each run adds a module of its own, owned by the chain module; the library
// module is made by the first and found by the second; the listing file is
// emptied again.
TEST_F(ReporteEmpleado, EachRunAddsAModuleTheLibraryIsMadeOnceAndTheListingIsEmptiedAgain) {
  Iniciar();
  Seleccionar(sample::kCompanyMain);
  forms::TScriptedDriver ui;
  ui.ThenResult(forms::mrClose).ThenResult(forms::mrClose);
  datos_->GenerarReporte();
  TDtmGnLibre* libreria = DtmGnLibre;
  ASSERT_NE(libreria, nullptr);
  { std::ofstream(rtl::MapPath(Listado())) << "restos de otra corrida\r\n"; }
  datos_->GenerarReporte();
  EXPECT_EQ(ui.History().size(), 2u);
  std::vector<TDtmReporte*> corridas = Corridas();
  ASSERT_EQ(corridas.size(), 2u);
  EXPECT_NE(corridas[0]->Name(), corridas[1]->Name());
  EXPECT_EQ(DtmGnLibre.get(), libreria);
  EXPECT_EQ(libreria->Owner(), corridas[0]);
  EXPECT_EQ(Leer(Listado()), "");

  // They all go with the chain module, and so does the library.
  forma_.reset();
  DtmNmTobrel = nullptr;
  datos_.reset();
  EXPECT_FALSE(DtmGnLibre);
}

// A selection without rows: page header and footer print, no block, a total of 0.
TEST_F(ReporteEmpleado, EmptySelectionPrintsHeaderFooterAndATotalOfZero) {
  Iniciar();
  Seleccionar(sample::kCompanyEmpty);
  ASSERT_TRUE(datos_->QryNmEncar2->IsEmpty());
  forms::TScriptedDriver ui;
  ui.ThenResult(forms::mrClose);
  datos_->GenerarReporte();
  ASSERT_EQ(ui.History().size(), 1u);
  TDtmReporte* r = Corridas().at(0);
  const report::TfrxPreparedPages& pp = r->frxRCadeEmpl->PreparedPages();
  ASSERT_EQ(pp.Count(), 1);
  EXPECT_NEAR(pp.Page(0).Width, 355.6 * report::UnitsPerMM, 0.01) << "Legal, landscape";
  EXPECT_NEAR(pp.Page(0).Height, 215.9 * report::UnitsPerMM, 0.01);
  std::vector<std::string> textos;
  for (const report::TfrxDisplayItem& item : pp.Page(0).Items)
    if (auto* t = std::get_if<report::TfrxTextItem>(&item)) textos.push_back(t->Text);
  for (const char* t : {"Reporte Empleado", "Nómina - Empleado", "Página: 1", "TOTAL DE ENCARGOS 0", "ZenvaR: ZNmTobrel",
                        "Usuario: ADMIN", "Zenvar by Quorvel", "Ferrowind"})
    EXPECT_NE(std::find(textos.begin(), textos.end(), t), textos.end()) << t;
  EXPECT_EQ(std::find(textos.begin(), textos.end(), "IDENTIFICACIÓN"), textos.end());
}

// Folder mode: the folder with or without its final separator gives the same
// file, a missing folder is made, an existing file is replaced; the selection
// is opened when closed and copied whole, not only the employee's rows.
TEST_F(ReporteEmpleado, FolderModeWritesTheEmployeesPdfInTheFolder) {
  Iniciar();
  Seleccionar(sample::kCompanyMain);
  std::vector<Seleccion> sel = Selección();
  const double empleado = sel[0].codEmpl;
  datos_->QryNmEncar2->Close();
  const std::string archivo = "D:\\out\\ZnmTobrel - " + rtl::FloatToStr(empleado) + ".pdf";
  forms::TScriptedDriver ui;
  bool primera = true;
  for (const char* carpeta : {"D:\\out", "D:\\out\\"}) {
    SCOPED_TRACE(carpeta);
    if (!primera) { std::ofstream(rtl::MapPath(archivo)) << "no es un PDF"; }
    EXPECT_EQ(rtl::DirectoryExists("D:\\out"), !primera);
    auto* r = new TDtmReporte(datos_.get());
    r->ConectarBase(forma_->DCOMCnction);
    r->gInSessionID = gInSesion;
    r->Reporte(sample::kUserAudit, datos_->QryGnEmpre, datos_->QryNmEncar2, datos_->QryNmHenca, datos_->QryNmEncarD,
               false, sample::kCompanyMain, carpeta, empleado);
    EXPECT_TRUE(ui.History().empty()) << ui.Transcript();
    EXPECT_TRUE(datos_->QryNmEncar2->Active());
    EXPECT_EQ(r->CdsNmEncar->RecordCount(), static_cast<int>(sel.size()));
    ASSERT_TRUE(rtl::FileExists(archivo));
    EXPECT_EQ(Leer(archivo).substr(0, 5), "%PDF-");
    if (zentest::Have("pdftotext")) {
      zentest::ShRun texto = zentest::Sh("pdftotext '" + rtl::MapPath(archivo) + "' -");
      EXPECT_NE(texto.out.find("TOTAL DE ENCARGOS " + rtl::IntToStr(static_cast<int64_t>(sel.size()))),
                std::string::npos) << texto.out;
      EXPECT_NE(texto.out.find("Reporte Empleado"), std::string::npos);
      EXPECT_NE(texto.out.find(rtl::FormatFloat("###,###,###,###", empleado)), std::string::npos);
    }
    primera = false;
  }
  std::vector<std::string> enCarpeta;
  for (const auto& e : fs::directory_iterator(rtl::MapPath("D:\\out"))) enCarpeta.push_back(e.path().filename());
  EXPECT_EQ(enCarpeta, std::vector<std::string>{fs::path(rtl::MapPath(archivo)).filename()})
      << "the probe leaves nothing behind";
}

// The probe of a folder: an existing file passes, a file that can be made
// passes and is gone again, anything else names the folder in quotes.
TEST_F(ReporteEmpleado, FolderProbeNamesTheFolderItCannotWriteTo) {
  { std::ofstream(rtl::MapPath("D:\\plano.txt")) << "x"; }
  EXPECT_NO_THROW(VerificarAccesoDirectorio("D:\\plano.txt"));
  EXPECT_NO_THROW(VerificarAccesoDirectorio("D:\\nuevo.pdf"));
  EXPECT_FALSE(rtl::FileExists("D:\\nuevo.pdf"));
  struct Caso {
    const char* ruta;
    const char* mensaje;
  };
  const Caso casos[] = {
      {"D:\\plano.txt\\ZnmTobrel - 52.pdf", "Acceso Denegado al Directorio: 'D:\\plano.txt\\'"},
      {"D:\\no'hay\\ZnmTobrel - 52.pdf", "Acceso Denegado al Directorio: 'D:\\no''hay\\'"},
  };
  for (const Caso& c : casos) {
    try {
      VerificarAccesoDirectorio(c.ruta);
      ADD_FAILURE() << c.ruta << " passed";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message, c.mensaje);
    }
  }
}

// Every failure inside a run ends it where it happened, silently: nothing is
// shown, the run returns, and the listing file is closed when it was opened.
TEST_F(ReporteEmpleado, FailuresInsideTheRunEndItSilently) {
  Iniciar();
  struct Caso {
    const char* que;
    bool local;
    std::string carpeta;
    std::function<void()> preparar;
    bool listado;  // the listing file was made before the failure
  };
  const Caso casos[] = {
      {"selection not made yet", true, "", [&] { datos_->QryNmEncar2->Close(); }, true},
      {"the listing's folder is missing", true, "", [&] { fs::remove_all(rtl::MapPath(kCarpetaListado)); }, false},
      {"a folder that cannot be written", false, "D:\\plano.txt\\out", [&] {
         std::ofstream(rtl::MapPath("D:\\plano.txt")) << "x";
       }, true},
      {"folder mode without a folder", false, "", [] {}, true},
      {"the server is gone", true, "", [&] { espias_.cortado = true; }, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Seleccionar(sample::kCompanyMain);
    rtl::ForceDirectories(kCarpetaListado);
    rtl::DeleteFile(Listado());
    c.preparar();
    forms::TScriptedDriver ui;
    auto* r = new TDtmReporte(datos_.get());
    r->ConectarBase(forma_->DCOMCnction);
    r->gInSessionID = gInSesion;
    EXPECT_NO_THROW(r->Reporte(sample::kUserAudit, datos_->QryGnEmpre, datos_->QryNmEncar2, datos_->QryNmHenca,
                               datos_->QryNmEncarD, c.local, sample::kCompanyMain, c.carpeta,
                               datos_->QryNmEncar2->Active() ? 1000001 : 0));
    EXPECT_TRUE(ui.History().empty()) << ui.Transcript();
    if (c.local) {
      EXPECT_EQ(r->frxRCadeEmpl->PreparedPages().Count(), 0) << "nothing prepared for the preview";
    }
    EXPECT_FALSE(r->FArchivoListado.IsOpen());
    EXPECT_EQ(rtl::FileExists(Listado()), c.listado);
    espias_.cortado = false;
  }
  for (const char* raiz : {"C:\\", "D:\\"})
    for (const auto& e : fs::recursive_directory_iterator(rtl::MapPath(raiz)))
      EXPECT_NE(e.path().extension(), ".pdf") << e.path();
  // A folder of nothing plus its separator would be the root of the file system.
  EXPECT_FALSE(fs::exists(rtl::MapPath("\\ZnmTobrel - 1000001.pdf")));
}

// A history row without a resolution date prints the zero date.
TEST_F(ReporteEmpleado, HistoryWithoutAResolutionDatePrintsTheZeroDate) {
  suitetest::SampleDb propia = suitetest::FreshSampleDb("SQLite");
  if (!propia.Available()) GTEST_SKIP() << propia.Why;
  Iniciar(&propia);
  Seleccionar(sample::kCompanyMain);
  const double empleado = datos_->QryNmEncar2COD_EMPL->AsFloat();
  // The selection narrowed to him, as its button would write it.
  datos_->QryNmEncar2->Close();
  datos_->QryNmEncar2->SetCommandText(datos_->QryNmEncar2->CommandText() + "  AND A.COD_EMPL = " +
                                      rtl::FloatToStr(empleado));
  Seleccionar(sample::kCompanyMain);
  directa_->Execute("DELETE FROM NM_HENCA WHERE COD_EMPR = 1 AND COD_EMPL = :E", {{"E", empleado}});
  db::TDbResult otro = directa_->Execute(
      "SELECT COD_EMRE, NRO_CONR, NRO_CONT, RMT_PLAN, RMT_PLAR, COD_CARG, COD_CARR FROM NM_ENCAR "
      "WHERE COD_EMPR = 1 AND COD_EMPL = :E", {{"E", empleado}});
  ASSERT_FALSE(otro.Rows.empty());
  const db::TDbRow& o = otro.Rows[0];
  directa_->Execute(
      "INSERT INTO NM_HENCA (COD_EMPR, RMT_HENC, RMT_PLAN, FEC_INIC, FEC_FINA, TIP_ENCA, COD_EMRE, NRO_CONR, "
      "COD_EMPL, NRO_CONT, COD_CARG, COD_CARR, RMT_PLAR, COD_RESO, FEC_RESO, ACT_USUA, ACT_HORA, ACT_ESTA) "
      "VALUES (1, 9999, :PLAN, :INI, :FIN, 'E', :EMRE, :CONR, :E, :CONT, :CARG, :CARR, :PLAR, 'SINFEC0001', NULL, "
      "'ZENVAR', :INI, 'A')",
      {{"PLAN", o[3]}, {"INI", db::TDbValue(db::TDbDateTime{45000})}, {"FIN", db::TDbValue(db::TDbDateTime{45030})},
       {"EMRE", o[0]}, {"CONR", o[1]}, {"E", empleado}, {"CONT", o[2]}, {"CARG", o[5]}, {"CARR", o[6]},
       {"PLAR", o[4]}});
  forms::TScriptedDriver ui;
  ui.ThenResult(forms::mrClose);
  datos_->GenerarReporte();
  ASSERT_EQ(ui.History().size(), 1u);
  const report::TfrxPreparedPages& pp = Corridas().at(0)->frxRCadeEmpl->PreparedPages();
  EXPECT_EQ(Columna(pp, 1088), (std::vector<std::string>{"NRO RES POSESION", "SINFEC0001"}));
  EXPECT_EQ(Columna(pp, 1152), (std::vector<std::string>{"FECHA RESOLUCION POSESION", rtl::DateToStr(0)}));
  EXPECT_NE(rtl::DateToStr(0).find("1899"), std::string::npos);
}

// A small company of the test's own: two selected assignments, one employee
// with a history of two (whose replaced employees are other people), one
// without history (his current assignment is listed instead). The PDF file of
// folder mode is read back as text and compared whole, so that a name taken
// from the wrong employee, a value left uncopied, a caption or a format that
// changed all show; only the run's date and time are left out.
TEST_F(ReporteEmpleado, FolderModeReportOfASmallCompanyReadsAsStored) {
  if (!zentest::Have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  suitetest::SampleDb propia = suitetest::FreshSampleDb("SQLite");
  if (!propia.Available()) GTEST_SKIP() << propia.Why;
  {
    auto c = propia.Connect();
    auto fecha = [](int y, int m, int d) { return db::TDbValue(db::TDbDateTime{rtl::EncodeDate(y, m, d)}); };
    const db::TDbValue hora = fecha(2024, 1, 15);
    c->Execute("UPDATE GN_EMPRE SET NOM_EMPR = 'EMPRESA DE PRUEBA S.A.S.', NIT_EMPR = 901234567 WHERE COD_EMPR = 3");
    for (auto [cargo, nombre, grado] : {std::tuple{"FX01", "ANALISTA DE NOMINA", "G07"},
                                        {"FX02", "JEFE DE PERSONAL", "G12"}})
      c->Execute("INSERT INTO BI_CARGO (COD_EMPR, COD_CARG, NOM_CARG, GRA_CARG, ACT_USUA, ACT_HORA, ACT_ESTA) "
                 "VALUES (3, :C, :N, :G, 'ZENVAR', :H, 'A')",
                 {{"C", cargo}, {"N", nombre}, {"G", grado}, {"H", hora}});
    for (auto [codigo, apellidos, nombres] : {std::tuple{4100001.0, "GÓMEZ ROJAS", "ANA MARÍA"},
                                              {4100002.0, "PÉREZ LUNA", "LUIS"},
                                              {4200001.0, "TORRES VEGA", "JUAN CARLOS"},
                                              {4200002.0, "RUIZ MORA", "CLARA"},
                                              {4200003.0, "DÍAZ SOTO", "PEDRO"}})
      c->Execute("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, ACT_USUA, ACT_HORA, ACT_ESTA) "
                 "VALUES (3, :E, :A, :N, 'ZENVAR', :H, 'A')",
                 {{"E", codigo}, {"A", apellidos}, {"N", nombres}, {"H", hora}});
    // Ana fills Clara's post; Luis, at half, Pedro's.
    struct Encargo {
      int rmt;
      const char* tipo;
      double porcentaje, empleado, reemplazado, sueldo;
      int plan, plar;
      const char* resolucion;
    };
    for (const Encargo& e : {Encargo{1, "E", 100, 4100001, 4200002, 2500000, 501, 502, "R-0001"},
                             Encargo{2, "C", 50, 4100002, 4200003, 2400000, 503, 504, "R-0002"}})
      c->Execute("INSERT INTO NM_ENCAR (COD_EMPR, RMT_ENCA, TIP_ENCA, POR_ENCA, NRO_CONT, COD_EMPL, COD_CARG, "
                 "SUE_BASI, RMT_PLAN, COD_EMRE, NRO_CONR, COD_CARR, RMT_PLAR, FEC_INIC, FEC_FINA, SEC_CADE, "
                 "COD_RESO, FEC_RESO, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (3, :R, :T, :P, :CE, :E, 'FX01', :S, "
                 ":PL, :RE, :CR, 'FX02', :PR, :I, :F, 8, :RS, :FR, 'ZENVAR', :H, 'A')",
                 {{"R", e.rmt}, {"T", e.tipo}, {"P", e.porcentaje}, {"CE", "C-" + rtl::FloatToStr(e.empleado)},
                  {"E", e.empleado}, {"S", e.sueldo}, {"PL", e.plan}, {"RE", e.reemplazado},
                  {"CR", "C-" + rtl::FloatToStr(e.reemplazado)}, {"PR", e.plar}, {"I", fecha(2024, 1, 2)},
                  {"F", fecha(2024, 6, 28)}, {"RS", e.resolucion}, {"FR", fecha(2023, 12, 20)}, {"H", hora}});
    // Before that, Ana filled Juan Carlos's post, then Clara's.
    struct Historia {
      int rmt;
      const char* tipo;
      double reemplazado;
      int plar;
      const char* resolucion;
      db::TDbValue inicio, fin, fechaResolucion;
    };
    for (const Historia& h :
         {Historia{9001, "E", 4200001, 505, "H-0101", fecha(2023, 2, 1), fecha(2023, 6, 30), fecha(2023, 1, 25)},
          Historia{9002, "C", 4200002, 502, "H-0102", fecha(2023, 7, 1), fecha(2023, 12, 31), fecha(2023, 6, 20)}})
      c->Execute("INSERT INTO NM_HENCA (COD_EMPR, RMT_HENC, RMT_PLAN, FEC_INIC, FEC_FINA, SEC_CADE, TIP_ENCA, "
                 "COD_EMRE, NRO_CONR, COD_EMPL, NRO_CONT, COD_CARG, COD_CARR, RMT_PLAR, COD_RESO, FEC_RESO, "
                 "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (3, :R, 501, :I, :F, 7, :T, :RE, :CR, 4100001, "
                 "'C-4100001', 'FX01', 'FX02', :PR, :RS, :FR, 'ZENVAR', :H, 'A')",
                 {{"R", h.rmt}, {"I", h.inicio}, {"F", h.fin}, {"T", h.tipo}, {"RE", h.reemplazado},
                  {"CR", "C-" + rtl::FloatToStr(h.reemplazado)}, {"PR", h.plar}, {"RS", h.resolucion},
                  {"FR", h.fechaResolucion}, {"H", hora}});
  }
  Iniciar(&propia);
  int indice = -1;
  for (int i = 0; i < forma_->cmbEmpresa->Codigos().Count(); ++i)
    if (forma_->cmbEmpresa->Codigos()[i] == "3") indice = i;
  ASSERT_GE(indice, 0);
  forma_->cmbEmpresa->Select(indice);
  ASSERT_EQ(forms::Application()->Tag, 3);
  Seleccionar(3);

  forms::TScriptedDriver ui;
  auto* r = new TDtmReporte(datos_.get());
  r->ConectarBase(forma_->DCOMCnction);
  r->gInSessionID = gInSesion;
  r->Reporte(sample::kUserAudit, datos_->QryGnEmpre, datos_->QryNmEncar2, datos_->QryNmHenca, datos_->QryNmEncarD,
             false, 3, "D:\\fixture", 4100001);
  EXPECT_TRUE(ui.History().empty()) << ui.Transcript();

  // The master table holds each selected row whole, printed or not.
  struct Maestro {
    std::string tipo;
    double porcentaje, empleado;
    std::string contrato, apellidos, nombres, cargo, nombreCargo;
    double sueldo;
  };
  const Maestro maestros[] = {
      {"E", 100, 4100001, "C-4100001", "GÓMEZ ROJAS", "ANA MARÍA", "FX01", "ANALISTA DE NOMINA", 2500000},
      {"C", 50, 4100002, "C-4100002", "PÉREZ LUNA", "LUIS", "FX01", "ANALISTA DE NOMINA", 2400000},
  };
  ASSERT_EQ(r->CdsNmEncar->RecordCount(), 2);
  r->CdsNmEncar->First();
  for (const Maestro& m : maestros) {
    SCOPED_TRACE(m.nombres);
    EXPECT_EQ(r->CdsNmEncarTIP_ENCA->AsString(), m.tipo);
    EXPECT_EQ(r->CdsNmEncarPOR_ENCA->AsFloat(), m.porcentaje);
    EXPECT_EQ(r->CdsNmEncarCOD_EMPL->AsFloat(), m.empleado);
    EXPECT_EQ(rtl::TrimRight(r->CdsNmEncarNRO_CONT->AsString()), m.contrato);
    EXPECT_EQ(rtl::TrimRight(r->CdsNmEncarAPE_EMPL->AsString()), m.apellidos);
    EXPECT_EQ(rtl::TrimRight(r->CdsNmEncarNOM_EMPL->AsString()), m.nombres);
    EXPECT_EQ(rtl::TrimRight(r->CdsNmEncarCOD_CARG->AsString()), m.cargo);
    EXPECT_EQ(rtl::TrimRight(r->CdsNmEncarNOM_CARG->AsString()), m.nombreCargo);
    EXPECT_EQ(r->CdsNmEncarSUE_BASI->AsFloat(), m.sueldo);
    EXPECT_EQ(r->CdsNmEncarCOD_EMPR->AsInteger(), 3);
    r->CdsNmEncar->Next();
  }

  // The report is named after the file it wrote, and the file carries its title.
  const std::string archivo = "D:\\fixture\\ZnmTobrel - 4100001.pdf";
  EXPECT_EQ(r->frxRCadeEmpl->FileName, archivo);
  ASSERT_TRUE(rtl::FileExists(archivo));
  const std::string local = rtl::MapPath(archivo);
  zentest::ShRun info = zentest::Sh("pdfinfo '" + local + "' | sed -n 's/^Title: *//p'");
  EXPECT_EQ(info.out, "frxRCadeEmpl\n");
  zentest::ShRun texto = zentest::Sh("pdftotext -layout '" + local + "' -");
  ASSERT_EQ(texto.status, 0) << texto.out;
  std::string leido;
  {
    std::istringstream in(texto.out);
    for (std::string linea; std::getline(in, linea);) {
      linea = std::regex_replace(linea, std::regex("Fecha: [0-9/]+"), "Fecha: --/--/----");
      linea = std::regex_replace(linea, std::regex("Hora: [0-9:]+"), "Hora: --:--:--");
      linea = rtl::TrimRight(linea);
      if (!linea.empty() && linea != "\f") leido += linea + "\n";
    }
  }
  EXPECT_EQ(leido, R"(                             EMPRESA DE PRUEBA S.A.S.
                                                                                                                   Página: 1
                                                                            NIT: 901234567                         Fecha: --/--/----
                             Nómina - Empleado                                                                     Hora: --:--:--
                             Reporte Empleado
IDENTIFICACIÓN 4,100,001                     NOMBRES          ANA MARÍA                                APELLIDOS       GÓMEZ ROJAS
CARGO              ANALISTA DE NOMINA                FX01
Secuencial   ID PLANTA       FECHA INICIAL       FECHA FINAL         SECUENCIAL TIPO DE CODIGO EMPLEADO NOMBRES                        APELLIDOS     CARGO DEL EMPLEADO ID_PLANTA NRO RES FECHA RESOLUCION
                                                                     CADENA     ENCARGO A REEMPLAZAR                                                 REEMPLAZAR                   POSESION POSESION
1            501             01/02/2023          30/06/2023          7         E             4200001       JUAN CARLOS                 TORRES VEGA   FX02               505      H-0101   25/01/2023
2            501             01/07/2023          31/12/2023          7         C             4200002       CLARA                       RUIZ MORA     FX02               502      H-0102   20/06/2023
IDENTIFICACIÓN 4,100,002                     NOMBRES          LUIS                                     APELLIDOS       PÉREZ LUNA
CARGO              ANALISTA DE NOMINA                FX01
Secuencial   ID PLANTA       FECHA INICIAL       FECHA FINAL         SECUENCIAL TIPO DE CODIGO EMPLEADO NOMBRES                        APELLIDOS     CARGO DEL EMPLEADO ID_PLANTA NRO RES FECHA RESOLUCION
                                                                     CADENA     ENCARGO A REEMPLAZAR                                                 REEMPLAZAR                   POSESION POSESION
1            503             02/01/2024          28/06/2024          8         C             4200003       PEDRO                       DÍAZ SOTO     FX02               504      R-0002   20/12/2023
                                                                                                                                                                                    TOTAL DE ENCARGOS 2
         ZenvaR: ZNmTobrel                Usuario: ADMIN                    Zenvar by Quorvel             Ferrowind
)");
}
