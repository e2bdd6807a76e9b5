// One suite of driver tests, run against every driver of the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "tests/db/DbTestContext.h"

using namespace db;
using dbtest::DriverContext;

namespace {

// Gives each test its own context and connection for the driver named by the test parameter. The
// tests speak only to conn and ctx, so one body has to hold for both databases.
class DriverTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The strings come from the instantiation below; whatever is not "SQLite" gets the PostgreSQL
    // context.
    ctx = GetParam() == "SQLite" ? dbtest::MakeSQLiteContext() : dbtest::MakePgContext();
    std::string why = ctx->Unavailable();
    // Skipping returns from here before Open, so conn stays null; gtest then leaves out the test
    // body but still calls TearDown.
    if (!why.empty()) GTEST_SKIP() << why;
    conn = ctx->Open();
  }
  void TearDown() override {
    // The connection has to go before Close drops the database it is connected to. Close also runs
    // after a skip, when Open was never called.
    conn.reset();
    if (ctx) ctx->Close();
  }
  // Declared before conn, so that it is destroyed after it.
  std::unique_ptr<DriverContext> ctx;
  std::unique_ptr<TDbConnection> conn;
};

TEST_P(DriverTest, EveryTypeTravelsAsParameterAndComesBackTyped) {
  conn->Execute(
      "CREATE TABLE T_TYPES (C_SMALL SMALLINT, C_INT INTEGER, C_BIG BIGINT, C_FLOAT DOUBLE PRECISION, "
      "C_DATE TIMESTAMP, C_FIXED CHAR(6), C_VAR VARCHAR(10), C_MEMO TEXT, C_BLOB " + ctx->BlobType + ")");
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end. The quote and the backslash would show any careless quoting on the way.
  const std::string blob("\x00\x01\xff'x\\", 6);
  struct Row {
    TDbValue small, integer, big, flt, date, fixed, var, memo, blob;
  };
  // The first row sits on the limits of 16 and 32 bits. Its big integer is 2 to the 53rd plus 1,
  // which a double cannot hold: passing through one would return ...992. The second row is all
  // nulls, and the third has empty texts, an empty blob and a date before day zero.
  const Row rows[] = {
      {int64_t{-32768}, int64_t{2147483647}, int64_t{9007199254740993}, 1234567.125,
       TDbDateTime{45292.5125}, "ÑA", "Año ñu", "línea 1\r\nlínea 2", TDbBlob{blob}},
      {TDbValue(), TDbValue(), TDbValue(), TDbValue(), TDbValue(), TDbValue(), TDbValue(), TDbValue(),
       TDbValue()},
      {int64_t{0}, int64_t{-1}, int64_t{0}, -0.1, TDbDateTime{-1.25}, "ABCDEF", "", "", TDbBlob{""}},
  };
  // Prepared once and run three times, with every parameter bound again before each run, so nulls
  // must replace the values of the row before.
  auto ins = conn->Prepare(
      "INSERT INTO T_TYPES VALUES (:C_SMALL, :C_INT, :C_BIG, :C_FLOAT, :C_DATE, :C_FIXED, :C_VAR, :C_MEMO, "
      ":C_BLOB)");
  for (const Row& r : rows) {
    ins->Bind("C_SMALL", r.small);
    ins->Bind("c_int", r.integer);  // names bind without regard to case
    ins->Bind("C_BIG", r.big);
    ins->Bind("C_FLOAT", r.flt);
    ins->Bind("C_DATE", r.date);
    ins->Bind("C_FIXED", r.fixed);
    ins->Bind("C_VAR", r.var);
    ins->Bind("C_MEMO", r.memo);
    ins->Bind("C_BLOB", r.blob);
    EXPECT_EQ(ins->Run().RowsAffected, 1);
  }
  TDbResult res = conn->Execute(
      "SELECT C_SMALL, C_INT, C_BIG, C_FLOAT, C_DATE, C_FIXED, C_VAR, C_MEMO, C_BLOB FROM T_TYPES "
      "ORDER BY C_INT DESC");
  // The expected type and size of each column, in select order. A size is reported for the two
  // character columns with a declared length; the others give 0.
  const std::vector<std::pair<TDbFieldType, int>> types = {
      {TDbFieldType::SmallInt, 0}, {TDbFieldType::Integer, 0},   {TDbFieldType::LargeInt, 0},
      {TDbFieldType::Float, 0},    {TDbFieldType::DateTime, 0},  {TDbFieldType::FixedChar, 6},
      {TDbFieldType::String, 10},  {TDbFieldType::Memo, 0},      {TDbFieldType::Blob, 0}};
  // Stops the test on a mismatch, because the loop indexes both lists together.
  ASSERT_EQ(res.Columns.size(), types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(res.Columns[i].Type, types[i].first) << res.Columns[i].Name;
    EXPECT_EQ(res.Columns[i].Size, types[i].second) << res.Columns[i].Name;
  }
  ASSERT_EQ(res.Rows.size(), 3u);
  // Nulls sort last on one database and first on the other: find rows by value.
  const TDbRow* first = nullptr;
  // These pointers lead into res.Rows and hold as long as res is neither changed nor destroyed.
  const TDbRow* nulls = nullptr;
  const TDbRow* third = nullptr;
  for (const TDbRow& r : res.Rows) {
    // The null check comes first, so that AsInt is asked only of rows that have a number.
    if (r[1].IsNull()) nulls = &r;
    else if (r[1].AsInt() == 2147483647) first = &r;
    else third = &r;
  }
  ASSERT_TRUE(first && nulls && third);
  EXPECT_EQ((*first)[0].AsInt(), -32768);
  EXPECT_EQ((*first)[2].AsInt(), 9007199254740993);
  EXPECT_DOUBLE_EQ((*first)[3].AsFloat(), 1234567.125);
  // The tolerance of 1e-9 days is about 0.09 milliseconds, room for the rounding between a day
  // fraction and a stored timestamp.
  EXPECT_NEAR((*first)[4].AsDateTime().Days, 45292.5125, 1e-9);
  EXPECT_EQ((*first)[5].AsText(), "ÑA    ");  // blank-padded to its width in characters
  EXPECT_EQ((*first)[6].AsText(), "Año ñu");
  EXPECT_EQ((*first)[7].AsText(), "línea 1\r\nlínea 2");
  EXPECT_EQ((*first)[8].AsBlob(), blob);
  for (const TDbValue& v : *nulls) EXPECT_TRUE(v.IsNull());
  EXPECT_DOUBLE_EQ((*third)[3].AsFloat(), -0.1);
  EXPECT_NEAR((*third)[4].AsDateTime().Days, -1.25, 1e-9);
  EXPECT_EQ((*third)[5].AsText(), "ABCDEF");
  EXPECT_EQ((*third)[6].AsText(), "");
  EXPECT_EQ((*third)[8].AsBlob(), "");
}

