#pragma once
// What a conformance test needs of a driver: a fresh, empty database for each
// test, and the few type names that differ between the databases.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/Connection.h"

namespace dbtest {

struct DriverContext {
  std::string Name;       // test-name suffix
  std::string DriverId;
  std::string BlobType;   // column type of a large object
  std::string AutoIncrement;  // column definition of an auto-increment key
  virtual ~DriverContext() = default;
  /// Empty when the driver can run here, else why it cannot.
  virtual std::string Unavailable() const = 0;
  /// A connection to a fresh empty database (or schema) for one test.
  virtual std::unique_ptr<db::TDbConnection> Open() = 0;
  /// Connection parameters of the same database, for a second connection.
  virtual db::TDbParams Params() const = 0;
  /// Drops what Open made.
  virtual void Close() {}
};

/// PostgreSQL settings from the environment (scripts/services.sh); empty
/// when no server is given.
db::TDbParams PgParamsFromEnv();

std::unique_ptr<DriverContext> MakeSQLiteContext();
std::unique_ptr<DriverContext> MakePgContext();

}  // namespace dbtest
