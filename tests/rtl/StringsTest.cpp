/*
 * Pins the string and file name helpers with tables of inputs and exact results. Texts are UTF-8,
 * so the tables mix accents, other scripts and broken sequences to show which functions work on
 * bytes and which know letters beyond ASCII. Copy is checked twice: against a fixed text, then
 * against the output of a small Pascal program that makes the same calls.
 */
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "tests/support/FpcOracle.h"

using namespace rtl;

TEST(Strings, TrimDropsEverythingUpToTheBlank) {
  // Leading bytes up to the blank (0x20) go, control codes included. At the end, 0x7F is above the
  // blank and stops the trimming, which keeps the 0x1F and the blank before it.
  const std::string s = "\t\r\n \x01x y\x1F \x7F";
  EXPECT_EQ(Trim(s), "x y\x1F \x7F");
  EXPECT_EQ(TrimLeft(s), "x y\x1F \x7F");
  EXPECT_EQ(TrimRight(" \tab\x01\x02"), " \tab");
  EXPECT_EQ(Trim(" \t "), "");
  // UTF-8 bytes are above the blank and stay.
  EXPECT_EQ(Trim(" año\xC2\xA0"), "año\xC2\xA0");
}

TEST(Strings, CaseMapping) {
  struct Case {
    std::string in, upper, lower, ansiUpper, ansiLower;
  } cases[] = {
      {"Año ñandú", "AñO ñANDú", "año ñandú", "AÑO ÑANDÚ", "año ñandú"},
      {"ÜBER über", "ÜBER üBER", "Über über", "ÜBER ÜBER", "über über"},
      {"ÿ Ÿ ł Ł", "ÿ Ÿ ł Ł", "ÿ Ÿ ł Ł", "Ÿ Ÿ Ł Ł", "ÿ ÿ ł ł"},
      {"αβγ ЖЁж", "αβγ ЖЁж", "αβγ ЖЁж", "ΑΒΓ ЖЁЖ", "αβγ жёж"},
      {"bad\xFF\xC3", "BAD\xFF\xC3", "bad\xFF\xC3", "BAD\xFF\xC3", "bad\xFF\xC3"},
  };
  // UpperCase and LowerCase change ASCII letters and leave "ñ" as it is; the Ansi pair maps it
  // too. Bytes that are no valid UTF-8 come through unchanged in all four.
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(c.in), c.upper) << c.in;
    EXPECT_EQ(LowerCase(c.in), c.lower) << c.in;
    EXPECT_EQ(AnsiUpperCase(c.in), c.ansiUpper) << c.in;
    EXPECT_EQ(AnsiLowerCase(c.in), c.ansiLower) << c.in;
  }
}

TEST(Strings, Comparisons) {
  EXPECT_TRUE(SameText("QryNmCenca", "QRYNMCENCA"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  EXPECT_FALSE(SameText("ñ", "Ñ"));  // ASCII only, as the original
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_LT(CompareText("a", "_"), 0);  // compared as capitals: 'A' < '_'
  EXPECT_LT(CompareStr("B", "a"), 0);
  // "é" starts with the byte 0xC3, 195 against 122 for 'z'; as a signed char it would be negative
  // and sort first.
  EXPECT_GT(CompareStr("é", "z"), 0);  // bytes, unsigned
  EXPECT_EQ(CompareStr("x", "x"), 0);
}

TEST(Strings, StringReplace) {
  struct Case {
    const char *s, *from, *to;
    unsigned flags;
    const char* want;
  } cases[] = {
      {"a-b-c", "-", "+", rfNone, "a+b-c"},
      {"a-b-c", "-", "+", rfReplaceAll, "a+b+c"},
      {"Where x WHERE y", "where", "AND", rfReplaceAll | rfIgnoreCase, "AND x AND y"},
      {"Where x", "where", "AND", rfReplaceAll, "Where x"},
      {"aaa", "aa", "b", rfReplaceAll, "ba"},
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"ÁRBOL árbol", "árbol", "x", rfReplaceAll | rfIgnoreCase, "x x"},
      {"ab", "b", "bb", rfReplaceAll, "abb"},
  };
  // The search goes on behind each match: "aaa" gives "b" and a left-over "a", and in "ab" the new
  // "bb" is not searched again, which would never end. An empty search text changes nothing.
  for (const auto& c : cases)
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.want) << c.s << " / " << c.from;
}