TEST_P(DriverTest, ParametersAreValuesNeverSql) {
  conn->Execute("CREATE TABLE T_P (COD VARCHAR(40), TXT VARCHAR(80))");
  conn->Execute("INSERT INTO T_P VALUES ('A', 'keep')");
  // Pasted into the statement, this text would close the literal and drop the table; bound as a
  // value it must arrive unchanged.
  const std::string hostile = "x'); DROP TABLE T_P; --";
  // A repeated name is one parameter; ':NAME' inside literals and comments is text.
  TDbResult r = conn->Execute(
      "INSERT INTO T_P SELECT :V, :V || ':NOT_A_PARAM' /* :NOR_THIS */ FROM T_P -- :NOR_THAT\n",
      {{"v", hostile}});
  // The SELECT reads the single row already there, so exactly one row is added. The one value
  // bound as "v" serves both places where :V stands.
  EXPECT_EQ(r.RowsAffected, 1);
  // Filtering out the 'keep' row leaves the row just inserted.
  TDbResult rows = conn->Execute("SELECT COD, TXT FROM T_P WHERE TXT <> :K ORDER BY COD", {{"K", "keep"}});
  ASSERT_EQ(rows.Rows.size(), 1u);
  // The literal ':NOT_A_PARAM' was appended as plain text, with no value asked for it.
  EXPECT_EQ(rows.Rows[0][1].AsText(), hostile + ":NOT_A_PARAM");
  EXPECT_EQ(conn->Execute("SELECT COUNT(*) AS CONTEO FROM T_P").Rows[0][0].AsInt(), 2);

  auto st = conn->Prepare("SELECT COD FROM T_P WHERE COD = :A OR COD = :b OR COD = :a");
  // :A and :a count as one parameter under the spelling seen first, so three places give two
  // names.
  EXPECT_EQ(st->ParamNames(), (std::vector<std::string>{"A", "b"}));
  EXPECT_THROW(st->Bind("MISSING", 1), EDbError);
}

