// The suite schema and the sample data, on each database.
#include <gtest/gtest.h>

#include "suite/database/PasswordHash.h"
#include "suite/database/SampleData.h"
#include "suite/database/SuiteSchema.h"
#include "tests/suite/ReportTexts.h"
#include "tests/suite/SuiteDbFixture.h"

using namespace db;
using suitetest::SampleDb;

namespace {

// The test parameter is the driver id, so each TEST_P below runs once on SQLite and once on
// PostgreSQL. Each run opens a connection of its own, but to the database that SharedSampleDb
// keeps for the whole program: a test that writes must roll back, or the tests after it see its
// rows.
class SuiteDbTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const SampleDb& s = suitetest::SharedSampleDb(GetParam());
    // A skip in SetUp also keeps the test body from running, so no body meets the null conn.
    if (!s.Available()) GTEST_SKIP() << s.Why;
    conn = s.Connect();
  }
  std::unique_ptr<TDbConnection> conn;
};

// Every row of every table as text, in key order.
std::vector<std::string> Dump(TDbConnection& c) {
  std::vector<std::string> out;
  for (const auto& t : suite::SuiteTables()) {
    std::string order;
    // A table's key columns A and B give "A, B". Without a fixed order two equal databases could
    // list their rows differently, so each table in SuiteTables needs a key that names at least
    // one column and sorts its rows in one way.
    for (const auto& k : t.Key) order += (order.empty() ? "" : ", ") + k;
    TDbResult r = c.Execute("SELECT * FROM " + t.Name + " ORDER BY " + order);
    for (const TDbRow& row : r.Rows) {
      std::string line = t.Name + ":";
      for (const TDbValue& v : row) {
        // NULL gets a text of its own, so that a NULL on one database and an empty string on the
        // other count as a difference.
        std::string text = v.IsNull() ? std::string("<null>") : v.AsText();
        // A blob is shown by its size and hash, which keeps the line short and printable.
        // std::hash promises equal results only within one run of a program, which is enough here
        // because both dumps are made in the same run.
        if (v.GetKind() == TDbValue::Kind::Blob) text = "blob of " + std::to_string(v.AsBlob().size()) + " bytes, " +
                                                          std::to_string(std::hash<std::string>{}(v.AsBlob()));
        line += "|" + text;
      }
      out.push_back(line);
    }
  }
  return out;
}

TEST(SuiteDatabase, SampleDataIsTheSameOnEveryRunAndEveryDatabase) {
  SampleDb a = suitetest::FreshSampleDb("SQLite");
  SampleDb b = suitetest::FreshSampleDb("SQLite");
  std::vector<std::string> da = Dump(*a.Connect());
  // Compared as one truth value, so a failure does not print two whole dumps.
  EXPECT_TRUE(da == Dump(*b.Connect()));
  EXPECT_GT(da.size(), 100u);
  SampleDb pg = suitetest::FreshSampleDb("PG");
  // The two SQLite databases have been compared by now; without a server only the comparison
  // across drivers is left out.
  if (!pg.Available()) GTEST_SKIP() << pg.Why;
  std::vector<std::string> dp = Dump(*pg.Connect());
  ASSERT_EQ(da.size(), dp.size());
  // The sizes were asserted equal above, so dp[i] exists, and the loop stops at the first row that
  // differs.
  for (size_t i = 0; i < da.size(); ++i) ASSERT_EQ(da[i], dp[i]) << "row " << i;
}

TEST(SuiteDatabase, SizeFollowsTheParameter) {
  suite::TSampleOptions big;
  big.ChainsPerCompany = 300;
  SampleDb s = suitetest::FreshSampleDb("SQLite", big);
  auto c = s.Connect();
  // Head rows have no COD_EMPL, so this counts the members alone. With 300 chains in each of two
  // companies the bounds below come to 1200 and 2400.
  int64_t links = c->Execute("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPL IS NOT NULL").Rows[0][0].AsInt();
  // Limited to one company because the second uses the same chain numbers again.
  int64_t chains = c->Execute("SELECT COUNT(DISTINCT SEC_CADE) FROM NM_CENCA WHERE COD_EMPR = 1").Rows[0][0].AsInt();
  EXPECT_EQ(chains, 300);
  EXPECT_GE(links, 2 * 2 * 300);  // two companies, at least two links a chain
  EXPECT_LE(links, 2 * 4 * 300);
}

TEST(SuiteDatabase, SchemaRefusesDatabasesWithoutOne) {
  EXPECT_THROW(suite::SchemaStatements("MSSQL"), EDbError);
  EXPECT_EQ(suite::SchemaDialect("sqlite"), "SQLite");
}

