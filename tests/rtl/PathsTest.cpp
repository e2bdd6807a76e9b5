/*
 * Checks how drive-style names become local paths and how the file services use that mapping.
 * Tests that need a drive or an installation root set it through environment variables, often
 * pointing at a fresh temporary folder, and compare what MapPath returns or what appears on the
 * local disk. The variables belong to the whole process, so ScopedEnv puts the former value back
 * and the next test starts unaffected.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/rtl/Paths.h"
#include "tests/support/TempDir.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {
// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old text is copied before setenv runs, since the pointer from getenv may no longer hold
    // it afterwards. A variable that was not set leaves old_ empty, and the destructor then
    // removes it instead of setting it to an empty text.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
}  // namespace

TEST(Paths, DriveRootsComeFromTheSettingsOrTheInstallationRoot) {
  ScopedEnv root("ZEN_ROOT", "/opt/zen");
  // An empty setting counts as none, so drive C falls back to the folder under the installation
  // root.
  ScopedEnv c("ZEN_DRIVE_C", "");
  ScopedEnv d("ZEN_DRIVE_D", "/mnt/dee/");
  EXPECT_EQ(InstallationRoot(), "/opt/zen");
  EXPECT_EQ(DriveRoot('c'), "/opt/zen/drives/c");
  EXPECT_EQ(DriveRoot('C'), "/opt/zen/drives/c");
  // The closing slash of the setting is not doubled when the rest of the path is joined on.
  EXPECT_EQ(MapPath("D:\\out\\"), "/mnt/dee/out/");
  EXPECT_EQ(MapPath("d:"), "/mnt/dee");
  EXPECT_EQ(MapPath("c:/a/b.txt"), "/opt/zen/drives/c/a/b.txt");
}

TEST(Paths, HomeIsTheDefaultInstallationRoot) {
  ScopedEnv root("ZEN_ROOT", "");
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(InstallationRoot(), "/home/someone/.local/share/zenvar");
}

TEST(Paths, ComponentsResolveWithoutRegardToCase) {
  zentest::TempDir dir;
  ScopedEnv c("ZEN_DRIVE_C", dir.str());
  fs::create_directories(dir.path() / "Zenvar" / "Version");
  Touch(dir.path() / "Zenvar" / "Version" / "Textos.INI");
  fs::create_directories(dir.path() / "Año");
  const std::string base = dir.str();
  struct Case {
    const char *in;
    std::string want;
  } cases[] = {
      {"c:\\Zenvar\\Version\\textos.ini", base + "/Zenvar/Version/Textos.INI"},
      {"C:\\ZENVAR\\version\\TEXTOS.ini", base + "/Zenvar/Version/Textos.INI"},
      {"c:\\zenvar\\Nuevo\\Sub\\x.txt", base + "/Zenvar/Nuevo/Sub/x.txt"},  // missing: as written
      {"c:\\AÑO\\f", base + "/Año/f"},
      {"c:\\.\\Zenvar\\.\\version", base + "/Zenvar/Version"},
      {"c:\\..\\..\\etc\\passwd", base + "/etc/passwd"},  // never above the drive root
      {"c:\\zenvar\\..\\año", base + "/Año"},
      {"c:\\\\zenvar//version\\", base + "/Zenvar/Version/"},
  };
  for (const auto& k : cases) EXPECT_EQ(MapPath(k.in), k.want) << k.in;
  EXPECT_TRUE(FileExists("C:\\zenvar\\VERSION\\textos.ini"));
  EXPECT_FALSE(FileExists("C:\\zenvar\\VERSION"));
  EXPECT_TRUE(DirectoryExists("C:\\zenvar\\VERSION"));
}

TEST(Paths, LocalPathsPassThrough) {
  EXPECT_EQ(MapPath("/tmp/Some/File.txt"), "/tmp/Some/File.txt");
  EXPECT_EQ(MapPath("rel/Name"), "rel/Name");
  EXPECT_EQ(MapPath("rel\\Name"), "rel/Name");
  EXPECT_EQ(MapPath(""), "");
}

TEST(Paths, FileAndFolderServicesTakeSystemPaths) {
  zentest::TempDir dir;
  ScopedEnv c("ZEN_DRIVE_C", dir.str());
  EXPECT_TRUE(ForceDirectories("c:\\Out\\Pdf\\Deep"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "Out" / "Pdf" / "Deep"));
  EXPECT_TRUE(ForceDirectories("C:\\OUT\\pdf"));  // already there
  // Unlike ForceDirectories, CreateDir makes one level and fails when the parent is absent.
  EXPECT_FALSE(CreateDir("c:\\out\\missing\\child"));
  EXPECT_TRUE(CreateDir("c:\\out\\one"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "Out" / "one"));

  Touch(dir.path() / "Out" / "a.txt");
  Touch(dir.path() / "Out" / "b.txt");
  // B.TXT resolves to the b.txt that is there, so the target counts as taken although its spelling
  // differs.
  EXPECT_FALSE(RenameFile("c:\\out\\a.txt", "c:\\out\\B.TXT"));  // never overwrites
  EXPECT_TRUE(RenameFile("c:\\out\\A.TXT", "c:\\out\\c.txt"));
  EXPECT_TRUE(fs::exists(dir.path() / "Out" / "c.txt"));
  EXPECT_FALSE(DeleteFile("c:\\out\\a.txt"));
  EXPECT_TRUE(DeleteFile("C:\\OUT\\C.TXT"));
  EXPECT_FALSE(fs::exists(dir.path() / "Out" / "c.txt"));
  EXPECT_FALSE(DeleteFile("c:\\out\\one"));  // a folder is no file
}
