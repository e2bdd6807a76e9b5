// The suite's application server as a program: serves the suite database
// over the network transport until it is told to stop (SIGINT, SIGTERM).
//
//   zen_appserver [--driver SQLite|PG] [--param NAME=VALUE]... [--read-param NAME=VALUE]...
//                 [--listen ADDRESS] [--port N] [--key-file PATH] [--schema] [--sample CHAINS]
//                 [--grant-read] [--idle-limit SECONDS] [--max-connections N]
//
// The database password is read from ZEN_APPSERVER_DB_PASSWORD, never from
// the command line, where other users could see it; the reading role's from
// ZEN_APPSERVER_READ_PASSWORD. --schema creates the suite's tables in a new
// database first; --sample fills them with the sample data as well;
// --grant-read makes the reading role's views (PostgreSQL).
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "suite/database/ReadAccess.h"
#include "suite/database/SampleData.h"
#include "suite/database/SuiteSchema.h"
#include "suite/server/NetTransport.h"

namespace {

// Asked for, the usage goes to standard output and is no failure.
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: zen_appserver [--driver SQLite|PG] [--param NAME=VALUE]... [--read-param NAME=VALUE]...\n"
               "                     [--listen ADDRESS] [--port N] [--key-file PATH] [--schema] [--sample CHAINS]\n"
               "                     [--grant-read] [--idle-limit SECONDS] [--max-connections N]\n"
               "Serves the suite database to the menus over the network until SIGINT or SIGTERM.\n"
               "  --driver SQLite|PG   the database's kind (SQLite unless given)\n"
               "  --param NAME=VALUE   a connection parameter, one each time:\n"
               "                         SQLite: DATABASE=FILE\n"
               "                         PG: SERVER=HOST PORT=N DATABASE=NAME USER_NAME=ROLE [SCHEMA=NAME]\n"
               "                         either: LOCK_TIMEOUT=MS, how long a request waits for the\n"
               "                         database's lock before it fails (10000)\n"
               "                       the password is read from ZEN_APPSERVER_DB_PASSWORD, never from here\n"
               "  --read-param NAME=VALUE  PG: the role the sessions' statements run as, one each time:\n"
               "                         USER_NAME=ROLE [SCHEMA=NAME (%s)]; its password is read\n"
               "                         from ZEN_APPSERVER_READ_PASSWORD\n"
               "  --listen ADDRESS     the address the menus reach it on (%s: this computer only)\n"
               "  --port N             its port (%u; 0: any free one, said when listening)\n"
               "  --key-file PATH      the installation's key, made there when missing\n"
               "                       ($ZEN_APPSERVER_KEYFILE, else ~/.config/zenvar/appserver.key)\n"
               "  --schema             create the suite's tables in the new, empty database first\n"
               "  --sample CHAINS      create them and fill them with sample data (CHAINS chains a company)\n"
               "  --grant-read         PG: make (again) the reading role's schema of views and its grants\n"
               "                       with the login of --param, then serve\n"
               "  --idle-limit SECONDS end a session whose menu has sent nothing for that long (%d)\n"
               "  --max-connections N  serve at most N menus at once; one more is closed at once (%d)\n"
               "  -h, --help           this text\n",
               suite::kReadSchema, suite::TNetServerConfig{}.ListenAddress.c_str(),
               unsigned{suite::kDefaultAppServerPort},
               suite::TNetServerConfig{}.IdleLimitMs / 1000, suite::TNetServerConfig{}.MaxConnections);
  return 2 * !asked;
}

// A whole number in [lo, hi], all of the text: "abc", "70000" or "8O" for a
// port must not become some other port (atoi read them as 0, 4464 and 8).
bool WholeNumber(const std::string& text, long lo, long hi, long& out) {
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || n < lo || n > hi) return false;
  out = n;
  return true;
}

// A new SQLite suite database holds the users' secret hashes: it is made
// here, empty and for its owner's eyes only, before the database library
// makes it with the permissions every new file gets (readable by all). Its
// journals take the database's. One that is there already is left as it is.
// A database named by a path of the file system (not SQLite's ":memory:" or
// a "file:" address).
bool IsPlainFile(const std::string& file) {
  return !file.empty() && file != ":memory:" && file.rfind("file:", 0) != 0;
}

