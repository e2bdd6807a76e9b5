/*
 * Builds sample databases for the tests and clears away what they leave on the server.
 * FreshSampleDb makes a new SQLite file or PostgreSQL schema, fills it, and on PostgreSQL adds a
 * role that reads through a second schema. SharedSampleDb calls it once per driver and keeps the
 * result. Directories, schemas and roles are noted in the one Cleanup object behind Made(), whose
 * DropSchemas runs when the test environment is torn down.
 */
#include "tests/suite/SuiteDbFixture.h"

#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "suite/database/ReadAccess.h"
#include "suite/database/SuiteSchema.h"
#include "tests/db/DbTestContext.h"
#include "tests/support/TempDir.h"

namespace suitetest {

namespace {

struct Cleanup {
  std::vector<std::unique_ptr<zentest::TempDir>> dirs;
  std::vector<std::string> schemas, roles;
  void DropSchemas() {
    if (schemas.empty() && roles.empty()) return;
    try {
      db::TDbConnection admin("PG", dbtest::PgParamsFromEnv());
      for (const auto& s : schemas) admin.ExecuteDirect("DROP SCHEMA IF EXISTS " + s + " CASCADE");
      // PostgreSQL refuses to drop a role that still owns objects or holds privileges, hence DROP
      // OWNED first.
      for (const auto& r : roles) admin.ExecuteDirect("DROP OWNED BY " + r + "; DROP ROLE IF EXISTS " + r);
    } catch (...) {
    }
    schemas.clear();
    roles.clear();
  }
};

Cleanup& Made() {
  static Cleanup c;
  return c;
}

// The schemas go while the process can still reach the server: static
// destructors run after the network libraries have shut down.
struct DropAtEnd : ::testing::Environment {
  void TearDown() override { Made().DropSchemas(); }
};
// The initialiser makes the call before main runs the tests. GoogleTest owns the object from then
// on, so it must not be deleted here.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new DropAtEnd);

}  // namespace

SampleDb FreshSampleDb(const std::string& driver, const suite::TSampleOptions& options) {
  SampleDb s;
  s.DriverId = driver;
  if (driver == "SQLite") {
    Made().dirs.push_back(std::make_unique<zentest::TempDir>());
    s.Params.Set("DATABASE", Made().dirs.back()->file("suite.db"));
  } else {
    db::TDbParams p = dbtest::PgParamsFromEnv();
    if (p.Get("SERVER").empty()) {
      s.Why = "no PostgreSQL server given (ZEN_PG_HOST unset; ./test.sh starts one)";
      return s;
    }
    static std::atomic<int> n{0};
    // Process 4321 makes zs_4321_0, then zs_4321_1, so test programs running side by side on one
    // server do not collide.
    std::string schema = "zs_" + std::to_string(getpid()) + "_" + std::to_string(n++);
    db::TDbConnection admin("PG", p);
    admin.ExecuteDirect("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
    // Noted before it is filled, so it is dropped at the end even if the filling throws.
    Made().schemas.push_back(schema);
    p.Set("SCHEMA", schema);
    s.Params = p;
  }
  auto conn = s.Connect();
  suite::CreateSuiteSchema(*conn);
  suite::GenerateSampleData(*conn, options);
  if (driver == "PG") {
    // The application server reads as a role of its own, through the views
    // of a schema beside the database's.
    const std::string role = "zr_" + s.Params.Get("SCHEMA").substr(3), readSchema = s.Params.Get("SCHEMA") + "_l";
    const std::string secret = "lector-" + std::to_string(getpid());
    conn->ExecuteDirect("DROP ROLE IF EXISTS " + role);
    conn->ExecuteDirect("CREATE ROLE " + role + " LOGIN PASSWORD '" + secret + "'");
    Made().roles.push_back(role);
    Made().schemas.push_back(readSchema);
    suite::GrantReadAccess(*conn, role, readSchema);
    s.ReadParams.Set("USER_NAME", role);
    s.ReadParams.Set("PASSWORD", secret);
    s.ReadParams.Set("SCHEMA", readSchema);
  }
  return s;
}

const SampleDb& SharedSampleDb(const std::string& driver) {
  static std::mutex lock;
  static std::map<std::string, SampleDb> dbs;
  // Held while the database is built, so a second caller waits for it instead of building another.
  // A driver that is not available is remembered too.
  std::lock_guard g(lock);
  auto it = dbs.find(driver);
  if (it == dbs.end()) it = dbs.emplace(driver, FreshSampleDb(driver)).first;
  return it->second;
}

}  // namespace suitetest
