#include "suite/server/SuiteServer.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <optional>

#include "platform/data/Text.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "suite/database/PasswordHash.h"
#include "suite/database/ReadAccess.h"
#include "suite/database/SuiteSchema.h"
#include "suite/server/Providers.h"
#include "suite/server/ReadAnchor.h"

namespace suite {

using data::EDBClient;
using data::EOleException;
using db::TDbConnection;
using db::TDbResult;
using db::TDbValue;
using rtl::Variant;

namespace {

// The only statements EjecutarSQL runs: the library's clean-up of a
// session's log and process register. Compared with blanks collapsed and
// letters in capitals.
const char* const kLibraryStatements[] = {
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ",
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ",
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
    "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ",
};

std::string Normalized(std::string_view sql) {
  std::string out;
  bool blank = false;
  for (char c : sql) {
    if (static_cast<unsigned char>(c) <= ' ') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool IsLibraryStatement(const std::string& sql) {
  std::string n = Normalized(sql);
  for (const char* s : kLibraryStatements)
    if (Normalized(s) == n) return true;
  return false;
}

// What a client hears when the server cannot reach or use its database:
// where the database is and as whom the server logs in stay in its log.
const char* const kNoDatabase =
    "El servidor de aplicaciones no tiene acceso a la base de datos de la suite (el detalle está en su registro)";

void ServerLog(const TServerConfig& cfg, const std::string& line) {
  if (cfg.Log) {
    cfg.Log(line);
  } else {
    std::fprintf(stderr, "application server: %s\n", line.c_str());
    std::fflush(stderr);
  }
}

// A step of the server's own with its database (opening a connection,
// binding it to a session): a failure goes to the log, and the caller hears
// only that the database could not be used.
template <typename Step>
auto Logged(const TServerConfig& cfg, const char* what, Step step) {
  try {
    return step();
  } catch (const rtl::Exception& e) {
    ServerLog(cfg, std::string("cannot ") + what + ": " + e.Message);
    throw db::EDbError(kNoDatabase);
  } catch (const std::exception& e) {
    ServerLog(cfg, std::string("cannot ") + what + ": " + e.what());
    throw db::EDbError(kNoDatabase);
  }
}

std::string ThisComputer() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
  return buf;
}

std::string BaseName(const std::string& path) {
  auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// A read connection. Its providers' statements see each table through a
// view that keeps the rows of the session's company; the connection's guard
// (SQLite) or role (PostgreSQL) lets them read nothing else.
struct ReadConn {
  std::unique_ptr<TDbConnection> Conn;
  int16_t Company = -1;
  std::string User;
  bool Fresh = true;
  int64_t Pid = 0;  ///< PostgreSQL: the server process of the connection, its key in ZEN_CONEXION
};

// The reading role's parameters: the database's, with the role's login and
// its schema (the role's password only: the server's own is not its).
db::TDbParams ReadingParams(const TServerConfig& cfg) {
  db::TDbParams p = cfg.Params;
  p.Remove("PASSWORD");
  p.Remove("SCHEMA");
  for (const auto& [name, value] : cfg.ReadParams.Items()) p.Set(name, value);
  if (p.Get("SCHEMA").empty()) p.Set("SCHEMA", kReadSchema);
  return p;
}

std::unique_ptr<ReadConn> OpenSQLiteReadConn(const TServerConfig& cfg) {
  auto rc = std::make_unique<ReadConn>();
  rc->Conn = std::make_unique<TDbConnection>(cfg.DriverId, cfg.Params);
  TDbConnection& c = *rc->Conn;
  c.ExecuteDirect("CREATE TEMP TABLE ZEN_SESION (COD_EMPR INTEGER, COD_USUA VARCHAR(8))");
  c.ExecuteDirect("INSERT INTO ZEN_SESION (COD_EMPR, COD_USUA) VALUES (-1, '')");
  db::TReadGuard guard;
  for (const TReadView& v : ReadViews("main.", "(SELECT COD_EMPR FROM temp.ZEN_SESION)",
                                      "(SELECT COD_USUA FROM temp.ZEN_SESION)")) {
    // A temporary view goes before the table of its name: a statement's
    // unqualified names find the views.
    c.ExecuteDirect("CREATE TEMP VIEW " + v.Table + " AS SELECT * FROM main." + v.Table +
                    (v.Where.empty() ? "" : " WHERE " + v.Where));
    guard.Views.push_back(v.Table);
  }
  for (const TTableDef& t : SuiteTables()) guard.Guarded.push_back(t.Name);
  guard.Readable.push_back("ZEN_SESION");
  if (!c.Driver().SetReadGuard(guard)) throw db::EDbError("The SQLite driver cannot guard what a session reads");
  return rc;
}

// The reading role must not reach more than its views, nor become a role
// that can: a statement could switch to any role it is a member of.
void CheckReadingRole(TDbConnection& c, const std::string& baseSchema) {
  TDbResult r = c.Execute(
      "SELECT r.rolsuper, r.rolbypassrls, EXISTS (SELECT 1 FROM pg_auth_members m WHERE m.member = r.oid), "
      "session_user::text FROM pg_roles r WHERE r.rolname = session_user");
  const std::string role = r.Rows.empty() ? std::string("?") : r.Rows[0][3].AsText();
  if (r.Rows.empty() || r.Rows[0][0].AsBool() || r.Rows[0][1].AsBool() || r.Rows[0][2].AsBool())
    throw db::EDbError("The reading role " + role +
                       " may read more than a session may: it must be no superuser, not bypass row security "
                       "and be a member of no other role");
  TDbResult t = c.Execute(
      "SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = :S AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
      "AND has_any_column_privilege(c.oid, 'SELECT') LIMIT 1",
      {{"S", TDbValue(baseSchema)}});
  if (!t.Rows.empty())
    throw db::EDbError("The reading role " + role + " may read the table " + t.Rows[0][0].AsText() + " of " +
                       baseSchema + " itself, not only through its views");
}

std::unique_ptr<ReadConn> OpenPgReadConn(const TServerConfig& cfg, const std::string& baseSchema) {
  auto rc = std::make_unique<ReadConn>();
  rc->Conn = std::make_unique<TDbConnection>(cfg.DriverId, ReadingParams(cfg));
  CheckReadingRole(*rc->Conn, baseSchema);
  rc->Pid = rc->Conn->Execute("SELECT pg_backend_pid()").Rows.at(0).at(0).AsInt();
  return rc;
}

}  // namespace

struct TServerPools {
  std::mutex lock;
  std::condition_variable freed;
  std::vector<std::unique_ptr<ReadConn>> idle;
  int open = 0;

  // The server's own connections, each for one request at a time: the one
  // that writes (logins, sessions, notes, the library's clean-up), and on
  // PostgreSQL the one that tells the database which session a reading
  // connection serves; apart, so that reads go on while another program's
  // long write holds up the writes.
  struct Own {
    std::timed_mutex lock;
    std::unique_ptr<TDbConnection> conn;
  };
  Own writer, binder;

  // SQLite: keeps the read connections' locks taken between their statements.
  std::unique_ptr<TReadAnchor> anchor;

  // PostgreSQL: the suite's schema (the writer's), learnt at the first read
  // connection, and the reading schema's ZEN_CONEXION.
  std::string baseSchema;
  std::string connectionTable;
};

TSuiteServer::TSuiteServer(TServerConfig config) : config_(std::move(config)), pools_(std::make_unique<TServerPools>()) {
  if (config_.PoolSize < 1) config_.PoolSize = 1;
  // Every request waits by it: a wrong one is refused at the start, not at each request.
  db::LockTimeoutMs(config_.Params);
  db::LockTimeoutMs(config_.ReadParams);
  pools_->anchor = std::make_unique<TReadAnchor>(config_.DriverId, config_.Params);
  // Refuses a database the suite has no schema for.
  if (SchemaDialect(config_.DriverId) == "PG") {
    const std::string reader = config_.ReadParams.Get("USER_NAME");
    if (reader.empty())
      throw db::EDbError(
          "On PostgreSQL the application server reads as a role of its own: give its USER_NAME and PASSWORD "
          "in the reading parameters (the role that GrantReadAccess made the reading schema for)");
    if (reader == config_.Params.Get("USER_NAME"))
      throw db::EDbError("The reading role cannot be the login the application server writes with: " + reader);
    std::string schema = ReadingParams(config_).Get("SCHEMA");
    pools_->connectionTable = "\"" + rtl::StringReplace(schema, "\"", "\"\"", rtl::rfReplaceAll) + "\"." +
                              kConnectionTable;
  }
}

TSuiteServer::~TSuiteServer() = default;

std::shared_ptr<TSuiteServer> TSuiteServer::Create(TServerConfig config) {
  return std::shared_ptr<TSuiteServer>(new TSuiteServer(std::move(config)));
}

std::shared_ptr<TServerSession> TSuiteServer::NewSession() {
  return std::make_shared<TServerSession>(shared_from_this());
}

const std::vector<std::string>& TSuiteServer::ProviderNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& d : ProviderDefs()) n.push_back(d.Name);
    return n;
  }();
  return names;
}

