// The two reports as a person makes them in the menu (the module loaded by
// name, the application server of this computer behind the local bridge,
// the preview's export to PDF), each beside its raw cost: the statements the
// report runs, prepared once and re-bound, straight on the same SQLite file
// by a program of its own (a process that shares nothing with the module's).
// Prints both times, their ratio, how much of the run writing the PDF takes,
// the PDF's size, the memory the prepared pages hold and the run's peak.
//   bench_report_run [chain chains] [employee chains] [rounds]
// The chain report runs over a database of `chain chains` chains (3,333 make
// about 10,000 links), the employee report over one of `employee chains`
// (667 make about 2,000 employees).
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/SampleDatabase.h"
#include "bench/Usage.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/rtl/Paths.h"
#include "reports/DNmTobrel.h"
#include "suite/menuhost/MenuHost.h"
#include "suite/setup/Installation.h"

namespace {

namespace fs = std::filesystem;

// --- the raw cost -------------------------------------------------------------

// One statement, prepared once; each Run binds the values by name and steps
// through every row, reading every column as its type.
class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "prepare: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
      std::exit(1);
    }
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  struct Value {
    int type = SQLITE_NULL;
    double num = 0;
    std::string text;
  };
  using Row = std::vector<Value>;

  std::vector<Row> Run(std::initializer_list<std::pair<const char*, Value>> params) {
    sqlite3_reset(st_);
    for (const auto& [name, v] : params) {
      int i = sqlite3_bind_parameter_index(st_, (std::string(":") + name).c_str());
      if (i == 0) continue;
      if (v.type == SQLITE_NULL) sqlite3_bind_null(st_, i);
      else if (v.type == SQLITE_TEXT) sqlite3_bind_text(st_, i, v.text.c_str(), -1, SQLITE_TRANSIENT);
      else if (v.type == SQLITE_INTEGER) sqlite3_bind_int64(st_, i, static_cast<sqlite3_int64>(v.num));
      else sqlite3_bind_double(st_, i, v.num);
    }
    std::vector<Row> rows;
    const int n = sqlite3_column_count(st_);
    while (sqlite3_step(st_) == SQLITE_ROW) {
      Row r(static_cast<size_t>(n));
      for (int c = 0; c < n; ++c) {
        Value& v = r[static_cast<size_t>(c)];
        v.type = sqlite3_column_type(st_, c);
        if (v.type == SQLITE_INTEGER || v.type == SQLITE_FLOAT) v.num = sqlite3_column_double(st_, c);
        else if (v.type != SQLITE_NULL)
          v.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st_, c)),
                        static_cast<size_t>(sqlite3_column_bytes(st_, c)));
      }
      rows.push_back(std::move(r));
    }
    return rows;
  }

 private:
  sqlite3_stmt* st_ = nullptr;
};

Stmt::Value Int(double v) { return {SQLITE_INTEGER, v, {}}; }
Stmt::Value Num(double v) { return {SQLITE_FLOAT, v, {}}; }
Stmt::Value Txt(const Stmt::Value& v) { return {SQLITE_TEXT, 0, v.type == SQLITE_NULL ? "" : v.text}; }
// A null key travels as 0, as the handlers send it.
Stmt::Value NumOr0(const Stmt::Value& v) { return Num(v.type == SQLITE_NULL ? 0 : v.num); }
Stmt::Value IntOr0(const Stmt::Value& v) { return Int(v.type == SQLITE_NULL ? 0 : v.num); }
bool Null(const Stmt::Value& v) { return v.type == SQLITE_NULL; }

// The command texts, as the chain data module stores them.
struct Texts {
  std::map<std::string, std::string> byQuery;
  Texts() {
    TDtmNmTobrel m(nullptr);
    for (pkg::YClientDataSet* q : {m.QryNmCenca, m.QryCabNmCenca, m.QryNmContr, m.QryNmEncarReem, m.QryAcPlant,
                                   m.QryNmEncar, m.QryBiEmple, m.QryGnNivel, m.QryGnAnive, m.QryNmEncar2,
                                   m.QryNmHenca, m.QryNmEncarD})
      byQuery[q->Name()] = q->CommandText();
  }
};

const char* const kOrden = " order by SEC_CADE asc, SUE_BASI desc ";

