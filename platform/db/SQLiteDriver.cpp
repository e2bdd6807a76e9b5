// The embedded driver: SQLite, a file or memory.
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string_view>
#include <unordered_set>

#include "platform/db/ADQuery.h"
#include "platform/db/Driver.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace db {

namespace {

int SizeIn(const char* decl) {
  const char* p = std::strchr(decl, '(');
  return p ? std::atoi(p + 1) : 0;
}

// The declared type of a column, read the way both drivers report it.
TDbColumn DeclaredColumn(const char* name, const char* declType) {
  TDbColumn col;
  col.Name = name ? name : "";
  if (!declType) return col;
  // Read for every run of a statement: compared in place, without a copy.
  auto starts = [&](const char* p) { return strncasecmp(declType, p, std::strlen(p)) == 0; };
  if (starts("SMALLINT")) {
    col.Type = TDbFieldType::SmallInt;
  } else if (starts("BIGINT")) {
    col.Type = TDbFieldType::LargeInt;
  } else if (starts("INT")) {
    col.Type = TDbFieldType::Integer;
  } else if (starts("DOUBLE") || starts("FLOAT") || starts("REAL") || starts("NUMERIC") ||
             starts("DECIMAL")) {
    col.Type = TDbFieldType::Float;
  } else if (starts("TIMESTAMP") || starts("DATETIME") || strcasecmp(declType, "DATE") == 0) {
    col.Type = TDbFieldType::DateTime;
  } else if (starts("CHAR") || starts("NCHAR") || starts("CHARACTER(")) {
    col.Type = TDbFieldType::FixedChar;
    col.Size = SizeIn(declType);
    if (col.Size == 0) col.Size = 1;
  } else if (starts("VARCHAR") || starts("NVARCHAR") || starts("CHARACTER VARYING")) {
    col.Type = TDbFieldType::String;
    col.Size = SizeIn(declType);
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

// ReadValue's reading, straight into the Variant that ToVariant would make
// of it: a dataset's rows need no second pass.
Variant ReadVariant(sqlite3_stmt* st, int i, const TDbColumn& col) {
  int storage = sqlite3_column_type(st, i);
  if (storage == SQLITE_NULL) return Variant::Null();
  switch (col.Type) {
    case TDbFieldType::SmallInt: return Variant(static_cast<int16_t>(sqlite3_column_int64(st, i)));
    case TDbFieldType::Integer: return Variant(static_cast<int32_t>(sqlite3_column_int64(st, i)));
    case TDbFieldType::LargeInt: return Variant(static_cast<int64_t>(sqlite3_column_int64(st, i)));
    case TDbFieldType::Float: return Variant(sqlite3_column_double(st, i));
    case TDbFieldType::Boolean: return Variant(sqlite3_column_int64(st, i) != 0);
    case TDbFieldType::DateTime:
    case TDbFieldType::Blob:
    case TDbFieldType::Unknown:
      return ToVariant(ReadValue(st, i, col), col.Type);
    case TDbFieldType::FixedChar:
    case TDbFieldType::String:
    case TDbFieldType::Memo: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      std::string s(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i)));
      if (col.Type == TDbFieldType::FixedChar) {
        const int chars = static_cast<int>(rtl::Utf8Length(s));
        if (chars < col.Size) s.append(static_cast<size_t>(col.Size - chars), ' ');
      }
      return Variant(std::move(s));
    }
  }
  return ToVariant(ReadValue(st, i, col), col.Type);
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

std::string AsciiUpper(std::string_view s) {
  // SQLite compares names in ASCII only; so does the guard.
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

using NameSet = std::unordered_set<std::string>;

NameSet UpperNames(const std::vector<std::string>& names) {
  NameSet set;
  for (const auto& n : names) set.insert(AsciiUpper(n));
  return set;
}

// What a client's statement may read, and whether the statement being
// prepared or run is a client's (with the sub-queries it names).
struct Guard {
  bool active = false;
  bool client = false;
  const NameSet* subQueries = nullptr;
  NameSet guarded, views, readable;
};

// A client's statement in SQLite's tokens, as far as the guard needs them.
struct SqlToken {
  enum Kind { Word, Quoted, Number, Punct } kind;
  std::string text;  // words and quoted names in capitals; a punctuation's character
  bool Is(const char* word) const { return kind == Word && text == word; }
  bool IsPunct(char c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
  bool IsName() const { return kind == Word || kind == Quoted; }
};

// With SQLite's own rules for blanks, comments, literals and quoted names;
// SQLite reads no further than a NUL.
std::vector<SqlToken> SqlTokens(std::string_view sql) {
  std::vector<SqlToken> toks;
  auto space = [](unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0d); };
  auto idChar = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c >= 0x80;
  };
  const size_t n = std::min(sql.size(), sql.find('\0'));
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (space(c)) {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos || end >= n ? n : end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // A literal stands for a name where SQLite expects one (WITH 'X' AS ...).
      const char close = c == '[' ? ']' : static_cast<char>(c);
      std::string text;
      size_t j = i + 1;
      for (; j < n; ++j) {
        if (sql[j] == close) {
          if (c != '[' && j + 1 < n && sql[j + 1] == close) {
            text += close;
            ++j;
            continue;
          }
          break;
        }
        text += sql[j];
      }
      toks.push_back({SqlToken::Quoted, AsciiUpper(text)});
      i = j < n ? j + 1 : n;
    } else if (idChar(c)) {
      size_t j = i;
      while (j < n && idChar(static_cast<unsigned char>(sql[j]))) ++j;
      toks.push_back({c >= '0' && c <= '9' ? SqlToken::Number : SqlToken::Word, AsciiUpper(sql.substr(i, j - i))});
      i = j;
    } else {
      toks.push_back({SqlToken::Punct, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  return toks;
}

// SQLite tells the authorizer, with each read, the innermost view or named
// sub-query (WITH) it comes from, by the name the statement uses for it. A
// guarded table may be read only on behalf of one of the guard's views; a
// client's statement that names a sub-query of its own after one of them
// would pass for it. Such a name is any name of `views` followed by "(" or
// by AS [NOT] [MATERIALIZED] "(" (more than the sub-queries: a name there is
// refused whatever it is). The answer is the name, or empty.
std::string NameTakenFromView(const std::vector<SqlToken>& toks, const NameSet& views) {
  for (size_t k = 0; k < toks.size(); ++k) {
    if (!toks[k].IsName() || !views.count(toks[k].text)) continue;
    size_t j = k + 1;
    if (j < toks.size() && toks[j].Is("AS")) {
      ++j;
      if (j < toks.size() && toks[j].Is("NOT")) ++j;
      if (j < toks.size() && toks[j].Is("MATERIALIZED")) ++j;
    }
    if (j < toks.size() && toks[j].IsPunct('(')) return toks[k].text;
  }
  return {};
}

// The names of the sub-queries of the statement's WITH clauses.
NameSet SubQueryNames(const std::vector<SqlToken>& toks) {
  NameSet names;
  auto skipParens = [&](size_t j) {  // toks[j] is "("; the index after its ")"
    int depth = 0;
    for (; j < toks.size(); ++j) {
      if (toks[j].IsPunct('(')) ++depth;
      if (toks[j].IsPunct(')') && --depth == 0) return j + 1;
    }
    return j;
  };
  for (size_t k = 0; k < toks.size(); ++k) {
    if (!toks[k].Is("WITH")) continue;
    size_t j = k + 1;
    if (j < toks.size() && toks[j].Is("RECURSIVE")) ++j;
    while (j < toks.size() && toks[j].IsName()) {
      const std::string name = toks[j++].text;
      if (j < toks.size() && toks[j].IsPunct('(')) j = skipParens(j);
      if (j >= toks.size() || !toks[j].Is("AS")) break;
      ++j;
      if (j < toks.size() && toks[j].Is("NOT")) ++j;
      if (j < toks.size() && toks[j].Is("MATERIALIZED")) ++j;
      if (j >= toks.size() || !toks[j].IsPunct('(')) break;
      names.insert(name);
      j = skipParens(j);
      if (j >= toks.size() || !toks[j].IsPunct(',')) break;
      ++j;
    }
  }
  return names;
}

// The program's own statements are not limited. A client's statement reads
// a guarded table of the main database only on behalf of one of the
// guard's views, and otherwise only what the guard names as readable: not
// the schema tables, table-valued functions nor another database. It calls
// functions (but not those that reach into the library itself), and does
// nothing else: no attaching, no settings, no transactions, no changes.
int Authorizer(void* user, int action, const char* a3, const char* a4, const char* dbName, const char* view) {
  auto* g = static_cast<Guard*>(user);
  if (!g->client) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION: {
      const std::string f = AsciiUpper(a4 ? a4 : "");
      return f == "FTS3_TOKENIZER" || f == "LOAD_EXTENSION" ? SQLITE_DENY : SQLITE_OK;
    }
    case SQLITE_READ: {
      if (!a3) return SQLITE_DENY;
      const std::string table = AsciiUpper(a3);
      // A table or sub-query used without any of its columns (count(*))
      // comes with no database when the statement names none: a sub-query
      // of the statement's own (its reads are judged one by one), or else a
      // table of main, as the connection's temporary objects of guarded
      // names are views.
      if (!dbName && a4 && !*a4 && g->subQueries && g->subQueries->count(table)) return SQLITE_OK;
      const bool main = !dbName || std::strcmp(dbName, "main") == 0;
      if (!main && std::strcmp(dbName, "temp") != 0) return SQLITE_DENY;
      if (main && g->guarded.count(table)) return view && g->views.count(AsciiUpper(view)) ? SQLITE_OK : SQLITE_DENY;
      return g->views.count(table) || g->readable.count(table) ? SQLITE_OK : SQLITE_DENY;
    }
    default:
      return SQLITE_DENY;
  }
}

// Marks the statement being prepared or run as a client's for as long as it lasts.
class ClientScope {
 public:
  ClientScope(Guard& g, const NameSet* clientSubQueries)
      : g_(g), was_(g.client), wasSubQueries_(g.subQueries) {
    g_.client = clientSubQueries && g.active;
    g_.subQueries = clientSubQueries;
  }
  ~ClientScope() {
    g_.client = was_;
    g_.subQueries = wasSubQueries_;
  }
  ClientScope(const ClientScope&) = delete;
  ClientScope& operator=(const ClientScope&) = delete;

 private:
  Guard& g_;
  bool was_;
  const NameSet* wasSubQueries_;
};

class SQLiteStatement : public IDriverStatement {
 public:
  /// `clientSubQueries`: null for the program's own statement, else the
  /// sub-queries a client's statement names.
  SQLiteStatement(sqlite3* db, sqlite3_stmt* st, Guard& guard, std::unique_ptr<NameSet> clientSubQueries)
      : db_(db), st_(st), guard_(guard), client_(std::move(clientSubQueries)) {}
  ~SQLiteStatement() override { sqlite3_finalize(st_); }
  void Run(const std::vector<TDbValue>& values, TDbResult& out) override;
  void RunVariants(const std::vector<TDbValue>& values, TDbVariantRows& out) override;
  bool ReadOnly() const { return sqlite3_stmt_readonly(st_) != 0; }

 private:
  void Bind(const std::vector<TDbValue>& values);
  const std::vector<TDbColumn>& Columns();
  [[noreturn]] void Fail() const { throw EDbError(sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* st_;
  Guard& guard_;
  std::unique_ptr<NameSet> client_;
  std::vector<TDbColumn> columns_;
  bool columnsKnown_ = false;
  int columnsPrepared_ = 0;
};

void SQLiteStatement::Bind(const std::vector<TDbValue>& values) {
  sqlite3_clear_bindings(st_);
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
}

const std::vector<TDbColumn>& SQLiteStatement::Columns() {
  // The same for every run, until SQLite prepares the statement again (the
  // schema changed).
  const int prepared = sqlite3_stmt_status(st_, SQLITE_STMTSTATUS_REPREPARE, 0);
  if (columnsKnown_ && prepared == columnsPrepared_) return columns_;
  columns_.clear();
  const int n = sqlite3_column_count(st_);
  columns_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    columns_.push_back(DeclaredColumn(sqlite3_column_name(st_, i), sqlite3_column_decltype(st_, i)));
  columnsKnown_ = true;
  columnsPrepared_ = prepared;
  return columns_;
}

// A statement kept for the next request is reset on every way out: one left
// part-way would hold its read snapshot, and later reads on the connection
// would not see newer rows.
struct ResetAtEnd {
  sqlite3_stmt* st;
  explicit ResetAtEnd(sqlite3_stmt* s) : st(s) { sqlite3_reset(st); }
  ~ResetAtEnd() { sqlite3_reset(st); }
};

void SQLiteStatement::Run(const std::vector<TDbValue>& values, TDbResult& out) {
  // SQLite prepares a statement again when the schema changed since; the
  // authorizer then judges it as whose it is.
  ClientScope scope(guard_, client_.get());
  ResetAtEnd reset(st_);
  Bind(values);
  // The columns are read after the first step: SQLite prepares a kept
  // statement again there when the schema changed, and "*" may grow.
  int rc = sqlite3_step(st_);
  out.Columns = Columns();
  out.Rows.clear();
  const size_t ncols = out.Columns.size();
  for (; rc == SQLITE_ROW; rc = sqlite3_step(st_)) {
    TDbRow row;
    row.reserve(ncols);
    for (size_t i = 0; i < ncols; ++i) row.push_back(ReadValue(st_, static_cast<int>(i), out.Columns[i]));
    out.Rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw EDbError(sqlite3_errmsg(db_));
  for (size_t i = 0; i < ncols; ++i) {
    TDbColumn& c = out.Columns[i];
    if (c.Type != TDbFieldType::Unknown) continue;
    for (const TDbRow& r : out.Rows)
      if (!r[i].IsNull()) {
        c.Type = TypeOfComputed(r[i]);
        break;
      }
  }
  out.RowsAffected = ReadOnly() ? 0 : sqlite3_changes(db_);
}

void SQLiteStatement::RunVariants(const std::vector<TDbValue>& values, TDbVariantRows& out) {
  ClientScope scope(guard_, client_.get());
  ResetAtEnd reset(st_);
  Bind(values);
  int rc = sqlite3_step(st_);  // before the columns, as in Run
  out.Columns = Columns();
  out.Rows.clear();
  const size_t ncols = out.Columns.size();
  // A computed column's kind is known only from its rows: its values wait
  // as the driver read them, and become Variants of that kind at the end.
  std::vector<size_t> computed;
  for (size_t i = 0; i < ncols; ++i)
    if (out.Columns[i].Type == TDbFieldType::Unknown) computed.push_back(i);
  std::vector<TDbValue> waiting;
  for (; rc == SQLITE_ROW; rc = sqlite3_step(st_)) {
    std::vector<Variant> row;
    row.reserve(ncols);
    for (size_t i = 0; i < ncols; ++i) {
      const TDbColumn& c = out.Columns[i];
      if (c.Type == TDbFieldType::Unknown) {
        waiting.push_back(ReadValue(st_, static_cast<int>(i), c));
        row.emplace_back();
      } else {
        row.push_back(ReadVariant(st_, static_cast<int>(i), c));
      }
    }
    out.Rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) throw EDbError(sqlite3_errmsg(db_));
  for (size_t k = 0; k < computed.size(); ++k) {
    const size_t i = computed[k];
    TDbColumn& c = out.Columns[i];
    for (size_t r = 0; r < out.Rows.size(); ++r)
      if (!waiting[r * computed.size() + k].IsNull()) {
        c.Type = TypeOfComputed(waiting[r * computed.size() + k]);
        break;
      }
    for (size_t r = 0; r < out.Rows.size(); ++r)
      out.Rows[r][i] = ToVariant(std::move(waiting[r * computed.size() + k]), c.Type);
  }
}

class SQLiteConnection : public IDriverConnection {
 public:
  explicit SQLiteConnection(const TDbParams& params) {
    const int lockTimeout = LockTimeoutMs(params);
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
    sqlite3_busy_timeout(db_, lockTimeout);
    sqlite3_create_function(db_, "CHR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ChrFunction, nullptr,
                            nullptr);
    if (file != ":memory:" && params.Get("JOURNAL", "WAL") == "WAL") ExecuteDirect("PRAGMA journal_mode=WAL");
  }
  ~SQLiteConnection() override { sqlite3_close_v2(db_); }

  std::string Placeholder(int number) const override { return "?" + std::to_string(number); }

  std::unique_ptr<IDriverStatement> Prepare(const std::string& sql) override { return PrepareAs(sql, nullptr); }

  std::unique_ptr<IDriverStatement> PrepareClient(const std::string& sql) override {
    if (!guard_.active) return Prepare(sql);
    const std::vector<SqlToken> toks = SqlTokens(sql);
    const std::string name = NameTakenFromView(toks, guard_.views);
    if (!name.empty())
      throw EDbError("The statement names a sub-query " + name + ", as the view through which it reads " + name +
                     " is named");
    return PrepareAs(sql, std::make_unique<NameSet>(SubQueryNames(toks)));
  }

  std::unique_ptr<IDriverStatement> PrepareAs(const std::string& sql, std::unique_ptr<NameSet> clientSubQueries) {
    ClientScope scope(guard_, clientSubQueries.get());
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
    return std::make_unique<SQLiteStatement>(db_, st, guard_, std::move(clientSubQueries));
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

  void RunReadOnlyVariants(IDriverStatement& stmt, const std::vector<TDbValue>& values,
                           TDbVariantRows& out) override {
    auto& st = static_cast<SQLiteStatement&>(stmt);
    if (!st.ReadOnly()) throw EDbError("Only statements that read data are allowed here");
    st.RunVariants(values, out);
  }

  int64_t LastInsertId() override { return sqlite3_last_insert_rowid(db_); }

  bool SetReadGuard(const TReadGuard& guard) override {
    guard_.guarded = UpperNames(guard.Guarded);
    guard_.views = UpperNames(guard.Views);
    guard_.readable = UpperNames(guard.Readable);
    // Nor through the library's own doors: no writable schema, no tokenizer
    // taken from a pointer a statement hands over.
    int was = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, &was);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, &was);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &was);
    sqlite3_set_authorizer(db_, Authorizer, &guard_);
    guard_.active = true;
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