TEST_P(DriverTest, SuiteSqlIdiomsRunTheSame) {
  conn->Execute(
      "CREATE TABLE T_LOG (COD_EMPR SMALLINT, COD_USUA CHAR(8), TXT_ERRO TEXT, SUE_BASI DOUBLE PRECISION, "
      "FEC TIMESTAMP)");
  // Three rows chosen to be told apart: user ana appears in companies 1 and 2, in the first with
  // trailing blanks, and each row has its own salary and date.
  conn->Execute("INSERT INTO T_LOG VALUES (1, 'ana  ', 'uno', 100, :F)", {{"F", TDbDateTime{45000.25}}});
  conn->Execute("INSERT INTO T_LOG VALUES (1, 'BETO', 'dos', 300, :F)", {{"F", TDbDateTime{45001}}});
  conn->Execute("INSERT INTO T_LOG VALUES (2, 'ana', 'otra', 200, :F)", {{"F", TDbDateTime{45002}}});
  // Comparison in capitals after a right trim, a text appended with line breaks.
  TDbResult upd = conn->Execute(
      "UPDATE T_LOG SET TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "
      "WHERE COD_EMPR = :PSM_COD_EMPR AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)",
      {{"PST_TXT_ERRO", "más"}, {"PSM_COD_EMPR", 1}, {"PST_COD_USUA", "ANA"}});
  // Trimmed and in capitals, 'ana  ' equals 'ANA'. The row of company 2 has the same user but
  // fails the company test, so one row changes.
  EXPECT_EQ(upd.RowsAffected, 1);
  EXPECT_EQ(conn->Execute("SELECT TXT_ERRO FROM T_LOG WHERE COD_EMPR = 1 AND SUE_BASI = 100").Rows[0][0].AsText(),
            "uno\r\nmás");
  // CHR takes Unicode code points beyond ASCII on both databases: 233 is é, 8364 is € and 128512
  // is the emoji.
  EXPECT_EQ(conn->Execute("SELECT CHR(233) || CHR(8364) || CHR(128512) AS T").Rows[0][0].AsText(), "é€😀");
  // The highest code point is 1114111, so this is the first number past the range and must be an
  // error, not some substitute character.
  EXPECT_THROW(conn->Execute("SELECT CHR(1114112) AS T"), EDbError);
  // Ordering by a column that is not selected; a date compared with a bound date.
  TDbResult ord = conn->Execute("SELECT COD_EMPR FROM T_LOG WHERE FEC >= :D order by SUE_BASI desc ",
                                {{"D", TDbDateTime{45000.5}}});
  // The bound 45000.5 leaves out the row dated 45000.25. Of the other two, salary 300 of company 1
  // comes before 200 of company 2.
  ASSERT_EQ(ord.Rows.size(), 2u);
  EXPECT_EQ(ord.Rows[0][0].AsInt(), 1);
  EXPECT_EQ(ord.Rows[1][0].AsInt(), 2);
  // MAX of no rows is null; COUNT is a whole number.
  TDbResult mx = conn->Execute("SELECT MAX (SUE_BASI) AS SECUENCIAL FROM T_LOG WHERE (COD_EMPR = :P)", {{"P", 9}});
  // An aggregate without GROUP BY gives one row even when nothing matches, as for company 9 here.
  ASSERT_EQ(mx.Rows.size(), 1u);
  EXPECT_TRUE(mx.Rows[0][0].IsNull());
  TDbResult cnt = conn->Execute("SELECT COUNT(COD_EMPR) AS CONTEO FROM T_LOG WHERE COD_EMPR = :P", {{"P", 1}});
  // The alias was written CONTEO; columns are looked up without regard to case.
  EXPECT_EQ(cnt.ColumnIndex("conteo"), 0);
  EXPECT_EQ(cnt.Columns[0].Type, TDbFieldType::LargeInt);
  EXPECT_EQ(cnt.Rows[0][0].AsInt(), 2);
  // Positional values go to the distinct parameters in their order of appearance.
  TDbResult del = conn->ExecutePositional(
      "DELETE FROM T_LOG WHERE (COD_EMPR = :PSM_COD_EMPR) AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_U)))",
      {int64_t{2}, "ana  "});
  // The first value goes to the company and the second to the user, leaving one matching row, that
  // of company 2.
  EXPECT_EQ(del.RowsAffected, 1);
  // One parameter and no values: a count that does not fit is refused instead of being filled with
  // nulls.
  EXPECT_THROW(conn->ExecutePositional("DELETE FROM T_LOG WHERE COD_EMPR = :A", {}), EDbError);
}