// What one chain row costs the database: the scroll handler's six dependent
// queries and the look-ups of every calculated field they and the row have.
class ChainRow {
 public:
  ChainRow(sqlite3* db, const Texts& t)
      : cab_(db, t.byQuery.at("QryCabNmCenca")),
        contr_(db, t.byQuery.at("QryNmContr")),
        reem_(db, t.byQuery.at("QryNmEncarReem")),
        plant_(db, t.byQuery.at("QryAcPlant")),
        encar_(db, t.byQuery.at("QryNmEncar")),
        emple_(db, t.byQuery.at("QryBiEmple")),
        nivel_(db, t.byQuery.at("QryGnNivel")),
        anive_(db, t.byQuery.at("QryGnAnive")) {}

  // Columns of the chain query: SEC_CADE 0, COD_EMOC 4, NRO_CTOC 5, COD_EMPL 6,
  // NRO_CONT 7, COD_EMRE 8, RMT_PLAR 10, COD_CARR 12.
  size_t Run(const Stmt::Row& r) {
    size_t n = 0;
    if (!Null(r[4])) n += Names(NumOr0(r[4]));
    if (!Null(r[6])) n += Names(NumOr0(r[6]));
    auto cab = cab_.Run({{"P_COD_EMPR", Int(1)}, {"P_SEC_CADE", NumOr0(r[0])}});
    Stmt::Value emoc = cab.empty() ? Stmt::Value{} : cab[0][0], ctoc = cab.empty() ? Stmt::Value{} : cab[0][1];
    n += cab.size() + Names(NumOr0(emoc));
    n += Levels(contr_.Run({{"P_COD_EMPR", Int(1)}, {"P_COD_EMPL", NumOr0(emoc)}, {"P_NRO_CONT", Txt(ctoc)}}), 3);
    n += reem_.Run({{"P_COD_EMPR", Int(1)}, {"P_COD_EMRE", NumOr0(emoc)}, {"P_NRO_CONR", Txt(ctoc)}}).size();
    n += Levels(contr_.Run({{"P_COD_EMPR", Int(1)}, {"P_COD_EMPL", NumOr0(r[6])}, {"P_NRO_CONT", Txt(r[7])}}), 3);
    n += Levels(plant_.Run({{"P_COD_EMPR", Int(1)},
                            {"P_RMT_PLAN", IntOr0(r[10])},
                            {"P_COD_EMPL", NumOr0(r[8])},
                            {"P_COD_CARG", Txt(r[12])}}),
                0);
    n += encar_.Run({{"P_COD_EMPR", Int(1)}, {"P_COD_EMPL", NumOr0(r[6])}, {"P_NRO_CONT", Txt(r[7])}}).size();
    return n;
  }

 private:
  size_t Names(const Stmt::Value& empl) {
    return emple_.Run({{"P_COD_EMPR", Int(1)}, {"P_COD_EMPL", empl}}).size();
  }
  // The regional and dependency names of a contract or plant row whose
  // cod_arbo is column `at` (then ide_arbo, cod_niv1..7, rmt_nive).
  size_t Levels(const std::vector<Stmt::Row>& rows, size_t at) {
    size_t n = rows.size();
    if (rows.empty()) return n;
    const Stmt::Row& r = rows[0];
    if (!Null(r[at + 2]))
      n += nivel_
               .Run({{"P_COD_EMPR", Int(1)},
                     {"P_COD_ARBO", IntOr0(r[at])},
                     {"P_IDE_ARBO", Txt(r[at + 1])},
                     {"P_NUM_NIVE", Int(1)},
                     {"P_COD_NIVE", IntOr0(r[at + 2])}})
               .size();
    if (!Null(r[at + 9]))
      n += anive_.Run({{"P_COD_EMPR", Int(1)}, {"P_RMT_ANIV", IntOr0(r[at + 9])}}).size();
    return n;
  }
  Stmt cab_, contr_, reem_, plant_, encar_, emple_, nivel_, anive_;
};

sqlite3* OpenDb(const std::string& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", file.c_str());
    std::exit(1);
  }
  return db;
}

const char* const kEmpresa =
    "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR";

