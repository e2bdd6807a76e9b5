// Process flags (a line of the flag file and a numbered row of GN_DLOGF)
// and the sequence counters of GN_CORMT, on the sample database of each
// driver.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "library/UGnLibre.h"
#include "platform/rtl/Files.h"
#include "tests/library/LibraryDb.h"
#include "tests/support/TempDir.h"

namespace {

using rtl::Variant;

class Flags : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    s = suitetest::FreshSampleDb(GetParam());
    if (!s.Available()) GTEST_SKIP() << s.Why;
    direct = s.Connect();
    libtest::UseDatabase(*m.DBGnLibre, s);
    libtest::UseDatabase(conn, s);
  }
  Variant Request(int16_t company, const char* table, const char* column) {
    return Variant::ArrayOf({Variant(company), Variant(table), Variant(column)});
  }
  void Flag(int company, int number) {
    direct->Execute(
        "INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
        "RMT_FLAG, TXT_FLAG) VALUES ('ADMIN', '2026-01-01', 'A', :C, 1, 'ADMIN', 'ZGNLIBRE', '2026-01-01', :N, 'x')",
        {{"C", company}, {"N", number}});
  }
  void Counter(int company, const char* table, db::TDbValue value) {
    direct->Execute("INSERT INTO GN_CORMT VALUES (:C, :T, :V)", {{"C", company}, {"T", table}, {"V", value}});
  }
  int64_t Stored(int company, const char* table) {
    return libtest::Number(*direct, "SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = :C AND NOM_TABL = :T",
                           {{"C", company}, {"T", table}});
  }

  suitetest::SampleDb s;
  std::unique_ptr<db::TDbConnection> direct;
  TDtmGnLibre m{nullptr};
  pkg::YDatabase conn;
};

// The next number is one past the larger of the counter and the table's
// highest number of the company.
TEST_P(Flags, TheNextNumberPassesBothTheCounterAndTheTable) {
  // No counter, no row of the company: 1, and the counter row in capitals.
  Flag(2, 40);
  EXPECT_EQ(m.GenerarRMT(Request(1, "gn_dlogf", "rmt_flag")), 1);
  EXPECT_EQ(Stored(1, "GN_DLOGF"), 1);

  struct Case {
    int company;
    int counter;  // -1: the row holds no number
    std::vector<int> table;
    int expected;
  } cases[] = {{3, 10, {15}, 16}, {4, 20, {15}, 21}, {5, 10, {10}, 11}, {6, -1, {4}, 5}};
  for (const Case& c : cases) {
    for (int n : c.table) Flag(c.company, n);
    Counter(c.company, "GN_DLOGF", c.counter < 0 ? db::TDbValue() : db::TDbValue(int64_t{c.counter}));
    EXPECT_EQ(m.GenerarRMT(Request(static_cast<int16_t>(c.company), "GN_DLOGF", "RMT_FLAG")), c.expected)
        << c.company;
    EXPECT_EQ(Stored(c.company, "GN_DLOGF"), c.expected) << c.company;
  }
  // The caller's request is not changed.
  Variant r = Request(3, "GN_DLOGF", "RMT_FLAG");
  m.GenerarRMT(r);
  EXPECT_EQ(rtl::VarToStr(r[1]), "GN_DLOGF");
}

TEST_P(Flags, ARequestThatIsNoSchemaNameRunsNothing) {
  for (Variant r : {Request(1, "GN_DLOGF; DELETE FROM GN_CORMT", "RMT_FLAG"), Request(1, "GN_DLOGF", "RMT_FLAG) --"),
                    Request(1, "", "RMT_FLAG")})
    EXPECT_THROW(m.GenerarRMT(r), rtl::EDatabaseError);
  EXPECT_EQ(libtest::Number(*direct, "SELECT COUNT(*) FROM GN_CORMT"), 0);
  EXPECT_ANY_THROW(m.GenerarRMT(Variant::ArrayOf({Variant(int16_t{1}), Variant("GN_DLOGF")})));
  EXPECT_ANY_THROW(m.GenerarRMT(Variant::ArrayOf({Variant("uno"), Variant("GN_DLOGF"), Variant("RMT_FLAG")})));
}

