// A fresh SQLite suite database with the sample data, for the benchmarks that
// run the module on a company of a given size.
#pragma once

#include <filesystem>
#include <string>

#include "platform/db/Connection.h"
#include "suite/database/SampleData.h"
#include "suite/database/SuiteSchema.h"

namespace bench {

/// Makes `file` anew with `chains` chains a company; returns its path.
inline std::string MakeSampleDatabase(const std::filesystem::path& file, int chains) {
  std::filesystem::remove(file);
  db::TDbConnection c("SQLite", db::TDbParams{{"DATABASE", file.string()}});
  suite::CreateSuiteSchema(c);
  suite::TSampleOptions o;
  o.ChainsPerCompany = chains;
  suite::GenerateSampleData(c, o);
  return file.string();
}

}  // namespace bench
