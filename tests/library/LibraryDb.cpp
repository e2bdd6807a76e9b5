/*
 * Connects the library tests to sample databases and lets SQLite play other dialects. Played
 * registers under the ids MSSQL and ORA, wraps an SQLite connection, and notes the library's
 * statements in one shared Recorder before running them. Call RegisterPlayedDialects before
 * opening a connection under those ids, choose the id through UseDatabase, and read Recorded()
 * afterwards. The other helpers start a server, fill in a bridge connection and read single
 * values.
 */
#include "tests/library/LibraryDb.h"

#include <mutex>

#include "platform/db/Driver.h"
#include "platform/rtl/SysUtils.h"
#include "suite/server/LocalBridge.h"

namespace libtest {

namespace {

// An empty prefix matches nothing, so an empty Refuse refuses no statement and Starting with an
// empty prefix returns an empty list.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

// A session statement of the played dialects: recorded, not run.
bool IsSession(const std::string& sql) {
  std::string u = rtl::UpperCase(rtl::TrimLeft(sql));
  return StartsWith(u, "SET ") || StartsWith(u, "ALTER SESSION") || StartsWith(u, "SELECT COUNT(*) FROM GN_CORMT WITH");
}

// T-SQL's string concatenation of the log's append, in SQLite's words.
std::string AsSQLite(std::string sql) {
  return rtl::StringReplace(sql, "CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + ",
                            "TXT_ERRO || CHAR(13) || CHAR(10) || ", rtl::rfReplaceAll);
}

// Records first and refuses second, so a refused statement still appears in the list. The prefix
// is compared exactly, with letter case and leading spaces.
void Check(const std::string& sql) {
  Recorded().Statements.push_back(sql);
  if (StartsWith(sql, Recorded().Refuse)) throw db::EDbError("refused: " + sql);
}

// Stands in for a session statement: it succeeds and clears any rows left in the result.
class NoRows : public db::IDriverStatement {
 public:
  void Run(const std::vector<db::TDbValue>&, db::TDbResult& out) override { out = {}; }
};

// Records when run, not when prepared: a statement prepared once and run twice is listed twice.
class RecordingStatement : public db::IDriverStatement {
 public:
  RecordingStatement(std::string sql, std::unique_ptr<db::IDriverStatement> inner) : sql_(std::move(sql)), inner_(std::move(inner)) {}
  void Run(const std::vector<db::TDbValue>& values, db::TDbResult& out) override {
    Check(sql_);
    inner_->Run(values, out);
  }
  db::IDriverStatement& Inner() { return *inner_; }

 private:
  std::string sql_;
  std::unique_ptr<db::IDriverStatement> inner_;
};

class Played : public db::IDriverConnection {
 public:
  explicit Played(const db::TDbParams& p) {
    db::TDbParams own;
    // Only the database is passed on; the other parameters do not reach SQLite.
    own.Set("DATABASE", p.Get("DATABASE"));
    inner_ = db::OpenDriver("SQLite", own);
  }
  std::string Placeholder(int number) const override { return inner_->Placeholder(number); }
  std::unique_ptr<db::IDriverStatement> Prepare(const std::string& sql) override {
    if (IsSession(sql)) return std::make_unique<RecordingStatement>(sql, std::make_unique<NoRows>());
    // The recorder gets the text as the library wrote it, while SQLite gets the translated one.
    return std::make_unique<RecordingStatement>(sql, inner_->Prepare(AsSQLite(sql)));
  }
  void ExecuteDirect(const std::string& sql) override {
    // The platform's own savepoints are not the library's statements.
    if (rtl::UpperCase(sql).find("SAVEPOINT") == std::string::npos) Check(sql);
    // A session statement stops here, already recorded; a savepoint is run without being recorded.
    if (!IsSession(sql)) inner_->ExecuteDirect(sql);
  }
  void StartTransaction(db::TIsolationLevel level) override { inner_->StartTransaction(level); }
  void Commit() override { inner_->Commit(); }
  void Rollback() override { inner_->Rollback(); }
  bool InTransaction() const override { return inner_->InTransaction(); }
  void RunReadOnly(db::IDriverStatement& stmt, const std::vector<db::TDbValue>& values,
                   db::TDbResult& out) override {
    // Runs the wrapper itself, so that reads are recorded and can be refused too.
    stmt.Run(values, out);
  }
  int64_t LastInsertId() override { return inner_->LastInsertId(); }

 private:
  std::unique_ptr<db::IDriverConnection> inner_;
};

}  // namespace

std::vector<std::string> Recorder::Starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& s : Statements)
    if (StartsWith(s, prefix)) out.push_back(s);
  return out;
}

Recorder& Recorded() {
  // One recorder for the whole process: its statements and its refusal prefix last from test to
  // test until they are reset.
  static Recorder r;
  return r;
}

void RegisterPlayedDialects() {
  // Lets every test call this freely while the drivers are registered once.
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* id : {"MSSQL", "ORA"})
      db::RegisterDriver(id, [](const db::TDbParams& p) { return std::make_unique<Played>(p); });
  });
}

// Closes the connection and drops its old parameters first, so nothing of an earlier database
// remains. A given driverId replaces only the driver: with "MSSQL" and an SQLite sample, Played
// opens that sample's DATABASE.
void UseDatabase(pkg::YDatabase& conn, const suitetest::SampleDb& s, const std::string& driverId) {
  conn.Close();
  conn.Params().Clear();
  for (const auto& [name, value] : s.Params.Items()) conn.Params().Set(name, value);
  conn.SetDriverName(driverId.empty() ? s.DriverId : driverId);
}

std::shared_ptr<suite::TSuiteServer> StartServer(const suitetest::SampleDb& s) {
  auto server = suite::TSuiteServer::Create(s.ServerConfig());
  suite::RegisterSuiteClasses(server);
  return server;
}

std::unique_ptr<pkg::YDCOMConnection> BridgeConnection() {
  auto c = std::make_unique<pkg::YDCOMConnection>(nullptr);
  c->ServerGUID = c->ServerGuidNet = suite::kBridgeGuid;
  c->ServerName = c->ServerNameNet = suite::kBridgeName;
  c->ServerPublicT = suite::kBridgePublicKeyToken;
  return c;
}

// Takes the first column of the first row; no row and a null both give an empty string.
std::string Text(db::TDbConnection& c, const std::string& sql,
                 const std::vector<std::pair<std::string, db::TDbValue>>& params) {
  db::TDbResult r = c.Execute(sql, params);
  return r.Rows.empty() || r.Rows[0][0].IsNull() ? std::string() : r.Rows[0][0].AsText();
}

// Like Text, but no row and a null both give 0, so a stored 0 looks the same.
int64_t Number(db::TDbConnection& c, const std::string& sql,
               const std::vector<std::pair<std::string, db::TDbValue>>& params) {
  db::TDbResult r = c.Execute(sql, params);
  return r.Rows.empty() || r.Rows[0][0].IsNull() ? 0 : r.Rows[0][0].AsInt();
}

}  // namespace libtest
