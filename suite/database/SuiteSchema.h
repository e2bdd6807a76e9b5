#pragma once
// The suite database: every table the programs around the module read and
// write, described once and created for each database kind.
#include <string>
#include <vector>

#include "platform/db/Connection.h"

namespace suite {

struct TColumnDef {
  std::string Name;
  db::TDbFieldType Type;
  int Size = 0;
  bool Required = false;
  bool AutoIncrement = false;  ///< numbered by the database
};

struct TTableDef {
  std::string Name;
  std::vector<TColumnDef> Columns;
  std::vector<std::string> Key;
  std::vector<std::vector<std::string>> Indexes{};
  /// The table's rows belong to companies (COD_EMPR): a session sees only
  /// its company's.
  bool CompanyBound = false;

  const TColumnDef* Column(const std::string& name) const;
};

/// Every table of the suite database, in creation order.
const std::vector<TTableDef>& SuiteTables();

/// "SQLite" or "PG" for a driver identifier; EDbError for another database.
std::string SchemaDialect(const std::string& driverId);
/// The statements that create the tables and indexes for a driver.
std::vector<std::string> SchemaStatements(const std::string& driverId);
/// Creates every table on the connection (in one transaction).
void CreateSuiteSchema(db::TDbConnection& conn);

}  // namespace suite