TEST_P(DriverTest, QuotedLiteralsKeepTheirBackslashesWhateverTheServersDefault) {
  // As a server configured for backslash escapes would start every session.
  struct ScopedEnv {
    // Sets an environment variable for one scope. The name is kept as a bare pointer, so it must
    // outlive the object, as a string literal does.
    const char* name;
    std::optional<std::string> saved;
    ScopedEnv(const char* n, const char* value) : name(n) {
      // The old value is copied before setenv runs, since the pointer from getenv may not survive
      // the change.
      if (const char* v = std::getenv(n)) saved = v;
      setenv(n, value, 1);
    }
    // Puts back the former value, or removes the variable if there was none, so that later
    // connections in this process are not affected.
    ~ScopedEnv() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
  };
  std::unique_ptr<TDbConnection> other;
  {
    // The PostgreSQL client library reads PGOPTIONS while connecting, so the scope needs to cover
    // just the constructor. SQLite does not use the variable and has to give the same answers.
    ScopedEnv env("PGOPTIONS", "-c standard_conforming_strings=off");
    other = std::make_unique<TDbConnection>(ctx->DriverId, ctx->Params());
  }
  // If backslashes escaped, the \' in the second literal would be a quote character and the next
  // quote would end the text, turning the OR into SQL. Read the standard way, a backslash is an
  // ordinary character and '' is one quote.
  TDbResult r = other->Execute("SELECT 'x\\' AS A, 'x\\'' OR ''1''=''1' AS B");
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(r.Rows[0][0].AsText(), "x\\");
  EXPECT_EQ(r.Rows[0][1].AsText(), "x\\' OR '1'='1");
}

TEST_P(DriverTest, ErrorsCarryTheDatabaseMessage) {
  struct Case {
    const char* sql;
    // An empty fragment is found in any text, so for that case the check that counts is that the
    // message is not empty.
    const char* fragment;  // a piece of the message both databases give, lower case
  };
  const Case cases[] = {
      {"SELECT * FROM NO_SUCH_TABLE", "no_such_table"},
      {"SELEC 1", "selec"},
      {"SELECT 1; SELECT 2", ""},  // one statement a request
  };
  for (const Case& c : cases) {
    try {
      conn->Execute(c.sql);
      ADD_FAILURE() << c.sql << " did not fail";
    } catch (const EDbError& e) {
      std::string m = e.Message;
      // The cast matters because tolower is undefined for negative values, which bytes of accented
      // letters can be where char is signed.
      for (char& ch : m) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(m.find(c.fragment), std::string::npos) << c.sql << ": " << e.Message;
      EXPECT_FALSE(e.Message.empty());
    }
  }
  // A failed statement leaves the connection usable.
  EXPECT_EQ(conn->Execute("SELECT 1 AS UNO").Rows[0][0].AsInt(), 1);
}

