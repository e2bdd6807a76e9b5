// The application server as a large company runs it: a database of many
// companies and users, and many menus at once through the network transport
// and the bridge, for minutes. Each client logs in, chooses a company, runs
// the chain query, looks up employees and places, writes and reads its
// notes, draws counters and writes and clears its error log on its own
// database connection, as the module's library does, and logs out; some go
// silent and are left to the server's idle limit. The server runs as its own
// program, so that its memory, threads and open files are its alone; they are
// printed as the run goes. At the end every drawn counter must be unique and
// gapless, every note read back as written, and every session closed.
//
// Optionally the server is stopped and started again while clients are
// connected (--restart-at), and another program holds the database's write
// lock for a while (--lock-at, --lock-for).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/Usage.h"
#include "platform/rtl/SysUtils.h"
#include "suite/database/ReadAccess.h"
#include "suite/database/SampleData.h"
#include "suite/database/SuiteSchema.h"
#include "suite/server/LocalBridge.h"
#include "suite/server/NetTransport.h"
#include "tests/suite/ReportTexts.h"

namespace {

using Clock = std::chrono::steady_clock;
using rtl::Variant;

// The defaults in parentheses repeat the initial values in Options by hand, so a change to one
// needs the same change in the other.
const char* const kUsage =
    "usage: bench_server_load [--driver SQLite|PG] [--database FILE] [--chains N] [--companies N] [--users N]\n"
    "                         [--clients N] [--bridge N] [--seconds N] [--idle-limit SECONDS] [--server PROGRAM]\n"
    "                         [--restart-at SECONDS] [--lock-at SECONDS] [--lock-for SECONDS]\n"
    "                         [--hold-lock SECONDS]\n"
    "\n"
    "  --driver SQLite|PG   the database (PG: the server of ZEN_PG_HOST, ZEN_PG_PORT, ZEN_PG_USER,\n"
    "                       ZEN_PG_PASSWORD, ZEN_PG_DB, as scripts/services.sh starts it)\n"
    "  --database FILE      SQLite: the database file, made when missing and kept (default: a new\n"
    "                       one in a temporary folder, removed at the end)\n"
    "  --chains N           chains of each of the two companies with chains (50000)\n"
    "  --companies N        companies in all (20)\n"
    "  --users N            users beside the sample's (200); each client logs in as one of them\n"
    "  --clients N          menus at once (60)\n"
    "  --bridge N           of them, how many go through the bridge (half)\n"
    "  --seconds N          length of the run (120)\n"
    "  --idle-limit SECONDS the server's idle limit; one cycle in ten of a client goes silent past it (5)\n"
    "  --server PROGRAM     the application server program (zen_appserver beside this one)\n"
    "  --restart-at SECONDS stop the server then and start it again\n"
    "  --lock-at SECONDS    another program takes the database's write lock then\n"
    "  --lock-for SECONDS   and holds it this long (15)\n"
    "  --hold-lock SECONDS  be that other program: take the lock, hold it, let it go\n"
    "  -h, --help           this text\n";

// What the command line sets. Three of the numbers use -1 for "not given": bridge, which Run turns
// into half the clients, and restartAt and lockAt, where it means that the event does not happen.
struct Options {
  std::string driver = "SQLite";
  std::string database;
  int chains = 50000, companies = 20, users = 200, clients = 60, bridge = -1, seconds = 120, idleLimit = 5;
  std::string server;
  int restartAt = -1, lockAt = -1, lockFor = 15;
  int holdLock = 0;  // the program that holds the lock for --lock-at
  // This program's own resolved path, which HoldLock needs to run it a second time.
  std::string self;
};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The highest resident size so far, in kilobytes on Linux. It never falls, so the difference of
// two readings shows only growth beyond the earlier peak.
long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// --- the database ------------------------------------------------------------------------

struct Database {
  // Also used by the clients' direct connections and by the checks at the end of Run.
  db::TDbParams params;      // the server's own login
  db::TDbParams readParams;  // PG: the reading role
  std::filesystem::path dir; // SQLite: removed at the end unless the file was given
};

// An unset variable comes back as an empty string, so callers test with empty() and no string is
// ever built from a null pointer.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Companies beyond the sample's three are copies of its small third one;
// users beyond its six share the query user's type and secret, each with
// rights on the two companies with chains and one other.
void AddCompaniesAndUsers(db::TDbConnection& c, const Options& o) {
  // All copies and users go in as one transaction, so a failure part of the way leaves none of
  // them behind.
  c.StartTransaction();
  try {
    // Builds two matching lists for each table: the column names, and the same names with :E in
    // place of COD_EMPR. For columns COD_EMPR and NOM_EMPR the statement becomes INSERT INTO T
    // (COD_EMPR, NOM_EMPR) SELECT :E, NOM_EMPR FROM T WHERE COD_EMPR = 3. Both lists must keep the
    // same order.
    for (const suite::TTableDef& t : suite::SuiteTables()) {
      bool byCompany = false;
      std::string cols, values;
      for (const auto& col : t.Columns) {
        if (rtl::SameText(col.Name, "COD_EMPR")) byCompany = true;
        cols += (cols.empty() ? "" : ", ") + col.Name;
        values += std::string(values.empty() ? "" : ", ") + (rtl::SameText(col.Name, "COD_EMPR") ? ":E" : col.Name);
      }
      // Tables without a company column are shared and need no copy. GN_UEMPR gets its rows for
      // the new users further down, and the sessions in GN_SESIO are not multiplied.
      if (!byCompany || rtl::SameText(t.Name, "GN_UEMPR") || rtl::SameText(t.Name, "GN_SESIO")) continue;
      // With the default of 20 companies this makes 17 copies, numbered 4 to 20; with 3 the loop
      // does nothing.
      for (int e = 4; e <= o.companies; ++e)
        c.Execute("INSERT INTO " + t.Name + " (" + cols + ") SELECT " + values + " FROM " + t.Name +
                      " WHERE COD_EMPR = 3",
                  {{"E", db::TDbValue(e)}});
    }
    // The copies still carry company 3's name here; afterwards company 7, for instance, is called
    // EMPRESA 7.
    c.Execute("UPDATE GN_EMPRE SET NOM_EMPR = 'EMPRESA ' || CAST(COD_EMPR AS VARCHAR(8)) WHERE COD_EMPR > 3");
    // The stored hash is copied as it is, so every new user logs in with the query user's
    // password, the one Client sends.
    const std::string hash =
        c.Execute("SELECT CLA_USUA FROM GN_USUAR WHERE COD_USUA = :U", {{"U", db::TDbValue(suite::sample::kUserQuery)}})
            .Rows.at(0)
            .at(0)
            .AsText();
    // Both statements are prepared once and then only bound and run again for each user.
    auto user = c.Prepare(
        "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, PER_USUA, IND_BLOQ, CLA_USUA, ACT_USUA, ACT_HORA, "
        "ACT_ESTA) VALUES (:U, :N, 'C', 'NNNNS', 'N', :H, 'ZENVAR', :T, 'A')");
    auto right = c.Prepare(
        "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:U, :E, 'ZENVAR', :T, 'A')");
    const db::TDbValue now{db::TDbDateTime{rtl::Now()}};
    for (int u = 1; u <= o.users; ++u) {
      // Client builds its user code with the same format, so U00001 is user 1 in both places.
      char code[16];
      std::snprintf(code, sizeof code, "U%05d", u);
      user->Bind("U", code);
      user->Bind("N", std::string("USUARIO ") + code);
      user->Bind("H", hash);
      user->Bind("T", now);
      user->Run();
      // Companies 1 and 2 and, when there are copies, one of those: with 20 companies user 5 gets
      // 3 + 1 + 5 % 17 = 9. Client works out its third company with the same formula, so the two
      // must change together or clients would choose companies they have no rights on. The
      // condition also keeps the modulo from dividing by zero.
      std::set<int> companies = {1, 2};
      if (o.companies > 3) companies.insert(3 + 1 + u % (o.companies - 3));
      for (int e : companies) {
        right->Bind("U", code);
        right->Bind("E", e);
        right->Bind("T", now);
        right->Run();
      }
    }
    c.Commit();
  } catch (...) {
    c.Rollback();
    throw;
  }
}

// Fills an empty database in two timed steps: the schema with its sample data, then the further
// companies and users, which are copied from that sample and so must come second.
void Build(db::TDbConnection& c, const Options& o) {
  auto t0 = Clock::now();
  const long rss0 = MaxRssKb();
  suite::CreateSuiteSchema(c);
  suite::TSampleOptions so;
  so.ChainsPerCompany = o.chains;
  suite::GenerateSampleData(c, so);
  std::printf("sample data: %d chains a company in %.1f s, peak memory %+.0f MB\n", o.chains, Seconds(t0),
              (MaxRssKb() - rss0) / 1024.0);
  t0 = Clock::now();
  AddCompaniesAndUsers(c, o);
  std::printf("%d companies and %d more users in %.1f s\n", o.companies, o.users, Seconds(t0));
  // Output to a pipe or file is held back in a buffer, so it is flushed to show progress as it
  // happens.
  std::fflush(stdout);
}

// Makes the database, or takes an existing one as it stands: a file or schema already there is not
// built again. The chains, companies and users options should then be those it was built with,
// because the clients work out their users, companies and chain numbers from the options.
Database MakeDatabase(const Options& o) {
  Database d;
  if (o.driver == "SQLite") {
    std::filesystem::path file = o.database;
    if (file.empty()) {
      // The process id keeps runs at the same time apart. Only this branch sets dir, which is how
      // Run knows that the folder is its own to delete.
      d.dir = std::filesystem::temp_directory_path() / ("zen-load-" + std::to_string(getpid()));
      std::filesystem::create_directories(d.dir);
      file = d.dir / "suite.db";
    }
    d.params.Set("DATABASE", file.string());
    if (!std::filesystem::exists(file)) {
      db::TDbConnection c("SQLite", d.params);
      Build(c, o);
    }
    return d;
  }
  if (Env("ZEN_PG_HOST").empty()) throw rtl::Exception("PG: no server given (source scripts/services.sh; services_start)");
  d.params = {{"SERVER", Env("ZEN_PG_HOST")}, {"PORT", Env("ZEN_PG_PORT")}, {"DATABASE", Env("ZEN_PG_DB")},
              {"USER_NAME", Env("ZEN_PG_USER")}, {"PASSWORD", Env("ZEN_PG_PASSWORD")}};
  const std::string schema = "zen_load", role = "zen_load_lector", readSchema = "zen_load_l";
  // This connection is opened before SCHEMA is added to the parameters, since the schema may not
  // exist yet; the one that builds the data is opened after it was created.
  db::TDbConnection admin("PG", d.params);
  bool exists = !admin.Execute("SELECT 1 FROM pg_namespace WHERE nspname = :S", {{"S", db::TDbValue(schema)}})
                     .Rows.empty();
  d.params.Set("SCHEMA", schema);
  if (!exists) {
    admin.ExecuteDirect("CREATE SCHEMA " + schema);
    db::TDbConnection c("PG", d.params);
    Build(c, o);
    // PostgreSQL roles belong to the whole cluster, not to a schema, so the role can outlast a
    // dropped schema, and CREATE ROLE would fail on it.
    admin.ExecuteDirect("DROP ROLE IF EXISTS " + role);
    admin.ExecuteDirect("CREATE ROLE " + role + " LOGIN PASSWORD 'lector-load'");
    suite::GrantReadAccess(c, role, readSchema);
  }
  // Set for an existing schema too, since the server needs the reading login in every run.
  d.readParams = {{"USER_NAME", role}, {"PASSWORD", "lector-load"}, {"SCHEMA", readSchema}};
  return d;
}

// --- the server program ------------------------------------------------------------------

struct ServerProcess {
  // StopServer sets this back to -1, so that a second call returns at once.
  pid_t pid = -1;
  uint16_t port = 0;
  // Has to be joined before the last owner lets go, because destroying a joinable std::thread ends
  // the program; StopServer does that.
  std::shared_ptr<std::thread> log;  // copies what the server says, to its end
};

// Starts the server as a child process and returns once it has said which port it serves on. Port
// 0 leaves the choice open for the first start; the restart in Run passes the earlier port, so
// that the clients find the server where it was.
ServerProcess StartServer(const Options& o, const Database& d, const std::string& keyFile, uint16_t port) {
  // The connection limit leaves room above the number of clients: 60 clients give 100, 200 clients
  // give 210.
  std::vector<std::string> args = {o.server, "--driver", o.driver, "--key-file", keyFile, "--port",
                                   std::to_string(port), "--idle-limit", std::to_string(o.idleLimit),
                                   "--max-connections", std::to_string(std::max(100, o.clients + 10))};
  // Passwords are kept off the command line, which other users of the machine can read in the
  // process list; the child gets them through its environment below.
  for (const auto& [k, v] : d.params.Items())
    if (!rtl::SameText(k, "PASSWORD")) args.insert(args.end(), {"--param", k + "=" + v});
  for (const auto& [k, v] : d.readParams.Items())
    if (!rtl::SameText(k, "PASSWORD")) args.insert(args.end(), {"--read-param", k + "=" + v});
  int out[2];
  if (pipe(out) != 0) throw rtl::Exception("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    // The server's standard error becomes the pipe, where the parent reads the port and later
    // messages.
    dup2(out[1], 2);
    // The new program would otherwise inherit this one's open files, sockets and pipe ends. They
    // would stay open as long as the server runs and would be counted among its files by Figures.
    for (int fd = 3; fd < 65536; ++fd) close(fd);
    setenv("ZEN_APPSERVER_DB_PASSWORD", d.params.Get("PASSWORD").c_str(), 1);
    setenv("ZEN_APPSERVER_READ_PASSWORD", d.readParams.Get("PASSWORD").c_str(), 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // execv needs a null pointer after the last argument.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and does not write out the
    // parent's buffered output a second time.
    _exit(127);
  }
  // The parent must give up its copy of the write end, or reading would never come to an end after
  // the server exits, and the join in StopServer would wait forever.
  close(out[1]);
  // "zen_appserver: serving ... on ADDRESS:PORT"; every later line is copied on.
  FILE* f = fdopen(out[0], "r");
  char line[4096];
  ServerProcess s{pid, 0};
  while (std::fgets(line, sizeof line, f)) {
    std::fputs(line, stderr);
    if (const char* p = std::strstr(line, " on ")) {
      if (const char* colon = std::strrchr(p, ':')) s.port = static_cast<uint16_t>(std::atoi(colon + 1));
      break;
    }
  }
  if (!s.port) throw rtl::Exception("the server did not start");
  // Goes on emptying the pipe for as long as the server lives, since a full pipe would block the
  // server in its next write. The thread takes over f and closes it at the end of the output.
  s.log = std::make_shared<std::thread>([f] {
    char l[4096];
    while (std::fgets(l, sizeof l, f)) std::fprintf(stderr, "  server: %s", l);
    std::fclose(f);
  });
  return s;
}

// Asks the server to end and waits for it. The log thread is joined only after the exit, because
// the end of the process is what closes the pipe and ends that thread's loop.
void StopServer(ServerProcess& s) {
  if (s.pid <= 0) return;
  kill(s.pid, SIGTERM);
  int st = 0;
  waitpid(s.pid, &st, 0);
  if (s.log) s.log->join();  // its last words (a leak report) included
  s.pid = -1;
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) std::printf("FAULT: the server ended with status %d\n", st);
}

struct ServerFigures {
  long rssKb = 0, peakKb = 0;
  int threads = 0, files = 0;
};

// Reads the figures from /proc. When the process is gone its files cannot be opened, and the
// figures stay zero.
ServerFigures Figures(pid_t pid) {
  ServerFigures f;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") status >> f.rssKb;
    else if (key == "VmHWM:") status >> f.peakKb;
    else if (key == "Threads:") status >> f.threads;
    // Drops the rest of the line: from "VmRSS: 51200 kB" the number is taken above and " kB" is
    // discarded here, so the next word read is again a key.
    std::getline(status, key);
  }
  // With an error code, a folder that cannot be opened gives a count of zero instead of an
  // exception.
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); ++it)
    ++f.files;
  return f;
}

