// The library data module as its description builds it, its connection's
// session set-up by dialect, and the SQL Server version of the settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/UGnLibre.h"
#include "tests/library/LibraryDb.h"
#include "tests/support/TempDir.h"

namespace {

using libtest::Recorded;

// The sample needs no database: the module is built and checked while its connection stays closed,
// so a failure here points at the construction itself.
TEST(LibraryModule, BuildsItsComponentsInTheStoredOrderOnItsOwnClosedConnection) {
  rtl::TComponent owner;
  auto* m = new TDtmGnLibre(&owner);
  EXPECT_EQ(m->Name(), "DtmGnLibre");
  std::vector<std::string> names;
  // Fields are components of the module as well, so they are filtered out first. What is left is
  // compared as an ordered list: adding, dropping or moving a component fails the test even when
  // nothing else changes.
  for (rtl::TComponent* c : m->ComponentList())
    if (!dynamic_cast<data::TField*>(c)) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"QryPais", "QryDpto", "QryMpio", "QryLoca", "CdsRptErrores", "RptErrores",
                                             "frxDtsErrorres", "frxDtsGnEmpre", "CdsRptErrorAux", "QryTemporal",
                                             "QryInsGnDloge", "DBGnLibre", "QryUpdGnDloge", "QryGnProgr", "QryGnDloge",
                                             "frxDtsGnDloge", "QryInsGnDlogeCache", "QryGnDlogeCount",
                                             "QryGnDlogeIns"}));
  // A field's component name is its dataset's name followed by the field's own, QryPais +
  // nom_pais. The lookup must give the very object the member points to, not one that merely has
  // the same name.
  EXPECT_EQ(m->FindComponent("QryPaisnom_pais"), m->QryPaisnom_pais);
  EXPECT_EQ(m->FindComponent("QryInsGnDlogeCacheRMT_ERRO"), m->QryInsGnDlogeCacheRMT_ERRO);
  EXPECT_TRUE(m->QryInsGnDlogeCache->CachedUpdates);
  // The flags are compared as a whole, so one flag more than these two fails just as one less
  // does.
  EXPECT_EQ(m->QryInsGnDlogeCacheRMT_ERRO->ProviderFlags, data::pfInWhere | data::pfInKey);
  EXPECT_TRUE(m->QryInsGnDlogeCacheRMT_ERRO->ReadOnly);
  // The report sees the caller's company record only through its four fields.
  EXPECT_EQ(m->frxDtsGnEmpre->FieldAliases,
            (std::vector<std::string>{"NOM_EMPR=NOM_EMPR", "NIT_EMPR=NIT_EMPR", "PAI_EMPR=PAI_EMPR", "BMP_REPO=BMP_REPO"}));
  // COD_EMPR is not among the aliases, so it resolves to an empty name and a report cannot reach
  // it.
  EXPECT_EQ(m->frxDtsGnEmpre->ResolveField("COD_EMPR"), "");
  EXPECT_EQ(m->frxDtsGnDloge->FieldAliases.size(), 7u);
  EXPECT_EQ(m->frxDtsErrorres->ResolveField("TXT_ERRO"), "TXT_ERRO");

  for (rtl::TComponent* c : m->ComponentList()) {
    if (auto* q = dynamic_cast<db::TADQuery*>(c)) {
      // QryTemporal alone starts without a connection; every other query must point at the
      // module's own, or it would not follow a change of that connection's settings.
      EXPECT_EQ(q->Connection(), q == m->QryTemporal ? nullptr : m->DBGnLibre) << q->Name();
    }
  }
  EXPECT_FALSE(m->DBGnLibre->Connected());
  EXPECT_EQ(m->DBGnLibre->DriverName(), "MSSQL");
  EXPECT_EQ(m->DBGnLibre->Params().Get("DATABASE"), "ZENVAR");
  EXPECT_EQ(m->DBGnLibre->Params().Get("USER_NAME"), "ZENVAR");
  EXPECT_EQ(m->DBGnLibre->Params().Get("PASSWORD"), "");
  EXPECT_FALSE(m->gBoIndErro);
  EXPECT_EQ(m->gQrTemporalB, nullptr);
  EXPECT_FALSE(m->CdsRptErrores->Active());

  // The unit global follows the instance its creator stored.
  DtmGnLibre = m;
  // The module goes before its owner, which must then no longer hold it when it is destroyed at
  // the end of the test. The global has to notice the deletion by itself, since nothing here
  // clears it.
  delete m;
  EXPECT_EQ(DtmGnLibre.get(), nullptr);
}