namespace {

// A read connection for one request, bound to a session's company and user.
class ReadLease {
 public:
  ReadLease(TServerPools& p, const TServerConfig& cfg, int16_t company, const std::string& user);
  ~ReadLease();
  TDbConnection& operator*() { return *rc_->Conn; }

 private:
  TServerPools& p_;
  std::unique_ptr<ReadConn> rc_;
};

// One of the server's own connections for a request: the writer, unless
// it binds a reading connection to its session.
class WriteLease {
 public:
  enum For { Writing, Binding };
  WriteLease(TServerPools& p, const TServerConfig& cfg, For what = Writing)
      : own_(what == Writing ? p.writer : p.binder), g_(own_.lock, std::defer_lock) {
    // A request waits for the database's lock as long as the database lets
    // one wait, here behind the other sessions' writes included: a long
    // write by another program fails each request after that time, instead
    // of the tenth in the queue after ten times that, when its menu has long
    // taken the server for gone.
    const int waitMs = db::LockTimeoutMs(cfg.Params);
    if (!g_.try_lock_for(std::chrono::milliseconds(waitMs))) {
      char waited[32];
      std::snprintf(waited, sizeof waited, "%g", waitMs / 1000.0);
      throw db::EDbError(std::string("database is locked: the request waited ") + waited +
                         " s for the other sessions' writes");
    }
    if (what == Writing) p.anchor->Release();  // its snapshot would hold back the checkpoint after the write
    // A connection the database ended (a restart, an administrator) is
    // replaced: the failed request said so, the next one is served.
    if (!own_.conn || own_.conn->Lost())
      own_.conn = Logged(cfg, "open the database connection",
                         [&] { return std::make_unique<TDbConnection>(cfg.DriverId, cfg.Params); });
  }
  TDbConnection& operator*() { return *own_.conn; }

