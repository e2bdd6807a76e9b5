// The server driver: PostgreSQL through libpq.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/db/Driver.h"

namespace db {

namespace {

// Type identifiers of the server's catalogue.
constexpr Oid kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23,
              kText = 25, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700;

// Returns a copy of the error text, so callers take it before PQclear frees the result. Without a
// primary field it falls back to the result's whole message, and without a result to the
// connection's message. Trailing line ends and blanks are cut so that the text can stand inside a
// longer sentence.
std::string PrimaryMessage(const PGresult* res, PGconn* conn) {
  const char* m = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string s = m ? m : (res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  if (s.empty()) s = "The database server gave no answer";
  return s;
}

TDbColumn ColumnOf(const PGresult* res, int i) {
  TDbColumn c;
  c.Name = PQfname(res, i);
  // For char(n) and varchar(n) the server reports the declared length plus 4, and -1 when none was
  // declared: varchar(20) gives 24, hence Size 20. A varchar without a length becomes Memo, a
  // bpchar without one gets Size 1.
  int mod = PQfmod(res, i);
  switch (PQftype(res, i)) {
    case kInt2: c.Type = TDbFieldType::SmallInt; break;
    case kInt4: c.Type = TDbFieldType::Integer; break;
    case kInt8: c.Type = TDbFieldType::LargeInt; break;
    case kFloat4:
    case kFloat8:
    case kNumeric: c.Type = TDbFieldType::Float; break;
    case kDate:
    case kTimestamp:
    case kTimestamptz: c.Type = TDbFieldType::DateTime; break;
    case kBpchar:
      c.Type = TDbFieldType::FixedChar;
      c.Size = mod > 4 ? mod - 4 : 1;
      break;
    case kChar:
      c.Type = TDbFieldType::FixedChar;
      c.Size = 1;
      break;
    case kVarchar:
      if (mod > 4) {
        c.Type = TDbFieldType::String;
        c.Size = mod - 4;
      } else {
        c.Type = TDbFieldType::Memo;
      }
      break;
    case kName:
      c.Type = TDbFieldType::String;
      // The server's names hold at most 63 bytes in a standard build.
      c.Size = 63;
      break;
    case kBytea: c.Type = TDbFieldType::Blob; break;
    case kBool: c.Type = TDbFieldType::Boolean; break;
    default: c.Type = TDbFieldType::Memo; break;  // text and whatever else reads as text
  }
  return c;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the text form of a value, which is what Run asks the server for. The column type chosen
// by ColumnOf selects the parser, so a new type there may need a case here. The pointer from
// PQgetvalue belongs to the result; the returned value holds its own copy and outlives PQclear.
TDbValue ReadValue(const PGresult* res, int row, int i, const TDbColumn& col) {
  if (PQgetisnull(res, row, i)) return {};
  const char* t = PQgetvalue(res, row, i);
  int len = PQgetlength(res, row, i);
  switch (col.Type) {
    case TDbFieldType::SmallInt:
    case TDbFieldType::Integer:
    case TDbFieldType::LargeInt: return static_cast<int64_t>(std::strtoll(t, nullptr, 10));
    case TDbFieldType::Float: return std::strtod(t, nullptr);
    case TDbFieldType::Boolean: return t[0] == 't';
    case TDbFieldType::DateTime: {
      std::string s(t, static_cast<size_t>(len));
      // A time zone suffix (timestamptz) is dropped: the runtime's dates are local.
      if (s.size() > 19) {
        // The first 19 characters are 'YYYY-MM-DD HH:MM:SS', so searching from there passes over
        // the hyphens of the date. '2024-03-05 14:07:09.25+01' has its sign at index 22 and is cut
        // to '2024-03-05 14:07:09.25'.
        size_t p = s.find_first_of("+-", 19);
        if (p != std::string::npos) s.resize(p);
      }
      TDbDateTime dt;
      // Parsing relies on the ISO DateStyle that the connection sets when it opens; with another
      // style the server's dates would end here.
      if (!IsoToDateTime(s, dt)) throw EDbError("Column '" + col.Name + "' holds '" + s + "', which is no date");
      return dt;
    }
    case TDbFieldType::Blob: {
      std::string bytes;
      // The hex form of bytea: '\x4a4B' skips the two-character prefix and gives two bytes, 4A and
      // 4B.
      if (len >= 2 && t[0] == '\\' && t[1] == 'x') {
        bytes.reserve(static_cast<size_t>(len - 2) / 2);
        for (int k = 2; k + 1 < len; k += 2) bytes += static_cast<char>(HexDigit(t[k]) * 16 + HexDigit(t[k + 1]));
      } else {
        bytes.assign(t, static_cast<size_t>(len));
      }
      return TDbBlob{std::move(bytes)};
    }
    default: return std::string(t, static_cast<size_t>(len));
  }
}

class PgConnection;

// Holds just the SQL text and a reference to its connection, which must outlive it. Nothing
// reaches the server before Run, so an error in the SQL appears there and not in Prepare.
class PgStatement : public IDriverStatement {
 public:
  PgStatement(PgConnection& conn, std::string sql) : conn_(conn), sql_(std::move(sql)) {}
  void Run(const std::vector<TDbValue>& values, TDbResult& out) override;

 private:
  PgConnection& conn_;
  std::string sql_;
};

// Owns one libpq connection from construction to destruction. Statements borrow it through Handle,
// so they share its transaction and session settings.
class PgConnection : public IDriverConnection {
 public:
  explicit PgConnection(const TDbParams& params) {
    // Read before connecting, so a bad LOCK_TIMEOUT fails without any contact with the server. The
    // number goes into SET lock_timeout without a unit, which the server takes as milliseconds.
    const int lockTimeout = LockTimeoutMs(params);
    std::vector<std::pair<std::string, std::string>> kv;
    auto add = [&](const char* key, const std::string& value) {
      // Empty values are left out, and libpq then applies its own defaults, for example for the
      // port.
      if (!value.empty()) kv.emplace_back(key, value);
    };
    add("host", params.Get("SERVER", "localhost"));
    add("port", params.Get("PORT"));
    add("dbname", params.Get("DATABASE"));
    add("user", params.Get("USER_NAME"));
    add("password", params.Get("PASSWORD"));
    add("connect_timeout", params.Get("CONNECT_TIMEOUT", "10"));
    add("application_name", params.Get("APPLICATION_NAME", "zenvar"));
    // These pointers refer to strings inside kv, so they are gathered only once kv has stopped
    // growing; a later emplace_back could move the strings and leave them dangling.
    std::vector<const char*> keys, vals;
    for (const auto& [k, v] : kv) {
      keys.push_back(k.c_str());
      vals.push_back(v.c_str());
    }
    // libpq finds the end of both arrays by the null key.
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    // The final 0 keeps libpq from expanding dbname as a connection string, so DATABASE is taken
    // as a plain name.
    conn_ = PQconnectdbParams(keys.data(), vals.data(), 0);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message is copied because PQfinish frees the connection that holds it. A null
      // connection means libpq could not allocate one, and PQfinish accepts null.
      std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
      while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
      PQfinish(conn_);
      conn_ = nullptr;
      throw EDbError("Cannot connect to the PostgreSQL database '" + params.Get("DATABASE") + "' on '" +
                     params.Get("SERVER", "localhost") + "': " + HideSecret(msg, params.Get("PASSWORD")));
    }
    // Literals are quoted by doubling quotes only (the selection button's
    // values among them); a server whose default reads backslashes as escapes
    // would let a value end its literal early.
    ExecuteDirect(
        "SET DateStyle TO ISO, YMD; SET client_encoding TO 'UTF8'; SET client_min_messages TO warning; "
        "SET standard_conforming_strings TO on; SET lock_timeout TO " +
        std::to_string(lockTimeout));
    // SCHEMA: the schemas searched for unqualified names, in order.
    std::string schema = params.Get("SCHEMA");
    if (!schema.empty()) {
      std::string path;
      size_t start = 0;
      // Splits at commas, trims blanks and skips empty parts: 'sales, ,public' becomes "sales",
      // "public". The bound includes the size itself, so a trailing comma yields one last empty
      // part and the loop ends at the break.
      while (start <= schema.size()) {
        size_t comma = schema.find(',', start);
        std::string part = schema.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!part.empty() && part.front() == ' ') part.erase(0, 1);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) {
          // Quoting makes the name literal, including its letter case: Sales no longer finds a
          // schema called sales. libpq allocates the quoted text, so it is released with
          // PQfreemem.
          char* q = PQescapeIdentifier(conn_, part.c_str(), part.size());
          if (!path.empty()) path += ", ";
          path += q;
          PQfreemem(q);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      if (!path.empty()) ExecuteDirect("SET search_path TO " + path);
    }
  }
  ~PgConnection() override { PQfinish(conn_); }

  std::string Placeholder(int number) const override { return "$" + std::to_string(number); }

  std::unique_ptr<IDriverStatement> Prepare(const std::string& sql) override {
    return std::make_unique<PgStatement>(*this, sql);
  }

  // PQexec accepts several statements separated by semicolons, which the set-up in the constructor
  // needs. A null result has the status of a fatal error, so it takes the error path too.
  void ExecuteDirect(const std::string& sql) override {
    PGresult* res = PQexec(conn_, sql.c_str());
    ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      std::string msg = PrimaryMessage(res, conn_);
      PQclear(res);
      throw EDbError(msg);
    }
    PQclear(res);
  }

  void StartTransaction(TIsolationLevel level) override {
    const char* text = "BEGIN";
    switch (level) {
      case TIsolationLevel::Default: break;
      case TIsolationLevel::ReadCommitted: text = "BEGIN ISOLATION LEVEL READ COMMITTED"; break;
      case TIsolationLevel::RepeatableRead: text = "BEGIN ISOLATION LEVEL REPEATABLE READ"; break;
      case TIsolationLevel::Serializable: text = "BEGIN ISOLATION LEVEL SERIALIZABLE"; break;
    }
    ExecuteDirect(text);
  }
  void Commit() override { ExecuteDirect("COMMIT"); }
  void Rollback() override {
    if (InTransaction()) ExecuteDirect("ROLLBACK");
  }
  // Anything but idle counts, so this is also true in a failed transaction, which still needs its
  // ROLLBACK, and on a broken connection, whose state libpq reports as unknown.
  bool InTransaction() const override { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }
  // Reads the state libpq already holds and sends nothing, so a dropped link shows only after some
  // call has run into it.
  bool Lost() const override { return !conn_ || PQstatus(conn_) == CONNECTION_BAD; }

  void RunReadOnly(IDriverStatement& stmt, const std::vector<TDbValue>& values, TDbResult& out) override {
    // The closing ROLLBACK would otherwise discard the caller's own uncommitted work.
    if (InTransaction()) throw EDbError("A read-only request cannot run inside an open transaction");
    ExecuteDirect("BEGIN READ ONLY");
    try {
      stmt.Run(values, out);
    } catch (...) {
      // A failing ROLLBACK, say on a lost link, is swallowed so that the rethrow below still
      // delivers the statement's own error.
      try {
        ExecuteDirect("ROLLBACK");
      } catch (...) {
      }
      throw;
    }
    // Nothing was written; ending by rolling back also undoes what the
    // statement set for the rest of the connection's life (set_config(...,
    // false)), so it reaches no later statement on the connection.
    ExecuteDirect("ROLLBACK");
  }

  int64_t LastInsertId() override {
    // lastval() gives the latest value drawn from any sequence in this session, so it must be
    // asked right after the insert. If the session has drawn none, the server reports an error and
    // this raises EDbError.
    PGresult* res = PQexec(conn_, "SELECT lastval()");
    if (PQresultStatus(res) != PGRES_TUPLES_OK) {
      std::string msg = PrimaryMessage(res, conn_);
      PQclear(res);
      throw EDbError(msg);
    }
    int64_t v = std::strtoll(PQgetvalue(res, 0, 0), nullptr, 10);
    PQclear(res);
    return v;
  }

  PGconn* Handle() { return conn_; }

 private:
  PGconn* conn_ = nullptr;
};

// Sends the text and its parameters in one PQexecParams call, then copies the whole answer into
// out. A statement the server refuses leaves out untouched, since it is cleared only after the
// status check.
void PgStatement::Run(const std::vector<TDbValue>& values, TDbResult& out) {
  size_t n = values.size();
  // texts owns the bytes and ptrs points into them. It has its full size from the start, so no
  // string moves while the pointers are in use.
  std::vector<std::string> texts(n);
  std::vector<const char*> ptrs(n, nullptr);
  std::vector<int> lengths(n, 0), formats(n, 0);
  std::vector<Oid> types(n, 0);
  char buf[40];
  for (size_t i = 0; i < n; ++i) {
    const TDbValue& v = values[i];
    switch (v.GetKind()) {
      // Skipping the rest leaves the pointer null, which libpq sends as SQL NULL, and the type 0,
      // which the server infers.
      case TDbValue::Kind::Null: continue;
      case TDbValue::Kind::Int:
        types[i] = kInt8;
        texts[i] = std::to_string(v.AsInt());
        break;
      case TDbValue::Kind::Float:
        types[i] = kFloat8;
        // Seventeen significant digits bring a double back unchanged: 0.1 travels as
        // 0.10000000000000001. The longest result has 24 characters and fits buf.
        std::snprintf(buf, sizeof buf, "%.17g", v.AsFloat());
        texts[i] = buf;
        break;
      case TDbValue::Kind::Bool:
        types[i] = kBool;
        texts[i] = v.AsBool() ? "t" : "f";
        break;
      case TDbValue::Kind::DateTime:
        types[i] = kTimestamp;
        texts[i] = DateTimeToIso(v.AsDateTime());
        break;
      case TDbValue::Kind::Text:
        // Untyped: the server takes the type its place in the statement asks for.
        texts[i] = v.AsText();
        break;
      case TDbValue::Kind::Blob:
        types[i] = kBytea;
        // Binary format carries the bytes as they are, zero bytes included, and so needs the
        // explicit length. For the text parameters libpq ignores lengths and reads up to the
        // terminating zero.
        formats[i] = 1;
        texts[i] = v.AsBlob();
        lengths[i] = static_cast<int>(texts[i].size());
        break;
    }
    ptrs[i] = texts[i].data();
  }
  PGconn* conn = conn_.Handle();
  PGresult* res = PQexecParams(conn, sql_.c_str(), static_cast<int>(n), types.data(), ptrs.data(),
                               lengths.data(), formats.data(), 0);
  ExecStatusType st = PQresultStatus(res);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    std::string msg = PrimaryMessage(res, conn);
    PQclear(res);
    throw EDbError(msg);
  }
  out.Columns.clear();
  out.Rows.clear();
  int ncols = PQnfields(res), nrows = PQntuples(res);
  for (int i = 0; i < ncols; ++i) out.Columns.push_back(ColumnOf(res, i));
  out.Rows.reserve(static_cast<size_t>(nrows));
  // ReadValue throws on a date it cannot parse; the result is freed here before the error goes on.
  try {
    for (int r = 0; r < nrows; ++r) {
      TDbRow row;
      row.reserve(static_cast<size_t>(ncols));
      for (int i = 0; i < ncols; ++i) row.push_back(ReadValue(res, r, i, out.Columns[static_cast<size_t>(i)]));
      out.Rows.push_back(std::move(row));
    }
  } catch (...) {
    PQclear(res);
    throw;
  }
  const char* tuples = PQcmdTuples(res);
  // An UPDATE of three rows reports '3', and CREATE TABLE reports an empty text, which counts as
  // 0. Statements that answer rows also give 0, INSERT with RETURNING among them, because their
  // status is PGRES_TUPLES_OK. The text belongs to the result, so it is read before PQclear.
  out.RowsAffected = (st == PGRES_COMMAND_OK && tuples && *tuples) ? std::strtoll(tuples, nullptr, 10) : 0;
  PQclear(res);
}

}  // namespace

void RegisterPostgresDriver() {
  // The constructor connects at once, so a failed connection surfaces as an exception from the
  // factory, inside OpenDriver's try block.
  RegisterDriver("PG", [](const TDbParams& p) { return std::make_unique<PgConnection>(p); });
}

}  // namespace db
