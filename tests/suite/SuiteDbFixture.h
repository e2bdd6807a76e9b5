#pragma once
// A sample suite database on each driver, made once per test program.
#include <memory>
#include <string>

#include "platform/db/Connection.h"
#include "suite/database/SampleData.h"

namespace suitetest {

/// Connection parameters of a fresh sample database on `driver` ("SQLite" or
/// "PG"), built with `options`; empty SERVER/DATABASE when the driver cannot
/// run here (then `why` says why).
struct SampleDb {
  std::string DriverId;
  db::TDbParams Params;
  std::string Why;
  bool Available() const { return Why.empty(); }
  std::unique_ptr<db::TDbConnection> Connect() const {
    return std::make_unique<db::TDbConnection>(DriverId, Params);
  }
};

/// The shared small sample database of a driver (made at first use, kept for
/// the test program's life and dropped at its end).
const SampleDb& SharedSampleDb(const std::string& driver);
/// A new sample database of its own (for tests that change data).
SampleDb FreshSampleDb(const std::string& driver, const suite::TSampleOptions& options = {});

}  // namespace suitetest