TEST_P(DriverTest, TransactionsCommitAndRollBack) {
  conn->Execute("CREATE TABLE T_TX (N INTEGER)");
  conn->StartTransaction();
  EXPECT_TRUE(conn->InTransaction());
  conn->Execute("INSERT INTO T_TX VALUES (1)");
  // Takes back the insert of 1. The final select must find 2 alone, which shows at once that this
  // was undone and that the second transaction was kept.
  conn->Rollback();
  EXPECT_FALSE(conn->InTransaction());
  // The second round asks for an isolation level explicitly, where the first takes the default.
  conn->StartTransaction(TIsolationLevel::Serializable);
  conn->Execute("INSERT INTO T_TX VALUES (2)");
  conn->Commit();
  TDbResult r = conn->Execute("SELECT N FROM T_TX");
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(r.Rows[0][0].AsInt(), 2);
}

TEST_P(DriverTest, ReadOnlyRunRefusesChanges) {
  conn->Execute("CREATE TABLE T_RO (N INTEGER)");
  conn->Execute("INSERT INTO T_RO VALUES (1)");
  // A plain read has to pass, parameter included, or the refusals below would prove nothing.
  auto sel = conn->Prepare("SELECT N FROM T_RO WHERE N = :N");
  sel->Bind("N", 1);
  EXPECT_EQ(sel->RunReadOnly().Rows.size(), 1u);
  for (const char* sql : {"DELETE FROM T_RO", "UPDATE T_RO SET N = 5", "DROP TABLE T_RO",
                          "INSERT INTO T_RO VALUES (7)"}) {
    // Prepared outside the expectation: preparing a change must succeed, and the refusal has to
    // come from RunReadOnly.
    auto st = conn->Prepare(sql);
    EXPECT_THROW(st->RunReadOnly(), EDbError) << sql;
  }
  // Each refused statement would have left a trace here: no row, a 5, no table, or a second row.
  TDbResult r = conn->Execute("SELECT N FROM T_RO");
  ASSERT_EQ(r.Rows.size(), 1u);
  EXPECT_EQ(r.Rows[0][0].AsInt(), 1);
}

TEST_P(DriverTest, AutoIncrementKeyAndLastInsertId) {
  // The definition of such a key differs between the databases, so it comes from the context.
  conn->Execute("CREATE TABLE T_AI (ID " + ctx->AutoIncrement + ", TXT VARCHAR(10))");
  conn->Execute("INSERT INTO T_AI (TXT) VALUES (:T)", {{"T", "a"}});
  // The first key is not assumed to be 1; the test requires only that the next one follows it
  // directly.
  int64_t first = conn->LastInsertId();
  conn->Execute("INSERT INTO T_AI (TXT) VALUES (:T)", {{"T", "b"}});
  EXPECT_EQ(conn->LastInsertId(), first + 1);
  TDbResult r = conn->Execute("SELECT ID FROM T_AI WHERE TXT = 'b'");
  EXPECT_EQ(r.Rows[0][0].AsInt(), first + 1);
}

TEST_P(DriverTest, ConnectionsSeeEachOthersCommits) {
  conn->Execute("CREATE TABLE T_MC (N INTEGER)");
  // The second connection is opened, used and closed on its own thread. An exception leaving the
  // thread would end the whole test program, not just this test.
  std::thread other([&] {
    TDbConnection c2(ctx->DriverId, ctx->Params());
    c2.Execute("INSERT INTO T_MC VALUES (:N)", {{"N", 42}});
  });
  // Joining before the read guarantees that the insert is finished and its connection closed.
  other.join();
  EXPECT_EQ(conn->Execute("SELECT N FROM T_MC").Rows.at(0)[0].AsInt(), 42);
}

