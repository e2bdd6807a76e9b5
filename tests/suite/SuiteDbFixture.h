#pragma once
// A sample suite database on each driver, made once per test program.
#include <memory>
#include <string>

#include "platform/db/Connection.h"
#include "suite/database/SampleData.h"
#include "suite/server/SuiteServer.h"

namespace suitetest {

/// Connection parameters of a fresh sample database on `driver` ("SQLite" or
/// "PG"), built with `options`; empty SERVER/DATABASE when the driver cannot
/// run here (then `why` says why).
struct SampleDb {
  std::string DriverId;
  db::TDbParams Params;
  /// PostgreSQL: the reading role made for the database and its schema.
  db::TDbParams ReadParams;
  std::string Why;
  bool Available() const { return Why.empty(); }
  std::unique_ptr<db::TDbConnection> Connect() const {
    return std::make_unique<db::TDbConnection>(DriverId, Params);
  }
  /// An application server's configuration for the database.
  suite::TServerConfig ServerConfig() const {
    suite::TServerConfig cfg;
    cfg.DriverId = DriverId;
    cfg.Params = Params;
    cfg.ReadParams = ReadParams;
    return cfg;
  }
};

/// The shared small sample database of a driver (made at first use, kept for
/// the test program's life and dropped at its end).
const SampleDb& SharedSampleDb(const std::string& driver);
/// A new sample database of its own (for tests that change data).
SampleDb FreshSampleDb(const std::string& driver, const suite::TSampleOptions& options = {});

}  // namespace suitetest
