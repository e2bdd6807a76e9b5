// The connection that keeps SQLite's read locks taken for the server's
// readers: what it must never do is show a reader old rows, hold back the
// checkpoints for longer than a pause of the reads, or hold back a writer of
// a database without a log.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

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

// Through the server: a provider's rows are those of the newest write of any
// program, also while the anchor holds a transaction begun before it.
TEST(ReadAnchorServer, ReadersSeeAnotherProgramsWriteAtOnce) {
  const suitetest::SampleDb db = suitetest::FreshSampleDb("SQLite");
  ASSERT_TRUE(db.Available()) << db.Why;
  auto server = suite::TSuiteServer::Create(db.ServerConfig());
  auto session = server->NewSession();
  rtl::Variant params = rtl::Variant::ArrayOf(
      {rtl::Variant("x"), rtl::Variant(suite::sample::kUserAudit), rtl::Variant("zenvar"), rtl::Variant("A"),
       rtl::Variant(int32_t{1}), rtl::Variant("ZNmTobrel"), rtl::Variant("127.0.0.1"), rtl::Variant("NET")});
  rtl::Variant result, message;
  rtl::Variant* args[] = {&params, &result, &message};
  session->Invoke("ProgramLogin", args);
  ASSERT_TRUE(session->LoggedIn()) << rtl::VarToStr(message);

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

}  // namespace