TEST_P(SuiteDbTest, EveryReportTextRunsWithTheColumnsTheModuleReads) {
  for (const auto& q : suitetest::ReportQueries()) {
    auto st = conn->Prepare(q.Text);
    std::vector<std::string> expected(q.Params.begin(), q.Params.end());
    // Names and order must both match: the loop below binds by position, using the size of the
    // expected list.
    EXPECT_EQ(st->ParamNames(), expected) << q.Provider;
    // Every parameter first gets the number 1, then the ones that take text are bound again by
    // name. The order matters, since the loop would otherwise overwrite the texts.
    for (size_t i = 0; i < expected.size(); ++i) st->Bind(i, int64_t{1});
    if (st->ParamIndex("P_NRO_CONT") >= 0) st->Bind("P_NRO_CONT", "C01-0000001");
    if (st->ParamIndex("P_NRO_CONR") >= 0) st->Bind("P_NRO_CONR", "C01-0000001");
    if (st->ParamIndex("P_IDE_ARBO") >= 0) st->Bind("P_IDE_ARBO", "BI");
    if (st->ParamIndex("P_COD_CARG") >= 0) st->Bind("P_COD_CARG", "GER001");
    TDbResult r;
    ASSERT_NO_THROW(r = st->RunReadOnly()) << q.Provider << "\n" << q.Text;
    for (const char* col : q.Columns) EXPECT_GE(r.ColumnIndex(col), 0) << q.Provider << ": " << col;
  }
  // The employee selection answers all 52 columns.
  auto sel = conn->Prepare(suitetest::ReportQueries()[11].Text);
  // The query was picked by its position, 11, in ReportQueries. A query inserted before it would
  // make the checks below look at another text.
  sel->Bind("P_COD_EMPR", 1);
  TDbResult r = sel->Run();
  EXPECT_EQ(r.Columns.size(), 52u);
  EXPECT_FALSE(r.Rows.empty());
}

TEST_P(SuiteDbTest, ChainsHaveHeadsLinksAndOneHeadlessChain) {
  // The report run orders by a column it does not select.
  TDbResult chains = conn->Execute(
      "SELECT SEC_CADE, COD_EMPL, COD_EMOC, COD_EMRE FROM NM_CENCA WHERE COD_EMPR = :E "
      "order by SEC_CADE asc, SUE_BASI desc ",
      {{"E", 1}});
  ASSERT_FALSE(chains.Rows.empty());
  // The first row of a chain is its head (no member, the originator named).
  EXPECT_TRUE(chains.Rows[0][1].IsNull());
  // The rows come in ascending chain number, so the first one belongs to chain 1.
  EXPECT_DOUBLE_EQ(chains.Rows[0][0].AsFloat(), 1);
  EXPECT_FALSE(chains.Rows[0][2].IsNull());
  // Each member replaces the one before it.
  EXPECT_DOUBLE_EQ(chains.Rows[1][3].AsFloat(), chains.Rows[0][2].AsFloat());
  // One prepared statement serves both lookups: only P_SEC_CADE is bound again for the second,
  // while P_COD_EMPR keeps its value.
  auto head = conn->Prepare(suitetest::ReportQueries()[1].Text);
  head->Bind("P_COD_EMPR", 1);
  head->Bind("P_SEC_CADE", 1.0);
  EXPECT_EQ(head->Run().Rows.size(), 1u);
  // The last row has the highest chain number of the company, and the sample data must keep its
  // headless chain there.
  double last = chains.Rows.back()[0].AsFloat();
  head->Bind("P_SEC_CADE", last);
  EXPECT_TRUE(head->Run().Rows.empty()) << "chain " << last << " should have no head row";
  // The chain does have rows, more than one, so the empty answer above means a missing head and
  // not a missing chain.
  EXPECT_GT(conn->Execute("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1 AND SEC_CADE = :S", {{"S", last}})
                .Rows[0][0].AsInt(),
            1);
  // Chain numbers repeat in the second company; the third has none.
  EXPECT_GT(conn->Execute("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 2 AND SEC_CADE = 1").Rows[0][0].AsInt(), 0);
  EXPECT_EQ(conn->Execute("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 3").Rows[0][0].AsInt(), 0);
  // Some names were typed with blanks around them.
  EXPECT_GT(conn->Execute("SELECT COUNT(*) FROM BI_EMPLE WHERE APE_EMPL LIKE ' %'").Rows[0][0].AsInt(), 0);
}

