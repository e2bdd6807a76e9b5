// The connection that keeps SQLite's read locks taken for the server's
// readers: what it must never do is show a reader old rows, hold back the
// checkpoints for longer than a pause of the reads, or hold back a writer of
// a database without a log.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "package/YDatabase.h"
#include "platform/db/Connection.h"
#include "platform/rtl/SysUtils.h"
#include "suite/server/ReadAnchor.h"
#include "suite/server/SuiteServer.h"
#include "tests/suite/SuiteDbFixture.h"
#include "tests/support/TempDir.h"

namespace {

using db::TDbConnection;
using db::TDbParams;
using suite::TReadAnchor;

class ReadAnchorTest : public ::testing::Test {
 protected:
  // A database of one table, in the journal given.
  TDbParams Database(const std::string& journal) {
    TDbParams p{{"DATABASE", dir_.file("anchor.db")}, {"JOURNAL", journal}};
    TDbConnection c("SQLite", p);
    if (journal != "WAL") c.ExecuteDirect("PRAGMA journal_mode=" + journal);
    c.ExecuteDirect("CREATE TABLE T (N INTEGER)");
    c.ExecuteDirect("INSERT INTO T VALUES (1)");
    return p;
  }

  // Another program's write, then a checkpoint that waits for nobody:
  // whether it copied the whole log into the database.
  static bool WriteAndCheckpoint(TDbConnection& other) {
    other.ExecuteDirect("UPDATE T SET N = N + 1");
    db::TDbResult r = other.Execute("PRAGMA wal_checkpoint(PASSIVE)");
    return r.Rows.at(0).at(1).AsInt() == r.Rows.at(0).at(2).AsInt();
  }

