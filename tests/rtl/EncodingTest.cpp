#include <gtest/gtest.h>

#include "platform/rtl/Encoding.h"

using namespace rtl;

TEST(Encoding, Utf16BothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"Año Ñandú €", u"Año Ñandú €"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
      {"Reporte Cadena de Encargos", u"Reporte Cadena de Encargos"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b\xC3"), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate is malformed
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
}

TEST(Encoding, AnsiCodePage) {
  struct Case {
    std::string utf8, ansi;
  } cases[] = {
      {"Año", "A\xF1o"},
      {"€ “x” – Š ž Ÿ", "\x80 \x93x\x94 \x96 \x8A \x9E \x9F"},
      {"ÿ þ ß", "\xFF \xFE \xDF"},
      {"Ł α ж 😀", "? ? ? ?"},  // no code in the code page
      {"bad\xFF", "bad?"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi) << c.utf8;

  // Every byte has a character and comes back as itself.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
  EXPECT_EQ(AnsiToUtf8("\x81\x8D"), "\xC2\x81\xC2\x8D");

  EXPECT_EQ(AnsiRoundTrip("Compañía “Uno” — Łódź"), "Compañía “Uno” — ?ód?");
}

TEST(Encoding, Base64BothWays) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {std::string("\0\xFF\xFE", 3), "AP/+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.text;
    std::string back = "stale";
    ASSERT_TRUE(Base64Decode(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes) << c.text;
  }
  std::string bytes;
  EXPECT_TRUE(Base64Decode("Zm9v\r\n Yg==", bytes));  // line breaks and blanks between groups
  EXPECT_EQ(bytes, "foob");
  EXPECT_FALSE(Base64Decode("Zm9v*", bytes));
}

TEST(Encoding, CharacterPositions) {
  const std::string s = "añ€😀b";  // 1, 2, 3, 4 and 1 bytes
  EXPECT_EQ(Utf8Length(s), 5u);
  const size_t starts[] = {0, 1, 3, 6, 10, 11, 11};
  for (size_t k = 0; k < std::size(starts); ++k) EXPECT_EQ(Utf8Offset(s, k), starts[k]) << k;
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("\x80" "a"), 1u);  // a stray continuation byte begins nothing
}
