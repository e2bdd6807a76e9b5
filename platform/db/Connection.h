#pragma once
// A database connection with named parameters: ":NAME" in the SQL text is
// bound as a driver parameter, never spliced into the text.
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/Driver.h"

namespace db {

/// The SQL text split at its named parameters. Names are recognised outside
/// quoted literals, quoted names and comments; "::" (a cast) is no parameter.
struct TSqlParams {
  std::string Text;                     ///< the SQL with each ":NAME" replaced by a marker
  std::vector<std::string> Names;       ///< distinct names, in order of first appearance
  std::vector<int> Occurrences;         ///< for each marker, in order: index into Names
  /// Builds the driver's text: one placeholder for each occurrence.
  std::string DriverText(const IDriverConnection& conn) const;
};
TSqlParams ParseSqlParams(std::string_view sql);

class TDbConnection;

/// A prepared statement. Parameters are bound by name (without regard to
/// case) or by index in Names(); every parameter starts Null.
class TDbStatement {
 public:
  const std::vector<std::string>& ParamNames() const { return parsed_.Names; }
  /// Raises EDbError when the statement has no such parameter.
  void Bind(std::string_view name, TDbValue value);
  void Bind(size_t index, TDbValue value);
  int ParamIndex(std::string_view name) const;  ///< -1 when absent
  /// Every parameter Null again.
  void ClearBindings();
  TDbResult Run();
  /// Runs so that the statement cannot change the database.
  TDbResult RunReadOnly();
  /// The same, with the rows as Variants (TDbVariantRows).
  TDbVariantRows RunReadOnlyVariants();

 private:
  friend class TDbConnection;
  TDbStatement(TDbConnection& conn, TSqlParams parsed, TSqlOrigin origin);
  std::vector<TDbValue> DriverValues() const;
  TDbConnection* conn_;
  TSqlParams parsed_;
  std::unique_ptr<IDriverStatement> stmt_;
  std::vector<TDbValue> values_;
};

class TDbConnection {
 public:
  /// Opens a connection through the driver named `driverId`.
  TDbConnection(const std::string& driverId, const TDbParams& params);
  ~TDbConnection();
  TDbConnection(const TDbConnection&) = delete;
  TDbConnection& operator=(const TDbConnection&) = delete;

  const std::string& DriverId() const { return driverId_; }
  std::unique_ptr<TDbStatement> Prepare(std::string_view sql, TSqlOrigin origin = TSqlOrigin::Program);
  /// Prepares, binds the named values and runs.
  TDbResult Execute(std::string_view sql,
                    const std::vector<std::pair<std::string, TDbValue>>& params = {});
  /// Values bound to the distinct parameters in their order of appearance.
  TDbResult ExecutePositional(std::string_view sql, const std::vector<TDbValue>& values);
  /// The statement for `sql` that the connection keeps from an earlier call,
  /// its parameters Null again; prepared now when none is kept. The
  /// connection keeps the statements of the last KeptStatements texts; the
  /// reference holds until the next call or the connection's end.
  TDbStatement& Kept(std::string_view sql, TSqlOrigin origin = TSqlOrigin::Program);
  static constexpr size_t KeptStatements = 64;
  void ExecuteDirect(const std::string& sql) { drv_->ExecuteDirect(sql); }

  void StartTransaction(TIsolationLevel level = TIsolationLevel::Default) { drv_->StartTransaction(level); }
  void Commit() { drv_->Commit(); }
  void Rollback() { drv_->Rollback(); }
  bool InTransaction() const { return drv_->InTransaction(); }
  /// See IDriverConnection::Lost.
  bool Lost() const { return drv_->Lost(); }
  int64_t LastInsertId() { return drv_->LastInsertId(); }
  IDriverConnection& Driver() { return *drv_; }

 private:
  std::string driverId_;
  std::unique_ptr<IDriverConnection> drv_;
  // Most recently used first; a map for each origin finds a text's place in
  // the list (a client's text and the program's own are prepared apart).
  struct KeptEntry {
    TSqlOrigin Origin;
    std::string Text;
    std::unique_ptr<TDbStatement> Statement;
  };
  using KeptList = std::list<KeptEntry>;
  KeptList kept_;
  std::unordered_map<std::string_view, KeptList::iterator> keptByText_[2];
};

}  // namespace db