// A row another connection holds locked is waited for LOCK_TIMEOUT, then
// the statement fails with the database's word for it; a LOCK_TIMEOUT that
// is no number of milliseconds opens no connection.
TEST_P(DriverTest, ALockedRowIsWaitedForItsLockTimeoutThenRefused) {
  conn->Execute("CREATE TABLE T_LK (N INTEGER)");
  conn->Execute("INSERT INTO T_LK VALUES (1)");
  db::TDbParams p = ctx->Params();
  // In milliseconds: short enough not to slow the suite down.
  p.Set("LOCK_TIMEOUT", "200");
  TDbConnection waiter(ctx->DriverId, p);
  conn->StartTransaction();
  // The update stays uncommitted, so conn holds the lock. Both connections are used from this one
  // thread, so nobody could release it while waiter waits; only the timeout ends the wait.
  conn->Execute("UPDATE T_LK SET N = 2");
  try {
    // Both calls stand inside the try, so a refusal at either of them is accepted.
    waiter.StartTransaction();
    waiter.Execute("UPDATE T_LK SET N = 3");
    ADD_FAILURE() << "changed a row another connection holds";
  } catch (const EDbError& e) {
    EXPECT_NE(e.Message.find("lock"), std::string::npos) << e.Message;
  }
  // Ends the transaction of the failed statement before conn commits; the value left must be 2,
  // not 3.
  waiter.Rollback();
  conn->Commit();
  EXPECT_EQ(conn->Execute("SELECT N FROM T_LK").Rows.at(0)[0].AsInt(), 2);
  // No number, zero, a negative one, a number with a unit, and one beyond 32 bits. Each must be
  // refused in the constructor, with a message that names the setting.
  for (const char* bad : {"abc", "0", "-5", "10s", "999999999999"}) {
    p.Set("LOCK_TIMEOUT", bad);
    try {
      TDbConnection c(ctx->DriverId, p);
      ADD_FAILURE() << "opened with LOCK_TIMEOUT=" << bad;
    } catch (const EDbError& e) {
      EXPECT_NE(e.Message.find("LOCK_TIMEOUT"), std::string::npos) << e.Message;
    }
  }
}

TEST_P(DriverTest, AKeptStatementStartsEachUseAfreshAndSeesNewerRows) {
  conn->Execute("CREATE TABLE T_K (N INTEGER, D TIMESTAMP)");
  conn->Execute("INSERT INTO T_K (N) VALUES (1)");
  const std::string byN = "SELECT N FROM T_K WHERE N = :N";
  // The connection owns the statement and hands out a reference, keyed by the text.
  TDbStatement& st = conn->Kept(byN);
  st.Bind("N", 1);
  EXPECT_EQ(st.Run().Rows.size(), 1u);
  // The same text gives the same statement, with no value left from its last use.
  TDbStatement& again = conn->Kept(byN);
  EXPECT_EQ(&again, &st);
  // Nothing was bound this time, so the comparison finds no row; a leftover 1 would have found
  // one.
  EXPECT_EQ(again.Run().Rows.size(), 0u);

  // More texts than the connection keeps: each still answers for its own text.
  const int texts = static_cast<int>(TDbConnection::KeptStatements) + 8;
  // The first round runs every text, the second every seventh, so texts are also asked again after
  // others have come between. The one row has N = 1, so text k must answer 1 + k: for k = 7 that
  // is 8.
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < texts; k += round ? 7 : 1) {
      TDbStatement& q = conn->Kept("SELECT N + " + std::to_string(k) + " FROM T_K WHERE N = :N");
      q.Bind("N", 1);
      ASSERT_EQ(q.Run().Rows.at(0)[0].AsInt(), 1 + k) << k;
    }

  // A kept statement follows a change of its table's columns.
  TDbStatement& all = conn->Kept("SELECT * FROM T_K");
  ASSERT_EQ(all.Run().Columns.size(), 2u);
  conn->ExecuteDirect("ALTER TABLE T_K ADD COLUMN T VARCHAR(8)");
  // The text is the same as before the ALTER, so a statement kept with its old column list would
  // still report two columns.
  const TDbResult wider = conn->Kept("SELECT * FROM T_K").Run();
  ASSERT_EQ(wider.Columns.size(), 3u);
  EXPECT_EQ(wider.Columns[2].Type, TDbFieldType::String);
  // The path that reads into Variants must notice the change as well.
  EXPECT_EQ(conn->Kept("SELECT * FROM T_K").RunReadOnlyVariants().Columns.size(), 3u);

  // A read that fails part-way leaves no read open behind it: the kept
  // statement sees what another connection committed afterwards.
  if (ctx->DriverId == "SQLite") {
    // SQLite stores any text in a TIMESTAMP column, which is what makes an unreadable date
    // possible and why this part is limited to it.
    conn->ExecuteDirect("INSERT INTO T_K (N, D) VALUES (2, '2024-01-01'), (3, 'no es fecha')");
    TDbStatement& dates = conn->Kept("SELECT N, D FROM T_K WHERE N >= :N ORDER BY N");
    dates.Bind("N", 2);
    // Ordered by N, the row with 2 is read correctly and the one with 3 fails, so the error comes
    // in the middle of the result.
    EXPECT_THROW(dates.Run(), EDbError);
    TDbConnection other(ctx->DriverId, ctx->Params());
    other.Execute("INSERT INTO T_K (N) VALUES (4)");
    TDbStatement& four = conn->Kept(byN);
    four.Bind("N", 4);
    // The row with 4 was committed after the failed read; an old read still open could hide it.
    EXPECT_EQ(four.Run().Rows.size(), 1u);
  }
}