// --- the clients -------------------------------------------------------------------------

struct Tally {
  // Guards errors and counters; the plain counts are atomic and need no lock.
  std::mutex lock;
  std::map<std::string, int> errors;  // by message, its first words
  std::atomic<long> requests{0}, logins{0}, cycles{0}, silent{0}, notes{0}, wrongNotes{0};
  std::map<int, std::vector<int32_t>> counters;  // drawn, by company
  // Run sets this again just before the clients start, so that times count from the start of the
  // load.
  Clock::time_point start = Clock::now();
  // Counts by step and the first 160 characters of the message, so messages that differ only after
  // that fall together. It takes the lock itself, and the mutex is not recursive, so a caller must
  // not hold it already.
  void Error(const std::string& what, const std::string& message) {
    std::lock_guard g(lock);
    // The first of each kind as it happens, for the time line.
    if (errors[what + ": " + message.substr(0, 160)]++ == 0)
      std::printf("%6.1f first error: %s: %s\n", Seconds(start), what.c_str(), message.substr(0, 300).c_str());
  }
};

// Finds a report query by its provider name. An unknown name ends the whole program, since a
// client has nothing to run without its query.
const suitetest::ReportQuery& Query(const char* provider) {
  for (const auto& q : suitetest::ReportQueries())
    if (std::string(q.Provider) == provider) return q;
  std::abort();
}

