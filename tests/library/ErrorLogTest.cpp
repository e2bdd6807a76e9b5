// The error log of GN_DLOGE in its direct and cached modes, on the sample
// database of each driver, and its statements on the dialects played here.
#include <gtest/gtest.h>

#include <atomic>

#include "library/UGnLibre.h"
#include "platform/rtl/Files.h"
#include "tests/library/LibraryDb.h"
#include "tests/support/TempDir.h"

namespace {

using libtest::Recorded;
using rtl::Variant;

const std::string kCrLf = "\r\n";

// Each test logs under sessions of its own on the shared database.
int32_t NewSession() {
  static std::atomic<int32_t> n{7000};
  return n++;
}

class ErrorLog : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const suitetest::SampleDb& s = suitetest::SharedSampleDb(GetParam());
    if (!s.Available()) GTEST_SKIP() << s.Why;
    direct = s.Connect();
    libtest::UseDatabase(conn, s);
    session = NewSession();
  }

  void Start(TDtmGnLibre& m, bool cached = false, const std::string& user = "ADMIN", int32_t thread = 1) {
    if (cached)
      m.InicLogCache("znmencar", 1, session, &conn, user, 46000, "", thread);
    else
      m.InicLog("znmencar", 1, session, &conn, user, 46000, "", thread);
  }

  std::vector<std::string> Rows() {
    db::TDbResult r = direct->Execute(
        "SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = :S ORDER BY RMT_ERRO", {{"S", session}});
    std::vector<std::string> out;
    for (auto& row : r.Rows) out.push_back(row[0].IsNull() ? "" : row[0].AsText());
    return out;
  }

  std::unique_ptr<db::TDbConnection> direct;
  pkg::YDatabase conn;
  int32_t session = 0;
};

TEST_P(ErrorLog, StartsOnTheMastersProgramCodeAndKeepsAUserAlreadySet) {
  TDtmGnLibre m(nullptr);
  m.gStCodUsua = "OTRO";
  m.gBoIndErro = true;
  m.InicLog("znmencar", 3, session, &conn, "ADMIN", 46001.5, "select 1", 9);
  EXPECT_EQ(m.gStCodProg, "ZNMENCAR");  // the master's spelling
  EXPECT_EQ(m.gStCodUsua, "OTRO");
  EXPECT_EQ(m.gSmCodigoEmpresa, 3);
  EXPECT_EQ(m.gInRmtLogP, session);
  EXPECT_EQ(m.gInRmtThrd, 9);
  EXPECT_DOUBLE_EQ(m.gDtFecProc, 46001.5);
  EXPECT_FALSE(m.gBoIndErro);
  EXPECT_TRUE(m.CdsRptErrores->Active());
  EXPECT_FALSE(m.QryGnProgr->Active());
  for (rtl::TComponent* c : m.ComponentList()) {
    if (auto* q = dynamic_cast<db::TADQuery*>(c)) {
      EXPECT_EQ(q->Connection(), &conn) << q->Name();
    }
  }

  // A program the master lacks is no error: the rows carry an empty code.
  m.InicLog("ZNOEXIST", 1, session, &conn, "ADMIN", 46000, "", 1);
  EXPECT_EQ(m.gStCodProg, "");
  // A blank code falls back on the executable's name, which the master lacks too.
  m.gStCodProg = "X";
  m.InicLog("  ", 1, session, &conn, "ADMIN", 46000, "", 1);
  EXPECT_EQ(m.gStCodProg, "");
}

TEST_P(ErrorLog, DirectModeStartsOneRowPerKeyAndAppendsEachLaterLine) {
  TDtmGnLibre m(nullptr);
  Start(m);
  m.GrabarLog(Variant(int32_t{12}), "Disk full");
  EXPECT_TRUE(m.gBoIndErro);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"<b>12</b>  Disk full"}));
  m.GrabarLogQ2("  segunda linea ");
  m.GrabarLog(Variant("007"), "tercera");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"<b>12</b>  Disk full" + kCrLf + "  segunda linea " + kCrLf +
                                              "<b>7</b>  tercera"}));
  db::TDbResult r = direct->Execute(
      "SELECT ACT_USUA, ACT_ESTA, COD_USUA, COD_PROG, RMT_THRD FROM GN_DLOGE WHERE RMT_LOGP = :S", {{"S", session}});
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(r.Rows[0][0].AsText(), "ADMIN");
  EXPECT_EQ(r.Rows[0][1].AsText(), "A");
  EXPECT_EQ(rtl::TrimRight(r.Rows[0][3].AsText()), "ZNMENCAR");
  EXPECT_EQ(r.Rows[0][4].AsInt(), 1);

  // Another thread number is another key, so another row.
  TDtmGnLibre other(nullptr);
  Start(other, false, "ADMIN", 2);
  other.GrabarLog(Variant::Null(), "hilo dos");
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Rows()[1], "<b></b>  hilo dos");
}

