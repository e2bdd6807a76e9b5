#pragma once
// What the library's database tests share: the library's connections made
// on a sample database, and dialects this machine has no server for
// ("MSSQL", "ORA") played by SQLite with every statement recorded.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "package/YDCOMConnection.h"
#include "package/YDatabase.h"
#include "suite/server/SuiteServer.h"
#include "platform/db/Connection.h"
#include "tests/suite/SuiteDbFixture.h"

namespace libtest {

/// The statements the played dialects received, in order, as the driver
/// gets them (parameters as SQLite's "?N").
struct Recorder {
  std::vector<std::string> Statements;
  /// A statement that begins with this text is refused with "refused: ...".
  std::string Refuse;
  /// Statements that begin with a text of this list.
  std::vector<std::string> Starting(const std::string& prefix) const;
};
Recorder& Recorded();

/// Registers the played dialects "MSSQL" and "ORA" (once per program): each
/// opens the SQLite file named by DATABASE, runs what SQLite can run and
/// only records the session statements ("SET ...", "ALTER SESSION ...").
void RegisterPlayedDialects();

/// Points a connection at a sample database, under `driverId` (by default
/// the database's own driver).
void UseDatabase(pkg::YDatabase& conn, const suitetest::SampleDb& s, const std::string& driverId = "");

/// The application server over a sample database, its classes registered
/// for the local bridge (until suite::UnregisterSuiteClasses).
std::shared_ptr<suite::TSuiteServer> StartServer(const suitetest::SampleDb& s);
/// A connection that reaches the registered server through the bridge.
std::unique_ptr<pkg::YDCOMConnection> BridgeConnection();

/// The one text value of a query's first row ("" without rows or when null).
std::string Text(db::TDbConnection& c, const std::string& sql,
                 const std::vector<std::pair<std::string, db::TDbValue>>& params = {});
int64_t Number(db::TDbConnection& c, const std::string& sql,
               const std::vector<std::pair<std::string, db::TDbValue>>& params = {});

/// A fresh SQLite sample database that the played dialects open, with the
/// recorder emptied before and after each test.
class PlayedDialectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPlayedDialects();
    db = suitetest::FreshSampleDb("SQLite");
    Recorded() = {};
  }
  void TearDown() override { Recorded() = {}; }
  suitetest::SampleDb db;
};

}  // namespace libtest
