// One provider round trip through the local bridge (and over the network
// transport on loopback) against the same statement run directly on the
// database, for a one-row look-up and for a whole chain list. Prints each
// time and the ratios to the direct run.
//   bench_appserver [chains per company] [benchmark options]
// On a busy machine: --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (the ratios then use the medians).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

#include "package/YClientDataSet.h"
#include "package/YDCOMConnection.h"
#include "suite/database/SampleData.h"
#include "suite/database/SuiteSchema.h"
#include "suite/server/LocalBridge.h"
#include "suite/server/NetTransport.h"
#include "tests/suite/ReportTexts.h"
#include "bench/Usage.h"

namespace {

using rtl::Variant;

// Builds one sample SQLite database, reaches it through a bridge session, a loopback network
// session and a plain connection, and times the same two statements over each. Setup fills the
// global F, which the benchmark functions read, so they can only run between Setup and Teardown.
// The benchmark argument, 0 or 1, indexes kStatements. Reporter collects the time of each run by
// name, and main divides the bridge and network times by the direct ones.
struct Fixture {
  std::filesystem::path dir;
  db::TDbParams params;
  std::shared_ptr<suite::TSuiteServer> server;
  std::unique_ptr<suite::TNetServer> net;
  std::unique_ptr<pkg::YDCOMConnection> bridge, dcom;
  std::unique_ptr<db::TDbConnection> direct;
  int rows = 0;
};
Fixture* F = nullptr;

// Searches the report queries by exact provider name and aborts the process when none matches, so
// a Provider added to kStatements must also exist there.
const suitetest::ReportQuery& Text(const char* provider) {
  for (const auto& q : suitetest::ReportQueries())
    if (std::string(q.Provider) == provider) return q;
  std::abort();
}

// The one-row look-up of the calculated fields, and the chain list the report opens.
struct Statement {
  const char* Provider;
  std::vector<std::pair<std::string, Variant>> Params;
};
// Not const, because Setup overwrites the second parameter of entry 0 by position; P_COD_EMPL has
// to stay second. The variant types matter too, since BindDirect and Open choose the bound type
// from them.
Statement kStatements[] = {
    {"DtsPBiEmple", {{"P_COD_EMPR", Variant(int16_t{1})}, {"P_COD_EMPL", Variant(0.0)}}},
    {"DtsPNmCenca", {}},
};

// Logs in and then selects company 1, the same company that DirectText and the counts in Setup
// name. A different company here would make the sessions and the direct runs read different rows.
void Login(data::TCustomRemoteServer& c) {
  Variant params = Variant::ArrayOf({Variant("x"), Variant(suite::sample::kUserAudit), Variant("zenvar"),
                                     Variant("A"), Variant(int32_t{1}), Variant("ZNmTobrel"), Variant("127.0.0.1"),
                                     Variant("NET")});
  Variant result = Variant::CreateArray(0, -1), message("");
  c.AppServer().Call("ProgramLogin", params, result, message);
  Variant company = Variant::ArrayOf({Variant(int32_t{1})});
  c.AppServer().Call("AsignaEmpresa", company);
}

void Setup(int chains) {
  F = new Fixture;
  // The process id in the name keeps two runs at the same time out of each other's directory,
  // which Teardown deletes whole.
  F->dir = std::filesystem::temp_directory_path() / ("zen-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(F->dir);
  F->params.Set("DATABASE", (F->dir / "suite.db").string());
  {
    // The enclosing block closes this connection before the server is created on the same file.
    db::TDbConnection c("SQLite", F->params);
    suite::CreateSuiteSchema(c);
    suite::TSampleOptions o;
    o.ChainsPerCompany = chains;
    suite::GenerateSampleData(c, o);
  }
  suite::TServerConfig cfg;
  cfg.Params = F->params;
  F->server = suite::TSuiteServer::Create(cfg);
  suite::RegisterSuiteClasses(F->server);
  suite::TNetServerConfig n;
  // Port 0 lets the system pick a free port. The real number is known only after Start, which is
  // why the client settings are filled in below that call.
  n.Port = 0;
  n.Key = "bench-key";
  F->net = std::make_unique<suite::TNetServer>(F->server, n);
  F->net->Start();
  suite::TNetClientConfig c;
  c.Port = F->net->Port();
  c.Key = n.Key;
  // Has to precede the login of the dcom connection, which travels over this transport.
  suite::InstallNetworkTransport(c);

  F->bridge = std::make_unique<pkg::YDCOMConnection>();
  F->bridge->ServerGUID = F->bridge->ServerGuidNet = suite::kBridgeGuid;
  F->bridge->ServerName = F->bridge->ServerNameNet = suite::kBridgeName;
  F->bridge->ServerPublicT = suite::kBridgePublicKeyToken;
  // Both logins happen here, once, so no measured time includes them.
  Login(*F->bridge);
  F->dcom = std::make_unique<pkg::YDCOMConnection>();
  F->dcom->ComputerName = "localhost";
  F->dcom->ServerGUID = suite::kAppServerGuid;
  F->dcom->ServerName = suite::kAppServerName;
  Login(*F->dcom);
  F->direct = std::make_unique<db::TDbConnection>("SQLite", F->params);
  // An employee the look-up finds.
  kStatements[0].Params[1].second = Variant(
      F->direct->Execute("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 1").Rows[0][0].AsFloat());
  F->rows = static_cast<int>(
      F->direct->Execute("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1").Rows[0][0].AsInt());
}

// Takes things down in dependency order: the client connections go before the network server stops
// and the transport is removed, and the direct connection closes before its database file is
// deleted. F is dangling afterwards.
void Teardown() {
  F->bridge.reset();
  F->dcom.reset();
  F->net->Stop();
  suite::RemoveNetworkTransport();
  suite::UnregisterSuiteClasses();
  F->direct.reset();
  std::filesystem::remove_all(F->dir);
  delete F;
}

// The statement as the server runs it for the session: company-bound rows
// only, bound parameters, read-only; prepared for each run (BM_Direct) or
// prepared once and re-bound (BM_DirectKept).
std::string DirectText(const Statement& s) {
  std::string sql = Text(s.Provider).Text;
  // The look-up names its company through P_COD_EMPR, while the chain list takes no parameters and
  // needs the condition added. Appending it this way relies on the stored text having no WHERE
  // clause or trailing ORDER BY.
  if (std::string(s.Provider) == "DtsPNmCenca") sql += " WHERE COD_EMPR = 1";
  return sql;
}

void BindDirect(db::TDbStatement& st, const Statement& s) {
  // A double stays a double and any other type is read as an integer, so a text parameter would
  // need a branch of its own. For the look-up, the int16 company 1 is bound as a 64-bit 1; the
  // chain list binds nothing.
  for (const auto& [name, v] : s.Params)
    st.Bind(name, v.VarType() == rtl::varDouble ? db::TDbValue(v.AsDouble()) : db::TDbValue(int64_t{v.AsInteger()}));
}

void BM_Direct(benchmark::State& state) {
  const Statement& s = kStatements[state.range(0)];
  const std::string sql = DirectText(s);
  size_t rows = 0;
  for (auto _ : state) {
    // Preparing inside the loop makes each iteration pay for parsing and planning as well as for
    // the rows.
    auto st = F->direct->Prepare(sql);
    BindDirect(*st, s);
    rows = st->RunReadOnly().Rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_DirectKept(benchmark::State& state) {
  const Statement& s = kStatements[state.range(0)];
  // Prepared outside the loop, so the iterations measure only clearing, binding and running.
  auto st = F->direct->Prepare(DirectText(s));
  size_t rows = 0;
  for (auto _ : state) {
    st->ClearBindings();
    BindDirect(*st, s);
    rows = st->RunReadOnly().Rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// Shared by the bridge and network benchmarks, which differ only in the connection passed. The
// dataset and its parameters are set up once; each iteration opens, counts and closes, so no open
// dataset carries over into the next one. The text is sent without the company condition that
// DirectText adds, and the rows counter shows whether both routes return equally many.
void Open(benchmark::State& state, data::TCustomRemoteServer& conn) {
  const Statement& s = kStatements[state.range(0)];
  pkg::YClientDataSet q;
  q.SetRemoteServer(&conn);
  q.ProviderName = s.Provider;
  q.SetCommandText(Text(s.Provider).Text);
  for (const auto& [name, v] : s.Params)
    q.Params().CreateParam(data::VarTypeToDataType(v.VarType()), name, data::ptInput).SetValue(v);
  int rows = 0;
  for (auto _ : state) {
    q.Open();
    rows = q.RecordCount();
    q.Close();
  }
  state.counters["rows"] = rows;
}

void BM_Bridge(benchmark::State& state) { Open(state, *F->bridge); }
void BM_Network(benchmark::State& state) { Open(state, *F->dcom); }

// The range must cover exactly the indexes of kStatements. It also yields the run names, such as
// BM_Direct/0, that main looks up.
BENCHMARK(BM_Direct)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectKept)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bridge)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Network)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the ratios: the median when
// it ran repeatedly (--benchmark_repetitions), else its one run.
class Reporter : public benchmark::ConsoleReporter {
 public:
  // A median replaces whatever single run was stored and blocks later ones, so the order of
  // arrival does not matter. With repetitions of 10, 14 and 11 the map first holds the latest of
  // them and ends at 11. Runs without iterations are ignored.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[name] = r.GetAdjustedRealTime();
        medians.insert(name);
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians.count(name)) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Keyed by run name, in the unit of the benchmark; all four use microseconds, so their quotients
  // need no conversion.
  std::map<std::string, double> times;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                         "usage: bench_appserver [CHAINS] [BENCHMARK OPTIONS]\n"
                         "\n"
                         "One provider round trip through the local bridge and over the network\n"
                         "transport on loopback, against the same statement run directly on the\n"
                         "database; prints each time and the ratios to the direct run.\n"
                         "\n"
                         "  CHAINS             chains per company of the sample database (200 unless given)\n"
                         "  BENCHMARK OPTIONS  the benchmark library's own: --benchmark_filter=REGEX, and on a\n"
                         "                     busy machine --benchmark_repetitions=5\n"
                         "                     --benchmark_enable_random_interleaving=true (the ratios then\n"
                         "                     use the medians)\n"
                         "  -h, --help         this text\n"))
    return 0;
  int chains = 200;
  // A first argument without a leading dash is the chain count. It is removed before the library
  // parses the rest: with "500 --x", argv[1] becomes "--x" and argc drops from 3 to 2. Text that
  // is not a number makes stoi throw.
  if (argc > 1 && argv[1][0] != '-') {
    chains = std::stoi(argv[1]);
    for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  Setup(chains);
  Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nchain links of the session's company: %d\n", F->rows);
  std::printf("ratios to the statement alone, prepared for each run | prepared once and re-bound:\n");
  for (int i = 0; i < 2; ++i) {
    std::string arg = "/" + std::to_string(i);
    // Indexing the map gives 0 for a benchmark that a filter left out. Without both direct times
    // the line is skipped, which also avoids dividing by zero; a missing bridge or network time
    // prints as 0.00.
    double d = rep.times["BM_Direct" + arg], k = rep.times["BM_DirectKept" + arg];
    if (d <= 0 || k <= 0) continue;
    const double b = rep.times["BM_Bridge" + arg], n = rep.times["BM_Network" + arg];
    // With 30 for the bridge, 20 direct and 10 kept, the bridge columns read 1.50 | 3.00.
    std::printf("%-12s bridge %.2f | %.2f   network %.2f | %.2f\n", kStatements[i].Provider, b / d, b / k, n / d,
                n / k);
  }
  Teardown();
  benchmark::Shutdown();
  return 0;
}
