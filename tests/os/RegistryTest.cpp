#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/Registry.h"
#include "tests/support/TempDir.h"

using namespace os;
namespace fs = std::filesystem;

namespace {
struct RegistryTest : ::testing::Test {
  void SetUp() override {
    file = (dir.path() / "registry" / "user.ini").string();
    setenv("ZEN_REGISTRY", file.c_str(), 1);
  }
  void TearDown() override { unsetenv("ZEN_REGISTRY"); }
  zentest::TempDir dir;
  std::string file;
};

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}
}  // namespace

TEST_F(RegistryTest, TokenIsReadAndConsumed) {
  {
    TRegistry menu;
    ASSERT_TRUE(menu.OpenKey("DeZuzUvavIvi", true));
    menu.WriteString("CusVerZ", "token-1");
  }
  EXPECT_EQ(RegistryFile(), file);
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(fs::path(file).parent_path().string()), 0700u);

  TRegistry reg(KEY_ALL_ACCESS | KEY_WOW64_64KEY);
  reg.RootKey = HKEY_CURRENT_USER;
  ASSERT_TRUE(reg.KeyExists("dezuzuvavivi"));
  ASSERT_TRUE(reg.OpenKey("DeZuzUvavIvi", false));
  EXPECT_TRUE(reg.ValueExists("cusverz"));
  EXPECT_EQ(reg.ReadString("CusVerZ"), "token-1");
  reg.WriteString("CusVerZ", "");
  reg.CloseKey();

  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly("DeZuzUvavIvi"));
  EXPECT_TRUE(again.ValueExists("CusVerZ"));
  EXPECT_EQ(again.ReadString("CusVerZ"), "");
  EXPECT_THROW(again.WriteString("CusVerZ", "x"), ERegistryException);
}

TEST_F(RegistryTest, KeysOpenRelativeOrAbsoluteAndNeedCreating) {
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("Software"));
  EXPECT_FALSE(reg.OpenKey("Software\\Zenvar", false));
  EXPECT_FALSE(fs::exists(file));  // looking creates nothing
  ASSERT_TRUE(reg.OpenKey("Software\\Zenvar", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Zenvar");
  EXPECT_TRUE(reg.KeyExists("\\Software"));  // parents come with it
  ASSERT_TRUE(reg.OpenKey("Menu", true));     // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\Zenvar\\Menu");
  reg.WriteString("Line", "a=b [c]\r\nd%20");
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\zenvar\\menu", false));
  EXPECT_EQ(reg.ReadString("LINE"), "a=b [c]\r\nd%20");
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_TRUE(reg.DeleteValue("line"));
  EXPECT_FALSE(reg.DeleteValue("line"));
  EXPECT_FALSE(reg.ValueExists("Line"));

  TRegistry readOnly(KEY_READ);
  EXPECT_FALSE(readOnly.OpenKey("Other", true));
  TRegistry machine;
  machine.RootKey = HKEY_LOCAL_MACHINE;
  EXPECT_FALSE(machine.OpenKey("Software", true));
  TRegistry closed;
  EXPECT_THROW(closed.WriteString("x", "y"), ERegistryException);
}

TEST_F(RegistryTest, TightensAFileOthersCouldRead) {
  fs::create_directories(fs::path(file).parent_path());
  std::ofstream(file) << "[K]\nv=1\n";
  chmod(file.c_str(), 0644);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", false));
  EXPECT_EQ(reg.ReadString("v"), "1");
  reg.WriteString("v", "2");
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(reg.ReadString("V"), "2");
}