// Sessions drawing from the same counter at once never get the same number.
TEST_P(Flags, SessionsDrawingAtOnceGetNumbersOfTheirOwn) {
  constexpr int kSessions = 4, kDraws = 15;
  std::vector<std::vector<int32_t>> got(kSessions);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < kSessions; ++i)
    threads.emplace_back([&, i] {
      try {
        TDtmGnLibre own(nullptr);
        libtest::UseDatabase(*own.DBGnLibre, s);
        for (int k = 0; k < kDraws; ++k)
          got[i].push_back(own.GenerarRMT(Variant::ArrayOf({Variant(int16_t{1}), Variant("GN_DLOGF"), Variant("RMT_FLAG")})));
      } catch (...) {
        ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  std::set<int32_t> all;
  for (auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kSessions * kDraws));
  EXPECT_EQ(*all.rbegin(), kSessions * kDraws);
}

TEST_P(Flags, EachFlagIsALineOfTheFileAndANumberedRow) {
  zentest::TempDir dir;
  const std::string file = dir.file("proc/banderas/flags.txt");  // its folders are made
  m.InicLog("ZNMENCAR", 1, 31, &conn, "ADMIN", 46000, "", 1);
  m.gStCodUsua = "OPER";
  m.InicBanderas(file, &conn, "OTRO", 46010);
  EXPECT_TRUE(m.gBoBanderasAbierto);
  ASSERT_NE(m.gQrTemporalB, nullptr);
  EXPECT_EQ(m.gQrTemporalB->Connection(), m.DBGnLibre);
  EXPECT_EQ(m.QryGnProgr->Connection(), &conn);
  EXPECT_EQ(m.QryInsGnDlogeCache->Connection(), &conn);  // by InicLog, kept by the flags
  EXPECT_EQ(m.gStCodProg, "ZNMENCAR");
  EXPECT_EQ(m.gStCodUsua, "OPER");
  EXPECT_DOUBLE_EQ(m.gDtFecProc, 46010);

  m.GenerarBandera("inicio");
  m.gSmCodigoEmpresa = 2;  // the row's company follows; the counter's request does not
  m.GenerarBandera("paso 2");
  m.CerrarBanderas(0, 0);
  EXPECT_FALSE(m.gBoBanderasAbierto);
  EXPECT_EQ(m.gQrTemporalB, nullptr);

  std::string text;
  ASSERT_TRUE(rtl::ReadWholeFile(file, text));
  EXPECT_EQ(text, "inicio\r\npaso 2\r\n");
  db::TDbResult r = direct->Execute("SELECT COD_EMPR, RMT_FLAG, TXT_FLAG, COD_USUA, COD_PROG, RMT_LOGP FROM GN_DLOGF ORDER BY RMT_FLAG");
  ASSERT_EQ(r.Rows.size(), 2u);
  EXPECT_EQ(r.Rows[0][0].AsInt(), 1);
  EXPECT_EQ(r.Rows[1][0].AsInt(), 2);
  EXPECT_EQ(r.Rows[0][1].AsInt(), 1);
  EXPECT_EQ(r.Rows[1][1].AsInt(), 2);
  EXPECT_EQ(r.Rows[1][2].AsText(), "paso 2");
  EXPECT_EQ(rtl::TrimRight(r.Rows[0][3].AsText()), "OPER");
  EXPECT_EQ(rtl::TrimRight(r.Rows[0][4].AsText()), "ZNMENCAR");
  EXPECT_EQ(r.Rows[0][5].AsInt(), 31);
  EXPECT_EQ(Stored(1, "GN_DLOGF"), 2);

  // Closed: no line, no number, no row.
  EXPECT_THROW(m.GenerarBandera("tarde"), rtl::EInOutError);
  EXPECT_EQ(Stored(1, "GN_DLOGF"), 2);
  m.CerrarBanderas(0, 0);  // nothing open: nothing else happens
}

INSTANTIATE_TEST_SUITE_P(Drivers, Flags, ::testing::Values("SQLite", "PG"));

}  // namespace
