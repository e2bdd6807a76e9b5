// The application server over a long life: sessions that end however their
// menu leaves, and connections that the database ends under it.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "suite/server/NetTransport.h"
#include "tests/suite/SuiteDbFixture.h"

namespace {

using rtl::Variant;
namespace sample = suite::sample;

Variant LoginParams(const std::string& user, const std::string& letter) {
  return Variant::ArrayOf({Variant("x"), Variant(user), Variant("zenvar"), Variant(letter), Variant(int32_t{1}),
                           Variant("ZNmTobrel"), Variant("127.0.0.1"), Variant("NET")});
}

// Logs in; the session's number, or the refusal's message as a failure.
int32_t Login(data::IAppServer& s, std::string* message = nullptr) {
  Variant params = LoginParams(sample::kUserQuery, "C"), result = Variant::CreateArray(0, -1), msg("");
  Variant* args[] = {&params, &result, &msg};
  const int status = s.Invoke("ProgramLogin", args).AsInteger();
  if (message) *message = rtl::VarToStr(msg);
  return status == 1 ? -1 : result[12].AsInteger();
}

class ServerLifeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    db_ = suitetest::FreshSampleDb(GetParam());
    if (!db_.Available()) GTEST_SKIP() << db_.Why;
  }
  suitetest::SampleDb db_;
};