// Rows read straight into Variants are the rows the reference conversion
// makes of the ordinary result: same columns, kinds and values, and the same
// failure for a computed column whose values are of kinds that do not mix.
TEST_P(DriverTest, RowsReadAsVariantsAreTheOrdinaryRowsConverted) {
  conn->Execute(
      "CREATE TABLE T_V (C_SMALL SMALLINT, C_INT INTEGER, C_FLOAT DOUBLE PRECISION, C_DATE TIMESTAMP, "
      "C_FIXED CHAR(6), C_VAR VARCHAR(10), C_MEMO TEXT, C_BLOB " + ctx->BlobType + ")");
  conn->Execute("INSERT INTO T_V VALUES (1, 100000, 2.5, :D, 'ñu', 'Año', 'línea', :B)",
                {{"D", TDbDateTime{45292.5125}}, {"B", TDbBlob{std::string("\x00\xff", 2)}}});
  // A row of nulls in every column, so that both paths also have to agree on how null is
  // represented.
  conn->Execute("INSERT INTO T_V (C_SMALL) VALUES (NULL)");
  conn->Execute("INSERT INTO T_V VALUES (-3, 0, -0.125, :D, 'ABCDEF', '', '', :B)",
                {{"D", TDbDateTime{1.25}}, {"B", TDbBlob{""}}});
  // The first text reads declared columns. The second has computed columns, one of them always
  // null, which have no declared type to rely on. The third mixes 1.5 with whole numbers in a
  // single column.
  const std::string texts[] = {
      "SELECT * FROM T_V",
      "SELECT C_SMALL + 1 AS E1, C_FLOAT * 2 AS E2, C_VAR || 'x' AS E3, NULL AS E4, COUNT(*) AS E5 FROM T_V "
      "GROUP BY C_SMALL, C_FLOAT, C_VAR ORDER BY E5, E1",
      "SELECT CASE WHEN C_INT = 0 THEN 1.5 ELSE C_INT END AS E FROM T_V ORDER BY C_INT",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TDbStatement& st = conn->Kept(text);
    // The reference is complete before the same text is run again: both calls reach the same kept
    // statement, and the second run starts it afresh.
    TDbVariantRows reference = ToVariantRows(st.RunReadOnly());
    TDbVariantRows direct = conn->Kept(text).RunReadOnlyVariants();
    // Columns and row count must agree before the loops below index both results together.
    ASSERT_EQ(direct.Columns, reference.Columns);
    ASSERT_EQ(direct.Rows.size(), reference.Rows.size());
    for (size_t r = 0; r < direct.Rows.size(); ++r)
      for (size_t c = 0; c < direct.Columns.size(); ++c) {
        const rtl::Variant &a = direct.Rows[r][c], &b = reference.Rows[r][c];
        EXPECT_EQ(a.VarType(), b.VarType()) << r << "," << c;
        // Values are compared only where the kinds agree, so a difference in kind is reported
        // once, by the line above.
        if (!rtl::VarIsClear(a) && a.VarType() == b.VarType()) {
          EXPECT_TRUE(a == b) << r << "," << c;
        }
      }
  }
  if (ctx->DriverId == "SQLite") {
    // A number first and a text after: the column is numeric, and the text is no number.
    const std::string mixed = "SELECT CASE WHEN C_INT = 0 THEN 'cero' ELSE C_INT END AS E FROM T_V ORDER BY C_INT DESC";
    // In descending order 100000 comes first, then the row with 0, which yields 'cero'. Both paths
    // have to fail with the same exception class.
    EXPECT_THROW(ToVariantRows(conn->Kept(mixed).RunReadOnly()), rtl::EDatabaseError);
    EXPECT_THROW(conn->Kept(mixed).RunReadOnlyVariants(), rtl::EDatabaseError);
  }
}