void PrivateNewDatabase(const std::string& file) {
  if (!IsPlainFile(file)) return;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  suite::TServerConfig cfg;
  suite::TNetServerConfig net;
  std::string keyFile = suite::DefaultKeyFile();
  bool schema = false, grantRead = false;
  int sample = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An option's value is the next argument; an option given last has none,
    // and an empty key file, address or driver is no choice either.
    bool missing = false;
    auto next = [&]() -> std::string {
      if (i + 1 >= argc || !*argv[i + 1]) {
        missing = true;
        return std::string();
      }
      return argv[++i];
    };
    auto number = [&](long lo, long hi, long& out) {
      const std::string v = next();
      if (missing) {
        std::fprintf(stderr, "zen_appserver: %s needs a value\n", a.c_str());
        return false;
      }
      if (WholeNumber(v, lo, hi, out)) return true;
      std::fprintf(stderr, "zen_appserver: %s takes a whole number from %ld to %ld, not '%s'\n", a.c_str(), lo, hi,
                   v.c_str());
      return false;
    };
    if (a == "--driver") cfg.DriverId = next();
    else if (a == "--param" || a == "--read-param") {
      const bool read = a == "--read-param";
      std::string p = next();
      auto eq = p.find('=');
      if (eq == std::string::npos) return Usage();
      if (rtl::SameText(p.substr(0, eq), "PASSWORD")) {
        std::fprintf(stderr, "zen_appserver: the %s password is read from %s, not from the command line, where "
                             "other users could see it\n",
                     read ? "reading role's" : "database", read ? "ZEN_APPSERVER_READ_PASSWORD"
                                                                : "ZEN_APPSERVER_DB_PASSWORD");
        return 2;
      }
      (read ? cfg.ReadParams : cfg.Params).Set(p.substr(0, eq), p.substr(eq + 1));
    } else if (a == "--grant-read") grantRead = true;
    else if (a == "--listen") net.ListenAddress = next();
    else if (a == "--port") {
      long n = 0;
      if (!number(0, 65535, n)) return Usage();
      net.Port = static_cast<uint16_t>(n);
    } else if (a == "--key-file") keyFile = next();
    else if (a == "--schema") schema = true;
    else if (a == "--sample") {
      long n = 0;
      if (!number(1, 1000000, n)) return Usage();
      sample = static_cast<int>(n);
    } else if (a == "--help" || a == "-h") return Usage(true);
    else if (a == "--idle-limit" || a == "--max-connections") {
      long n = 0;
      if (!number(1, a == "--idle-limit" ? 24L * 3600 * 7 : 100000, n)) return Usage();
      if (a == "--idle-limit") net.IdleLimitMs = static_cast<int>(n * 1000);
      else net.MaxConnections = static_cast<int>(n);
    }
    else return Usage();
    if (missing) {
      std::fprintf(stderr, "zen_appserver: %s needs a value\n", a.c_str());
      return Usage();
    }
  }
  if (const char* pw = std::getenv("ZEN_APPSERVER_DB_PASSWORD")) cfg.Params.Set("PASSWORD", pw);
  if (const char* pw = std::getenv("ZEN_APPSERVER_READ_PASSWORD")) cfg.ReadParams.Set("PASSWORD", pw);
  cfg.Log = [](const std::string& line) {
    std::fprintf(stderr, "zen_appserver: %s\n", line.c_str());
    std::fflush(stderr);
  };
  try {
    // Served as it is, a suite database file that is not there would be
    // made empty at the first login, and the server would say it serves
    // while every login fails: a mistyped path is said at once instead.
    if (const std::string file = cfg.Params.Get("DATABASE");
        rtl::SameText(cfg.DriverId, "SQLite") && !(schema || sample > 0) && IsPlainFile(file) &&
        ::access(file.c_str(), F_OK) != 0) {
      std::fprintf(stderr, "zen_appserver: the suite database %s does not exist (--schema or --sample makes a new one)\n",
                   file.c_str());
      return 1;
    }
    if (schema || sample > 0) {
      if (rtl::SameText(cfg.DriverId, "SQLite")) PrivateNewDatabase(cfg.Params.Get("DATABASE"));
      db::TDbConnection c(cfg.DriverId, cfg.Params);
      suite::CreateSuiteSchema(c);
      if (sample > 0) {
        suite::TSampleOptions o;
        o.ChainsPerCompany = sample;
        suite::GenerateSampleData(c, o);
      }
    }
    if (grantRead) {
      db::TDbConnection c(cfg.DriverId, cfg.Params);
      suite::GrantReadAccess(c, cfg.ReadParams.Get("USER_NAME"),
                             cfg.ReadParams.Get("SCHEMA", suite::kReadSchema));
    }
    // The stop signals wait for the main thread alone: every thread made
    // after this inherits the blocked set.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    net.Key = suite::LoadOrCreateKey(keyFile);
    auto server = suite::TSuiteServer::Create(cfg);
    suite::TNetServer listener(server, net);
    listener.Start();
    std::fprintf(stderr, "zen_appserver: serving %s on %s:%u\n", suite::kAppServerName, net.ListenAddress.c_str(),
                 listener.Port());
    int sig = 0;
    sigwait(&stop, &sig);
    listener.Stop();
  } catch (const rtl::Exception& e) {
    std::fprintf(stderr, "zen_appserver: %s\n", e.Message.c_str());
    return 1;
  }
  return 0;
}
