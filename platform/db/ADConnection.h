#pragma once
// The database connection component: a driver identifier and connection
// parameters, opened on first use, with the events code hangs its session
// set-up on. Queries (TADQuery) run on it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/rtl/Component.h"

namespace db {

class TADQuery;

/// Where the statements of queries that log their SQL go (one per process;
/// null: nowhere). Lines never carry a connection's password.
using TSqlLogSink = std::function<void(const std::string& line)>;
void SetSqlLog(TSqlLogSink sink);
void WriteSqlLog(const std::string& line);

class TADConnection : public rtl::TComponent {
 public:
  explicit TADConnection(rtl::TComponent* owner = nullptr) : rtl::TComponent(owner) {}
  ~TADConnection() override;
  std::string ClassName() const override { return "TADConnection"; }

  /// SERVER, DATABASE, USER_NAME, PASSWORD, DriverID and what a driver needs
  /// besides (PORT, SCHEMA, ...).
  TDbParams& Params() { return params_; }
  const TDbParams& Params() const { return params_; }
  /// The DriverID parameter as stored ("MSSQL", "ORA", "PG", "SQLite"). It
  /// names the dialect even when this build has no driver for it.
  std::string DriverName() const { return params_.Get("DriverID"); }
  void SetDriverName(const std::string& id) { params_.Set("DriverID", id); }
  bool LoginPrompt = false;
  /// The isolation level of the transactions StartTransaction begins.
  TIsolationLevel TxIsolation = TIsolationLevel::Default;
  virtual TIsolationLevel Isolation() const { return TxIsolation; }

  bool Connected() const { return conn_ != nullptr; }
  /// Connecting runs BeforeConnect, opens the driver, then AfterConnect (an
  /// error of the handler reaches the caller; the connection stays open).
  /// A driver this build lacks raises EDbError naming it. Disconnecting
  /// closes the queries that run on the connection first.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  rtl::TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

  /// Runs a statement without rows; returns the rows it changed. Connects first when needed.
  int64_t ExecSQL(const std::string& sql);
  /// With values for its named parameters, in their order of appearance.
  int64_t ExecSQL(const std::string& sql, const std::vector<TDbValue>& values);

  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return conn_ && conn_->InTransaction(); }

  /// The open driver connection; connects first when needed.
  TDbConnection& Connection();
  /// "DriverID=PG;SERVER=...;DATABASE=...;USER_NAME=..." without the password (for logs).
  std::string Description() const;

  // --- used by queries ----------------------------------------------------
  void AttachQuery(TADQuery* q);
  void DetachQuery(TADQuery* q);

 private:
  TDbParams params_;
  std::unique_ptr<TDbConnection> conn_;
  std::vector<TADQuery*> queries_;
};

}  // namespace db