// However a menu leaves (its closing notice, its link cut, silence past the
// idle limit), its session's row gets its end; one that said goodbye keeps
// the time it said so.
TEST_P(ServerLifeTest, EverySessionEndsWithItsConnection) {
  auto server = suite::TSuiteServer::Create(db_.ServerConfig());
  suite::TNetServerConfig nc;
  nc.Port = 0;
  nc.Key = "clave-de-prueba";
  nc.IdleLimitMs = 300;
  suite::TNetServer net(server, nc);
  net.Start();
  suite::TNetClientConfig cc;
  cc.Port = net.Port();
  cc.Key = nc.Key;
  auto direct = db_.Connect();
  auto ended = [&](int32_t session) {
    auto r = direct->Execute("SELECT FEC_SALI FROM GN_SESIO WHERE RMT_SESI = :S", {{"S", db::TDbValue(session)}});
    return r.Rows.size() == 1 && !r.Rows[0][0].IsNull() ? r.Rows[0][0].AsDateTime().Days : 0.0;
  };
  auto waitEnded = [&](int32_t session) {
    // The server ends a connection on its own thread; a generous wait, not a measure.
    for (int i = 0; i < 200 && ended(session) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ended(session);
  };
  const data::TServerAddress address{"127.0.0.1", suite::kAppServerGuid, suite::kAppServerName, {}};

  enum class Leaves { Notice, Cut, Silent };
  for (Leaves how : {Leaves::Notice, Leaves::Cut, Leaves::Silent}) {
    SCOPED_TRACE(static_cast<int>(how));
    auto client = suite::ConnectNetServer(address, cc);
    const int32_t session = Login(*client);
    ASSERT_GT(session, 0);
    EXPECT_EQ(ended(session), 0) << "open while the menu works";
    double noticed = 0;
    if (how == Leaves::Notice) {
      Variant program("ZNmTobrel");
      Variant* args[] = {&program};
      client->Invoke("ActualizarSalidas", args);
      noticed = ended(session);
      ASSERT_NE(noticed, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      client.reset();
    } else if (how == Leaves::Cut) {
      client.reset();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(nc.IdleLimitMs + 200));
    }
    const double end = waitEnded(session);
    EXPECT_NE(end, 0) << "the session's row still counts it open";
    if (how == Leaves::Notice) EXPECT_EQ(end, noticed) << "the closing notice's time stands";
  }
  net.Stop();
}

// Another program's long write holds the database's lock: each request
// that must write fails with a clear error within the wait the database
// allows, however many wait behind one another, having written nothing;
// reports go on meanwhile; once the lock goes, the server serves as before.
TEST_P(ServerLifeTest, ALockedDatabaseFailsEachWriteWithinItsWaitWhileReadsGoOn) {
  suite::TServerConfig cfg = db_.ServerConfig();
  cfg.Params.Set("LOCK_TIMEOUT", "10 s");
  EXPECT_THROW(suite::TSuiteServer::Create(cfg), db::EDbError) << "a wait that is no number of milliseconds";
  cfg.Params.Set("LOCK_TIMEOUT", "400");
  cfg.PoolSize = 1;
  cfg.Log = [](const std::string&) {};
  auto server = suite::TSuiteServer::Create(cfg);
  constexpr int kSessions = 8;
  std::vector<std::shared_ptr<suite::TServerSession>> sessions;
  for (int i = 0; i < kSessions; ++i) {
    sessions.push_back(server->NewSession());
    ASSERT_GT(Login(*sessions.back()), 0);
  }
  auto note = [](data::IAppServer& s, const std::string& method, std::string text) {
    Variant form("FrmNmTobrel"), user(sample::kUserQuery), t(text);
    Variant* args[] = {&form, &user, &t};
    s.Invoke(method, args);
    return rtl::VarToStr(t);
  };
  note(*sessions[0], "GrabarNotas", "antes");
  Variant north = Variant::ArrayOf({Variant(int32_t{2})});
  Variant* assign[] = {&north};
  sessions[1]->Invoke("AsignaEmpresa", assign);
  auto direct = db_.Connect();
  auto sessionRows = [&] { return direct->Execute("SELECT COUNT(*) FROM GN_SESIO").Rows.at(0).at(0).AsInt(); };
  const int64_t rowsBefore = sessionRows();

  auto other = db_.Connect();
  other->StartTransaction();
  if (db_.DriverId == "PG")
    other->ExecuteDirect("LOCK TABLE GN_NOTAS, GN_SESIO IN EXCLUSIVE MODE");
  else
    other->ExecuteDirect("UPDATE GN_PROGR SET NOM_PROG = NOM_PROG");
  // Should a request wait on regardless, the lock goes in the end, and the
  // request that then succeeds shows it.
  std::atomic<bool> written{false};
  std::thread release([&] {
    for (int i = 0; i < 300 && !written; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    other->Rollback();
  });

  struct Outcome {
    std::string error;
    double seconds = 0;
  };
  std::vector<Outcome> outcomes(kSessions + 1);
  std::vector<std::thread> writers;
  for (int i = 0; i <= kSessions; ++i)
    writers.emplace_back([&, i] {
      const auto start = std::chrono::steady_clock::now();
      try {
        if (i == kSessions) {
          std::string message;
          if (Login(*server->NewSession(), &message) < 0) throw rtl::Exception(message);
        } else {
          note(*sessions[static_cast<size_t>(i)], "GrabarNotas", "durante " + std::to_string(i));
        }
      } catch (const rtl::Exception& e) {
        outcomes[static_cast<size_t>(i)].error = e.Message;
      }
      outcomes[static_cast<size_t>(i)].seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  // Reports go on meanwhile, for sessions of different companies in turn
  // on the one reading connection.
  std::vector<std::string> readErrors;
  std::thread reader([&] {
    const data::TProviderRequest companies{"DtsPTemporal", "SELECT DISTINCT COD_EMPR FROM NM_ENCAR", {}};
    for (int r = 0; r < 6; ++r) {
      const int which = r % 2;
      try {
        data::TDataPacket p = sessions[static_cast<size_t>(which)]->GetRecords(companies);
        if (p.Rows.size() != 1 || p.Rows[0][0].AsInteger() != 1 + which) readErrors.push_back("another company's rows");
      } catch (const rtl::Exception& e) {
        readErrors.push_back(e.Message);
      }
    }
  });
  for (auto& w : writers) w.join();
  reader.join();
  written = true;
  EXPECT_EQ(readErrors, std::vector<std::string>{}) << "a read waited for the writes";
  for (int i = 0; i <= kSessions; ++i) {
    const Outcome& o = outcomes[static_cast<size_t>(i)];
    SCOPED_TRACE(i == kSessions ? "a login" : "notes of session " + std::to_string(i));
    EXPECT_FALSE(o.error.empty()) << "written under another program's lock";
    EXPECT_TRUE(o.error.find("lock") != std::string::npos || o.error.find("base de datos de la suite") != std::string::npos)
        << o.error;
    // The lock timeout twice (the queue, then the database) and room for a
    // slow machine; nine waits one after another would take 3.6 s.
    EXPECT_LT(o.seconds, 2.5) << "waited behind the others' waits";
  }
  release.join();
  EXPECT_EQ(sessionRows(), rowsBefore) << "a refused login left a session row";
  EXPECT_EQ(note(*sessions[1], "LeerNotas", ""), "antes") << "a failed write left part of itself";
  note(*sessions[1], "GrabarNotas", "después");
  EXPECT_EQ(note(*sessions[2], "LeerNotas", ""), "después");
  EXPECT_GT(Login(*server->NewSession()), 0);
}

INSTANTIATE_TEST_SUITE_P(Databases, ServerLifeTest, ::testing::Values("SQLite", "PG"),
                         [](const auto& info) { return std::string(info.param); });

// A database server that restarts, or an administrator who ends the
// application server's connections, costs the request under way a clear
// error; the server then serves on new connections.
TEST(ServerLifePg, ConnectionsTheDatabaseEndsAreReplaced) {
  suitetest::SampleDb db = suitetest::FreshSampleDb("PG");
  if (!db.Available()) GTEST_SKIP() << db.Why;
  suite::TServerConfig cfg = db.ServerConfig();
  const std::string app = "zen-life-" + std::to_string(getpid());
  cfg.Params.Set("APPLICATION_NAME", app);
  cfg.ReadParams.Set("APPLICATION_NAME", app);
  cfg.PoolSize = 1;
  std::vector<std::string> log;
  cfg.Log = [&](const std::string& line) { log.push_back(line); };
  auto server = suite::TSuiteServer::Create(cfg);
  auto session = server->NewSession();
  ASSERT_GT(Login(*session), 0);
  const data::TProviderRequest countries{"DtsPTemporal", "SELECT COUNT(*) FROM gn_paise", {}};
  ASSERT_EQ(session->GetRecords(countries).Rows.size(), 1u);

  auto admin = db.Connect();
  const auto killed = admin->Execute(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = :A", {{"A", db::TDbValue(app)}});
  ASSERT_GE(killed.Rows.size(), 2u) << "the server's writing and reading connections";

  // Each connection that was ended fails at most the one request that finds
  // it so (the writer, the one that binds readers to sessions, the reader),
  // a login with the suite's own message; then the server serves again.
  std::string message;
  int32_t again = -1;
  for (int attempt = 0; attempt < 3 && again < 0; ++attempt) {
    again = Login(*server->NewSession(), &message);
    if (again < 0) EXPECT_NE(message.find("base de datos de la suite"), std::string::npos) << message;
  }
  EXPECT_GT(again, 0) << message;
  size_t rows = 0;
  for (int attempt = 0; attempt < 3 && rows == 0; ++attempt) {
    try {
      rows = session->GetRecords(countries).Rows.size();
    } catch (const data::EDBClient&) {
      // "server closed the connection unexpectedly", or the suite's own words.
    }
  }
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(session->GetRecords(countries).Rows.size(), 1u) << "served on from then on";
}

}  // namespace