TEST_P(SuiteDbTest, UsersOfEveryKind) {
  struct Case {
    const char* user;
    const char* type;
    const char* perms;
    const char* blocked;
    int companies;
  };
  // The last number is how many rows the user has in GN_UEMPR. SINEMPR has none, and the subquery
  // still answers 0 for it instead of dropping the user's row.
  const Case cases[] = {{"ADMIN", "A", "NNNNN", "N", 3},   {"CONSULTA", "C", "NNNNS", "N", 2},
                        {"CONSULNO", "C", "NNNNN", "N", 1}, {"DIGITA", "D", "SSSSS", "N", 1},
                        {"BLOQUEO", "C", "NNNNS", "S", 1},  {"SINEMPR", "D", "SSSSS", "N", 0}};
  for (const Case& c : cases) {
    TDbResult u = conn->Execute(
        "SELECT TIP_USUA, PER_USUA, IND_BLOQ, CLA_USUA, "
        "(SELECT COUNT(*) FROM GN_UEMPR E WHERE E.COD_USUA = U.COD_USUA) AS N FROM GN_USUAR U WHERE COD_USUA = :U",
        {{"U", c.user}});
    ASSERT_EQ(u.Rows.size(), 1u) << c.user;
    EXPECT_EQ(u.Rows[0][0].AsText(), c.type);
    EXPECT_EQ(u.Rows[0][1].AsText(), c.perms);
    EXPECT_EQ(u.Rows[0][2].AsText(), c.blocked);
    EXPECT_EQ(u.Rows[0][4].AsInt(), c.companies) << c.user;
    // The secret is kept as a salted hash only, at the installation's strength.
    const std::string hash = u.Rows[0][3].AsText();
    EXPECT_FALSE(suite::NeedsNewHash(hash)) << hash;
    EXPECT_TRUE(suite::VerifySecret("zenvar", hash));
    EXPECT_EQ(hash.find("zenvar"), std::string::npos);
  }
}

TEST_P(SuiteDbTest, LibraryStatementsRunOnTheLogAndCounterTables) {
  // Everything up to the Rollback stays inside this transaction, because the database is shared
  // with the other tests.
  conn->StartTransaction();
  conn->Execute(
      " INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
      "RMT_THRD, TXT_ERRO  ) VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, :PSM_COD_EMPR, :PIN_RMT_LOGP, "
      ":PST_COD_USUA, :PST_COD_PROG, :PDT_FEC_PROC, :PIN_RMT_THRD, :PST_TXT_ERRO  ) ",
      {{"PST_ACT_USUA", "ADMIN"}, {"PDT_ACT_HORA", TDbDateTime{45300.5}}, {"PST_ACT_ESTA", "A"},
       {"PSM_COD_EMPR", 1}, {"PIN_RMT_LOGP", 77}, {"PST_COD_USUA", "ADMIN"}, {"PST_COD_PROG", "ZGNLIBRE"},
       {"PDT_FEC_PROC", TDbDateTime{45300}}, {"PIN_RMT_THRD", 0}, {"PST_TXT_ERRO", "<b>12</b>  uno"}});
  // The second text is appended to the row inserted above, after a CR and LF, so the log must
  // still hold one row for 77. RTRIM and UPPER let the codes match whatever their trailing blanks
  // or letter case.
  conn->Execute(
      " UPDATE GN_DLOGE SET  TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO  WHERE COD_EMPR = "
      ":PSM_COD_EMPR    AND RMT_LOGP = :PIN_RMT_LOGP    AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)    AND "
      "UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)    AND RMT_THRD = :PIN_RMT_THRD ",
      {{"PST_TXT_ERRO", "dos"}, {"PSM_COD_EMPR", 1}, {"PIN_RMT_LOGP", 77}, {"PST_COD_USUA", "ADMIN"},
       {"PST_COD_PROG", "ZGNLIBRE"}, {"PIN_RMT_THRD", 0}});
  TDbResult log = conn->Execute("SELECT RMT_ERRO, TXT_ERRO FROM GN_DLOGE WHERE RMT_LOGP = 77");
  ASSERT_EQ(log.Rows.size(), 1u);
  EXPECT_GT(log.Rows[0][0].AsInt(), 0);  // numbered by the database
  EXPECT_EQ(log.Rows[0][1].AsText(), "<b>12</b>  uno\r\ndos");
  // There is no column list, so the values depend on the order of the columns in GN_CORMT. The
  // name is stored as "GN_DLOGF", and the query below finds it from "Gn_Dlogf" because it puts
  // both sides in capitals.
  conn->Execute(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ",
                {{"P_COD_EMPR", 1}, {"P_NOM_TABL", "gn_dlogf"}, {"P_RMT_MAXI", 1}});
  EXPECT_EQ(conn->Execute(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = "
                          "UPPER (:P_NOM_TABL)) ",
                          {{"P_COD_EMPR", 1}, {"P_NOM_TABL", "Gn_Dlogf"}})
                .Rows.at(0)[0]
                .AsInt(),
            1);
  conn->Rollback();
}

// Only the name shown for the test changes to "PostgreSQL"; GetParam() still gives "PG", which the
// fixture compares against.
INSTANTIATE_TEST_SUITE_P(Databases, SuiteDbTest, ::testing::Values("SQLite", "PG"),
                         [](const auto& info) { return info.param == "PG" ? std::string("PostgreSQL") : info.param; });

}  // namespace
