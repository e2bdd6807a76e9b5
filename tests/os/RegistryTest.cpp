/*
 * Checks a registry emulation kept in one ini-style file, whose path comes from the ZEN_REGISTRY
 * variable. The fixture points the variable at a file in a temporary directory before a test and
 * clears it afterwards, so values do not pass from test to test. The tests work through separate
 * TRegistry objects, which must see each other's writes by way of the file, and they also look at
 * the file itself: its mode, its contents and what lies beside it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/os/Registry.h"
#include "tests/support/FileLimits.h"
#include "tests/support/TempDir.h"

using namespace os;
namespace fs = std::filesystem;

namespace {
struct RegistryTest : ::testing::Test {
  void SetUp() override {
    // The "registry" directory is not made here, so the first key created has to make it along
    // with the file.
    file = (dir.path() / "registry" / "user.ini").string();
    setenv("ZEN_REGISTRY", file.c_str(), 1);
  }
  void TearDown() override { unsetenv("ZEN_REGISTRY"); }
  zentest::TempDir dir;
  std::string file;
};

// Gives the permission bits alone. A path that stat cannot reach gives 0, which matches none of
// the modes expected below.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}
// Opens the pipe's other end until the waiting reader has gone on, each
// open letting one waiting open through; the test fails, rather than hangs.
template <class Future>
void LetGo(const std::string& pipe, Future& waiting) {
  // With O_NONBLOCK an open for writing fails at once when no reader waits at the pipe, instead of
  // blocking this thread as well.
  while (waiting.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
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
  // An empty string is stored, not taken as a deletion. ReadString gives "" for a missing value
  // too, so only ValueExists tells the two apart.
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
  // The equals sign, brackets, line break and percent sequence could all be mistaken for file
  // syntax, so they must be escaped on writing and come back unchanged.
  reg.WriteString("Line", "a=b [c]\r\nd%20");
  // The leading backslash starts from the root although a key is open, and the path matches in any
  // case.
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

// The start-up reads the menu's token here: a named pipe at the file's name
// must not hold it at the open.
TEST_F(RegistryTest, ANamedPipeAtItsNameHoldsNobodyAndIsNotReplaced) {
  fs::create_directories(fs::path(file).parent_path());
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  // Runs on another thread so that a blocked open can be timed out. The pipe must then be let go
  // before FAIL returns, because the destructor of a future from std::async waits for its thread.
  auto start = std::async(std::launch::async, [] {
    TRegistry reg;
    const bool there = reg.KeyExists("DeZuzUvavIvi");
    const bool made = reg.OpenKey("DeZuzUvavIvi", true);
    return std::make_pair(there, made);
  });
  if (start.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    LetGo(file, start);
    FAIL() << "the registry waits at the pipe";
  }
  EXPECT_EQ(start.get(), std::make_pair(false, false));
  struct stat st;
  ASSERT_EQ(lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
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
  // With the limit lifted the same object must write again, and the 60 earlier values must still
  // be readable through it.
  reg.WriteString("CusVerZ", "");
  for (int i = 0; i < 60; ++i) EXPECT_EQ(reg.ReadString("Valor" + std::to_string(i)), "token-" + std::to_string(i));
}

TEST_F(RegistryTest, ProcessesWritingAtOnceEachKeepTheirValues) {
  {
    // The key is made beforehand because the processes open it without the right to create it.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("DeZuzUvavIvi", true));
  }
  constexpr int kProcesses = 6, kValues = 15;
  ASSERT_TRUE(zentest::InProcesses(kProcesses, [](int p) {
    try {
      TRegistry reg;
      if (!reg.OpenKey("DeZuzUvavIvi", false)) return 1;
      // Six processes write 15 values each, 90 in all, under names that do not clash. A process
      // that saved contents read before another's write would drop that write, so the final check
      // fails unless reading, changing and saving act as one step.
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