 private:
  TServerPools::Own& own_;
  std::unique_lock<std::timed_mutex> g_;
};

ReadLease::ReadLease(TServerPools& p, const TServerConfig& cfg, int16_t company, const std::string& user)
    : p_(p) {
  const bool pg = !p.connectionTable.empty();
  {
    std::unique_lock<std::mutex> g(p.lock);
    p.freed.wait(g, [&] { return !p.idle.empty() || p.open < cfg.PoolSize; });
    if (!p.idle.empty()) {
      rc_ = std::move(p.idle.back());
      p.idle.pop_back();
    } else {
      ++p.open;
    }
  }
  try {
    if (!rc_ && pg) {
      std::string base;
      {
        WriteLease w(p, cfg, WriteLease::Binding);
        if (p.baseSchema.empty()) p.baseSchema = (*w).Execute("SELECT current_schema()").Rows.at(0).at(0).AsText();
        base = p.baseSchema;
      }
      rc_ = Logged(cfg, "open a reading connection", [&] { return OpenPgReadConn(cfg, base); });
    } else if (!rc_) {
      rc_ = Logged(cfg, "open a reading connection", [&] { return OpenSQLiteReadConn(cfg); });
    }
    if (!pg) p.anchor->Reading();
    if (rc_->Fresh || rc_->Company != company || rc_->User != user) {
      if (pg) {
        // The reading role cannot change this row; the server's login can.
        WriteLease w(p, cfg, WriteLease::Binding);
        Logged(cfg, "tell the database which session a reading connection serves", [&] {
          TDbConnection& c = *w;
          c.StartTransaction();
          try {
            if (rc_->Fresh)  // rows of connections that are gone
              c.Execute("DELETE FROM " + p.connectionTable + " WHERE PID NOT IN (SELECT pid FROM pg_stat_activity)");
            c.Execute("INSERT INTO " + p.connectionTable +
                          " (PID, COD_EMPR, COD_USUA) VALUES (:P, :E, :U) ON CONFLICT (PID) DO UPDATE "
                          "SET COD_EMPR = EXCLUDED.COD_EMPR, COD_USUA = EXCLUDED.COD_USUA",
                      {{"P", TDbValue(rc_->Pid)}, {"E", TDbValue(int64_t{company})}, {"U", TDbValue(user)}});
            c.Commit();
          } catch (...) {
            c.Rollback();
            throw;
          }
        });
      } else {
        rc_->Conn->Execute("UPDATE ZEN_SESION SET COD_EMPR = :E, COD_USUA = :U",
                           {{"E", TDbValue(int64_t{company})}, {"U", TDbValue(user)}});
      }
      rc_->Company = company;
      rc_->User = user;
      rc_->Fresh = false;
    }
  } catch (...) {
    std::lock_guard<std::mutex> g(p.lock);
    --p.open;
    rc_.reset();
    p.freed.notify_one();
    throw;
  }
}

ReadLease::~ReadLease() {
  if (!rc_) return;
  p_.anchor->Read();
  std::lock_guard<std::mutex> g(p_.lock);
  if (rc_->Conn->InTransaction() || rc_->Conn->Lost()) {
    // A connection left mid-transaction by a failure, or one the database
    // ended, is not handed on.
    --p_.open;
    rc_.reset();
  } else {
    p_.idle.push_back(std::move(rc_));
  }
  p_.freed.notify_one();
}

Variant& Arg(std::span<Variant* const> args, size_t i, const char* method) {
  if (i >= args.size() || !args[i])
    throw EOleException(std::string(method) + ": faltan argumentos");
  return *args[i];
}

}  // namespace

