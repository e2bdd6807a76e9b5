// The embedded driver: SQLite, a file or memory.
#include <sqlite3.h>

#include <cstring>

#include "platform/db/Driver.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace db {

namespace {

int SizeIn(const std::string& decl) {
  size_t p = decl.find('(');
  if (p == std::string::npos) return 0;
  return std::atoi(decl.c_str() + p + 1);
}

// The declared type of a column, read the way both drivers report it.
TDbColumn DeclaredColumn(const char* name, const char* declType) {
  TDbColumn col;
  col.Name = name ? name : "";
  if (!declType) return col;
  std::string d = rtl::UpperCase(declType);
  auto starts = [&](const char* p) { return d.rfind(p, 0) == 0; };
  if (starts("SMALLINT")) {
    col.Type = TDbFieldType::SmallInt;
  } else if (starts("BIGINT")) {
    col.Type = TDbFieldType::LargeInt;
  } else if (starts("INT")) {
    col.Type = TDbFieldType::Integer;
  } else if (starts("DOUBLE") || starts("FLOAT") || starts("REAL") || starts("NUMERIC") ||
             starts("DECIMAL")) {
    col.Type = TDbFieldType::Float;
  } else if (starts("TIMESTAMP") || starts("DATETIME") || d == "DATE") {
    col.Type = TDbFieldType::DateTime;
  } else if (starts("CHAR") || starts("NCHAR") || starts("CHARACTER(")) {
    col.Type = TDbFieldType::FixedChar;
    col.Size = SizeIn(d);
    if (col.Size == 0) col.Size = 1;
  } else if (starts("VARCHAR") || starts("NVARCHAR") || starts("CHARACTER VARYING")) {
    col.Type = TDbFieldType::String;
    col.Size = SizeIn(d);
    if (col.Size == 0) col.Type = TDbFieldType::Memo;
  } else if (starts("TEXT") || starts("CLOB")) {
    col.Type = TDbFieldType::Memo;
  } else if (starts("BLOB") || starts("BYTEA")) {
    col.Type = TDbFieldType::Blob;
  } else if (starts("BOOL")) {
    col.Type = TDbFieldType::Boolean;
  }
  return col;
}

TDbValue ReadValue(sqlite3_stmt* st, int i, const TDbColumn& col) {
  int storage = sqlite3_column_type(st, i);
  if (storage == SQLITE_NULL) return {};
  switch (col.Type) {
    case TDbFieldType::SmallInt:
    case TDbFieldType::Integer:
    case TDbFieldType::LargeInt:
      return static_cast<int64_t>(sqlite3_column_int64(st, i));
    case TDbFieldType::Float:
      return sqlite3_column_double(st, i);
    case TDbFieldType::Boolean:
      return sqlite3_column_int64(st, i) != 0;
    case TDbFieldType::DateTime: {
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return TDbDateTime{sqlite3_column_double(st, i)};
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      TDbDateTime dt;
      if (!IsoToDateTime(t ? t : "", dt))
        throw EDbError("Column '" + col.Name + "' holds '" + std::string(t ? t : "") + "', which is no date");
      return dt;
    }
    case TDbFieldType::Blob: {
      const void* p = sqlite3_column_blob(st, i);
      int n = sqlite3_column_bytes(st, i);
      return TDbBlob{std::string(static_cast<const char*>(p), static_cast<size_t>(n))};
    }
    case TDbFieldType::FixedChar: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      std::string s(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
      // Fixed-width text comes blank-padded to its width in characters, as
      // the server databases give it.
      const int chars = static_cast<int>(rtl::Utf8Length(s));
      if (chars < col.Size) s.append(static_cast<size_t>(col.Size - chars), ' ');
      return s;
    }
    case TDbFieldType::String:
    case TDbFieldType::Memo: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
    }
    case TDbFieldType::Unknown:
      break;
  }
  // A computed column: its storage class decides.
  switch (storage) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return sqlite3_column_double(st, i);
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(st, i);
      int n = sqlite3_column_bytes(st, i);
      return TDbBlob{std::string(static_cast<const char*>(p), static_cast<size_t>(n))};
    }
    default: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      return std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
    }
  }
}

