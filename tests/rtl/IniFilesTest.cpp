/*
 * Runs TIniFile and TMemIniFile against real files in a temporary folder, covering lookups, edits,
 * failed writes and files shared between writers. A test usually prepares a file with Spit or
 * through the classes, makes its calls, then compares the bytes on disk or reads the values back,
 * at times through another object. TIniFile writes to disk at each call, while TMemIniFile holds
 * its changes until UpdateFile, and several tests rest on that difference.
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

#include "platform/rtl/IniFiles.h"
#include "tests/support/FileLimits.h"
#include "tests/support/TempDir.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {
// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so
// the text is on disk before the caller opens the file.
void Spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Holds what an edit has to leave alone: comments, blank lines, blanks around the equals sign,
// quotes, an empty value and CRLF endings. WritingKeepsTheRestOfTheFile compares the whole file,
// so a change here needs the same change in its expected text.
const char* kTextos =
    "; settings of the suite\r\n"
    "[VERSION]\r\n"
    "MSSQL = 70 \r\n"
    "\r\n"
    "[FormatoFechaServidor]\r\n"
    "; the server's date format\r\n"
    "Formato=dd/mm/yyyy hh:nn:ss\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Empty=\r\n"
    "\r\n"
    "[GRILLA]\r\n"
    "ColorFilaA=clWhite\r\n";
// Opens the pipe's other end until the waiting reader has gone on, each
// open letting one waiting open through; the test fails, rather than hangs.
template <class Future>
void LetGo(const std::string& pipe, Future& waiting) {
  // Opening a pipe for writing with O_NONBLOCK fails at once when no reader waits, so this loop
  // cannot get stuck itself; close then merely refuses the -1. When a reader does wait, the open
  // succeeds and the close gives it an end of file.
  while (waiting.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
}
}  // namespace

TEST(IniFile, ReadsWithoutRegardToCase) {
  zentest::TempDir dir;
  const std::string file = dir.file("textos.ini");
  Spit(file, kTextos);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("formatofechaservidor", "FORMATO", ""), "dd/mm/yyyy hh:nn:ss");
  // The quotes are removed but the blanks inside them stay.
  EXPECT_EQ(ini.ReadString("FormatoFechaServidor", "Quoted", ""), "  padded  ");
  // A key with nothing after its equals sign yields the empty text; the default is for a missing
  // key or section, as the next two lines check.
  EXPECT_EQ(ini.ReadString("FormatoFechaServidor", "Empty", "def"), "");
  EXPECT_EQ(ini.ReadString("FormatoFechaServidor", "missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("Nowhere", "Formato", "def"), "def");
  // The line reads "MSSQL = 70 ", so the blanks around key and value must be dropped for the key
  // to be found and the number read.
  EXPECT_EQ(ini.ReadInteger("version", "mssql", 65), 70);
  EXPECT_TRUE(ini.SectionExists("grilla"));
  EXPECT_FALSE(ini.SectionExists("AYUDAS"));
  EXPECT_TRUE(ini.ValueExists("GRILLA", "colorfilaa"));
  EXPECT_FALSE(ini.ValueExists("GRILLA", "ColorFoco"));

  TStringList sections, keys, values;
  ini.ReadSections(sections);
  // Names come back in file order and in the file's own spelling, whatever case the caller used.
  EXPECT_EQ(sections.CommaText(), "VERSION,FormatoFechaServidor,GRILLA");
  ini.ReadSection("formatofechaservidor", keys);
  EXPECT_EQ(keys.CommaText(), "Formato,Quoted,Empty");
  ini.ReadSectionValues("version", values);
  EXPECT_EQ(values.Text(), "MSSQL=70\r\n");
}

TEST(IniFile, IntegersAndBooleans) {
  zentest::TempDir dir;
  const std::string file = dir.file("n.ini");
  Spit(file, "[N]\na=12\nb=-7\nc=$1F\nd=0x10\ne=12abc\nf=\ng=99999999999\nh=true\ni=0\n");
  TIniFile ini(file);
  // $1F and 0x10 are read as hexadecimal, 31 and 16. What is no 32-bit integer as a whole gives
  // the default 65: 12abc is not read as 12, and 99999999999 is too large.
  struct Case {
    const char* key;
    int32_t want;
  } cases[] = {{"a", 12}, {"b", -7}, {"c", 31}, {"d", 16}, {"e", 65},
               {"f", 65}, {"g", 65}, {"h", 65}, {"missing", 65}};
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("N", c.key, 65), c.want) << c.key;
  // Any integer other than zero counts as true, here 12.
  EXPECT_TRUE(ini.ReadBool("N", "a", false));
  EXPECT_FALSE(ini.ReadBool("N", "i", true));
  EXPECT_TRUE(ini.ReadBool("N", "h", true));  // no integer: the default
  ini.WriteBool("N", "i", true);
  ini.WriteInteger("N", "j", -42);
  // The default is now the opposite of the value written, so true can only come from the file.
  EXPECT_TRUE(ini.ReadBool("N", "i", false));
  EXPECT_EQ(ini.ReadInteger("N", "j", 0), -42);
}

TEST(IniFile, WritingKeepsTheRestOfTheFile) {
  zentest::TempDir dir;
  const std::string file = dir.file("textos.ini");
  Spit(file, kTextos);
  TIniFile ini(file);
  ini.WriteString("grilla", "COLORFILAA", "$00FFFFFF");  // existing key keeps its spelling
  ini.WriteString("GRILLA", "ColorFoco", "clYellow");
  ini.WriteString("Version", "Nueva", "1");           // after the last key, before the blank
  ini.WriteString("AYUDAS", "NM", "ayuda.chm");       // new section at the end
  ini.DeleteKey("FormatoFechaServidor", "Empty");
  // The untouched MSSQL line keeps its blanks, even the one at its end, and the new section
  // follows without a blank line before it.
  EXPECT_EQ(zentest::ReadFile(file),
            "; settings of the suite\r\n"
            "[VERSION]\r\n"
            "MSSQL = 70 \r\n"
            "Nueva=1\r\n"
            "\r\n"
            "[FormatoFechaServidor]\r\n"
            "; the server's date format\r\n"
            "Formato=dd/mm/yyyy hh:nn:ss\r\n"
            "Quoted=\"  padded  \"\r\n"
            "\r\n"
            "[GRILLA]\r\n"
            "ColorFilaA=$00FFFFFF\r\n"
            "ColorFoco=clYellow\r\n"
            "[AYUDAS]\r\n"
            "NM=ayuda.chm\r\n");
  // Comments inside the section go with it, while the one at the top of the file stays.
  ini.EraseSection("formatofechaservidor");
  EXPECT_EQ(ini.ReadString("FormatoFechaServidor", "Formato", "gone"), "gone");
  EXPECT_EQ(zentest::ReadFile(file).find("; the server's"), std::string::npos);
  EXPECT_NE(zentest::ReadFile(file).find("; settings of the suite\r\n[VERSION]"), std::string::npos);
}

TEST(IniFile, KeepsLineFeedFilesAsTheyAre) {
  zentest::TempDir dir;
  const std::string file = dir.file("lf.ini");
  Spit(file, "[A]\nx=1\n");
  // An added line takes the ending the file already uses, here a bare line feed; a file that is
  // newly created gets CRLF, as the drive map test below shows.
  TIniFile(file).WriteString("A", "y", "2");
  EXPECT_EQ(zentest::ReadFile(file), "[A]\nx=1\ny=2\n");
}

TEST(IniFile, SeesOtherWritersAtOnceAndMemIniFileWaits) {
  zentest::TempDir dir;
  const std::string file = dir.file("shared.ini");
  // Both objects exist before the file does, so b can only see a's value by going back to the disk
  // and not by keeping what it found when it was made.
  TIniFile a(file), b(file);
  a.WriteString("S", "k", "1");
  EXPECT_EQ(b.ReadString("S", "k", ""), "1");

  TMemIniFile mem(file);
  mem.WriteString("S", "k", "2");
  // mem answers from its own pending change while a still reads the old value from disk.
  EXPECT_EQ(mem.ReadString("S", "k", ""), "2");
  EXPECT_EQ(a.ReadString("S", "k", ""), "1");
  mem.UpdateFile();
  EXPECT_EQ(a.ReadString("S", "k", ""), "2");
}

TEST(IniFile, WritingCreatesFileAndFolderThroughTheDriveMap) {
  zentest::TempDir dir;
  // Names the folder that stands for drive c:. The variable belongs to the whole process, so it is
  // removed at the end; otherwise later tests would map c: to a folder that is gone.
  setenv("ZEN_DRIVE_C", dir.str().c_str(), 1);
  // Only this folder exists beforehand, in another case than the ZENVAR in the path. It has to be
  // found regardless of case, and Version has to be created beneath it.
  fs::create_directories(dir.path() / "Zenvar");
  {
    TIniFile ini("c:\\ZENVAR\\Version\\textos.ini");
    ini.WriteString("GRILLA", "ColorFoco", "clRed");
    EXPECT_EQ(ini.ReadString("grilla", "colorfoco", ""), "clRed");
  }
  EXPECT_EQ(zentest::ReadFile((dir.path() / "Zenvar" / "Version" / "textos.ini").string()),
            "[GRILLA]\r\nColorFoco=clRed\r\n");
  unsetenv("ZEN_DRIVE_C");
}

TEST(IniFile, UnwritableFileRaises) {
  zentest::TempDir dir;
  // A folder where the file should be cannot be written by anybody, root included.
  fs::create_directories(dir.path() / "taken.ini");
  // Stands outside the try because making the object must succeed even here; only the write
  // raises.
  TIniFile ini(dir.file("taken.ini"));
  try {
    ini.WriteString("S", "k", "v");
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message, "Unable to write to " + dir.file("taken.ini"));
  }
}

// Whoever can write the settings' folder could leave a named pipe at a
// file's name: reading it would wait at the open for a writer that never
// comes, and the program with it.
TEST(IniFile, ANamedPipeAtItsNameIsNoFileAndHoldsNobody) {
  zentest::TempDir dir;
  const std::string pipe = dir.file("textos.ini");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Runs on another thread so that a reader stuck at the pipe can be noticed after ten seconds.
  auto read = std::async(std::launch::async, [&] {
    TIniFile ini(pipe);
    return ini.ReadString("GRILLA", "ColorFoco", "none");
  });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // A future from std::async waits for its thread when it is destroyed, so FAIL alone would hang
    // here on leaving the test. The thread has to be let through first.
    LetGo(pipe, read);
    FAIL() << "the reader waits at the pipe";
  }
  EXPECT_EQ(read.get(), "none");
  auto write = std::async(std::launch::async, [&] { TIniFile(pipe).WriteString("GRILLA", "ColorFoco", "clRed"); });
  if (write.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    LetGo(pipe, write);
    FAIL() << "the writer waits at the pipe";
  }
  EXPECT_THROW(write.get(), EIniFileException);
  struct stat st;
  // lstat looks at the name itself, so a link put in the pipe's place would not pass for the pipe.
  ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "what stood at the name is not replaced";
}

TEST(IniFile, AFailedWriteLeavesTheOldFileWhole) {
  zentest::TempDir dir;
  const std::string file = dir.file("textos.ini");
  {
    TMemIniFile ini(file);
    for (int i = 0; i < 60; ++i) ini.WriteString("GRILLA", "Color" + std::to_string(i), "clWhite");
    ini.UpdateFile();
  }
  const std::string before = zentest::ReadFile(file);
  // Differs from the 0644 that a new file gets under the usual umask, so the last check can tell
  // kept permissions from fresh ones.
  chmod(file.c_str(), 0640);
  {
    // Less room than the values there take, as on a disk that filled up.
    zentest::FileSizeLimit limit(before.size() / 2);
    // The size limit lasts to the end of this block and has to stop both kinds of write, the
    // immediate one and the one made by UpdateFile.
    TIniFile ini(file);
    EXPECT_THROW(ini.WriteString("GRILLA", "ColorFoco", "clRed"), EIniFileException);
    TMemIniFile mem(file);
    // Removing one key of sixty leaves the text far above half its old size, so the update still
    // does not fit.
    mem.DeleteKey("GRILLA", "Color0");
    EXPECT_THROW(mem.UpdateFile(), EIniFileException);
  }
  EXPECT_EQ(zentest::ReadFile(file), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no half-written file is left beside it";

  // The next write that fits replaces the file and keeps its permissions.
  TIniFile(file).WriteString("GRILLA", "Color59", "clRed");
  EXPECT_EQ(TIniFile(file).ReadString("GRILLA", "Color0", ""), "clWhite");
  EXPECT_EQ(TIniFile(file).ReadString("GRILLA", "Color59", ""), "clRed");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(IniFile, ProgramsWritingAtOnceEachKeepTheirValues) {
  zentest::TempDir dir;
  const std::string file = dir.file("shared.ini");
  Spit(file, "; kept\r\n[S]\r\n");
  constexpr int kProcesses = 6, kKeys = 15;
  // Separate processes are used because a lock that works only between threads would not protect
  // the file here. If two writers started from the same contents, the later write would drop the
  // other's key, and one of the 90 keys would be missing below.
  ASSERT_TRUE(zentest::InProcesses(kProcesses, [&](int p) {
    try {
      TIniFile ini(file);
      for (int k = 0; k < kKeys; ++k)
        ini.WriteString("S", "p" + std::to_string(p) + "k" + std::to_string(k), "v");
      return 0;
    } catch (...) {
      return 1;
    }
  }));
  TIniFile ini(file);
  for (int p = 0; p < kProcesses; ++p)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_TRUE(ini.ValueExists("S", "p" + std::to_string(p) + "k" + std::to_string(k))) << p << " " << k;
  // rfind with position 0 can match only at the very start, so this checks that the file still
  // begins with the comment and the section.
  EXPECT_EQ(zentest::ReadFile(file).rfind("; kept\r\n[S]\r\n", 0), 0u);
}

TEST(IniFile, ALinkedFileStaysLinked) {
  zentest::TempDir dir;
  fs::create_directories(dir.path() / "real");
  const std::string real = (dir.path() / "real" / "help.ini").string();
  Spit(real, "[AYUDAS]\r\n");
  fs::create_symlink(real, dir.file("help.ini"));
  // Renaming a new file over the link's name would turn the link into a plain file, so the write
  // has to reach the file the link points to.
  TIniFile(dir.file("help.ini")).WriteString("AYUDAS", "NM", "znmtobrel.hlp");
  EXPECT_TRUE(fs::is_symlink(dir.file("help.ini")));
  EXPECT_EQ(zentest::ReadFile(real), "[AYUDAS]\r\nNM=znmtobrel.hlp\r\n");
}