  static bool CheckpointCompletesWithin(TDbConnection& other, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      db::TDbResult r = other.Execute("PRAGMA wal_checkpoint(PASSIVE)");
      if (r.Rows.at(0).at(1).AsInt() == r.Rows.at(0).at(2).AsInt()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  zentest::TempDir dir_;
};

TEST_F(ReadAnchorTest, ItHoldsCheckpointsBackOnlyUntilItIsLetGoOrTheReadsPause) {
  const TDbParams p = Database("WAL");
  TReadAnchor anchor("SQLite", p);
  TDbConnection other("SQLite", p);

  anchor.Reading();
  EXPECT_FALSE(WriteAndCheckpoint(other)) << "the anchor holds no snapshot: it spares no lock";
  anchor.Release();
  EXPECT_TRUE(WriteAndCheckpoint(other));

  anchor.Reading();
  anchor.Read();
  EXPECT_FALSE(WriteAndCheckpoint(other));
  EXPECT_TRUE(CheckpointCompletesWithin(other, TReadAnchor::kPause * 50)) << "still held after the reads paused";

  // Reads that never pause let it go too, every so often, and take it anew.
  anchor.Reading();
  EXPECT_FALSE(WriteAndCheckpoint(other));
  const auto start = std::chrono::steady_clock::now(), end = start + TReadAnchor::kLongest * 50;
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < end) {
    anchor.Reading();
    anchor.Read();
    db::TDbResult r = other.Execute("PRAGMA wal_checkpoint(PASSIVE)");
    done = r.Rows.at(0).at(1).AsInt() == r.Rows.at(0).at(2).AsInt();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(done) << "held on for as long as the reads went on";
}

// The log's first salt, which a writer changes each time it starts the log
// over; 0 while there is no log.
uint32_t LogSalt(const std::string& database) {
  std::FILE* f = std::fopen((database + "-wal").c_str(), "rb");
  if (!f) return 0;
  unsigned char h[32] = {};
  const size_t n = std::fread(h, 1, sizeof h, f);
  std::fclose(f);
  return n < sizeof h ? 0 : uint32_t{h[16]} << 24 | uint32_t{h[17]} << 16 | uint32_t{h[18]} << 8 | h[19];
}

// Reads that never pause while another program keeps writing: the log is
// still started over now and then, and does not grow for as long as they go on.
TEST_F(ReadAnchorTest, ReadsThatNeverPauseStillLetTheLogStartOver) {
  const TDbParams p = Database("WAL");
  TReadAnchor anchor("SQLite", p);
  TDbConnection other("SQLite", p);
  other.ExecuteDirect("CREATE TABLE B (X BLOB)");
  const std::string database = p.Get("DATABASE");
  // The server's readers, one after another with hardly a pause.
  std::atomic<bool> done{false};
  std::thread readers([&] {
    while (!done) {
      anchor.Reading();
      anchor.Read();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  uint32_t salt = LogSalt(database);
  int restarts = 0;
  const auto end = std::chrono::steady_clock::now() + TReadAnchor::kLongest * 6;
  while (restarts < 2 && std::chrono::steady_clock::now() < end) {
    // Pages enough that the writer's own checkpoints come every few hundred writes.
    other.ExecuteDirect("INSERT INTO B VALUES (zeroblob(8192))");
    if (const uint32_t now = LogSalt(database); now != salt) {
      salt = now;
      ++restarts;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done = true;
  readers.join();
  EXPECT_EQ(restarts, 2) << "the log went on growing behind the anchor";
}

TEST_F(ReadAnchorTest, WithoutALogItHoldsNothingThatWouldStopAWriter) {
  for (const char* journal : {"DELETE", "TRUNCATE"}) {
    SCOPED_TRACE(journal);
    std::filesystem::remove(dir_.file("anchor.db"));
    const TDbParams p = Database(journal);
    TReadAnchor anchor("SQLite", p);
    anchor.Reading();
    TDbConnection other("SQLite", p);
    other.ExecuteDirect("PRAGMA busy_timeout=0");
    EXPECT_NO_THROW(other.ExecuteDirect("UPDATE T SET N = N + 1"));
  }
}

// Logs the session in as the sample's audit user of the report program;
// the server's message, which says why when it refuses.
std::string ProgramLogin(suite::TServerSession& session) {
  rtl::Variant params = rtl::Variant::ArrayOf(
      {rtl::Variant("x"), rtl::Variant(suite::sample::kUserAudit), rtl::Variant("zenvar"), rtl::Variant("A"),
       rtl::Variant(int32_t{1}), rtl::Variant("ZNmTobrel"), rtl::Variant("127.0.0.1"), rtl::Variant("NET")});
  rtl::Variant result, message;
  rtl::Variant* args[] = {&params, &result, &message};
  session.Invoke("ProgramLogin", args);
  return rtl::VarToStr(message);
}

// Through the server: a provider's rows are those of the newest write of any
// program, also while the anchor holds a transaction begun before it.
TEST(ReadAnchorServer, ReadersSeeAnotherProgramsWriteAtOnce) {
  const suitetest::SampleDb db = suitetest::FreshSampleDb("SQLite");
  ASSERT_TRUE(db.Available()) << db.Why;
  auto server = suite::TSuiteServer::Create(db.ServerConfig());
  auto session = server->NewSession();
  const std::string refused = ProgramLogin(*session);
  ASSERT_TRUE(session->LoggedIn()) << refused;

  data::TProviderRequest company{"DtsGnEmpre", "", {}};
  company.Params.push_back({"PSM_COD_EMPR", data::ftSmallint, data::ptInput, rtl::Variant(int16_t{1})});
  auto name = [&] { return rtl::VarToStr(session->GetRecords(company).Rows.at(0).at(2)); };
  auto other = db.Connect();
  for (const char* next : {"PRIMERA", "SEGUNDA", "TERCERA"}) {
    (void)name();  // the anchor holds a snapshot from before the write
    other->Execute("UPDATE GN_EMPRE SET NOM_EMPR = :N WHERE COD_EMPR = 1", {{"N", db::TDbValue(std::string(next))}});
    EXPECT_EQ(rtl::TrimRight(name()), next);
  }
}

// What one program does at once: sessions of its own server log in and read
// the chain list and the company over and over, while as many others draw
// numbers from the library's counter. Every failure counts, a refusal for a
// locked database among them.
struct Workload {
  std::atomic<int> failures{0};
  std::vector<int32_t> numbers;
  std::string firstError;
  std::mutex lock;

  void Fail(const std::string& why) {
    std::lock_guard<std::mutex> g(lock);
    if (failures++ == 0) firstError = why;
  }

  void Run(const suitetest::SampleDb& db, int readers, int drawers, int draws) {
    auto server = suite::TSuiteServer::Create(db.ServerConfig());
    std::atomic<int> drawing{drawers};
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
      threads.emplace_back([&] {
        try {
          auto session = server->NewSession();
          const std::string refused = ProgramLogin(*session);
          if (!session->LoggedIn()) throw rtl::Exception("no login: " + refused);
          data::TProviderRequest company{"DtsGnEmpre", "", {}};
          company.Params.push_back({"PSM_COD_EMPR", data::ftSmallint, data::ptInput, rtl::Variant(int16_t{1})});
          data::TProviderRequest chains{"DtsPNmCenca", "SELECT SEC_CADE, COD_EMPL FROM NM_CENCA", {}};
          // Reads go on for as long as the counters are drawn, and at least a while.
          for (int k = 0; k < 50 || drawing.load() > 0; ++k) {
            if (session->GetRecords(company).Rows.size() != 1) throw rtl::Exception("no company row");
            if (k % 10 == 0 && session->GetRecords(chains).Rows.empty()) throw rtl::Exception("no chain rows");
          }
        } catch (const std::exception& e) {
          Fail(std::string("reader: ") + e.what());
        }
      });
    for (int i = 0; i < drawers; ++i)
      threads.emplace_back([&] {
        try {
          TDtmGnLibre library(nullptr);
          library.DBGnLibre->Params().Clear();
          for (const auto& [name, value] : db.Params.Items()) library.DBGnLibre->Params().Set(name, value);
          library.DBGnLibre->SetDriverName(db.DriverId);
          for (int k = 0; k < draws; ++k) {
            const int32_t n = library.GenerarRMT(
                rtl::Variant::ArrayOf({rtl::Variant(int16_t{1}), rtl::Variant("GN_DLOGF"), rtl::Variant("RMT_FLAG")}));
            std::lock_guard<std::mutex> g(lock);
            numbers.push_back(n);
          }
        } catch (const std::exception& e) {
          Fail(std::string("counter: ") + e.what());
        }
        --drawing;
      });
    for (auto& t : threads) t.join();
  }
};

// Two programs, each with its anchor, several sessions reading and writing at
// once on one file: a reader holding a transaction never makes anybody's
// write wait longer than the busy timeout, nor gives two draws one number.
TEST(ReadAnchorServer, TwoProgramsReadingAndDrawingCountersAtOnceAreNeverRefused) {
  const suitetest::SampleDb db = suitetest::FreshSampleDb("SQLite");
  ASSERT_TRUE(db.Available()) << db.Why;
  constexpr int kReaders = 3, kDrawers = 2, kDraws = 100;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    Workload w;
    w.Run(db, kReaders, kDrawers, kDraws);
    std::FILE* out = fdopen(pipeFds[1], "w");
    for (int32_t n : w.numbers) std::fprintf(out, "%d\n", n);
    if (w.failures) std::fprintf(out, "! %s\n", w.firstError.c_str());
    std::fclose(out);
    _exit(w.failures.load() == 0 ? 0 : 1);
  }
  close(pipeFds[1]);
  Workload w;
  w.Run(db, kReaders, kDrawers, kDraws);
  std::vector<int32_t> all = w.numbers;
  std::FILE* in = fdopen(pipeFds[0], "r");
  char line[4096];
  std::string childError;
  while (std::fgets(line, sizeof line, in))
    if (line[0] == '!') childError = line;
    else all.push_back(std::atoi(line));
  std::fclose(in);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(w.failures.load(), 0) << w.firstError;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << childError;
  const std::set<int32_t> distinct(all.begin(), all.end());
  EXPECT_EQ(all.size(), size_t{2 * kDrawers * kDraws});
  EXPECT_EQ(distinct.size(), all.size()) << "two draws got one number";
}

}  // namespace