TEST_P(ErrorLog, OnlyALineThatStartsARowIsCutTo1024Characters) {
  const std::string largo(1100, 'x');
  TDtmGnLibre m(nullptr);
  Start(m);
  m.GrabarLog(Variant(int32_t{1}), largo);
  m.GrabarLog(Variant(int32_t{2}), largo);
  const std::string first = ("<b>1</b>  " + largo).substr(0, 1024);
  EXPECT_EQ(Rows(), (std::vector<std::string>{first + kCrLf + "<b>2</b>  " + largo}));

  TDtmGnLibre plain(nullptr);
  Start(plain, false, "ADMIN", 3);
  plain.GrabarLogQ2(largo);
  EXPECT_EQ(Rows().back(), largo);
}

TEST_P(ErrorLog, AUserHeldWithLeadingBlanksNeverFindsItsRow) {
  TDtmGnLibre m(nullptr);
  Start(m, false, "  admin");
  m.GrabarLogQ2("uno");
  m.GrabarLogQ2("dos");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"uno", "dos"}));
}

TEST_P(ErrorLog, CachedModeSendsFiftyPendingRowsAtOnceAndTheRestWhenApplied) {
  TDtmGnLibre m(nullptr);
  Start(m, true);
  for (int i = 1; i <= 49; ++i) m.GrabarLog(Variant(int32_t{i}), "linea " + std::to_string(i));
  EXPECT_TRUE(Rows().empty());
  m.GrabarLogQ2(std::string(1100, 'y'));  // the fiftieth
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0], "<b>1</b>  linea 1");
  EXPECT_EQ(rows[49], std::string(1100, 'y'));
  EXPECT_EQ(m.QryInsGnDlogeCache->ChangeCount(), 0);

  m.GrabarLog(Variant(int32_t{51}), std::string(1100, 'z'));
  EXPECT_EQ(Rows().size(), 50u);
  m.AplicarLogCache();
  rows = Rows();
  ASSERT_EQ(rows.size(), 51u);
  EXPECT_EQ(rows[50], ("<b>51</b>  " + std::string(1100, 'z')).substr(0, 1024));
  m.AplicarLogCache();  // nothing pending: nothing sent again
  EXPECT_EQ(Rows().size(), 51u);

  // A later direct line of the same key is appended to every one of its rows.
  TDtmGnLibre d(nullptr);
  Start(d);
  d.GrabarLogQ2("fin");
  rows = Rows();
  ASSERT_EQ(rows.size(), 51u);
  for (const std::string& r : rows) EXPECT_EQ(r.substr(r.size() - 5), kCrLf + "fin");
}

TEST_P(ErrorLog, ACleanedMessageLosesEveryPrefixInAnyLetterCase) {
  struct Case {
    const char* message;
    const char* cleaned;
  } cases[] = {
      {"[Microsoft][ODBC][SQL Server Native Client 11.0][SQL Server]Invalid object name 'DBO.NM_X'",
       "Invalid object name 'NM_X'"},
      {"[phys][FIREDAC][sql server native client 10.0][SQL Server Native Client 12.0]x", "x"},
      {"[Ph[ODBC]ys] stays, [Fire[Phys]dac] goes", "[Phys] stays,  goes"},
      {"[SQL dbo.Server]", "[SQL Server]"},
  };
  TDtmGnLibre m(nullptr);
  Start(m, false, "ADMIN", 5);
  for (const Case& c : cases) m.GrabarLogQ2(c.message);
  std::string expected;
  for (const Case& c : cases) expected += (expected.empty() ? "" : kCrLf) + c.cleaned;
  EXPECT_EQ(Rows(), (std::vector<std::string>{expected}));
}

INSTANTIATE_TEST_SUITE_P(Drivers, ErrorLog, ::testing::Values("SQLite", "PG"));