// The chain report: the company record, the chain query in the report's
// order, and every row's dependent queries and look-ups.
size_t RawChain(const std::string& file, const Texts& t) {
  sqlite3* db = OpenDb(file);
  size_t n = 0;
  {
    Stmt empresa(db, kEmpresa);
    Stmt cenca(db, t.byQuery.at("QryNmCenca") + " WHERE COD_EMPR = 1" + kOrden);
    ChainRow row(db, t);
    n += empresa.Run({{"PSM_COD_EMPR", Int(1)}}).size();
    for (const auto& r : cenca.Run({})) n += 1 + row.Run(r);
  }
  sqlite3_close(db);
  return n;
}

// The employee report: the run opens the chain query as well (and its first
// row's dependent queries), then the company record, the selection, and for
// every selected row the history, or the current assignments when there is
// no history.
size_t RawEmployee(const std::string& file, const Texts& t) {
  sqlite3* db = OpenDb(file);
  size_t n = 0;
  {
    Stmt empresa(db, kEmpresa);
    Stmt cenca(db, t.byQuery.at("QryNmCenca") + " WHERE COD_EMPR = 1" + kOrden);
    ChainRow row(db, t);
    Stmt sel(db, t.byQuery.at("QryNmEncar2"));
    Stmt henca(db, t.byQuery.at("QryNmHenca"));
    Stmt encard(db, t.byQuery.at("QryNmEncarD"));
    auto chain = cenca.Run({});
    n += chain.size();
    if (!chain.empty()) n += row.Run(chain[0]);
    n += empresa.Run({{"PSM_COD_EMPR", Int(1)}}).size();
    for (const auto& r : sel.Run({{"P_COD_EMPR", Int(1)}})) {
      // COD_EMPL is column 4 of the selection.
      auto h = henca.Run({{"P_COD_EMPR", Int(1)}, {"P_COD_EMPL", NumOr0(r[4])}});
      if (h.empty()) h = encard.Run({{"P_COD_EMPR", Int(1)}, {"P_COD_EMPL", NumOr0(r[4])}});
      n += 1 + h.size();
    }
  }
  sqlite3_close(db);
  return n;
}

// A child process that runs `body` on the ends of two pipes (what it reads,
// what it writes) and exits with what body returns; the parent keeps the
// other ends.
struct Child {
  pid_t pid;
  int to, from;
};

Child Spawn(const std::function<int(int in, int out)>& body) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid < 0) std::exit(1);
  if (pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    _exit(body(toChild[0], fromChild[1]));
  }
  close(toChild[0]);
  close(fromChild[1]);
  return {pid, toChild[1], fromChild[0]};
}

// The raw runs in a process of their own, made before this one opens any
// database: SQLite shares the file locks of one process among its
// connections, so a connection of the module's would spare the raw run the
// locking that a program of its own pays.
class RawRunner {
 public:
  RawRunner() {
    Child c = Spawn([](int in, int out) {
      Serve(in, out);
      return 0;
    });
    pid_ = c.pid;
    to_ = fdopen(c.to, "w");
    from_ = fdopen(c.from, "r");
  }
  ~RawRunner() {
    std::fclose(to_);
    std::fclose(from_);
    waitpid(pid_, nullptr, 0);
  }
  /// The seconds one raw run of the report takes; exits when it reads no row.
  double Run(bool employee, const std::string& database) {
    std::fprintf(to_, "%d %s\n", employee ? 1 : 0, database.c_str());
    std::fflush(to_);
    double seconds = 0;
    size_t rows = 0;
    if (std::fscanf(from_, "%lf %zu", &seconds, &rows) != 2 || rows == 0) std::exit(1);
    return seconds;
  }

 private:
  static void Serve(int in, int out) {
    std::FILE* from = fdopen(in, "r");
    std::FILE* to = fdopen(out, "w");
    Texts t;
    int employee = 0;
    char database[4096];
    while (std::fscanf(from, "%d %4095s", &employee, database) == 2) {
      auto t0 = bench::Now();
      const size_t rows = employee ? RawEmployee(database, t) : RawChain(database, t);
      std::fprintf(to, "%.6f %zu\n", bench::Seconds(t0), rows);
      std::fflush(to);
    }
  }
  pid_t pid_ = 0;
  std::FILE* to_ = nullptr;
  std::FILE* from_ = nullptr;
};

