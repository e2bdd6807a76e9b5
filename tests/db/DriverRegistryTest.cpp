/*
 * Checks which drivers the build registers, what the errors of a refused connection may reveal,
 * and how parameter names are picked out of SQL text. The registry cases need no server, while the
 * PostgreSQL one skips itself when the environment names no host. The tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/db/Connection.h"
#include "tests/db/DbTestContext.h"

using namespace db;

TEST(DriverRegistry, DriversWithoutBackendNameThemselvesWhenConnecting) {
  EXPECT_TRUE(HasDriver("SQLite"));
  EXPECT_TRUE(HasDriver("sqlite"));
  EXPECT_TRUE(HasDriver("PG"));
  for (const char* id : {"MSSQL", "ORA"}) {
    EXPECT_FALSE(HasDriver(id));
    try {
      TDbConnection c(id, {{"SERVER", "db1"}, {"PASSWORD", "s3cr3t-pw"}});
      ADD_FAILURE() << id << " connected";
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_NE(e.Message.find(id), std::string::npos) << e.Message;
      EXPECT_EQ(e.Message.find("s3cr3t-pw"), std::string::npos);
    }
  }
}

TEST(DriverRegistry, PasswordNeverInConnectionErrors) {
  TDbParams p = dbtest::PgParamsFromEnv();
  if (p.Get("SERVER").empty()) GTEST_SKIP() << "no PostgreSQL server given (ZEN_PG_HOST unset)";
  // A wrong password, and one the server would echo if it echoed the user name.
  for (const std::string pw : {"wrong-Pa55word", "postgres"}) {
    p.Set("PASSWORD", pw);
    p.Set("USER_NAME", "zen_no_such_user_" + pw);
    try {
      TDbConnection c("PG", p);
      ADD_FAILURE() << "connected";
    } catch (const EDbError& e) {
      EXPECT_EQ(e.Message.find(pw), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find("Cannot connect"), std::string::npos) << e.Message;
    }
  }
}

TEST(SqlParams, NamesAreFoundOutsideLiteralsCommentsAndCasts) {
  struct Case {
    const char* sql;
    std::vector<std::string> names;
  };
  // Names are compared whole and in order: :X and :x count as one parameter under the spelling met
  // first, so the second case yields X, Y. A doubled quote keeps the literal open, a double colon
  // is a cast, and a colon followed by a space starts no name.
  const Case cases[] = {
      {"SELECT * FROM T WHERE A = :P_A AND B = :P_B", {"P_A", "P_B"}},
      {"WHERE A = :X OR B = :x OR C = :Y", {"X", "Y"}},
      {"SELECT ':NO', \"A:NO\" FROM T WHERE A = :YES", {"YES"}},
      {"SELECT 'it''s :NO' FROM T -- :NO\nWHERE A = :YES /* :NO */", {"YES"}},
      {"SELECT A::int FROM T WHERE B = :P1", {"P1"}},
      {"SELECT '10:30' FROM T WHERE A=:A1", {"A1"}},
      {"SELECT 1 FROM T WHERE A = : B", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSqlParams(c.sql).Names, c.names) << c.sql;
}