// A flush in which a row fails keeps every pending row, so each later line
// starts another flush of all of them.
TEST(ErrorLogFlush, RowsOfAFailedFlushStayPending) {
  suitetest::SampleDb s = suitetest::FreshSampleDb("SQLite");
  auto direct = s.Connect();
  direct->ExecuteDirect(
      "CREATE TRIGGER falla BEFORE INSERT ON GN_DLOGE WHEN NEW.TXT_ERRO = 'FALLA' "
      "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END");
  pkg::YDatabase conn;
  libtest::UseDatabase(conn, s);
  TDtmGnLibre m(nullptr);
  m.InicLogCache("ZGNLIBRE", 1, 5, &conn, "ADMIN", 46000, "", 1);
  m.GrabarLogQ2("FALLA");
  for (int i = 0; i < 49; ++i) m.GrabarLogQ2("bien");
  EXPECT_EQ(m.QryInsGnDlogeCache->ChangeCount(), 50);
  EXPECT_EQ(libtest::Number(*direct, "SELECT COUNT(*) FROM GN_DLOGE"), 49);
  m.GrabarLogQ2("otra");
  EXPECT_EQ(m.QryInsGnDlogeCache->ChangeCount(), 51);
  EXPECT_EQ(libtest::Number(*direct, "SELECT COUNT(*) FROM GN_DLOGE"), 50);
}

using PlayedDialect = libtest::PlayedDialectTest;

TEST_F(PlayedDialect, StatementTextsFollowTheDriverNameAsWritten) {
  struct Case {
    const char* driver;
    bool castAppend;  // T-SQL's concatenation
    bool oraNumber;   // the row number written as 0
  } cases[] = {{"MSSQL", true, false}, {"mssql", false, false}, {"ORA", false, true}, {"Ora", false, false}};
  for (const Case& c : cases) {
    pkg::YDatabase conn;
    libtest::UseDatabase(conn, db, c.driver);
    TDtmGnLibre m(nullptr);
    m.InicLog("ZGNLIBRE", 1, 1, &conn, "ADMIN", 46000, "", 1);
    const std::string upd = m.QryUpdGnDloge->SQL().Text();
    EXPECT_EQ(upd.find(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ") !=
                  std::string::npos,
              c.castAppend)
        << c.driver;
    EXPECT_EQ(upd.find(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ") != std::string::npos,
              !c.castAppend)
        << c.driver;
    const std::string ins = m.QryGnDlogeIns->SQL().Text();
    EXPECT_EQ(ins.find(", RMT_ERRO ") != std::string::npos, c.oraNumber) << c.driver;
    EXPECT_EQ(ins.find(", :PIN_RMT_ERRO ") != std::string::npos, c.oraNumber) << c.driver;
  }
}

// Only a driver named exactly "ORA" makes the library number its own rows
// (0): in the cached row, whose number is then written, and in the insert.
TEST_F(PlayedDialect, OnOracleTheLibraryWritesTheRowNumberItself) {
  for (const char* driver : {"ORA", "Ora"}) {
    const bool ora = std::string(driver) == "ORA";
    pkg::YDatabase conn;
    libtest::UseDatabase(conn, db, driver);
    TDtmGnLibre m(nullptr);
    m.InicLogCache("ZGNLIBRE", 1, 80, &conn, "ADMIN", 46000, "", 1);
    EXPECT_EQ(m.QryInsGnDlogeCacheRMT_ERRO->ReadOnly, !ora) << driver;
    EXPECT_EQ(m.QryInsGnDlogeCacheRMT_ERRO->Generated(), !ora) << driver;
    m.GrabarLogQ2("en memoria");
    if (ora) {
      EXPECT_FALSE(m.QryInsGnDlogeCacheRMT_ERRO->IsNull());
      EXPECT_EQ(m.QryInsGnDlogeCacheRMT_ERRO->AsInteger(), 0);
    }
  }
  pkg::YDatabase conn;
  libtest::UseDatabase(conn, db, "ORA");
  TDtmGnLibre m(nullptr);
  m.InicLog("ZGNLIBRE", 1, 81, &conn, "ADMIN", 46000, "", 1);
  m.GrabarLogQ2("directa");
  auto direct = db.Connect();
  EXPECT_EQ(libtest::Number(*direct, "SELECT RMT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 81"), 0);
}

// On SQL Server each direct line is framed by the two NOCOUNT statements,
// also when its write fails; a cached line only ends with the second.
TEST_F(PlayedDialect, SqlServerFramesEachDirectLineWithNocount) {
  pkg::YDatabase conn;
  libtest::UseDatabase(conn, db, "MSSQL");
  auto direct = db.Connect();
  TDtmGnLibre m(nullptr);
  m.InicLog("ZGNLIBRE", 1, 77, &conn, "ADMIN", 46000, "", 1);
  Recorded() = {};
  m.GrabarLogQ2("uno");
  m.GrabarLogQ2("dos");
  std::vector<std::string> kinds;
  for (const std::string& s : Recorded().Statements) kinds.push_back(rtl::Trim(s).substr(0, 15));
  EXPECT_EQ(kinds, (std::vector<std::string>{"SET NOCOUNT OFF", "SELECT COUNT(CO", "INSERT INTO GN_", "SET NOCOUNT ON",
                                             "SET NOCOUNT OFF", "SELECT COUNT(CO", "UPDATE GN_DLOGE", "SET NOCOUNT ON"}));
  EXPECT_EQ(libtest::Text(*direct, "SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 77"), "uno\r\ndos");

  Recorded() = {};
  Recorded().Refuse = " UPDATE GN_DLOGE";
  try {
    m.GrabarLog(Variant(int32_t{3}), "tres");
    FAIL() << "the append was refused";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message.rfind("Error GrabarLog: refused:", 0), 0u) << e.Message;
  }
  EXPECT_TRUE(m.gBoIndErro);
  ASSERT_FALSE(Recorded().Statements.empty());
  EXPECT_EQ(Recorded().Statements.back(), "SET NOCOUNT ON");

  // "SET NOCOUNT OFF" that fails is no write of the log: no prefix.
  Recorded() = {};
  Recorded().Refuse = "SET NOCOUNT OFF";
  try {
    m.GrabarLogQ2("cuatro");
    FAIL() << "the set-up was refused";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message.rfind("refused:", 0), 0u) << e.Message;
  }
  EXPECT_EQ(Recorded().Statements.back(), "SET NOCOUNT ON");

  Recorded() = {};
  TDtmGnLibre c(nullptr);
  c.InicLogCache("ZGNLIBRE", 1, 78, &conn, "ADMIN", 46000, "", 1);
  Recorded() = {};
  c.GrabarLogQ2("en memoria");
  // Opening the pending rows' table is the only other statement.
  ASSERT_EQ(Recorded().Statements.size(), 2u);
  EXPECT_EQ(Recorded().Statements[0].rfind("SELECT ACT_USUA", 0), 0u);
  EXPECT_EQ(Recorded().Statements[1], "SET NOCOUNT ON");
}