// --- sessions --------------------------------------------------------------------------

TServerSession::TServerSession(std::shared_ptr<TSuiteServer> server) : server_(std::move(server)) {}
TServerSession::~TServerSession() {
  // A session the menu never closed (the link cut, the idle limit, the
  // server stopping) ends with its connection: its row says so too, or the
  // suite would count it open for ever.
  if (!state_.LoggedIn) return;
  const TServerConfig& cfg = server_->Config();
  try {
    WriteLease w(*server_->pools_, cfg);
    (*w).Execute("UPDATE GN_SESIO SET FEC_SALI = :F WHERE RMT_SESI = :S AND FEC_SALI IS NULL",
                 {{"F", TDbValue(db::TDbDateTime{rtl::Now()})}, {"S", TDbValue(int64_t{state_.SessionId})}});
  } catch (const rtl::Exception& e) {
    ServerLog(cfg, "cannot close session " + std::to_string(state_.SessionId) + ": " + e.Message);
  } catch (const std::exception& e) {
    ServerLog(cfg, "cannot close session " + std::to_string(state_.SessionId) + ": " + e.what());
  }
}

bool TServerSession::LoggedIn() const {
  std::lock_guard<std::mutex> g(lock_);
  return state_.LoggedIn;
}

int32_t TServerSession::SessionId() const {
  std::lock_guard<std::mutex> g(lock_);
  return state_.SessionId;
}

int16_t TServerSession::Company() const {
  std::lock_guard<std::mutex> g(lock_);
  return state_.Company;
}

TServerSession::State TServerSession::RequireLogin(const std::string& what) const {
  std::lock_guard<std::mutex> g(lock_);
  if (!state_.LoggedIn) throw EOleException(what + ": la sesión no ha iniciado (ProgramLogin)");
  return state_;
}

Variant TServerSession::Invoke(const std::string& method, std::span<Variant* const> args) {
  try {
    if (rtl::SameText(method, "ProgramLogin")) return ProgramLogin(args);
    if (rtl::SameText(method, "AsignaEmpresa")) return AsignaEmpresa(args);
    if (rtl::SameText(method, "ActualizarSalidas")) return ActualizarSalidas(args);
    if (rtl::SameText(method, "EjecutarSQL")) return EjecutarSQL(args);
    if (rtl::SameText(method, "DiviPol")) return DiviPol(args);
    if (rtl::SameText(method, "LeerNotas")) return LeerNotas(args);
    if (rtl::SameText(method, "GrabarNotas")) return GrabarNotas(args);
    // The bridge chooses its server with it; the server itself has no choice to make.
    if (rtl::SameText(method, "Set_Appserver")) return Variant();
  } catch (const data::EOleError&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw EOleException(e.Message);
  } catch (const std::exception& e) {
    throw EOleException(std::string("Error del servidor: ") + e.what());
  }
  throw EOleException("Unknown name: " + method);
}