// The driver name becomes the suffix of each test name. gtest combines tests and values when the
// program starts, so the DriverTest case defined further down is run for both drivers too.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

TEST_P(DriverTest, AClientsStatementReadsGuardedTablesOnlyThroughTheirViews) {
  conn->Execute("CREATE TABLE T_G (COD_EMPR SMALLINT, N INTEGER)");
  conn->Execute("INSERT INTO T_G VALUES (1, 10)");
  conn->Execute("INSERT INTO T_G VALUES (2, 20)");
  conn->Execute("CREATE TABLE T_FREE (N INTEGER)");
  // The view lets through the rows of company 2, so a read through it gives 20 and never the 10 of
  // company 1.
  conn->ExecuteDirect("CREATE VIEW V_G AS SELECT * FROM T_G WHERE COD_EMPR = 2");
  // The names are given in mixed case on purpose: the guard has to match T_G and V_G although they
  // are listed in lower case.
  db::TReadGuard guard;
  guard.Guarded = {"t_g"};
  guard.Views = {"v_g"};
  guard.Readable = {"T_FREE"};
  // A driver that does not enforce the guard itself answers false, and the rest of the test does
  // not apply to it.
  if (!conn->Driver().SetReadGuard(guard)) GTEST_SKIP() << ctx->Name << " leaves it to the connection's role";
  // Marking the origin as Client is what puts a statement under the guard. Preparing and running
  // happen in one call, so a refusal at either step counts.
  auto client = [&](const std::string& sql) { return conn->Prepare(sql, TSqlOrigin::Client)->RunReadOnly(); };
  EXPECT_EQ(client("SELECT N FROM V_G").Rows, (std::vector<TDbRow>{{int64_t{20}}}));
  EXPECT_EQ(client("SELECT COUNT(*) FROM T_FREE").Rows.size(), 1u);
  // Tries direct reads, a schema prefix, a nested query, names in WITH that imitate the view, the
  // catalogue, and statements that would change the session. The imitations show that matching the
  // name V_G is not enough: what counts is the table that is read in the end.
  for (const char* sql : {"SELECT N FROM T_G", "SELECT N FROM main.T_G", "SELECT (SELECT SUM(N) FROM T_G)",
                          // a sub-query passing for the view
                          "WITH V_G AS (SELECT * FROM T_G) SELECT N FROM V_G",
                          "WITH \"v_g\" (E, N) AS (SELECT * FROM T_G) SELECT N FROM V_G",
                          "WITH x AS (SELECT * FROM T_G) SELECT N FROM x", "SELECT name FROM sqlite_master",
                          "SELECT * FROM pragma_table_info('T_G')", "ATTACH DATABASE ':memory:' AS other",
                          "PRAGMA query_only = 0", "BEGIN"})
    EXPECT_THROW(client(sql), EDbError) << sql;
  // The program's own statements are not a client's.
  EXPECT_EQ(conn->Execute("SELECT SUM(N) FROM T_G").Rows.at(0)[0].AsInt(), 30);
}

}  // namespace
