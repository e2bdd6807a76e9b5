/*
 * Runs YQuery and YDatabase against a SQLite file in a temporary directory, checking the SQL log
 * and the handling of transactions. The fixture creates both components under one owner, connects,
 * creates a table and collects log lines in a vector. The tests reuse one query object, changing
 * its text or parameters between calls. The log stays empty until the query's switches are set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/YQuery.h"
#include "tests/support/TempDir.h"

using namespace pkg;

namespace {

struct YQueryOnSQLite : ::testing::Test {
  zentest::TempDir dir;
  // Members are destroyed in reverse order, so this goes before dir; con and q are created from
  // it, so it must stay above them.
  rtl::TComponent owner;
  YDatabase* con = owner.Create<YDatabase>("DBGnLibre");
  YQuery* q = owner.Create<YQuery>("QryGnProgr");
  std::vector<std::string> log;

  YQueryOnSQLite() {
    con->SetDriverName("SQLite");
    con->Params().Set("DATABASE", dir.file("zenvar.db"));
    con->Params().Set("USER_NAME", "ZENVAR");
    con->Params().Set("PASSWORD", "Pw-4711-secret");
    con->ExecSQL("CREATE TABLE GN_PROGR (COD_PROG CHAR(8) NOT NULL)");
    q->SetConnection(con);
    db::SetSqlLog([this](const std::string& line) { log.push_back(line); });
  }
  // The log callback captures this, so it is removed before log and the other members are
  // destroyed.
  ~YQueryOnSQLite() override { db::SetSqlLog(nullptr); }
};

}  // namespace

TEST_F(YQueryOnSQLite, StoredDefaultsAndTheSqlLogWithoutThePassword) {
  EXPECT_EQ(q->Company, 0);
  EXPECT_FALSE(q->DebugMode);
  EXPECT_FALSE(q->YLogSQL);
  EXPECT_FALSE(con->YTransac);
  EXPECT_EQ(con->YIsolationLevel, 0);

  q->SQL().Add("INSERT INTO GN_PROGR VALUES (:PSTCODPROG)");
  q->ParamByName("PSTCODPROG").SetAsString("NMTOBREL");
  q->ExecSQL();
  EXPECT_TRUE(log.empty());  // not asked for

  q->YLogSQL = true;
  q->DebugMode = true;
  q->ParamByName("PSTCODPROG").SetAsString("GNLIBRE");
  q->ExecSQL();
  q->SQL().SetText("SELECT COD_PROG FROM GN_PROGR WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)");
  q->Open();
  // The value comes back padded to the CHAR(8) width: 7 characters plus a blank.
  EXPECT_EQ(q->FieldByName("COD_PROG")->AsString(), "GNLIBRE ");
  q->Close();
  q->SQL().SetText("SELECT NADA FROM GN_PROGR");
  EXPECT_THROW(q->Open(), rtl::EDatabaseError);
  // Three statements give two lines each: the statement at 0, 2 and 4, its outcome at 1, 3 and 5.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_NE(log[0].find("INSERT INTO GN_PROGR VALUES (:PSTCODPROG)"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(":PSTCODPROG = 'GNLIBRE'"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("USER_NAME=ZENVAR"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "QryGnProgr: 1 rows changed");
  EXPECT_EQ(log[3], "QryGnProgr: 1 rows read");
  EXPECT_NE(log[5].find("QryGnProgr: failed: "), std::string::npos) << log[5];
  for (const auto& l : log) EXPECT_EQ(l.find("Pw-4711"), std::string::npos) << l;
}

TEST_F(YQueryOnSQLite, YTransacGivesEachStatementItsOwnTransactionButNeverEndsTheCallers) {
  con->YTransac = true;
  con->YIsolationLevel = 3;
  EXPECT_EQ(con->Isolation(), db::TIsolationLevel::Serializable);
  q->SQL().Add("INSERT INTO GN_PROGR VALUES (:P)");
  q->ParamByName("P").SetAsString("UNO");
  q->ExecSQL();
  EXPECT_FALSE(con->InTransaction());  // committed
  q->ParamByName("P").Clear();         // NOT NULL refuses it
  EXPECT_THROW(q->ExecSQL(), rtl::EDatabaseError);
  EXPECT_FALSE(con->InTransaction());  // rolled back

  // The caller owns this transaction, so ExecSQL must leave it open; the rollback drops DOS and
  // the count finds only UNO.
  con->StartTransaction();
  q->ParamByName("P").SetAsString("DOS");
  q->ExecSQL();
  EXPECT_TRUE(con->InTransaction());
  con->Rollback();
  YQuery* count = owner.Create<YQuery>("QryCount");
  count->SetConnection(con);
  count->SQL().Add("SELECT COUNT(*) AS CONTEO FROM GN_PROGR");
  count->Open();
  EXPECT_EQ(count->FieldByName("CONTEO")->AsInteger(), 1);
}
