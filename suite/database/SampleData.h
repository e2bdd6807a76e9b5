#pragma once
// A deterministic suite database: the same options give the same rows on
// every run and on every database.
#include <cstdint>
#include <string>

#include "platform/db/Connection.h"

namespace suite {

struct TSampleOptions {
  /// Chains of acting assignments per company: the size of the database
  /// (a few for tests, thousands for benchmarks).
  int ChainsPerCompany = 6;
  /// Most links of one chain (at least 2 each).
  int MaxLinksPerChain = 4;
  /// The login secret of every sample user. Sample data only: an installation
  /// makes its own users.
  std::string UserSecret = "zenvar";
  uint32_t Seed = 20240101;
};

/// Fixed facts of the sample database that do not depend on its size.
namespace sample {
inline constexpr int kCompanyMain = 1;     // most data; every user type has rights on it
inline constexpr int kCompanyNorth = 2;    // chain numbers overlap those of company 1
inline constexpr int kCompanyEmpty = 3;    // no chains; only the audit user may use it
inline constexpr const char* kUserAudit = "ADMIN";      // type A
inline constexpr const char* kUserQuery = "CONSULTA";   // type C with S
inline constexpr const char* kUserQueryNo = "CONSULNO"; // type C without S
inline constexpr const char* kUserEntry = "DIGITA";     // type D
inline constexpr const char* kUserBlocked = "BLOQUEO";  // type C with S, blocked
inline constexpr const char* kUserNoCompany = "SINEMPR";// type D, no company
inline constexpr const char* kBlockedMessage = "Usuario bloqueado por el administrador";
}  // namespace sample

/// Fills an empty suite database (the schema must exist). Runs in one
/// transaction.
void GenerateSampleData(db::TDbConnection& conn, const TSampleOptions& options = {});

}  // namespace suite
