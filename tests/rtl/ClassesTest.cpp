#include <gtest/gtest.h>

#include "platform/rtl/Classes.h"
#include "tests/support/FpcOracle.h"
#include "tests/support/TempDir.h"

using namespace rtl;

namespace {
std::vector<std::string> Lines(const TStrings& l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

std::string PascalLiteral(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += "''";
    else if (static_cast<unsigned char>(c) < 32) r += "'#" + std::to_string(int(c)) + "'";
    else r += c;
  }
  return r + "'";
}
}  // namespace

TEST(StringList, IndexErrorsNameTheIndex) {
  TStringList l;
  l.Add("a");
  try {
    (void)l[1];
    FAIL() << "no error";
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
  EXPECT_THROW(l.Delete(-1), EListError);
  EXPECT_THROW(l.Insert(3, "x"), EStringListError);
  l.Insert(1, "b");
  l.Insert(0, "z");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"z", "a", "b"}));
  EXPECT_EQ(l.IndexOf("A"), 1);
  EXPECT_EQ(l.IndexOf("q"), -1);
  l.Clear();
  EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, TextSplitsEveryLineBreakKind) {
  TStringList l;
  l.SetText("uno\r\ndos\nthree\rfour\r\n\r\nlast");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"uno", "dos", "three", "four", "", "last"}));
  EXPECT_EQ(l.Text(), "uno\r\ndos\r\nthree\r\nfour\r\n\r\nlast\r\n");
  l.SetText("a\r\n");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"a"}));
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  l.SetText("Formato=dd/mm/yyyy\nMSSQL=65\nplain\nurl=a=b");
  EXPECT_EQ(l.Values("mssql"), "65");
  EXPECT_EQ(l.Values("url"), "a=b");
  EXPECT_EQ(l.Values("plain"), "");
  EXPECT_EQ(l.IndexOfName("FORMATO"), 0);
  EXPECT_EQ(l.Names(2), "");
  EXPECT_EQ(l.Names(3), "url");
  EXPECT_EQ(l.ValueFromIndex(0), "dd/mm/yyyy");
  l.SetValues("MSSQL", "70");
  l.SetValues("new", "1");
  l.SetValues("Formato", "");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"MSSQL=70", "plain", "url=a=b", "new=1"}));
}

TEST(StringList, SortedListsAndDuplicates) {
  TStringList l;
  l.SetSorted(true);
  for (const char* s : {"pera", "Manzana", "uva", "PERA", "banana"}) l.Add(s);
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"banana", "Manzana", "pera", "uva"}));
  EXPECT_EQ(l.IndexOf("UVA"), 3);
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  l.Duplicates = TDuplicates::dupError;
  EXPECT_THROW(l.Add("Banana"), EStringListError);
  l.Duplicates = TDuplicates::dupAccept;
  l.Add("Banana");
  EXPECT_EQ(l.Count(), 5);
  int at = -1;
  EXPECT_TRUE(l.Find("banana", at));
  EXPECT_EQ(at, 0);
  EXPECT_FALSE(l.Find("cereza", at));
  EXPECT_EQ(at, 2);
}

TEST(StringList, ObjectsTravelWithTheirStrings) {
  int a = 1, b = 2;
  TStringList l;
  l.AddObject("a", &a);
  l.AddObject("b", &b);
  l.Exchange(0, 1);
  EXPECT_EQ(l.Objects(0), &b);
  EXPECT_EQ(l.IndexOfObject(&a), 1);
  TStringList copy(l);
  EXPECT_EQ(copy[1], "a");
  EXPECT_EQ(copy.Objects(1), &a);
}

// Both directions of comma text, with the oracle's run-time library as the
// judge: it follows the original's quoting rules.
TEST(StringList, CommaTextAgreesWithTheOracle) {
  const std::vector<std::vector<std::string>> lists = {
      {"1", "2", "30"},
      {"Empresa Uno", "Dos, S.A.", "Say \"hi\"", ""},
      {""},
      {"a\tb", "", "c"},
      {"única", "ñandú"},
  };
  const std::vector<std::string> texts = {
      "1,2,3",
      "uno dos,tres",
      "\"Empresa Uno\",\"Dos, S.A.\",x",
      "\"a \"\"b\"\"\",c",
      "  a , b  ,",
      ",a,,b",
      "\"unclosed, rest",
      "\"\"",
      "a\tb",
  };
  std::vector<std::string> ours;
  for (const auto& list : lists) {
    TStringList l;
    for (const auto& s : list) l.Add(s);
    ours.push_back(l.CommaText());
  }
  for (const auto& t : texts) {
    TStringList l;
    l.SetCommaText(t);
    std::string shown = std::to_string(l.Count());
    for (const auto& s : Lines(l)) shown += "|" + s;
    ours.push_back(shown);
  }
  // A fixed sample so the rules hold without the oracle too.
  EXPECT_EQ(ours[1], "\"Empresa Uno\",\"Dos, S.A.\",\"Say \"\"hi\"\"\",");
  EXPECT_EQ(ours[2], "\"\"");
  EXPECT_EQ(ours[lists.size() + 1], "3|uno|dos|tres");
  EXPECT_EQ(ours[lists.size() + 4], "3|a|b|");

  ZEN_REQUIRE_FPC();
  std::string prog = "program p;\nuses Classes;\nvar l: TStringList; i: Integer;\nbegin\n"
                     "  l := TStringList.Create;\n";
  for (const auto& list : lists) {
    prog += "  l.Clear;\n";
    for (const auto& s : list) prog += "  l.Add(" + PascalLiteral(s) + ");\n";
    prog += "  WriteLn(l.CommaText);\n";
  }
  for (const auto& t : texts) {
    prog += "  l.CommaText := " + PascalLiteral(t) + ";\n";
    prog += "  Write(l.Count);\n  for i := 0 to l.Count - 1 do Write('|', l[i]);\n  WriteLn;\n";
  }
  prog += "  l.Free;\nend.\n";
  auto out = zentest::RunFpc(prog);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, ours);
}

TEST(StringList, DelimitedTextWithOwnDelimiterAndStrictness) {
  TStringList l;
  l.Delimiter = ';';
  l.QuoteChar = '\'';
  l.SetDelimitedText("a b;'c;d';e");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"a", "b", "c;d", "e"}));
  EXPECT_EQ(l.DelimitedText(), "a;b;'c;d';e");
  l.StrictDelimiter = true;
  l.SetDelimitedText(" a b ;c");
  EXPECT_EQ(Lines(l), (std::vector<std::string>{" a b ", "c"}));
  EXPECT_EQ(l.DelimitedText(), " a b ;c");
  // Comma text keeps its own delimiter whatever the list's is.
  l.StrictDelimiter = false;
  EXPECT_EQ(l.CommaText(), "\" a b \",c");
}

TEST(StringList, FilesRoundTripInUtf8) {
  zentest::TempDir dir;
  TStringList l;
  l.Add("Código\tNombre");
  l.Add("1\tAñez");
  l.SaveToFile(dir.file("out.txt"));
  EXPECT_EQ(zentest::ReadFile(dir.file("out.txt")), "Código\tNombre\r\n1\tAñez\r\n");

  TStringList back;
  back.LoadFromFile(dir.file("out.txt"));
  EXPECT_EQ(Lines(back), Lines(l));
  EXPECT_THROW(back.LoadFromFile(dir.file("missing.txt")), EFOpenError);
  EXPECT_THROW(l.SaveToFile(dir.file("no/such/folder/x.txt")), EStreamError);
}