// --- the module's run ------------------------------------------------------------

// Under `perf record -D -1 --control fifo:CTL,ACK`, with ZEN_PERF_CTL=CTL and
// ZEN_PERF_ACK=ACK, only the module's runs are sampled.
void Profile(const char* what) {
  const char* ctl = getenv("ZEN_PERF_CTL");
  const char* ack = getenv("ZEN_PERF_ACK");
  if (!ctl || !ack) return;
  if (std::FILE* f = std::fopen(ctl, "w")) {
    std::fputs(what, f);
    std::fputs("\n", f);
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen(ack, "r")) {
    char buf[16];
    if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
    std::fclose(f);
  }
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The process's peak resident memory since the last ResetPeakMemory, in bytes.
void ResetPeakMemory() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}
double PeakMemory() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
  std::fclose(f);
  return kb * 1024;
}

// What the menu writes (the preview's text of every page among it), of
// which only the end is kept: enough to tell what went wrong, and no
// memory of the benchmark's own in the run's figures.
class Tail : public std::streambuf {
 public:
  std::string str() const { return kept_; }
  void clear() { kept_.clear(); }

 protected:
  int overflow(int c) override {
    if (c != EOF) {
      kept_ += static_cast<char>(c);
      Trim();
    }
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    kept_.append(s, static_cast<size_t>(n));
    Trim();
    return n;
  }

 private:
  void Trim() {
    constexpr size_t kKeep = 16384;
    if (kept_.size() > 2 * kKeep) kept_.erase(0, kept_.size() - kKeep);
  }
  std::string kept_;
};

struct ModuleRun {
  double seconds = 0;
  double pdfSeconds = 0;  // writing the same pages once more, alone
  double peakBytes = 0;   // the process at its largest during the run
  int pages = 0;
  uintmax_t pdfBytes = 0;
  double bytesPerPage = 0;  // what the prepared pages held, per page
};

// Loads the module in the menu as the administrator of company 1, then makes
// the report `rounds` times: the preview exports it to `pdf` and closes.
class Menu {
 public:
  Menu(const std::string& database, bool employee) : employee_(employee) {
    menuhost::TLoadSettings s;
    s.serverDatabase = database;
    s.args = {"", "LOCAL", "x", "", suite::sample::kUserAudit, "zenvar", "1ANNNNN", "", "Menú;01/02/2026 08:15:00"};
    host_ = std::make_unique<menuhost::TMenuHost>(s, out_);
    if (!host_->Load() || !host_->Form()) Fail("the module did not load");
    if (employee_) {
      Do("presentation Empleado");
      Do("select DBQbe2");
    }
  }
  ~Menu() { host_->Unload(); }

  ModuleRun Run(const std::string& pdf) {
    Do("answer export pdf | Close");
    Do("answer " + pdf + " | OK");
    ModuleRun r;
    malloc_trim(0);
    ResetPeakMemory();
    Profile("enable");
    auto t0 = bench::Now();
    Do("click BitBtnPrelimin");
    r.seconds = bench::Seconds(t0);
    Profile("disable");
    r.peakBytes = PeakMemory();
    if (host_->Driver().Pending() || host_->Driver().Mismatches()) Fail("the preview was not answered");
    r.pdfBytes = fs::file_size(pdf);
    // What the last prepared report still holds, measured by letting it go.
    report::TfrxReport* rep = Report();
    r.pages = rep->PreparedPages().Count();
    auto t1 = bench::Now();
    report::RenderPdf(rep->PreparedPages(), pdf + ".again");
    r.pdfSeconds = bench::Seconds(t1);
    malloc_trim(0);
    size_t before = HeapInUse();
    rep->PreparedPages().Clear();
    r.bytesPerPage = r.pages ? static_cast<double>(before - std::min(before, HeapInUse())) / r.pages : 0;
    return r;
  }