// The library's counter draw, statement for statement: the counter row and
// the table's highest number read and the next written in one transaction
// that first takes the counter table's lock.
int32_t DrawCounter(db::TDbConnection& c, int company, const std::string& table, const std::string& column) {
  // The number is handed out only after the commit, and a failed draw is rolled back and leaves
  // the counter as it was. That is what keeps the numbers without gaps.
  c.StartTransaction();
  try {
    // On PostgreSQL this lets one draw at a time past this point, so two clients cannot read the
    // same highest number. Plain reads of the table still go on.
    if (c.DriverId() == "PG") c.ExecuteDirect("LOCK TABLE GN_CORMT IN EXCLUSIVE MODE");
    const db::TDbValue e = company;
    db::TDbResult r = c.Execute(
        " SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ",
        {{"P_COD_EMPR", e}, {"P_NOM_TABL", db::TDbValue(table)}});
    // A row whose number is null is kept apart from a missing row: both count from 0, but the
    // first must be updated and only the second inserted.
    const bool row = !r.Rows.empty(), has = row && !r.Rows[0][0].IsNull();
    const int32_t n = has ? static_cast<int32_t>(r.Rows[0][0].AsInt()) : 0;
    db::TDbResult m = c.Execute(" SELECT MAX (" + column + ") AS SECUENCIAL  FROM " + table +
                                    " WHERE (COD_EMPR = :P_COD_EMPR) ",
                                {{"P_COD_EMPR", e}});
    // MAX without grouping returns exactly one row, null when the company has none, so the row can
    // be read without a check.
    const int32_t highest = m.Rows[0][0].IsNull() ? 0 : static_cast<int32_t>(m.Rows[0][0].AsInt());
    // The larger of the two wins: a counter at 7 with 12 in the table gives 13, and with neither
    // the first number is 1.
    const int32_t next = std::max(n, highest) + 1;
    if (row)
      c.Execute(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER "
                "(NOM_TABL) = UPPER (:P_NOM_TABL)) ",
                {{"P_RMT_MAXI", db::TDbValue(next)}, {"P_COD_EMPR", e}, {"P_NOM_TABL", db::TDbValue(table)}});
    else
      c.Execute(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ",
                {{"P_COD_EMPR", e}, {"P_NOM_TABL", db::TDbValue(table)}, {"P_RMT_MAXI", db::TDbValue(next)}});
    c.Commit();
    return next;
  } catch (...) {
    c.Rollback();
    throw;
  }
}