TEST(Strings, QuotedStrPosCopyStringOfChar) {
  EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(StringOfChar('0', 3), "000");
  EXPECT_EQ(StringOfChar('0', -1), "");
}

// Copy's clamping, checked against the oracle's run-time library.
TEST(Strings, CopyClampsAsTheOriginal) {
  // A start below 1 counts as 1 without shortening the count: (-5, 2) gives "ab". In (3,
  // 2147483647) start plus count would overflow an int, so the count has to be limited to what is
  // left.
  const std::pair<int, int> args[] = {{1, 3}, {0, 2}, {-5, 2}, {4, 10}, {6, 1}, {7, 1},
                                      {2, 0}, {2, -1}, {3, 2147483647}, {1, 6}};
  std::string expect;
  for (auto [i, n] : args) expect += "[" + Copy("abcdef", i, n) + "]";
  EXPECT_EQ(expect, "[abc][ab][ab][def][f][][][][cdef][abcdef]");

  ZEN_REQUIRE_FPC();
  std::string prog = "program p;\nbegin\n";
  for (auto [i, n] : args)
    prog += "  Write('[', Copy('abcdef', " + std::to_string(i) + ", " + std::to_string(n) + "), ']');\n";
  prog += "  WriteLn;\nend.\n";
  auto out = zentest::RunFpc(prog);
  ASSERT_TRUE(out && out->size() == 1);
  EXPECT_EQ((*out)[0], expect);
}

TEST(Strings, FileNameParts) {
  struct Case {
    const char *name, *path, *dir, *file, *ext;
  } cases[] = {
      {"c:\\Zenvar\\Version\\textos.ini", "c:\\Zenvar\\Version\\", "c:\\Zenvar\\Version",
       "textos.ini", ".ini"},
      {"C:\\tmp\\log", "C:\\tmp\\", "C:\\tmp", "log", ""},
      {"C:\\log.txt", "C:\\", "C:\\", "log.txt", ".txt"},
      {"C:log.txt", "C:", "C:", "log.txt", ".txt"},
      {"/tmp/a.b/file", "/tmp/a.b/", "/tmp/a.b", "file", ""},
      {"D:\\out\\", "D:\\out\\", "D:\\out", "", ""},
      {"\\x.pdf", "\\", "\\", "x.pdf", ".pdf"},
      {"name.tar.gz", "", "", "name.tar.gz", ".gz"},
      {"dir\\sub/mixed.TXT", "dir\\sub/", "dir\\sub", "mixed.TXT", ".TXT"},
  };
  // Backslash, slash and colon all end the path part. ExtractFileDir drops the closing separator
  // except at a root or a bare drive, as in "C:\" and "C:". A dot counts as an extension only
  // after the last separator, so "/tmp/a.b/file" has none.
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
  EXPECT_EQ(ChangeFileExt("C:\\tmp\\log.txt", ".pdf"), "C:\\tmp\\log.pdf");
  EXPECT_EQ(ChangeFileExt("C:\\tmp.d\\log", ".pdf"), "C:\\tmp.d\\log.pdf");
  EXPECT_EQ(ChangeFileExt("a.b.c", ""), "a.b");
}

TEST(Strings, TrailingPathDelimiter) {
  struct Case {
    const char *in, *with, *without;
  } cases[] = {
      {"D:\\out", "D:\\out\\", "D:\\out"},
      {"D:\\out\\", "D:\\out\\", "D:\\out"},
      {"/tmp/out", "/tmp/out/", "/tmp/out"},
      {"/tmp/out/", "/tmp/out/", "/tmp/out"},
      {"/tmp\\out", "/tmp\\out\\", "/tmp\\out"},
      {"relative", "relative\\", "relative"},
      {"", "\\", ""},
  };
  // A slash is added when the text has a slash and no backslash; "/tmp\out", "relative" and the
  // empty text get a backslash. A delimiter already there is not doubled.
  for (const auto& c : cases) {
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.in), c.with) << c.in;
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.in), c.without) << c.in;
  }
}