Variant TServerSession::ProgramLogin(std::span<Variant* const> args) {
  Variant& params = Arg(args, 0, "ProgramLogin");
  Variant& result = Arg(args, 1, "ProgramLogin");
  Variant& message = Arg(args, 2, "ProgramLogin");
  auto fail = [&](const std::string& why) {
    message = Variant(why);
    return Variant(int32_t{1});
  };
  if (!params.IsArray() || params.ArrayLength() < 8)
    return fail("Los parámetros de inicio de sesión no son un arreglo de ocho valores");

  std::string user, secret, letter, program, address;
  int32_t company = 0;
  try {
    const int lo = params.ArrayLowBound();
    user = rtl::UpperCase(rtl::Trim(rtl::VarToStr(params[lo + 1])));
    secret = rtl::VarToStr(params[lo + 2]);
    letter = rtl::VarToStr(params[lo + 3]);
    company = params[lo + 4].AsInteger();
    program = rtl::Trim(rtl::VarToStr(params[lo + 5]));
    address = rtl::Trim(rtl::VarToStr(params[lo + 6]));
  } catch (const rtl::Exception&) {
    return fail("Los parámetros de inicio de sesión no son válidos");
  }
  if (user.empty()) return fail("No se indicó el usuario");

  const TServerConfig& cfg = server_->Config();
  State next;
  std::string typeLetter, perms, blockedMessage;
  bool blocked = false;
  rtl::TStringList codes, names;
  // The client hears the suite's own words when the database fails; the
  // database's (its address, port and login) go to the server's log.
  try {
    TDbResult u;
    {
      WriteLease w(*server_->pools_, cfg);
      u = (*w).Execute(
          "SELECT TIP_USUA, PER_USUA, IND_BLOQ, MEN_BLOQ, CLA_USUA FROM GN_USUAR WHERE UPPER(RTRIM(COD_USUA)) = :U",
          {{"U", TDbValue(user)}});
    }
    // One answer for an unknown user and a wrong secret, after the same
    // work: neither is told apart. The slow hash runs with no connection held.
    static const std::string kNoUser = HashSecret("-");
    const bool known = u.Rows.size() == 1 && !u.Rows[0][4].IsNull();
    const std::string stored = known ? u.Rows[0][4].AsText() : kNoUser;
    if (!VerifySecret(secret, stored) || !known) return fail("Usuario o clave no válidos");
    // A hash of an older form or strength is made anew now that the secret
    // is at hand; unless the stored one changed meanwhile.
    const std::string renewed = NeedsNewHash(stored) ? HashSecret(secret) : std::string();
    WriteLease w(*server_->pools_, cfg);
    if (!renewed.empty()) {
      try {
        (*w).Execute("UPDATE GN_USUAR SET CLA_USUA = :H WHERE UPPER(RTRIM(COD_USUA)) = :U AND CLA_USUA = :OLD",
                     {{"H", TDbValue(renewed)}, {"U", TDbValue(user)}, {"OLD", TDbValue(stored)}});
      } catch (const rtl::Exception& e) {
        // The login stands; the old hash still verifies.
        ServerLog(cfg, "cannot store the new hash of " + user + "'s secret: " + e.Message);
      }
    }
    const auto& row = u.Rows[0];
    typeLetter = rtl::Trim(row[0].AsText());
    perms = row[1].IsNull() ? "" : rtl::TrimRight(row[1].AsText());
    blocked = !row[2].IsNull() && rtl::Trim(row[2].AsText()) == "S";
    blockedMessage = row[3].IsNull() ? "" : rtl::TrimRight(row[3].AsText());
    if (letter != typeLetter) return fail("El tipo de usuario no corresponde al usuario " + user);

    TDbResult cs = (*w).Execute(
        "SELECT U.COD_EMPR, E.NOM_EMPR FROM GN_UEMPR U, GN_EMPRE E WHERE E.COD_EMPR = U.COD_EMPR "
        "AND UPPER(RTRIM(U.COD_USUA)) = :U ORDER BY U.COD_EMPR",
        {{"U", TDbValue(user)}});
    for (const auto& r : cs.Rows) {
      next.Companies.push_back(static_cast<int16_t>(r[0].AsInt()));
      codes.Add(std::to_string(r[0].AsInt()));
      names.Add(rtl::TrimRight(r[1].AsText()));
    }
    if (!blocked) {
      std::optional<int16_t> start;
      for (int16_t c : next.Companies)
        if (c == company) start = c;
      (*w).Execute(
          "INSERT INTO GN_SESIO (COD_USUA, COD_PROG, COD_EMPR, DIR_IPAD, FEC_INIC) VALUES (:U, :P, :E, :A, :F)",
          {{"U", TDbValue(user)},
           {"P", TDbValue(program.substr(0, 30))},
           {"E", start ? TDbValue(int64_t{*start}) : TDbValue()},
           {"A", TDbValue(address.substr(0, 40))},
           {"F", TDbValue(db::TDbDateTime{rtl::Now()})}});
      next.SessionId = static_cast<int32_t>((*w).LastInsertId());
      next.Company = start.value_or(-1);
      next.LoggedIn = true;
      next.User = user;
      next.Program = program;
    }
  } catch (const rtl::Exception& e) {
    if (e.Message != kNoDatabase) ServerLog(cfg, "the login of " + user + " failed: " + e.Message);
    return fail(kNoDatabase);
  }

  std::string engine = cfg.EngineName;
  if (engine.empty()) engine = SchemaDialect(cfg.DriverId);
  std::string database = cfg.DatabaseName.empty() ? BaseName(cfg.Params.Get("DATABASE")) : cfg.DatabaseName;
  std::string computer = cfg.ServerName.empty() ? cfg.Params.Get("SERVER", ThisComputer()) : cfg.ServerName;

  Variant r = Variant::CreateArray(0, 15);
  r[0] = Variant(engine);
  r[1] = Variant(database);
  r[2] = Variant(computer);
  r[3] = Variant(blocked ? blockedMessage : std::string());
  r[4] = Variant(blocked);
  r[5] = Variant(false);
  r[6] = Variant(!next.Companies.empty());
  r[7] = Variant(codes.CommaText());
  r[8] = Variant(names.CommaText());
  r[9] = Variant(cfg.Version);
  r[10] = Variant(rtl::FormatDateTime(cfg.DateFormat, rtl::Date()));
  r[11] = Variant(std::to_string(company) + typeLetter + perms);
  r[12] = Variant(next.SessionId);
  r[13] = Variant(cfg.DateFormat);
  r[14] = Variant(cfg.ThreadCount);
  r[15] = Variant(cfg.Trace);
  result = r;
  message = Variant(std::string());
  // A blocked user is told so, but the session opens to nothing.
  if (next.LoggedIn) {
    std::lock_guard<std::mutex> g(lock_);
    state_ = std::move(next);
  }
  return Variant(int32_t{cfg.MenuTokenRequired && !blocked ? 2 : 0});
}

