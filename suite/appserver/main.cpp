// The suite's application server as a program: serves the suite database
// over the network transport until it is told to stop (SIGINT, SIGTERM).
//
//   zen_appserver [--driver SQLite|PG] [--param NAME=VALUE]... [--listen ADDRESS]
//                 [--port N] [--key-file PATH] [--sample CHAINS]
//
// The database password is read from ZEN_APPSERVER_DB_PASSWORD, never from
// the command line, where other users could see it. --sample fills a new
// SQLite database with the sample data first.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "suite/database/SampleData.h"
#include "suite/database/SuiteSchema.h"
#include "suite/server/NetTransport.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zen_appserver [--driver SQLite|PG] [--param NAME=VALUE]... [--listen ADDRESS]\n"
               "                     [--port N] [--key-file PATH] [--sample CHAINS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  suite::TServerConfig cfg;
  suite::TNetServerConfig net;
  std::string keyFile = suite::DefaultKeyFile();
  int sample = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--driver") cfg.DriverId = next();
    else if (a == "--param") {
      std::string p = next();
      auto eq = p.find('=');
      if (eq == std::string::npos) return Usage();
      cfg.Params.Set(p.substr(0, eq), p.substr(eq + 1));
    } else if (a == "--listen") net.ListenAddress = next();
    else if (a == "--port") net.Port = static_cast<uint16_t>(std::atoi(next().c_str()));
    else if (a == "--key-file") keyFile = next();
    else if (a == "--sample") sample = std::atoi(next().c_str());
    else return Usage();
  }
  if (const char* pw = std::getenv("ZEN_APPSERVER_DB_PASSWORD")) cfg.Params.Set("PASSWORD", pw);
  try {
    if (sample > 0) {
      db::TDbConnection c(cfg.DriverId, cfg.Params);
      suite::CreateSuiteSchema(c);
      suite::TSampleOptions o;
      o.ChainsPerCompany = sample;
      suite::GenerateSampleData(c, o);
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
