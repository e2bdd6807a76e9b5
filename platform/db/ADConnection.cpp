/*
 * Opens a driver connection on demand, runs statements on it and keeps a list of the queries that
 * use it. Connection() is the way in for statements and StartTransaction, and it connects when
 * nothing is open. Closing or destroying the component deals with the listed queries before the
 * driver connection goes.
 */
#include "platform/db/ADConnection.h"

#include <algorithm>
#include <mutex>

#include "platform/db/ADQuery.h"

namespace db {

namespace {
std::mutex logLock;
TSqlLogSink& LogSink() {
  static TSqlLogSink sink;
  return sink;
}
}  // namespace

void SetSqlLog(TSqlLogSink sink) {
  std::lock_guard g(logLock);
  LogSink() = std::move(sink);
}

void WriteSqlLog(const std::string& line) {
  std::lock_guard g(logLock);
  // The sink runs with logLock held, so it must not call WriteSqlLog or SetSqlLog itself.
  if (LogSink()) LogSink()(line);
}

TADConnection::~TADConnection() {
  // Iterates over a copy, so the loop stays valid if closing a query changes queries_.
  for (TADQuery* q : std::vector<TADQuery*>(queries_)) q->ConnectionGone(this);
  conn_.reset();
}

void TADConnection::AttachQuery(TADQuery* q) {
  if (std::find(queries_.begin(), queries_.end(), q) == queries_.end()) queries_.push_back(q);
}

void TADConnection::DetachQuery(TADQuery* q) { std::erase(queries_, q); }

void TADConnection::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(this);
    // Copied after BeforeConnect, so parameters the handler sets still count. DriverID goes to the
    // driver connection separately.
    TDbParams p = params_;
    p.Remove("DriverID");
    const std::string id = DriverName();
    if (id.empty()) throw EDbError(Name() + ": the connection names no driver (DriverID is empty)");
    if (!HasDriver(id))
      throw EDbError(Name() + ": cannot connect: this build has no driver for the " + id +
                     " database (DriverID=" + id + ")");
    conn_ = std::make_unique<TDbConnection>(id, p);
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    for (TADQuery* q : std::vector<TADQuery*>(queries_)) q->Close();
    // An open transaction is rolled back, not committed, once the queries are closed.
    if (conn_ && conn_->InTransaction()) conn_->Rollback();
    conn_.reset();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

TDbConnection& TADConnection::Connection() {
  if (!conn_) Open();
  return *conn_;
}

int64_t TADConnection::ExecSQL(const std::string& sql) { return ExecSQL(sql, {}); }

int64_t TADConnection::ExecSQL(const std::string& sql, const std::vector<TDbValue>& values) {
  return Connection().ExecutePositional(sql, values).RowsAffected;
}

void TADConnection::StartTransaction() { Connection().StartTransaction(Isolation()); }

void TADConnection::Commit() {
  // Without a connection there is nothing to commit, so this does not open one.
  if (conn_) conn_->Commit();
}

void TADConnection::Rollback() {
  if (conn_) conn_->Rollback();
}

std::string TADConnection::Description() const {
  std::string out = "DriverID=" + DriverName();
  for (const auto& [k, v] : params_.Items()) {
    if (rtl::SameText(k, "PASSWORD") || rtl::SameText(k, "DriverID")) continue;
    out += ";" + k + "=" + v;
  }
  return out;
}

}  // namespace db
