/*
 * Checks that Windows-style loader calls find the project's shared objects: by Windows names among
 * the built libraries, through the ZEN_LIBRARY_PATH setting, and by full path. The first test
 * loads the built plugin and calls into it. The second copies the same binary under a new name
 * into a temporary directory, so that the default search misses it and the setting or a full path
 * is needed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/DynLib.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
using AnswerFn = int (*)();
const std::string kBuilt = std::string(ZEN_BINARY_DIR) + "/lib/libZTestPlugin.so";
}  // namespace

TEST(DynLib, WindowsNamesFindTheProjectsLibraries) {
  for (const char* name : {"ZTestPlugin.dll", "ztestplugin.DLL" /* exact file names only */,
                           "ZTestPlugin"}) {
    os::HMODULE h = os::LoadLibrary(name);
    if (std::string(name) == "ztestplugin.DLL") {
      EXPECT_EQ(h, nullptr) << name;
      continue;
    }
    ASSERT_NE(h, nullptr) << name;
    auto fn = reinterpret_cast<AnswerFn>(os::GetProcAddress(h, "ZTestAnswer"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(os::GetProcAddress(h, "Missing"), nullptr);
    EXPECT_TRUE(os::FreeLibrary(h));
  }
  EXPECT_EQ(os::LoadLibrary("ZNoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(os::GetProcAddress(nullptr, "ZTestAnswer"), nullptr);
  EXPECT_FALSE(os::FreeLibrary(nullptr));
}

TEST(DynLib, PathsAndTheLibraryPathSetting) {
  zentest::TempDir dir;
  fs::copy_file(kBuilt, dir.path() / "libZOther.so");
  EXPECT_EQ(os::LoadLibrary("ZOther.dll"), nullptr);
  // The first entry does not exist, so the load succeeds only if the search goes on to the second.
  setenv("ZEN_LIBRARY_PATH", ("/nonexistent:" + dir.str()).c_str(), 1);
  os::HMODULE h = os::LoadLibrary("ZOther.dll");
  unsetenv("ZEN_LIBRARY_PATH");
  ASSERT_NE(h, nullptr);
  EXPECT_NE(os::GetProcAddress(h, "ZTestAnswer"), nullptr);
  os::FreeLibrary(h);

  h = os::LoadLibrary(dir.file("libZOther.so"));
  ASSERT_NE(h, nullptr);
  os::FreeLibrary(h);
  EXPECT_EQ(os::LoadLibrary(dir.file("missing.so")), nullptr);
}