TEST(LibraryModule, ASecondModuleOfTheSameOwnerGetsANameOfItsOwn) {
  rtl::TComponent owner;
  new TDtmGnLibre(&owner);
  // Names must be unique within one owner: the first module has taken DtmGnLibre, so this one gets
  // the suffix _1. Both are left to the owner to free.
  auto* second = new TDtmGnLibre(&owner);
  EXPECT_EQ(second->Name(), "DtmGnLibre_1");
}

using LibraryConnection = libtest::PlayedDialectTest;

// Every (re)connection runs the dialect's set-up, whatever letter case the
// driver name is stored in; other dialects get none.
TEST_F(LibraryConnection, SetsUpEachSessionByItsDialect) {
  struct Case {
    const char* driver;
    std::vector<std::string> statements;
  } cases[] = {
      {"MSSQL", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}},
      {"mssql", {"SET NOCOUNT OFF", "SET DATEFORMAT dmy"}},
      {"ORA", {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"}},
      {"Ora", {"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"}},
  };
  for (const Case& c : cases) {
    // A new module for each spelling keeps one case's open session and settings out of the next.
    TDtmGnLibre m(nullptr);
    libtest::UseDatabase(*m.DBGnLibre, db, c.driver);
    // Emptied right before the first opening, so that the list holds just what the two openings
    // send.
    Recorded() = {};
    m.DBGnLibre->Open();
    m.DBGnLibre->Close();
    m.DBGnLibre->Open();
    // Two openings must give the set-up twice in the same order, for MSSQL four statements:
    // NOCOUNT, DATEFORMAT, NOCOUNT, DATEFORMAT. Closing in between adds none.
    std::vector<std::string> twice = c.statements;
    twice.insert(twice.end(), c.statements.begin(), c.statements.end());
    EXPECT_EQ(Recorded().Statements, twice) << c.driver;
  }
  // SQLite runs no set-up: the connection opens and answers at once.
  TDtmGnLibre m(nullptr);
  libtest::UseDatabase(*m.DBGnLibre, db);
  Recorded() = {};
  m.DBGnLibre->Open();
  EXPECT_TRUE(m.DBGnLibre->Connected());
  EXPECT_TRUE(Recorded().Statements.empty());
}

TEST_F(LibraryConnection, ARefusedSetUpStatementReachesTheCallerAndStopsTheSetUp) {
  TDtmGnLibre m(nullptr);
  libtest::UseDatabase(*m.DBGnLibre, db, "MSSQL");
  // The recorder refuses by the beginning of the text, so this hits the first of the two MSSQL
  // set-up statements.
  Recorded().Refuse = "SET NOCOUNT OFF";
  // The first statement that needs the connection opens it.
  m.QryGnProgr->ParamByName("PSTCODPROG").SetAsString("ZGNLIBRE");
  EXPECT_THROW(m.QryGnProgr->Open(), rtl::EDatabaseError);
  // The refused statement is itself recorded, but neither SET DATEFORMAT nor the query's own text
  // follows it: no query runs in a session that is only half set up.
  EXPECT_EQ(Recorded().Statements, (std::vector<std::string>{"SET NOCOUNT OFF"}));
}

TEST(LibraryVersion, ReadsTheSqlServerVersionOfTheSettingsOr65) {
  zentest::TempDir drive;
  // The variable must point at the temporary folder before the first reading, which has to find no
  // settings there.
  setenv("ZEN_DRIVE_C", drive.str().c_str(), 1);
  TDtmGnLibre m(nullptr);
  EXPECT_EQ(m.VersionMSSQL(), 65);  // no settings file

  std::filesystem::create_directories(drive.path() / "Zenvar" / "Version");
  struct Case {
    // A missing key, a key in another section and a value that is not a number all fall back to
    // 65. A number too large for the sixteen-bit result is cut, not refused: 70000 - 65536 = 4464.
    const char* text;
    int16_t expected;
  } cases[] = {
      {"[VERSION]\nMSSQL=2008\n", 2008}, {"[VERSION]\nMSSQL=abc\n", 65}, {"[VERSION]\nMSSQL=\n", 65},
      {"[VERSION]\nOTRA=9\n", 65},       {"[GRILLA]\nMSSQL=9\n", 65},    {"[VERSION]\nMSSQL=70000\n", 4464},
  };
  for (const Case& c : cases) {
    // The stream is a temporary: it replaces the earlier text and is closed at the end of this
    // statement, so the file is complete before it is read. The same module sees each new text,
    // which shows that the version is read on every call and not kept.
    std::ofstream(drive.path() / "Zenvar" / "Version" / "Textos.ini") << c.text;
    EXPECT_EQ(m.VersionMSSQL(), c.expected) << c.text;
  }
  // The variable belongs to the whole process; left set, it would lead later tests to a folder
  // that is removed with this one.
  unsetenv("ZEN_DRIVE_C");
}

}  // namespace