Variant TServerSession::AsignaEmpresa(std::span<Variant* const> args) {
  State s = RequireLogin("AsignaEmpresa");
  const Variant& v = Arg(args, 0, "AsignaEmpresa");
  int32_t company = 0;
  try {
    company = v.IsArray() ? v[v.ArrayLowBound()].AsInteger() : v.AsInteger();
  } catch (const rtl::Exception&) {
    throw EOleException("AsignaEmpresa: la empresa no es un número");
  }
  bool allowed = false;
  for (int16_t c : s.Companies) allowed = allowed || c == company;
  if (!allowed)
    throw EOleException("El usuario " + s.User + " no tiene permisos para la empresa " + std::to_string(company));
  std::lock_guard<std::mutex> g(lock_);
  state_.Company = static_cast<int16_t>(company);
  return Variant();
}

Variant TServerSession::ActualizarSalidas(std::span<Variant* const> args) {
  State s = RequireLogin("ActualizarSalidas");
  (void)Arg(args, 0, "ActualizarSalidas");
  WriteLease w(*server_->pools_, server_->Config());
  (*w).Execute("UPDATE GN_SESIO SET FEC_SALI = :F WHERE RMT_SESI = :S",
               {{"F", TDbValue(db::TDbDateTime{rtl::Now()})}, {"S", TDbValue(int64_t{s.SessionId})}});
  return Variant();
}