TDbFieldType TypeOfComputed(const TDbValue& v) {
  switch (v.GetKind()) {
    case TDbValue::Kind::Int: return TDbFieldType::LargeInt;
    case TDbValue::Kind::Float: return TDbFieldType::Float;
    case TDbValue::Kind::Blob: return TDbFieldType::Blob;
    case TDbValue::Kind::Text: return TDbFieldType::Memo;
    default: return TDbFieldType::Unknown;
  }
}

// CHR(n): the character of code n, so that texts written for the server
// databases ("CHR(13)||CHR(10)") run here too.
void ChrFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_int64 code = sqlite3_value_int64(argv[0]);
  // As the servers, a code that names no character is an error, not a wrong letter.
  if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    sqlite3_result_error(ctx, "CHR: the code names no character", -1);
    return;
  }
  std::string s;
  rtl::AppendUtf8(s, static_cast<char32_t>(code));
  sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

class SQLiteConnection;

struct Guard {
  std::vector<std::string> tables;  // upper-case names
};

// Guarded tables of the main schema are read only from inside a view. A
// guarded connection attaches no other database (SQLite counts ATTACH as a
// statement that reads, and an attached copy of the file would have no
// guard), changes no setting and opens no transaction of its own.
int Authorizer(void* user, int action, const char* table, const char*, const char* dbName, const char* view) {
  switch (action) {
    case SQLITE_ATTACH: case SQLITE_DETACH: case SQLITE_PRAGMA: case SQLITE_TRANSACTION: case SQLITE_SAVEPOINT:
      return SQLITE_DENY;
    default: break;
  }
  if (action != SQLITE_READ || view != nullptr || !table || !dbName || std::strcmp(dbName, "main") != 0)
    return SQLITE_OK;
  auto* sv = static_cast<Guard*>(user);
  std::string t = rtl::UpperCase(table);
  for (const auto& g : sv->tables)
    if (g == t) return SQLITE_DENY;
  return SQLITE_OK;
}

class SQLiteStatement : public IDriverStatement {
 public:
  SQLiteStatement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
  ~SQLiteStatement() override { sqlite3_finalize(st_); }
  void Run(const std::vector<TDbValue>& values, TDbResult& out) override;
  bool ReadOnly() const { return sqlite3_stmt_readonly(st_) != 0; }