// The counter's read and write hold the counter table on SQL Server too.
TEST_F(PlayedDialect, SqlServerDrawsACounterUnderATableLock) {
  TDtmGnLibre m(nullptr);
  libtest::UseDatabase(*m.DBGnLibre, db, "MSSQL");
  Recorded() = {};
  EXPECT_EQ(m.GenerarRMT(Variant::ArrayOf({Variant(int16_t{1}), Variant("GN_DLOGF"), Variant("RMT_FLAG")})), 1);
  ASSERT_GE(Recorded().Statements.size(), 4u);
  EXPECT_EQ(Recorded().Statements[2], "SELECT COUNT(*) FROM GN_CORMT WITH (TABLOCKX, HOLDLOCK)");
  EXPECT_EQ(Recorded().Statements[3].rfind(" SELECT RMT_MAXI", 0), 0u);
}

TEST(ErrorLogText, TitlesGoToTheCallersFileAndTheEndTimeIsNow) {
  TDtmGnLibre m(nullptr);
  EXPECT_THROW(m.GrabarTitulo("sin abrir"), rtl::EInOutError);
  zentest::TempDir dir;
  m.gTxArcErro.Assign(dir.file("log.txt"));
  m.gTxArcErro.Rewrite();
  m.GrabarTitulo("Titulo [Phys]");
  m.gTxArcErro.Close();
  std::string text;
  ASSERT_TRUE(rtl::ReadWholeFile(dir.file("log.txt"), text));
  EXPECT_EQ(text, "Titulo [Phys] \r\n");

  rtl::TDateTime fin = 0;
  const rtl::TDateTime before = rtl::Now();
  m.CerrarLog(1, fin);
  EXPECT_GE(fin, before);
  EXPECT_LE(fin, rtl::Now());
}

}  // namespace