Variant TServerSession::EjecutarSQL(std::span<Variant* const> args) {
  State s = RequireLogin("EjecutarSQL");
  Variant& params = Arg(args, 0, "EjecutarSQL");
  Variant& result = Arg(args, 1, "EjecutarSQL");
  Variant& error = Arg(args, 2, "EjecutarSQL");
  auto fail = [&](const std::string& why) {
    error = Variant(why);
    return Variant(int32_t{1});
  };
  if (!params.IsArray() || params.ArrayLength() != 5)
    return fail("EjecutarSQL espera un arreglo de cinco valores");
  std::string sql;
  std::vector<TDbValue> values;
  try {
    const int lo = params.ArrayLowBound();
    sql = rtl::VarToStr(params[lo]);
    if (params[lo + 1].AsInteger() != s.Company)
      return fail("La empresa " + rtl::VarToStr(params[lo + 1]) + " no es la empresa de la sesión");
    // The clean-up is of the session's own rows: another user's log and
    // process register are not its to delete.
    if (rtl::UpperCase(rtl::Trim(rtl::VarToStr(params[lo + 3]))) != s.User)
      return fail("El usuario " + rtl::VarToStr(params[lo + 3]) + " no es el usuario de la sesión");
    values.push_back(TDbValue(int64_t{params[lo + 1].AsSmallInt()}));
    values.push_back(TDbValue(int64_t{params[lo + 2].AsInteger()}));
    values.push_back(TDbValue(rtl::VarToStr(params[lo + 3])));
    values.push_back(TDbValue(rtl::VarToStr(params[lo + 4])));
  } catch (const rtl::Exception& e) {
    return fail("EjecutarSQL: valores no válidos: " + e.Message);
  }
  if (!IsLibraryStatement(sql)) return fail("EjecutarSQL: la sentencia no está permitida");
  try {
    WriteLease w(*server_->pools_, server_->Config());
    TDbConnection& c = *w;
    c.StartTransaction();
    try {
      TDbResult r = c.ExecutePositional(sql, values);
      c.Commit();
      result = Variant(static_cast<int32_t>(r.RowsAffected));
    } catch (...) {
      c.Rollback();
      throw;
    }
  } catch (const rtl::Exception& e) {
    return fail(e.Message);
  }
  error = Variant(std::string());
  return Variant(int32_t{0});
}

Variant TServerSession::DiviPol(std::span<Variant* const> args) {
  State s = RequireLogin("DiviPol");
  Variant& values = Arg(args, 0, "DiviPol");
  Variant& result = Arg(args, 1, "DiviPol");
  Variant& error = Arg(args, 2, "DiviPol");
  auto fail = [&](const std::string& why) {
    error = Variant(why);
    return Variant(int32_t{1});
  };
  if (!values.IsArray() || values.ArrayLength() < 1 || values.ArrayLength() > 4)
    return fail("DiviPol espera de uno a cuatro códigos (país, departamento, municipio, localidad)");
  std::vector<int64_t> code;
  try {
    for (int i = values.ArrayLowBound(); i <= values.ArrayHighBound(); ++i)
      code.push_back(rtl::VarIsClear(values[i]) ? 0 : values[i].AsInteger());
  } catch (const rtl::Exception&) {
    return fail("DiviPol: los códigos deben ser números");
  }
  static const char* const kLevels[] = {
      "SELECT nom_pais FROM gn_paise WHERE cod_pais = :P",
      "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D AND cod_mpio = 0 AND cod_loca = 0",
      "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D AND cod_mpio = :M AND cod_loca = 0",
      "SELECT nom_mpio FROM gn_divip WHERE cod_pais = :P AND cod_dpto = :D AND cod_mpio = :M AND cod_loca = :L",
  };
  static const char* const kNames[] = {"P", "D", "M", "L"};
  Variant out = Variant::CreateArray(0, static_cast<int>(code.size()) - 1);
  try {
    ReadLease rl(*server_->pools_, server_->Config(), s.Company, s.User);
    for (size_t level = 0; level < code.size(); ++level) {
      std::vector<std::pair<std::string, TDbValue>> p;
      for (size_t k = 0; k <= level; ++k) p.push_back({kNames[k], TDbValue(code[k])});
      std::string name;
      // Locality 0 asks for none: it names no row, not even the municipality's own.
      if (!(level == 3 && code[3] == 0)) {
        TDbResult r = (*rl).Execute(kLevels[level], p);
        name = !r.Rows.empty() && !r.Rows[0][0].IsNull() ? rtl::TrimRight(r.Rows[0][0].AsText()) : "NO EXISTE";
      }
      out[static_cast<int>(level)] = Variant(name);
    }
  } catch (const rtl::Exception& e) {
    return fail(e.Message);
  }
  result = out;
  error = Variant(std::string());
  return Variant(int32_t{0});
}