 private:
  [[noreturn]] void Fail() const { throw EDbError(sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* st_;
};

void SQLiteStatement::Run(const std::vector<TDbValue>& values, TDbResult& out) {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
  // A statement kept for the next request is reset on every way out: one
  // left part-way would hold its read snapshot, and later reads on the
  // connection would not see newer rows.
  struct Reset {
    sqlite3_stmt* st;
    ~Reset() { sqlite3_reset(st); }
  } reset{st_};
  int count = sqlite3_bind_parameter_count(st_);
  if (static_cast<int>(values.size()) < count) throw EDbError("Too few parameter values");
  for (int i = 0; i < count; ++i) {
    const TDbValue& v = values[static_cast<size_t>(i)];
    int rc = SQLITE_OK;
    switch (v.GetKind()) {
      case TDbValue::Kind::Null: rc = sqlite3_bind_null(st_, i + 1); break;
      case TDbValue::Kind::Int: rc = sqlite3_bind_int64(st_, i + 1, v.AsInt()); break;
      case TDbValue::Kind::Bool: rc = sqlite3_bind_int64(st_, i + 1, v.AsBool() ? 1 : 0); break;
      case TDbValue::Kind::Float: rc = sqlite3_bind_double(st_, i + 1, v.AsFloat()); break;
      case TDbValue::Kind::DateTime: {
        std::string s = DateTimeToIso(v.AsDateTime());
        rc = sqlite3_bind_text(st_, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
      }
      case TDbValue::Kind::Text: {
        const std::string& s = v.AsBlob();
        rc = sqlite3_bind_text(st_, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
      }
      case TDbValue::Kind::Blob: {
        const std::string& s = v.AsBlob();
        rc = sqlite3_bind_blob(st_, i + 1, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        break;
      }
    }
    if (rc != SQLITE_OK) Fail();
  }
  int ncols = sqlite3_column_count(st_);
  out.Columns.clear();
  out.Rows.clear();
  for (int i = 0; i < ncols; ++i)
    out.Columns.push_back(DeclaredColumn(sqlite3_column_name(st_, i), sqlite3_column_decltype(st_, i)));
  for (;;) {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw EDbError(sqlite3_errmsg(db_));
    TDbRow row;
    row.reserve(static_cast<size_t>(ncols));
    for (int i = 0; i < ncols; ++i) row.push_back(ReadValue(st_, i, out.Columns[static_cast<size_t>(i)]));
    out.Rows.push_back(std::move(row));
  }
  for (int i = 0; i < ncols; ++i) {
    TDbColumn& c = out.Columns[static_cast<size_t>(i)];
    if (c.Type != TDbFieldType::Unknown) continue;
    for (const TDbRow& r : out.Rows)
      if (!r[static_cast<size_t>(i)].IsNull()) {
        c.Type = TypeOfComputed(r[static_cast<size_t>(i)]);
        break;
      }
  }
  out.RowsAffected = ReadOnly() ? 0 : sqlite3_changes(db_);
}

class SQLiteConnection : public IDriverConnection {
 public:
  explicit SQLiteConnection(const TDbParams& params) {
    std::string file = params.Get("DATABASE");
    if (file.empty()) file = ":memory:";
    // A connection serves one thread at a time (the server leases each to one
    // request), so SQLite need not lock it around every call: reading a
    // column would otherwise take and release its mutex each time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (params.Get("CREATE", "1") != "0") flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw EDbError("Cannot open the database '" + file + "': " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_create_function(db_, "CHR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ChrFunction, nullptr,
                            nullptr);
    if (file != ":memory:" && params.Get("JOURNAL", "WAL") == "WAL") ExecuteDirect("PRAGMA journal_mode=WAL");
  }
  ~SQLiteConnection() override { sqlite3_close_v2(db_); }

  std::string Placeholder(int number) const override { return "?" + std::to_string(number); }

  std::unique_ptr<IDriverStatement> Prepare(const std::string& sql) override {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
    if (rc != SQLITE_OK) throw EDbError(sqlite3_errmsg(db_));
    if (!st) throw EDbError("The SQL text holds no statement");
    // One statement a request: what follows must be blanks or comments.
    if (tail && *tail) {
      sqlite3_stmt* next = nullptr;
      const char* rest = nullptr;
      int rc2 = sqlite3_prepare_v2(db_, tail, -1, &next, &rest);
      bool more = rc2 != SQLITE_OK || next != nullptr;
      sqlite3_finalize(next);
      if (more) {
        sqlite3_finalize(st);
        throw EDbError("The SQL text holds more than one statement");
      }
    }
    return std::make_unique<SQLiteStatement>(db_, st);
  }

  void ExecuteDirect(const std::string& sql) override {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : sqlite3_errmsg(db_);
      sqlite3_free(err);
      throw EDbError(msg);
    }
  }

  void StartTransaction(TIsolationLevel) override {
    // SQLite's transactions are serializable; taking the write lock at the
    // start keeps a read-then-write step from failing half-way.
    ExecuteDirect("BEGIN IMMEDIATE");
  }
  void Commit() override { ExecuteDirect("COMMIT"); }
  void Rollback() override {
    if (InTransaction()) ExecuteDirect("ROLLBACK");
  }
  bool InTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

  void RunReadOnly(IDriverStatement& stmt, const std::vector<TDbValue>& values, TDbResult& out) override {
    auto& st = static_cast<SQLiteStatement&>(stmt);
    if (!st.ReadOnly()) throw EDbError("Only statements that read data are allowed here");
    st.Run(values, out);
  }

  int64_t LastInsertId() override { return sqlite3_last_insert_rowid(db_); }

  bool GuardTables(const std::vector<std::string>& tables) override {
    for (const auto& t : tables) guard_.tables.push_back(rtl::UpperCase(t));
    sqlite3_set_authorizer(db_, Authorizer, &guard_);
    return true;
  }

 private:
  sqlite3* db_ = nullptr;
  Guard guard_;
};

}  // namespace

void RegisterSQLiteDriver() {
  RegisterDriver("SQLite", [](const TDbParams& p) { return std::make_unique<SQLiteConnection>(p); });
}

}  // namespace db