 private:
  void Do(const std::string& line) {
    tail_.clear();
    if (!host_->Execute(line)) Fail("the line \"" + line + "\" ended the script");
    if (tail_.str().find("(cannot do that") != std::string::npos) Fail(tail_.str());
  }
  [[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_report_run: %s\n%s\n", why.c_str(), tail_.str().c_str());
    std::exit(1);
  }
  report::TfrxReport* Report() const {
    rtl::TComponent* chain = forms::Application()->FindComponent("DtmNmTobrel");
    if (!chain) return nullptr;
    if (!employee_) return dynamic_cast<report::TfrxReport*>(chain->FindComponent("frxRNmTobrel"));
    // Each employee run has a data module of its own: the last one made.
    report::TfrxReport* last = nullptr;
    for (int i = 0; i < chain->ComponentCount(); ++i)
      if (rtl::TComponent* c = chain->Components(i); c->ClassName() == "TDtmReporte")
        if (auto* r = dynamic_cast<report::TfrxReport*>(c->FindComponent("frxRCadeEmpl"))) last = r;
    return last;
  }

  bool employee_;
  Tail tail_;
  std::ostream out_{&tail_};
  std::unique_ptr<menuhost::TMenuHost> host_;
};

struct Figures {
  std::vector<double> raw, module, pdf;
  ModuleRun last;
};

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Raw and module runs alternate, so that both see the same machine.
Figures Measure(RawRunner& raw, const std::string& database, bool employee, int rounds, const fs::path& pdf) {
  Figures f;
  Menu menu(database, employee);
  for (int i = 0; i < rounds; ++i) {
    f.raw.push_back(raw.Run(employee, database));
    f.last = menu.Run(pdf.string());
    f.module.push_back(f.last.seconds);
    f.pdf.push_back(f.last.pdfSeconds);
  }
  return f;
}

void Print(const char* what, int links, const Figures& f) {
  const double raw = Best(f.raw), module = Best(f.module);
  std::printf("%-16s %6d rows  raw %7.3f s  module %7.3f s (of it writing the PDF %.3f s)  module/raw %6.2f  "
              "pages %5d  pdf %6.2f MB (%.2f KB a page)  prepared pages %.1f KB a page  peak memory %.0f MB\n",
              what, links, raw, module, Best(f.pdf), module / raw, f.last.pages, f.last.pdfBytes / 1048576.0,
              f.last.pdfBytes / 1024.0 / std::max(1, f.last.pages), f.last.bytesPerPage / 1024.0,
              f.last.peakBytes / 1048576.0);
}

// Another program that writes while the report runs: it draws numbers from a
// counter as the library does (a write transaction that reads the counter
// and sets it one higher) and logs a flag row, one draw a millisecond, until
// told to stop; then says how many it drew.
class Writer {
 public:
  explicit Writer(const std::string& database) {
    Child c = Spawn([&](int in, int out) { return Serve(database, in, out); });
    pid_ = c.pid;
    stop_ = c.to;
    from_ = fdopen(c.from, "r");
  }
  /// Stops it: the draws it made, -1 when one failed.
  long Stop() {
    close(stop_);
    long draws = -1;
    if (std::fscanf(from_, "%ld", &draws) != 1) draws = -1;
    std::fclose(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? draws : -1;
  }

 private:
  static int Serve(const std::string& database, int stop, int out) {
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(db, 10000);
    auto run = [&](const char* sql) {
      if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
      std::fprintf(stderr, "writer: %s\n", sqlite3_errmsg(db));
      return false;
    };
    if (!run("INSERT INTO GN_CORMT VALUES (1, 'BENCH', 0)")) return 1;
    long draws = 0;
    fcntl(stop, F_SETFL, O_NONBLOCK);
    char c;
    while (read(stop, &c, 1) < 0 && errno == EAGAIN) {
      if (!run("BEGIN IMMEDIATE") || !run("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'BENCH'") ||
          !run("UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI + 1 WHERE COD_EMPR = 1 AND NOM_TABL = 'BENCH'") ||
          !run("INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
               "RMT_FLAG, TXT_FLAG) SELECT 'ADMIN', '2026-01-01', 'A', 2, 1, 'ADMIN', 'BENCH', '2026-01-01', "
               "RMT_MAXI, 'a flag of the benchmark''s writer' FROM GN_CORMT WHERE COD_EMPR = 1 AND NOM_TABL = 'BENCH'") ||
          !run("COMMIT"))
        return 1;
      ++draws;
      usleep(1000);
    }
    sqlite3_close(db);
    std::FILE* to = fdopen(out, "w");
    std::fprintf(to, "%ld\n", draws);
    std::fclose(to);
    return 0;
  }
  pid_t pid_ = 0;
  int stop_ = -1;
  std::FILE* from_ = nullptr;
};

// The chain report of `chains` chains while another program writes: how
// large the database's log grows meanwhile (sampled every 5 ms).
int MeasureLog(int chains) {
  const fs::path dir = fs::temp_directory_path() / ("zen-bench-wal-" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("ZEN_ROOT", dir.c_str(), 1);
  suite::LayDownInstallation();
  const std::string database = bench::MakeSampleDatabase(dir / "chain.db", chains);
  const std::string log = database + "-wal";
  Writer writer(database);
  std::atomic<bool> done{false};
  std::atomic<uintmax_t> largest{0};
  std::thread sampler([&] {
    while (!done) {
      std::error_code ec;
      const uintmax_t n = fs::file_size(log, ec);
      if (!ec && n > largest) largest = n;
      usleep(5000);
    }
  });
  ModuleRun r;
  {
    Menu menu(database, false);
    r = menu.Run((dir / "chain.pdf").string());
  }
  done = true;
  sampler.join();
  const long draws = writer.Stop();
  std::error_code ec;
  const uintmax_t last = fs::file_size(log, ec);
  std::printf("chain report of %d chains, %d pages, in %.2f s while another program drew %ld numbers: "
              "the log at most %.2f MB, %.2f MB at the end\n",
              chains, r.pages, r.seconds, draws, largest / 1048576.0, ec ? 0.0 : last / 1048576.0);
  fs::remove_all(dir);
  return draws < 0 ? 1 : 0;
}

int Count(const std::string& database, const char* sql) {
  sqlite3* db = OpenDb(database);
  Stmt s(db, sql);
  int n = static_cast<int>(s.Run({})[0][0].num);
  sqlite3_close(db);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                         "usage: bench_report_run [CHAIN_CHAINS [EMPLOYEE_CHAINS [ROUNDS]]]\n"
                         "       bench_report_run --log [CHAINS]\n"
                         "\n"
                         "The two reports as a person makes them in the menu, each beside the raw cost\n"
                         "of its statements on the same SQLite file; prints both times, their ratio,\n"
                         "how much of the run writing the PDF takes, the PDF's size, the memory the\n"
                         "prepared pages hold and the process's peak memory during the run.\n"
                         "\n"
                         "  CHAIN_CHAINS     chains of the chain report's database (3333 unless given,\n"
                         "                   about 10,000 links)\n"
                         "  EMPLOYEE_CHAINS  chains of the employee report's database (667 unless\n"
                         "                   given, about 2,000 employees)\n"
                         "  ROUNDS           runs of each, the best counts (3 unless given)\n"
                         "  --log [CHAINS]   instead, the chain report of CHAINS chains (16667 unless\n"
                         "                   given) while another program writes: how large the\n"
                         "                   database's log grows meanwhile\n"
                         "  -h, --help       this text\n"))
    return 0;
  if (argc > 1 && std::string(argv[1]) == "--log") return MeasureLog(argc > 2 ? std::atoi(argv[2]) : 16667);
  const int chainChains = argc > 1 ? std::atoi(argv[1]) : 3333;
  const int employeeChains = argc > 2 ? std::atoi(argv[2]) : 667;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  RawRunner raw;
  const fs::path dir = fs::temp_directory_path() / ("zen-bench-run-" + std::to_string(getpid()));
  fs::create_directories(dir);
  setenv("ZEN_ROOT", dir.c_str(), 1);
  suite::LayDownInstallation();
  const std::string chainDb = bench::MakeSampleDatabase(dir / "chain.db", chainChains);
  const std::string employeeDb = bench::MakeSampleDatabase(dir / "employee.db", employeeChains);

  Figures chain = Measure(raw, chainDb, false, rounds, dir / "chain.pdf");
  Figures employee = Measure(raw, employeeDb, true, rounds, dir / "employee.pdf");
  Print("chain report", Count(chainDb, "SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1"), chain);
  Print("employee report", Count(employeeDb, "SELECT COUNT(*) FROM NM_ENCAR WHERE COD_EMPR = 1"), employee);
  fs::remove_all(dir);
  return 0;
}