std::pair<std::string, std::string> TServerSession::NotesKey(std::span<Variant* const> args, const State& s,
                                                             const char* method) const {
  const std::string form = rtl::Trim(rtl::VarToStr(Arg(args, 0, method)));
  const std::string user = rtl::UpperCase(rtl::Trim(rtl::VarToStr(Arg(args, 1, method))));
  // A session reads and writes only its own user's notes.
  if (user != s.User) throw EOleException(std::string(method) + ": las notas son del usuario de la sesión");
  if (form.empty()) throw EOleException(std::string(method) + ": falta el nombre de la forma");
  return {form, user};
}

Variant TServerSession::LeerNotas(std::span<Variant* const> args) {
  State s = RequireLogin("LeerNotas");
  const auto [form, user] = NotesKey(args, s, "LeerNotas");
  Variant& text = Arg(args, 2, "LeerNotas");
  WriteLease w(*server_->pools_, server_->Config());
  TDbResult r = (*w).Execute("SELECT TXT_NOTA FROM GN_NOTAS WHERE RTRIM(COD_USUA) = :U AND NOM_FORM = :F",
                             {{"U", TDbValue(user)}, {"F", TDbValue(form)}});
  text = Variant::FromOleStr(!r.Rows.empty() && !r.Rows[0][0].IsNull() ? r.Rows[0][0].AsText() : std::string());
  return Variant();
}

Variant TServerSession::GrabarNotas(std::span<Variant* const> args) {
  State s = RequireLogin("GrabarNotas");
  const auto [form, user] = NotesKey(args, s, "GrabarNotas");
  const std::string text = rtl::VarToStr(Arg(args, 2, "GrabarNotas"));
  WriteLease w(*server_->pools_, server_->Config());
  TDbConnection& c = *w;
  c.StartTransaction();
  try {
    c.Execute("DELETE FROM GN_NOTAS WHERE RTRIM(COD_USUA) = :U AND NOM_FORM = :F",
              {{"U", TDbValue(user)}, {"F", TDbValue(form)}});
    if (!text.empty())
      c.Execute(
          "INSERT INTO GN_NOTAS (COD_USUA, NOM_FORM, TXT_NOTA, ACT_USUA, ACT_HORA, ACT_ESTA) "
          "VALUES (:U, :F, :T, :U, :H, 'A')",
          {{"U", TDbValue(user)}, {"F", TDbValue(form)}, {"T", TDbValue(text)},
           {"H", TDbValue(db::TDbDateTime{rtl::Now()})}});
    c.Commit();
  } catch (...) {
    c.Rollback();
    throw;
  }
  return Variant();
}

data::TDataPacket TServerSession::GetRecords(const data::TProviderRequest& request) {
  int16_t company = -1;
  std::string user;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!state_.LoggedIn)
      throw EDBClient("El proveedor " + request.ProviderName + " no responde antes de iniciar la sesión");
    company = state_.Company;
    user = state_.User;
  }
  const TProviderDef* def = FindProvider(request.ProviderName);
  if (!def) throw EDBClient("Provider not exported: " + request.ProviderName);
  std::string sql = ProviderStatement(*def, request);
  auto param = [&](const std::string& name) -> const data::TRequestParam* {
    for (const auto& p : request.Params)
      if (rtl::SameText(p.Name, name)) return &p;
    return nullptr;
  };
  if (request.CommandText.empty() && rtl::SameText(def->Name, "DtsPGnDloge")) {
    const auto* prog = param("PST_COD_PROG");
    if (prog && !rtl::VarIsClear(prog->Value))
      sql.insert(sql.find(" ORDER BY"), " AND RTRIM(COD_PROG) = RTRIM(:PST_COD_PROG)");
  }
  try {
    ReadLease rl(*server_->pools_, server_->Config(), company, user);
    // Reports send the same few texts over and over: each read connection
    // keeps its statements, so a request binds and runs without parsing.
    db::TDbStatement& st = (*rl).Kept(sql, db::TSqlOrigin::Client);
    for (size_t i = 0; i < st.ParamNames().size(); ++i) {
      const auto* p = param(st.ParamNames()[i]);
      if (p) st.Bind(i, ToDbValue(*p));
    }
    return ToPacket(st.RunReadOnlyVariants());
  } catch (const EDBClient&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw EDBClient(e.Message);
  } catch (const std::exception& e) {
    throw EDBClient(std::string("Error del servidor: ") + e.what());
  }
}

}  // namespace suite