// One object for all client threads, passed by reference. Options, database, key and end time are
// set before the threads start and only read afterwards; port and stop are atomic. It must outlive
// the threads, so Run joins them before it returns.
struct Shared {
  Options o;
  Database d;
  std::atomic<uint16_t> port{0};
  std::string key;
  Clock::time_point end;
  Tally tally;
  std::atomic<bool> stop{false};
};

// Passes pointers to the caller's own values, so what the server writes to an argument is found in
// args after the call, as the login's message is in login[2].
Variant Call(data::IAppServer& s, const std::string& method, std::vector<Variant>& args) {
  std::vector<Variant*> p;
  for (auto& a : args) p.push_back(&a);
  return s.Invoke(method, p);
}

data::TRequestParam Param(const char* name, Variant v) {
  data::TRequestParam p;
  p.Name = name;
  // The type must be taken before the value is moved away in the next line.
  p.DataType = data::VarTypeToDataType(v.VarType());
  p.Value = std::move(v);
  return p;
}

// One simulated menu: it repeats whole sessions from connecting to logging out until the time is
// up. An error ends only the current cycle; the next one connects and logs in afresh.
void Client(Shared& sh, int n, bool bridge) {
  Tally& t = sh.tally;
  char code[16];
  // Clients beyond the number of users start again at the first: with 200 users, client 200 is
  // U00001, like client 0. The lower bound of 1 avoids a division by zero.
  const int userNo = 1 + n % std::max(1, sh.o.users);
  std::snprintf(code, sizeof code, "U%05d", userNo);
  const std::string user = code;
  // Opened after the first login and kept from cycle to cycle; an error drops it, so that the next
  // cycle opens a new one.
  std::unique_ptr<db::TDbConnection> direct;
  // Each client has its own generator, seeded from its number, so the threads share no state and a
  // client's sequence is the same in every run. The shift drops the low bits, which repeat after
  // short periods in a generator of this kind. k must be above zero.
  uint32_t rnd = 2654435761u * static_cast<uint32_t>(n + 1);
  auto below = [&](int k) {
    rnd = rnd * 1664525u + 1013904223u;
    return static_cast<int>((rnd >> 8) % static_cast<uint32_t>(k));
  };
  const std::string chainText = Query("DtsPNmCenca").Text;
  const std::string employeeText = Query("DtsPBiEmple").Text;
  for (int cycle = 0; !sh.stop && Clock::now() < sh.end; ++cycle) {
    // Kept up to date through the cycle, so that the handler at the end can say which step failed.
    std::string step = "connect";
    try {
      suite::TNetClientConfig cc;
      // Read anew each cycle and used for the direct network connection; the bridge is given no
      // port or key here, as Run has already installed the transport with them.
      cc.Port = sh.port;
      cc.Key = sh.key;
      cc.TimeoutMs = 30000;
      std::shared_ptr<data::IAppServer> s;
      if (bridge) {
        s = std::make_shared<suite::TSuiteBridge>();
        std::vector<Variant> a = {Variant("DCOM"), Variant("127.0.0.1")};
        Call(*s, "Set_Appserver", a);
      } else {
        s = suite::ConnectNetServer({"127.0.0.1", suite::kAppServerGuid, suite::kAppServerName, {}}, cc);
      }
      step = "login";
      // Every third cycle goes to the user's company among the copies, the others to 1 or 2. User
      // 5 with 20 companies visits 1, 2, 9, 2, 1, 9 in the first six cycles. The copies have
      // different data from the two large companies, which the chain query below allows for.
      const int company = cycle % 3 == 2 && sh.o.companies > 3 ? 3 + 1 + userNo % (sh.o.companies - 3) : 1 + cycle % 2;
      std::vector<Variant> login = {
          Variant::ArrayOf({Variant("x"), Variant(user), Variant("zenvar"), Variant("C"), Variant(int32_t{company}),
                            Variant("ZNMTOBRE"), Variant("127.0.0.1"), Variant("NET")}),
          Variant::CreateArray(0, -1), Variant("")};
      // A result of 1 is a refusal, with its reason in the third argument; otherwise the second
      // argument holds the login's data, with the session number at index 12.
      if (Call(*s, "ProgramLogin", login).AsInteger() == 1)
        throw rtl::Exception("login refused: " + rtl::VarToStr(login[2]));
      const int32_t sessionId = login[1][12].AsInteger();
      ++t.logins;
      std::vector<Variant> ce = {Variant::ArrayOf({Variant(int32_t{company})})};
      Call(*s, "AsignaEmpresa", ce);
      if (!direct) direct = std::make_unique<db::TDbConnection>(sh.o.driver, sh.d.params);
      // One cycle in ten the menu goes silent, as one left open over lunch.
      if ((cycle + n) % 10 == 9) {
        // Adding the client's number spreads the silent cycles out: client 9 is silent in its
        // first cycle, client 0 in its tenth.
        ++t.silent;
        // Three seconds beyond the limit, so 8 seconds by default, leave the server time to
        // notice.
        std::this_thread::sleep_for(std::chrono::seconds(sh.o.idleLimit + 3));
        step = "call after the idle limit";
        // Here a failing call is the wanted outcome, but only as an EOleSysError. A call that
        // succeeds, or one answered with an EOleException, is counted as an error.
        try {
          std::vector<Variant> a = {Variant(int32_t{0})};
          Call(*s, "ActualizarSalidas", a);
          t.Error(step, "the server still served a session past its idle limit");
        } catch (const data::EOleException& e) {
          t.Error(step, e.Message);
        } catch (const data::EOleSysError&) {
          // The server ended it: what the idle limit is for.
        }
        // The session is left without a logout, so it does not count among the cycles.
        continue;
      }
      // Up to eight rounds a session; the clock is checked here too, so that a client does not run
      // far past the end.
      for (int k = 0; k < 8 && Clock::now() < sh.end; ++k) {
        step = "chain query";
        // Only companies 1 and 2 have the given number of chains; for the others the range starts
        // at 1. A start of 100 asks for 100 to 120, at most 21 numbers, since BETWEEN includes
        // both ends.
        const int first = 1 + below(std::max(1, company <= 2 ? sh.o.chains : 1));
        data::TProviderRequest q{"DtsPNmCenca",
                                 chainText + " WHERE SEC_CADE BETWEEN " + std::to_string(first) + " AND " +
                                     std::to_string(first + 20),
                                 {}};
        data::TDataPacket chains = s->GetRecords(q);
        ++t.requests;
        step = "employee look-up";
        // Employee numbers carry the company in the millions: company 2 asks for one from 2000001
        // to 2001000.
        data::TProviderRequest e{"DtsPBiEmple", employeeText,
                                 {Param("P_COD_EMPR", Variant(int16_t(company))),
                                  Param("P_COD_EMPL", Variant(company * 1000000.0 + 1 + below(1000)))}};
        s->GetRecords(e);
        ++t.requests;
        step = "DiviPol";
        std::vector<Variant> dv = {Variant::ArrayOf({Variant(int32_t{170}), Variant(int32_t{11}), Variant(int32_t{1})}),
                                   Variant(), Variant("")};
        Call(*s, "DiviPol", dv);
        ++t.requests;
        step = "notes";
        // Client, cycle and round make each text different: "nota 7-2-5" is the sixth round of
        // client 7's third cycle.
        const std::string text = "nota " + std::to_string(n) + "-" + std::to_string(cycle) + "-" + std::to_string(k);
        std::vector<Variant> w = {Variant("FrmCarga"), Variant(user), Variant(text)};
        Call(*s, "GrabarNotas", w);
        std::vector<Variant> r = {Variant("FrmCarga"), Variant(user), Variant("")};
        Call(*s, "LeerNotas", r);
        t.requests += 2;
        ++t.notes;
        // Clients of the same user write its notes in turn; a note read
        // back is one of theirs, whole.
        const std::string back = rtl::VarToStr(r[2]);
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix, which the notes of all clients share.
        if (back.rfind("nota ", 0) != 0) ++t.wrongNotes;
        step = "counter";
        const int32_t drawn = DrawCounter(*direct, company, "GN_DLOGF", "RMT_FLAG");
        {
          // The lock covers only the storing of the number. The draw itself may wait on the
          // database and is done before, so it does not hold up the other clients' counts.
          std::lock_guard g(t.lock);
          t.counters[company].push_back(drawn);
        }
        step = "error log";
        // Written on the client's own connection but read back through the server, so the line is
        // found only if one connection's write is visible to the other. The session number in
        // RMT_LOGP ties it to this login.
        direct->Execute(
            "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
            "RMT_THRD, TXT_ERRO) VALUES (:U, :H, 'A', :E, :S, :U, 'ZNMTOBRE', :H, 1, :T)",
            {{"U", db::TDbValue(user)}, {"H", db::TDbValue(db::TDbDateTime{rtl::Now()})},
             {"E", db::TDbValue(company)}, {"S", db::TDbValue(sessionId)}, {"T", db::TDbValue(text)}});
        data::TProviderRequest lg{"DtsPGnDloge", "",
                                  {Param("PSM_COD_EMPR", Variant(int16_t(company))), Param("PIN_RMT_LOGP", Variant(sessionId))}};
        if (s->GetRecords(lg).Rows.empty()) t.Error(step, "the log line just written was not read back");
        // The statement comes first in the array, followed by its values in the order in which the
        // parameters appear in the text: company, session, user, program.
        std::vector<Variant> clean = {
            Variant::ArrayOf({Variant(" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = "
                                      ":PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA))) "
                                      "   AND (UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "),
                              Variant(int16_t(company)), Variant(sessionId), Variant(user), Variant("ZNMTOBRE")}),
            Variant(), Variant("")};
        if (Call(*s, "EjecutarSQL", clean).AsInteger() != 0)
          throw rtl::Exception("EjecutarSQL: " + rtl::VarToStr(clean[2]));
        // The log's read and its deletion went through the server; the insert and the counter draw
        // did not and are left out of the count.
        t.requests += 2;
      }
      step = "logout";
      std::vector<Variant> out = {Variant(int32_t{0})};
      Call(*s, "ActualizarSalidas", out);
      // Counts only sessions that reached the logout.
      ++t.cycles;
    } catch (const rtl::Exception& e) {
      t.Error(step, e.Message);
      // The connection may be broken or part of the way through something, so it is not used
      // again. The short pause keeps clients from retrying without a break while the server is
      // down.
      direct.reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
}

// Another program's long write: the write lock taken and held, in a
// program of its own (this one again), which shares none of the clients'
// connections.
void HoldLock(const Options& o, const Database& d, const char* self) {
  // The second program gets the holding time as the value of --hold-lock, which main turns into
  // both holdLock and lockFor.
  std::vector<std::string> args = {self, "--driver", o.driver, "--hold-lock", std::to_string(o.lockFor)};
  // Without the path the second program would make a new database in its own temporary folder and
  // lock that. For PostgreSQL it inherits the environment variables that name the server.
  if (o.driver == "SQLite") args.insert(args.end(), {"--database", d.params.Get("DATABASE")});
  pid_t pid = fork();
  if (pid == 0) {
    for (int fd = 3; fd < 65536; ++fd) close(fd);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

// The work of the second program. The database exists by now, so MakeDatabase only supplies the
// parameters.
int HoldLockHere(const Options& o) {
  const Database d = MakeDatabase(o);
  db::TDbConnection c(o.driver, d.params);
  c.StartTransaction();
  // In SQLite a write locks the whole database, so an update that changes no value is enough.
  // PostgreSQL locks by table, so the tables behind sessions, notes, counters and the error log
  // are named; plain reads of them go on.
  c.ExecuteDirect(o.driver == "PG" ? "LOCK TABLE GN_SESIO, GN_NOTAS, GN_CORMT, GN_DLOGE IN EXCLUSIVE MODE"
                                   : "UPDATE GN_PROGR SET NOM_PROG = NOM_PROG");
  std::fprintf(stderr, "load: another program holds the write lock for %d s\n", o.lockFor);
  sleep(static_cast<unsigned>(o.lockFor));
  // Ends the transaction and with it the lock, leaving the data as it was.
  c.Rollback();
  std::fprintf(stderr, "load: the other program let the lock go\n");
  return 0;
}

// Conducts the whole run: database, key, server, clients, a sample every five seconds, then the
// checks and the clean-up. The options come by value because the number of bridge clients is
// filled in here.
int Run(Options o) {
  if (o.bridge < 0) o.bridge = o.clients / 2;
  Shared sh;
  sh.o = o;
  sh.d = MakeDatabase(o);
  const std::string keyDir = (std::filesystem::temp_directory_path() / ("zen-load-key-" + std::to_string(getpid())));
  std::filesystem::create_directories(keyDir);
  const std::string keyFile = keyDir + "/appserver.key";
  // Done before the server starts, which is given the same file, so both sides hold the same key.
  sh.key = suite::LoadOrCreateKey(keyFile);

  // A kept database may hold sessions of earlier runs. The highest number before this run lets the
  // count at the end leave them out; an empty table gives 0.
  const int64_t sessionsBefore = [&] {
    db::TDbConnection c(o.driver, sh.d.params);
    auto r = c.Execute("SELECT MAX(RMT_SESI) FROM GN_SESIO");
    return r.Rows.at(0).at(0).IsNull() ? int64_t{0} : r.Rows[0][0].AsInt();
  }();
  auto t0 = Clock::now();
  ServerProcess server = StartServer(o, sh.d, keyFile, 0);
  std::printf("server started in %.2f s on port %u\n", Seconds(t0), server.port);
  sh.port = server.port;
  suite::TNetClientConfig cc;
  cc.Port = server.port;
  cc.Key = sh.key;
  // Must come before the clients start, since those that use the bridge connect through it.
  suite::InstallNetworkTransport(cc);

  const auto start = Clock::now();
  sh.tally.start = start;
  sh.end = start + std::chrono::seconds(o.seconds);
  std::vector<std::thread> clients;
  // The first o.bridge clients use the bridge: with 60 and 30, numbers 0 to 29. std::ref is needed
  // because std::thread copies its arguments, and Shared, with its mutex and atomics, cannot be
  // copied.
  for (int i = 0; i < o.clients; ++i) clients.emplace_back(Client, std::ref(sh), i, i < o.bridge);

  std::printf("%6s %9s %8s %7s %6s %8s %7s %7s\n", "s", "requests", "logins", "RSS MB", "thrds", "files", "WAL MB",
              "errors");
  bool restarted = false, locked = false;
  std::vector<ServerFigures> seen;
  // Events are looked at only once per sample, so a restart asked for at second 12 comes at about
  // second 15.
  while (Clock::now() < sh.end) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double at = Seconds(start);
    if (o.restartAt >= 0 && !restarted && at >= o.restartAt) {
      restarted = true;
      std::printf("-- the server stops and starts again with its clients connected\n");
      StopServer(server);
      // The same port again, since the clients' settings and the installed transport both refer to
      // it.
      server = StartServer(o, sh.d, keyFile, sh.port);
    }
    if (o.lockAt >= 0 && !locked && at >= o.lockAt) {
      locked = true;
      HoldLock(o, sh.d, o.self.c_str());
    }
    ServerFigures f = Figures(server.pid);
    seen.push_back(f);
    long wal = 0;
    std::error_code ec;
    // The size of SQLite's write-ahead log, which grows when checkpoints cannot keep up. The error
    // code keeps a missing file from throwing.
    if (o.driver == "SQLite") wal = static_cast<long>(std::filesystem::file_size(sh.d.params.Get("DATABASE") + "-wal", ec));
    int errors = 0;
    {
      std::lock_guard g(sh.tally.lock);
      for (const auto& [k, v] : sh.tally.errors) errors += v;
    }
    std::printf("%6.0f %9ld %8ld %7.1f %6d %8d %7.1f %7d\n", at, sh.tally.requests.load(), sh.tally.logins.load(),
                f.rssKb / 1024.0, f.threads, f.files, wal / 1048576.0, errors);
    std::fflush(stdout);
  }
  // No new cycle begins after this. All clients are joined before the tallies are judged, so none
  // can still add a number.
  sh.stop = true;
  for (auto& c : clients) c.join();
  // Every session has had time to end by the idle limit.
  std::this_thread::sleep_for(std::chrono::seconds(o.idleLimit + 2));
  ServerFigures last = Figures(server.pid);
  std::printf("after the clients left: RSS %.1f MB (at most %.1f MB), %d threads, %d files open\n",
              last.rssKb / 1024.0, last.peakKb / 1024.0, last.threads, last.files);

  int failures = 0;
  {
    std::lock_guard g(sh.tally.lock);
    for (const auto& [k, v] : sh.tally.errors) std::printf("error x%d: %s\n", v, k.c_str());
    for (auto& [company, drawn] : sh.tally.counters) {
      // std::unique drops only equal neighbours, so the numbers must be sorted first: 5, 5, 6
      // leaves two and reports one double. It does not shorten the vector, so drawn.size() is
      // still the number of draws in the check below.
      std::sort(drawn.begin(), drawn.end());
      const size_t dup = drawn.size() - static_cast<size_t>(std::unique(drawn.begin(), drawn.end()) - drawn.begin());
      if (dup) {
        std::printf("FAULT: company %d drew %zu counters twice\n", company, dup);
        ++failures;
      }
    }
  }
  db::TDbConnection c(o.driver, sh.d.params);
  for (const auto& [company, drawn] : sh.tally.counters) {
    const int64_t stored =
        c.Execute("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = :E AND NOM_TABL = 'GN_DLOGF'", {{"E", company}})
            .Rows.at(0)
            .at(0)
            .AsInt();
    // Each draw raises the counter by at least one, so it cannot be below the number of draws
    // unless one was lost. It may well be higher, as in a kept database that was drawn from
    // before.
    if (stored < static_cast<int64_t>(drawn.size())) {
      std::printf("FAULT: company %d's counter is %lld after %zu draws\n", company, static_cast<long long>(stored),
                  drawn.size());
      ++failures;
    }
  }
  const int64_t open =
      c.Execute("SELECT COUNT(*) FROM GN_SESIO WHERE FEC_SALI IS NULL AND RMT_SESI > :S",
                {{"S", db::TDbValue(sessionsBefore)}})
          .Rows.at(0)
          .at(0)
          .AsInt();
  std::printf("%ld logins, %ld cycles to the logout, %ld went silent, %ld notes (%ld read back wrong); "
              "%lld sessions without an end\n",
              sh.tally.logins.load(), sh.tally.cycles.load(), sh.tally.silent.load(), sh.tally.notes.load(),
              sh.tally.wrongNotes.load(), static_cast<long long>(open));
  // Starts from a quarter of the way in, so that the growth while clients first connect is not
  // taken for a leak: of 24 samples the seventh is compared with the last. With fewer than four
  // there is nothing useful to compare.
  if (seen.size() >= 4) {
    const ServerFigures& early = seen[seen.size() / 4];
    std::printf("server from a quarter of the run to its end: RSS %.1f -> %.1f MB, threads %d -> %d, files %d -> %d\n",
                early.rssKb / 1024.0, seen.back().rssKb / 1024.0, early.threads, seen.back().threads, early.files,
                seen.back().files);
  }
  // The server goes before the folders that hold its key and database.
  StopServer(server);
  suite::RemoveNetworkTransport();
  std::filesystem::remove_all(keyDir);
  if (!sh.d.dir.empty()) std::filesystem::remove_all(sh.d.dir);
  // The exit status stands for the counter checks; the other figures are printed for the reader.
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv, kUsage)) return 0;
  Options o;
  // Only a default, which --server replaces.
  o.server = (std::filesystem::path(argv[0]).parent_path() / "zen_appserver").string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every option besides help takes a value, so a last argument standing alone is a usage error.
    if (i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    // Moves past the value too, so each turn of the loop uses up two arguments. For --driver,
    // anything other than PG means SQLite.
    const std::string v = argv[++i];
    if (a == "--driver") o.driver = v == "PG" ? "PG" : "SQLite";
    else if (a == "--database") o.database = v;
    else if (a == "--chains") o.chains = std::atoi(v.c_str());
    else if (a == "--companies") o.companies = std::max(3, std::atoi(v.c_str()));
    else if (a == "--users") o.users = std::atoi(v.c_str());
    else if (a == "--clients") o.clients = std::atoi(v.c_str());
    else if (a == "--bridge") o.bridge = std::atoi(v.c_str());
    else if (a == "--seconds") o.seconds = std::atoi(v.c_str());
    else if (a == "--idle-limit") o.idleLimit = std::atoi(v.c_str());
    else if (a == "--server") o.server = v;
    else if (a == "--restart-at") o.restartAt = std::atoi(v.c_str());
    else if (a == "--lock-at") o.lockAt = std::atoi(v.c_str());
    else if (a == "--lock-for") o.lockFor = std::atoi(v.c_str());
    else if (a == "--hold-lock") o.holdLock = o.lockFor = std::atoi(v.c_str());
    else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  // Writing to a connection whose server has just been stopped would otherwise kill the program;
  // now the write fails with an error that the client can count.
  signal(SIGPIPE, SIG_IGN);
  // HoldLock passes this to execv, which does not search PATH, so the name the program was called
  // by might not be enough.
  o.self = std::filesystem::canonical("/proc/self/exe").string();
  try {
    // With --hold-lock this process is the second program: it holds the lock and ends, without
    // starting a server or clients.
    if (o.holdLock > 0) return HoldLockHere(o);
    return Run(o);
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "bench_server_load: %s\n", e.Message.c_str());
    return 1;
  }
}
