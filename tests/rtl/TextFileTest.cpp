/*
 * Runs the text file routines on real files and checks both the bytes they leave and the error
 * codes they raise. A TextFile goes through AssignFile, then Rewrite, Append or Reset, then reads
 * or writes, then CloseFile; it keeps its name after closing and can be opened again. Failures
 * arrive as EInOutError, which CodeOf turns into a number the tests can compare.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/rtl/TextFile.h"
#include "tests/support/TempDir.h"

using namespace rtl;
namespace fs = std::filesystem;

namespace {

// Returns 0 when nothing is raised, so an act that wrongly succeeds shows as a code mismatch;
// exceptions of other types pass through.
int CodeOf(const std::function<void()>& act) {
  try {
    act();
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  }
  return 0;
}
}  // namespace

TEST(TextFile, WritesAppendsAndReadsLines) {
  zentest::TempDir dir;
  const std::string name = dir.file("flags.txt");
  TextFile f;
  AssignFile(f, name);
  Rewrite(f);
  WriteLn(f, "uno");
  Write(f, "do");
  Write(f, "s");
  WriteLn(f);
  CloseFile(f);
  Append(f);
  WriteLn(f, "tres");
  CloseFile(f);
  EXPECT_EQ(zentest::ReadFile(name), "uno\r\ndos\r\ntres\r\n");

  // Binary mode keeps the breaks as written. CR LF, LF and a lone CR each end one line, and the
  // last line needs no break.
  std::ofstream(name, std::ios::binary) << "a\r\nb\nc\rd";
  Reset(f);
  std::vector<std::string> lines;
  while (!Eof(f)) {
    std::string s;
    ReadLn(f, s);
    lines.push_back(s);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  std::string past = "x";
  ReadLn(f, past);  // at the end: an empty line, no error
  EXPECT_EQ(past, "");
  CloseFile(f);

  Rewrite(f);  // empties it
  CloseFile(f);
  EXPECT_EQ(zentest::ReadFile(name), "");
}

TEST(TextFile, FailuresCarryTheOriginalsCodes) {
  zentest::TempDir dir;
  const std::string existing = dir.file("e.txt");
  std::ofstream(existing) << "x\n";
  fs::create_directories(dir.path() / "folder");
  TextFile f;
  struct Case {
    const char* what;
    std::function<void()> act;
    int code;
  } cases[] = {
      {"write unopened", [&] { AssignFile(f, existing); WriteLn(f, "x"); }, 103},
      {"close unopened", [&] { AssignFile(f, existing); CloseFile(f); }, 103},
      {"eof unopened", [&] { AssignFile(f, existing); Eof(f); }, 103},
      {"reset missing", [&] { AssignFile(f, dir.file("none.txt")); Reset(f); }, 2},
      {"append missing", [&] { AssignFile(f, dir.file("none.txt")); Append(f); }, 2},
      {"rewrite no folder", [&] { AssignFile(f, dir.file("no/such.txt")); Rewrite(f); }, 3},
      {"reset a folder", [&] { AssignFile(f, dir.file("folder")); Reset(f); }, 5},
      {"write input", [&] { AssignFile(f, existing); Reset(f); Write(f, "x"); }, 105},
      {"read output", [&] { AssignFile(f, dir.file("o.txt")); Rewrite(f); std::string s; ReadLn(f, s); }, 104},
      {"never assigned", [&] { TextFile g; Rewrite(g); }, 102},
  };
  // The rows run in order and share f, and some leave it open, so each of them assigns a name
  // first; "never assigned" needs a new TextFile for the same reason.
  for (const auto& c : cases) EXPECT_EQ(CodeOf(c.act), c.code) << c.what;
  // Only the message is checked here; the row "close unopened" already requires the error itself.
  try {
    TextFile g;
    AssignFile(g, existing);
    CloseFile(g);
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message, "File not open");
  }
  EXPECT_EQ(zentest::ReadFile(existing), "x\n");  // a refused write left it alone
}

// In a folder others can write to, a link left at the name of a file to be
// written must not carry the write to the link's target.
TEST(TextFile, WritingAtASymbolicLinkIsRefusedAndLeavesItsTargetWhole) {
  zentest::TempDir dir;
  const std::string target = dir.file("theirs.txt");
  std::ofstream(target) << "kept\n";
  const std::string link = dir.file("CONSULTA0ZNmSpenk.txt");
  fs::create_symlink(target, link);
  TextFile f;
  AssignFile(f, link);
  // The refused calls keep the assignment of f, so Reset below can open it without a new
  // AssignFile.
  EXPECT_EQ(CodeOf([&] { Rewrite(f); }), 5);
  EXPECT_EQ(CodeOf([&] { Append(f); }), 5);
  EXPECT_EQ(zentest::ReadFile(target), "kept\n");
  // Reading through a link is no harm and stays.
  Reset(f);
  std::string line;
  ReadLn(f, line);
  EXPECT_EQ(line, "kept");
  CloseFile(f);
}

TEST(TextFile, DiskFullShowsAtTheWrite) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TextFile f;
  AssignFile(f, "/dev/full");
  Rewrite(f);
  // A write held back in a buffer would seem to succeed here and fail only at CloseFile.
  EXPECT_EQ(CodeOf([&] { WriteLn(f, "line"); }), 101);
}

TEST(TextFile, DrivePathsAreMapped) {
  zentest::TempDir dir;
  setenv("ZEN_DRIVE_C", dir.str().c_str(), 1);
  fs::create_directories(dir.path() / "Tmp");
  TextFile f;
  AssignFile(f, "C:\\TMP\\Errores.txt");
  Rewrite(f);
  WriteLn(f, "e");
  CloseFile(f);
  unsetenv("ZEN_DRIVE_C");
  // Read by its local path: "TMP" was matched to the existing "Tmp", while the new file keeps the
  // spelling it was given.
  EXPECT_EQ(zentest::ReadFile((dir.path() / "Tmp" / "Errores.txt").string()), "e\r\n");
}
