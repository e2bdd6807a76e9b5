#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/db/Connection.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Paths.h"
#include "suite/setup/Installation.h"
#include "tests/support/FileLimits.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Installation, LaysDownWhatIsMissingOnlyOnce) {
  zentest::TempDir dir;
  setenv("ZEN_ROOT", dir.str().c_str(), 1);
  EXPECT_EQ(suite::LayDownInstallation().size(), 4u);
  EXPECT_TRUE(rtl::DirectoryExists(rtl::MapPath(suite::kNominaWork)));
  // The programs find the pieces by their Windows paths, in any letter case.
  EXPECT_EQ(rtl::TIniFile("C:\\ZENVAR\\version\\Help.ini").ReadString("AYUDAS", "NM", ""),
            "c:\\Zenvar\\Ayuda\\ZNmTobrel.chm");
  EXPECT_EQ(rtl::TIniFile(suite::kTextosIni).ReadString("VERSION", "MSSQL", ""), "2008");
  const std::string db = rtl::MapPath(suite::kSuiteDatabase);
  struct stat st;
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  db::TDbConnection conn("SQLite", db::TDbParams{{"DATABASE", db}});
  EXPECT_GT(conn.Execute("SELECT COUNT(*) FROM GN_USUAR", {}).Rows[0][0].AsInt(), 0);

  rtl::TIniFile(suite::kTextosIni).WriteString("GRILLA", "ColorFoco", "clRed");
  EXPECT_TRUE(suite::LayDownInstallation().empty());
  EXPECT_EQ(rtl::TIniFile(suite::kTextosIni).ReadString("GRILLA", "ColorFoco", ""), "clRed");
  unsetenv("ZEN_ROOT");
}

// The sample database holds the users' secret hashes: a build that fails
// part-way (a full disk) leaves none of them where others could read them,
// and the next run builds it whole.
TEST(Installation, AFailedDatabaseBuildLeavesNoHashesBehind) {
  zentest::TempDir dir;
  setenv("ZEN_ROOT", dir.str().c_str(), 1);
  const std::string db = rtl::MapPath(suite::kSuiteDatabase);
  {
    zentest::FileSizeLimit limit(64 * 1024);
    EXPECT_THROW(suite::LayDownInstallation(), std::exception);
  }
  struct stat st;
  EXPECT_NE(stat(db.c_str(), &st), 0) << "a half-built database in place";
  EXPECT_NE(stat((db + ".part").c_str(), &st), 0) << "the half-built database is left behind";
  EXPECT_FALSE(suite::LayDownInstallation().empty());
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  unsetenv("ZEN_ROOT");
}

}  // namespace
