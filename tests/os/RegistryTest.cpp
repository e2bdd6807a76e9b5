#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/Registry.h"
#include "tests/support/FileLimits.h"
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

TEST_F(RegistryTest, AFailedWriteLeavesTheValuesThatWereThere) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("DeZuzUvavIvi", true));
  for (int i = 0; i < 60; ++i) reg.WriteString("Valor" + std::to_string(i), "token-" + std::to_string(i));
  const std::string before = zentest::ReadFile(file);
  {
    // Less room than the values there take, as on a disk that filled up.
    zentest::FileSizeLimit limit(before.size() / 2);
    EXPECT_THROW(reg.WriteString("CusVerZ", ""), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue("Valor0"));
  }
  EXPECT_EQ(zentest::ReadFile(file), before);
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(file).parent_path()), fs::directory_iterator()), 1)
      << "no half-written file is left beside it";
  reg.WriteString("CusVerZ", "");
  for (int i = 0; i < 60; ++i) EXPECT_EQ(reg.ReadString("Valor" + std::to_string(i)), "token-" + std::to_string(i));
}

TEST_F(RegistryTest, ProcessesWritingAtOnceEachKeepTheirValues) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("DeZuzUvavIvi", true));
  }
  constexpr int kProcesses = 6, kValues = 15;
  ASSERT_TRUE(zentest::InProcesses(kProcesses, [](int p) {
    try {
      TRegistry reg;
      if (!reg.OpenKey("DeZuzUvavIvi", false)) return 1;
      for (int v = 0; v < kValues; ++v)
        reg.WriteString("p" + std::to_string(p) + "v" + std::to_string(v), "x");
      return 0;
    } catch (...) {
      return 1;
    }
  }));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("DeZuzUvavIvi", false));
  for (int p = 0; p < kProcesses; ++p)
    for (int v = 0; v < kValues; ++v)
      EXPECT_EQ(reg.ReadString("p" + std::to_string(p) + "v" + std::to_string(v)), "x") << p << " " << v;
}
