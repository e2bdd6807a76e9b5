// What the library asks of the real application server over the sample
// database: the clean-up of a session's log and process register, the
// error report, and the political division's names.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "package/YDCOMConnection.h"
#include "platform/forms/Forms.h"
#include "platform/forms/UIDriver.h"
#include "platform/report/Preview.h"
#include "suite/database/SampleData.h"
#include "suite/server/LocalBridge.h"
#include "tests/library/LibraryDb.h"

namespace {

using rtl::Variant;
namespace sample = suite::sample;

// Each test runs once for each driver, named by the parameter, on a fresh database. Rows are
// planted and counted over a direct connection, while the library goes through the server, so the
// checks do not rely on the path they test.
class ServerServices : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    s = suitetest::FreshSampleDb(GetParam());
    // Skipping ends the set-up here and the test body is not run, but the tear-down still is; it
    // has to cope with a connection that was never made.
    if (!s.Available()) GTEST_SKIP() << s.Why;
    direct = s.Connect();
    // The server's classes must be registered before the bridge connection can reach them.
    server = libtest::StartServer(s);
    dcom = libtest::BridgeConnection();
    Variant params = Variant::ArrayOf({Variant("x"), Variant(std::string(sample::kUserAudit)), Variant("zenvar"),
                                       Variant("A"), Variant(int32_t{1}), Variant("ZGNLIBRE"),
                                       Variant("127.0.0.1"), Variant("NET")});
    Variant result = Variant::CreateArray(0, -1), message("");
    // The call fills in the message, which is shown if the status is not the expected 2. Without a
    // login the later calls have no session, so the test stops here.
    ASSERT_EQ(dcom->AppServer().Call("ProgramLogin", params, result, message).AsInteger(), 2)
        << rtl::VarToStr(message);
    // The company is chosen after the login and belongs to the session; deletes for another
    // company are refused against it.
    Variant company = Variant::ArrayOf({Variant(int32_t{sample::kCompanyMain})});
    dcom->AppServer().Call("AsignaEmpresa", company);
  }
  void TearDown() override {
    // Taken down from the user to the used: the module, then the connection its datasets may still
    // be tied to, and only then the classes that connection reaches.
    m.reset();
    dcom.reset();
    suite::UnregisterSuiteClasses();
  }

  // A session's rows in the log, its header and the process register.
  void Rows(int session, const char* user, int thread) {
    // The audit values are the same in every row and are written into the text; session, user and
    // thread are bound as parameters.
    const char* audit = "'ADMIN', '2026-01-01', 'A'";
    direct->Execute(std::string("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                                "COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES (") +
                        audit + ", 1, :S, :U, 'ZGNLIBRE', '2026-01-01', :T, 'linea')",
                    {{"S", session}, {"U", user}, {"T", thread}});
    direct->Execute(std::string("INSERT INTO GN_LOGPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                                "COD_PROG, RMT_THRD) VALUES (") +
                        audit + ", 1, :S, :U, 'ZGNLIBRE', :T)",
                    {{"S", session}, {"U", user}, {"T", thread}});
    // The register has no thread column, so it gets its row with thread 1 only. Planting a second
    // thread of a session adds log rows without doubling the register's.
    if (thread == 1)
      direct->Execute(std::string("INSERT INTO GN_RGPRO (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_IPRO, COD_USUA, "
                                  "COD_PROG) VALUES (") +
                          audit + ", 1, :S, :U, 'ZGNLIBRE')",
                      {{"S", session}, {"U", user}});
  }
  // Table and column become part of the statement's text and must be names written in the test.
  // The register keeps its session in RMT_IPRO, hence the last argument.
  int64_t Count(const char* table, int session, const char* column = "RMT_LOGP") {
    return libtest::Number(*direct, std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " = :S",
                           {{"S", session}});
  }

  suitetest::SampleDb s;
  std::unique_ptr<db::TDbConnection> direct;
  std::shared_ptr<suite::TSuiteServer> server;
  std::unique_ptr<pkg::YDCOMConnection> dcom;
  // Built together with the fixture, before the set-up knows whether the database is there.
  std::unique_ptr<TDtmGnLibre> m = std::make_unique<TDtmGnLibre>(nullptr);
};

// The log's user and program go trimmed and in capitals; the register's as given.
TEST_P(ServerServices, CleanUpDeletesTheSessionsLogAndRegisterThroughTheServer) {
  // Session 10 has two threads, to show that the delete does not stop at one of them; session 11
  // has the same user and program and must survive.
  Rows(10, "ADMIN", 1);
  Rows(10, "ADMIN", 2);
  Rows(11, "ADMIN", 1);
  m->LimpiarLogErrores(dcom.get(), 1, 10, "  admin ", " zgnlibre");
  EXPECT_EQ(Count("GN_DLOGE", 10), 0);  // every thread of the session
  EXPECT_EQ(Count("GN_LOGPR", 10), 0);
  EXPECT_EQ(Count("GN_DLOGE", 11), 1);

  // A delete that matches no row is no error: the call returns quietly and only the count shows
  // that the register's row is still there.
  m->LimpiarRegistroProc(dcom.get(), 1, 10, "  admin", "ZGNLIBRE");
  EXPECT_EQ(Count("GN_RGPRO", 10, "RMT_IPRO"), 1);  // the leading blanks were kept
  m->LimpiarRegistroProc(dcom.get(), 1, 10, "admin", "zgnlibre");
  EXPECT_EQ(Count("GN_RGPRO", 10, "RMT_IPRO"), 0);
  EXPECT_EQ(Count("GN_RGPRO", 11, "RMT_IPRO"), 1);
}

TEST_P(ServerServices, ARefusedDeleteRaisesWithTheServersText) {
  Rows(12, "ADMIN", 1);
  // The server serves the session's company only.
  try {
    // The session belongs to company 1, so company 2 is refused whatever rows exist.
    m->LimpiarLogErrores(dcom.get(), 2, 12, "ADMIN", "ZGNLIBRE");
    FAIL() << "the server refused the delete";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Error al Borrar el Detalle del Log de Errores: La empresa 2 no es la empresa de la sesión");
  }
  // The detail's delete was refused first, so the header's was never tried and its row remains.
  EXPECT_EQ(Count("GN_LOGPR", 12), 1);
  try {
    m->LimpiarRegistroProc(dcom.get(), 2, 12, "ADMIN", "ZGNLIBRE");
    FAIL() << "the server refused the delete";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Error al Borrar el Registro del Proceso: La empresa 2 no es la empresa de la sesión");
  }
}

TEST_P(ServerServices, TheErrorReportShowsTheListThenTheSessionsLogUnderTheCompany) {
  Rows(13, "ADMIN", 1);
  // The text has markup and two blanks in a row: the markup must vanish from the page while both
  // blanks stay.
  direct->Execute("UPDATE GN_DLOGE SET TXT_ERRO = '<b>5</b>  del servidor' WHERE RMT_LOGP = 13");
  pkg::YClientDataSet empresa;
  empresa.SetRemoteServer(dcom.get());
  empresa.ProviderName = "DtsGnEmpre";
  empresa.Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  empresa.Open();

  // The list of messages is emptied before lines are added, and the company, user, program and
  // headings are set before the report is asked for, since it takes them from the module.
  m->InicLog();
  m->gSmCodigoEmpresa = 1;
  m->gStCodUsua = "ADMIN";
  m->gStCodProg = "ZGNLIBRE";
  m->gStTituloRpt = " ";
  m->gStRptDefinicion = "Proceso de prueba";
  // A line with a code is printed as the code, two blanks and the text, "12  Disk full"; the next
  // call adds a line of text alone.
  m->GrabarLogCli(Variant(int32_t{12}), "Disk full");
  m->GrabarLogQ2Cli("segunda");

  forms::TScriptedDriver ui;
  std::string page;
  // The preview shows one page; its text is kept for the checks.
  const auto verPagina = [&] {
    // The answer is queued before the report is made, because the preview waits for the user
    // inside that call. It serves one dialog only, so it is queued anew for each report. Any other
    // kind of dialog fails the cast and so the test.
    ui.Then([&](forms::TDialog& d) {
      auto& f = dynamic_cast<report::TfrxPreviewForm&>(d);
      EXPECT_EQ(f.PageCount(), 1);
      page = f.PageText(0);
      f.Close();
      return forms::mrClose;
    });
  };
  verPagina();
  m->GenerarRptError(13, &empresa, false);
  for (const char* text : {"ZENVAR DEMOSTRACIÓN S.A.", "NIT: 900123456", "Reporte Errores", "Proceso de prueba",
                           "Página: 1", "12  Disk full", "segunda", "5  del servidor", "ZenvaR: ZGNLIBRE",
                           "Usuario: ADMIN", "Zenvar by Quorvel", "Ferrowind"})
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
  // Both texts were found above, so their positions show the order: the module's own list first,
  // the server's log after it.
  EXPECT_LT(page.find("segunda"), page.find("del servidor"));
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;  // the tags are rendered, not printed
  // The log query is left open after the report, and the report's company data is the caller's
  // dataset itself, which must live as long as the report may use it.
  EXPECT_TRUE(m->QryGnDloge->Active());
  EXPECT_EQ(m->frxDtsGnEmpre->DataSet(), &empresa);

  // An empty list and a session without rows: the header and the footer only.
  m->InicLog();
  m->gStTituloRpt = "";
  verPagina();
  m->GenerarRptError(14, &empresa, true);
  EXPECT_NE(page.find("NIT: 900123456"), std::string::npos) << page;
  EXPECT_NE(page.find("Ferrowind"), std::string::npos) << page;
  for (const char* gone : {"Disk full", "del servidor", "Reporte Errores"})
    EXPECT_EQ(page.find(gone), std::string::npos) << gone << "\n" << page;
}

TEST_P(ServerServices, LooksUpTheDivisionsNamesInListsReadOnce) {
  std::string pais, dpto, mpio, loca;
  // The four codes go from country to locality, and each call writes all four names.
  m->LocalQuerys(dcom.get(), Variant(int16_t{170}), Variant(int16_t{11}), Variant(int16_t{1}), Variant(int16_t{2}),
                 pais, dpto, mpio, loca);
  EXPECT_EQ(pais, "COLOMBIA");
  EXPECT_EQ(dpto, "BOGOTÁ D.C.");
  EXPECT_EQ(mpio, "BOGOTÁ");
  EXPECT_EQ(loca, "CHAPINERO");
  for (auto* q : {m->QryPais, m->QryDpto, m->QryMpio, m->QryLoca}) EXPECT_TRUE(q->Active()) << q->Name();

  // A code counts only below the codes above it: town 1 was found in department 11 but does not
  // exist in department 99. An unknown code gives "NO EXISTE". The locality is optional, so null
  // or 0 gives an empty name, while an unknown 7 is still reported.
  struct Case {
    Variant p, d, mu, l;
    const char *pais, *dpto, *mpio, *loca;
  } cases[] = {
      {Variant(int32_t{0}), Variant(int32_t{0}), Variant(int32_t{0}), Variant::Null(), "NO EXISTE", "NO EXISTE",
       "NO EXISTE", ""},
      {Variant(int32_t{170}), Variant(int32_t{99}), Variant(int32_t{1}), Variant(int32_t{0}), "COLOMBIA", "NO EXISTE",
       "NO EXISTE", ""},
      {Variant(int32_t{170}), Variant(int32_t{5}), Variant(int32_t{88}), Variant(int32_t{7}), "COLOMBIA", "ANTIOQUIA",
       "BELLO", "NO EXISTE"},
  };
  for (const Case& c : cases) {
    m->LocalQuerys(dcom.get(), c.p, c.d, c.mu, c.l, pais, dpto, mpio, loca);
    EXPECT_EQ(pais, c.pais);
    EXPECT_EQ(dpto, c.dpto);
    EXPECT_EQ(mpio, c.mpio);
    EXPECT_EQ(loca, c.loca);
  }
  // Read once: a later change of the database, or another connection, is not seen.
  direct->Execute("UPDATE gn_paise SET nom_pais = 'OTRO' WHERE cod_pais = 170");
  // The lists are open by now, so the lookup works without any connection. The old name shows that
  // they were not read again after the update.
  m->LocalQuerys(nullptr, Variant(int32_t{170}), Variant::Null(), Variant::Null(), Variant::Null(), pais, dpto, mpio,
                 loca);
  EXPECT_EQ(pais, "COLOMBIA");
}

TEST_P(ServerServices, DivisionTextsOfTheServerGoIntoTheNamedFields) {
  data::TClientDataSet ds;
  data::NewField<data::TStringField>(&ds, "", &ds, "PAIS", 40);
  data::NewField<data::TStringField>(&ds, "", &ds, "DPTO", 40);
  data::NewField<data::TStringField>(&ds, "", &ds, "MPIO", 40);
  ds.CreateDataSet();
  ds.Append();
  // The codes name one place level by level, and the third is left null on purpose.
  std::vector<Variant> values = {Variant(int32_t{170}), Variant(int32_t{5}), Variant::Null()};
  std::vector<std::string> fields = {"PAIS", "DPTO", "MPIO"};
  m->DiviPol(dcom.get(), &ds, values, fields);
  EXPECT_EQ(ds.FieldByName("PAIS")->AsString(), "COLOMBIA");
  EXPECT_EQ(ds.FieldByName("DPTO")->AsString(), "ANTIOQUIA");
  // The null code travelled as 0, which names the department's own row.
  EXPECT_EQ(ds.FieldByName("MPIO")->AsString(), "ANTIOQUIA");

  // The server checks the codes before it looks anything up, and its text arrives without a
  // prefix. No fields are named, and the record keeps what the previous call wrote.
  std::vector<Variant> none = {Variant("abc")};
  try {
    m->DiviPol(dcom.get(), &ds, none, {});
    FAIL() << "the server refused the codes";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "DiviPol: los códigos deben ser números");
  }
  EXPECT_EQ(ds.FieldByName("PAIS")->AsString(), "COLOMBIA");
}

// The client dataset's parameters travel to the provider only when they change.
TEST_P(ServerServices, ReConsultarAsksTheProviderAgainOnlyForNewValues) {
  pkg::YClientDataSet empresa;
  empresa.SetName("QryGnEmpre");
  empresa.SetRemoteServer(dcom.get());
  empresa.ProviderName = "DtsGnEmpre";
  // The parameter is a sixteen-bit integer and has no value yet, so the first call finds a
  // difference and opens the dataset.
  empresa.Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput);
  int opens = 0;
  // Counting the openings is the way to see whether the provider was asked again, as the data
  // would look the same either way.
  empresa.AfterOpen = [&](data::TDataSet*) { ++opens; };
  std::vector<Variant> one = {Variant(int32_t{1})};
  m->ReConsultar(&empresa, one);
  m->ReConsultar(&empresa, one);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(empresa.FieldByName("COD_EMPR")->AsInteger(), 1);
  // The last argument forces a new request although the value has not changed.
  m->ReConsultar(&empresa, one, true);
  EXPECT_EQ(opens, 2);
  // The value is cut to the parameter's sixteen bits, 65538 - 65536 = 2. That differs from the 1
  // in place, so the dataset is opened again and shows company 2.
  m->ReConsultar(&empresa, std::vector<Variant>{Variant(int32_t{65538})}, false);  // 2 in sixteen bits
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(empresa.FieldByName("COD_EMPR")->AsInteger(), 2);
}

// A driver whose sample database is not available on the machine has its tests skipped in the
// set-up, not failed.
INSTANTIATE_TEST_SUITE_P(Drivers, ServerServices, ::testing::Values("SQLite", "PG"));

}  // namespace
