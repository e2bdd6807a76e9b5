/*
 * Checks number formatting and parsing against expected texts written out here, including forms
 * that Free Pascal treats differently. Masks go through FormatFloat, single numbers through
 * FloatToStr and the parsing functions, and argument lists through Format. Calls without a
 * settings argument use the process-wide settings, which some tests change. Many constants carry
 * the L suffix because rounding can depend on the value arriving as long double.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

using namespace rtl;

namespace {
// Lets a test assign to FormatSettings() freely, since TearDown undoes it even when an assertion
// ends the test early.
class NumberFormat : public ::testing::Test {
 protected:
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

// Both separators change together; otherwise the comma would stand for decimals and thousands at
// once.
TFormatSettings CommaDecimals() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  return fs;
}
}  // namespace

TEST_F(NumberFormat, MaskSectionsAndSigns) {
  // Halves are rounded away from zero, so -2.5 gives -3. Rounding happens twice:
  // 0.4999999999999999999 becomes 0.5 at 18 digits and then 1. The double nearest 1.005 is
  // 1.00499999999999989 at 18 digits, so it ends as 1.00 where the long double gives 1.01.
  struct Case {
    const char* mask;
    long double value;
    const char* text;
  } cases[] = {
      // A negative value that rounds to zero has no minus sign.
      {"0", -0.4L, "0"},
      {"0.00", -0.001L, "0.00"},
      {"#", -0.4L, ""},
      {"#,##0.00", -0.004L, "0.00"},
      // The negative section writes its own sign, even for a value that rounds to zero.
      {"0.0;(0.0)", -0.01L, "(0.0)"},
      {"0.0;(0.0)", -2.25L, "(2.3)"},
      // Empty negative or zero sections fall back to the positive one.
      {"0;;", -2.5L, "-3"},
      {"0;;", 0, "0"},
      {"0.00;;'cero'", 0, "cero"},
      {"0.00;;'cero'", 0.001L, "0.00"},
      // An empty mask, or more integer digits than 18, give the general form.
      {"", 1.5L, "1.5"},
      {";0", -2, "-2"},
      {"0", 1e19L, "1E19"},
      {"#,##0", 1e17L, "100,000,000,000,000,000"},
      // The value is taken to 18 significant digits before the mask rounds it.
      {"0", 0.4999999999999999999L, "1"},
      {"0.00", 1.005L, "1.01"},
      {"0.00", static_cast<double>(1.005), "1.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.text) << c.mask << " " << static_cast<double>(c.value);
}

TEST_F(NumberFormat, SeparatorsComeFromTheSettings) {
  const TFormatSettings fs = CommaDecimals();
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891L, fs), "1.234.567,89");
  EXPECT_EQ(FloatToStr(1.5L, fs), "1,5");
  EXPECT_EQ(FloatToStr(1.5e20L, fs), "1,5E20");
  EXPECT_EQ(StrToFloat("1,5", fs), 1.5L);
  long double v = 0;
  // The point separates thousands under fs, but reading does not skip it: the text is refused and
  // not taken as 15.
  EXPECT_FALSE(TryStrToFloat("1.5", v, fs));

  FormatSettings() = fs;  // the process-wide settings are the default
  EXPECT_EQ(FormatFloat("0.00", 2.5L), "2,50");
  EXPECT_EQ(FloatToStr(0.25L), "0,25");
  // Blanks on both sides are accepted for floats, while StrToInt refuses a trailing one.
  EXPECT_EQ(StrToFloat(" 2,75 "), 2.75L);
}

TEST_F(NumberFormat, ReadingFloats) {
  long double v = 0;
  // A text is taken whole or not at all, so 1e is not read as 1. The last one is too large even
  // for a long double.
  for (const char* bad : {".", "1e", "e5", "+", "1,000", "\t2", "1 e5", "1e99999"})
    EXPECT_FALSE(TryStrToFloat(bad, v)) << "[" << bad << "]";
  EXPECT_EQ(StrToFloat("-1.5e+2"), -150.0L);
  EXPECT_EQ(StrToFloat("0.1"), 0.1L);  // correctly rounded, as the literal
  // Chooses the overload for double, which has its own range check: 1e400 below would still fit an
  // 80-bit long double.
  double d = 0;
  EXPECT_TRUE(TryStrToFloat("2.5", d));
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(TryStrToFloat("1e400", d));  // beyond a double
  try {
    StrToFloat("12,5");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12,5' is not a valid floating point value");
  }
}

TEST_F(NumberFormat, ReadingIntegers) {
  // Forms Free Pascal takes and the original refuses: overflow, other bases, tabs.
  int32_t i = 0;
  // $100000000 and 4294967296 are both 2 to the power 32, whose low 32 bits are zero; they must be
  // refused and not wrap round to 0.
  for (const char* bad : {"2147483648", "-2147483649", "$100000000", "4294967296", "\t5", "&17",
                          "%101", "1 ", "+-1"})
    EXPECT_FALSE(TryStrToInt(bad, i)) << "[" << bad << "]";
  EXPECT_EQ(StrToInt("$80000000"), INT32_MIN);  // hexadecimal fills every bit
  int64_t l = 0;
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", l));
  EXPECT_EQ(l, INT64_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  // One above INT64_MAX is refused in decimal, yet sixteen F digits on the next line are accepted
  // as the bit pattern of -1.
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", l));
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64(" 0x10"), 16);
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  EXPECT_EQ(StrToIntDef("-8", 7), -8);
  try {
    StrToInt("12 ");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12 ' is not a valid integer value");
  }
  EXPECT_THROW(StrToInt64(""), EConvertError);
}

TEST_F(NumberFormat, IntegerTexts) {
  EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
  // The second argument is a least number of digits, filled with zeros on the left. It does not
  // shorten a longer number, and zero still gets one digit.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x12345, 2), "12345");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(UINT64_MAX, 1), "FFFFFFFFFFFFFFFF");
}

TEST_F(NumberFormat, RoundingFunctions) {
  // Round takes a half to the even neighbour, 2.5 to 2 and 3.5 to 4, unlike FormatFloat. The last
  // value does not fit the 53 bits of a double, so it fails if the argument passes through one on
  // the way.
  struct Case {
    long double v;
    int64_t round, trunc;
  } cases[] = {{2.5L, 2, 2},   {3.5L, 4, 3},    {-2.5L, -2, -2}, {-3.5L, -4, -3},
               {2.4999L, 2, 2}, {2.6L, 3, 2},   {-2.6L, -3, -2}, {0.5L, 0, 0},
               {1.5L, 2, 1},   {-0.5L, 0, 0},   {9007199254740993.5L, 9007199254740994, 9007199254740993}};
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.v), c.round) << static_cast<double>(c.v);
    EXPECT_EQ(Trunc(c.v), c.trunc) << static_cast<double>(c.v);
  }
  EXPECT_EQ(Int(-2.7L), -2.0L);
  // 2.7 has no exact binary form, so a tolerance is needed; 3.25 has one and can be compared
  // exactly.
  EXPECT_NEAR(static_cast<double>(Frac(-2.7L)), -0.7, 1e-15);
  EXPECT_EQ(Frac(3.25L), 0.25L);
  // Neither value has an int64_t to return, so an exception is required in place of some arbitrary
  // number.
  EXPECT_THROW(Round(1e30L), EInvalidOp);
  EXPECT_THROW(Trunc(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
}

TEST_F(NumberFormat, FormatRefusesWhatItCannotWrite) {
  // Argument types are not converted: %d refuses 1.5 and the text 12, and %f refuses the integer
  // 1. Running out of arguments has a message of its own, as when the third %s finds only two
  // texts.
  struct Case {
    std::function<std::string()> call;
    const char* message;
  } cases[] = {
      {[] { return Format("%d", {1.5}); }, "Format '%d' invalid or incompatible with argument"},
      {[] { return Format("%f", {1}); }, "Format '%f' invalid or incompatible with argument"},
      {[] { return Format("%s items", {1}); },
       "Format '%s items' invalid or incompatible with argument"},
      {[] { return Format("%d", {"12"}); }, "Format '%d' invalid or incompatible with argument"},
      {[] { return Format("%k", {1}); }, "Format '%k' invalid or incompatible with argument"},
      {[] { return Format("100%", {}); }, "Format '100%' invalid or incompatible with argument"},
      {[] { return Format("%s%s_%s%s", {"a", "b"}); }, "No argument for format '%s%s_%s%s'"},
      // The message quotes at most 31 characters of the format.
      {[] { return Format("%d and a long tail that goes on and on", {}); },
       "No argument for format '%d and a long tail that goes on'"},
  };
  for (const Case& c : cases) {
    try {
      // The call runs before the failure is recorded, so an exception skips the report; a call
      // that returns is reported with its text, and the loop goes on.
      ADD_FAILURE() << c.call();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

TEST_F(NumberFormat, FormatFloatsAndMoney) {
  // The precision of %e counts all digits and not just the decimals: %.3e writes -1234.5 as
  // -1.23E+003.
  EXPECT_EQ(Format("%e|%.3e|%e", {1234.5, -1234.5, 0.0}),
            "1.23450000000000E+003|-1.23E+003|0.00000000000000E+000");
  EXPECT_EQ(Format("%.2f|%d", {Variant::FromDate(1.5), int64_t{1} << 40}), "1.50|1099511627776");
  Currency c;
  c.Scaled = 12345;  // 1.2345
  EXPECT_EQ(Format("%.3f", {c}), "1.235");

  // A reference to the process-wide settings, so the assignments below take effect in the Format
  // calls that follow them.
  TFormatSettings& fs = FormatSettings();
  EXPECT_EQ(Format("%m|%m|%.0m", {1234.5, -1234.5, 2.5}), "$1,234.50|-$1,234.50|$3");
  fs.CurrencyString = "Bs.";
  // Format 2 writes symbol, blank, amount. Negative format 12 puts the minus behind the blank, as
  // in Bs. -0,50.
  fs.CurrencyFormat = 2;
  fs.NegCurrFormat = 12;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  EXPECT_EQ(Format("%m|%m|%n", {1234.5, -0.5, 1234.5}), "Bs. 1.234,50|Bs. -0,50|1.234,50");
  // Widths and precisions of texts count characters, not bytes.
  EXPECT_EQ(Format("[%5s|%.2s]", {"año", "ñandú"}), "[  año|ña]");
}
