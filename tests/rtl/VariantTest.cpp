/*
 * Pins what a Variant does on its own, with the expected values written out: the type code each
 * constructor picks, conversions, comparisons, and arrays as values. Many conversions run through
 * tables in which Outcome turns a result or a raised error into one text, so a row states either
 * in the same field. Tests that depend on separators or date formats use the VariantFormat
 * fixture, because those settings are shared and one test changes them.
 */
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// What a conversion gave: its text, or the class and message of what it raised.
template <class F>
std::string Outcome(F&& f) {
  // The "= " in front keeps a result apart from an error and makes an empty text visible: Null
  // through VarToStr gives "= ".
  try {
    return "= " + f();
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
}

struct Case {
  Variant in;
  std::string want;
};

void CheckTable(const char* what, const std::vector<Case>& cases,
                const std::function<std::string(const Variant&)>& conv) {
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Outcome([&] { return conv(cases[i].in); }), cases[i].want)
        << what << ", case " << i << " (type " << cases[i].in.VarType() << ")";
}

// Goes through FromDouble, so the amount is already rounded to ten-thousandths: Cur(2.5) holds
// 25000.
Variant Cur(double v) { return Variant(Currency::FromDouble(v)); }

const std::string kCast = "EVariantTypeCastError: Could not convert variant of type ";
const std::string kOver = "EVariantOverflowError: Overflow while converting variant of type ";

// Starts each test from the default settings and restores them afterwards, also when the body
// fails halfway, as it could after switching the separator to a comma.
class VariantFormat : public ::testing::Test {
 protected:
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

}  // namespace

// The C++ argument type decides the code, so literals matter: 1 is an Integer (3), 1LL an Int64
// (20), and 'D' a text (258), not a number. A long double gets the code for Double. The codes
// stand here as plain numbers, so a changed constant would be noticed. 0x200C is the array flag
// 0x2000 with the element code 12.
TEST(Variant, ConstructorsKeepTheTypeCodes) {
  const std::vector<std::pair<Variant, TVarType>> cases = {
      {Variant(), 0},
      {Variant::Null(), 1},
      {Variant(int16_t{1}), 2},
      {Variant(1), 3},
      {Variant(1.5f), 4},
      {Variant(1.5), 5},
      {Variant(1.5L), 5},
      {Variant(Currency{15000}), 6},
      {Variant::FromDate(2.5), 7},
      {Variant::FromOleStr("x"), 8},
      {Variant(true), 11},
      {Variant(int8_t{1}), 16},
      {Variant(uint8_t{1}), 17},
      {Variant(uint16_t{1}), 18},
      {Variant(uint32_t{1}), 19},
      {Variant(int64_t{1}), 20},
      {Variant(1LL), 20},
      {Variant(uint64_t{1}), 21},
      {Variant::FromAnsiString("x"), 256},
      {Variant("x"), 258},
      {Variant(std::string("x")), 258},
      {Variant('D'), 258},
      {Variant::CreateArray(0, 1), 0x200C},
      {Variant::ArrayOf({1, "a"}), 0x200C},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].first.VarType(), cases[i].second) << "case " << i;

  EXPECT_TRUE(Variant(uint64_t{1}).IsNumeric());
  EXPECT_TRUE(Cur(1).IsNumeric());
  EXPECT_FALSE(Variant(true).IsNumeric());
  EXPECT_FALSE(Variant::FromDate(1).IsNumeric());
  EXPECT_TRUE(Variant(true).IsOrdinal());
  EXPECT_FALSE(Variant(1.0).IsOrdinal());
  EXPECT_TRUE(Variant::FromAnsiString("").IsStr());
  EXPECT_TRUE(VarIsClear(Variant::Null()));
  EXPECT_EQ(Variant('D').AsString(), "D");
}

// Fractions round to the nearest integer with ties to even, also when they come from a currency or
// a text: "12.5" gives 12 like the double. The Boolean True is -1, but the text "True" is no
// number and raises. NaN has no integer value and is reported as an overflow.
TEST_F(VariantFormat, ToInteger) {
  CheckTable("AsInteger",
             {
                 {Variant(), "= 0"},
                 {Variant(true), "= -1"},
                 {Variant(false), "= 0"},
                 {Variant(int64_t{-2147483648LL}), "= -2147483648"},
                 {Variant(12.5), "= 12"},  // halves go to even
                 {Variant(13.5), "= 14"},
                 {Variant(-12.5), "= -12"},
                 {Variant(12.7f), "= 13"},
                 {Cur(2.5), "= 2"},
                 {Cur(3.5), "= 4"},
                 {Cur(-3.5), "= -4"},
                 {Variant::FromDate(2.75), "= 3"},
                 {Variant("12.7"), "= 13"},
                 {Variant("12.5"), "= 12"},
                 {Variant("-7"), "= -7"},
                 {Variant("$1F"), "= 31"},
                 {Variant("True"), kCast + "(UnicodeString) into type (Integer)"},
                 {Variant::Null(), kCast + "(Null) into type (Integer)"},
                 {Variant("abc"), kCast + "(UnicodeString) into type (Integer)"},
                 {Variant(""), kCast + "(UnicodeString) into type (Integer)"},
                 {Variant::FromOleStr("1z"), kCast + "(OleStr) into type (Integer)"},
                 {Variant::ArrayOf({1}), kCast + "(Array Variant) into type (Integer)"},
                 // Out of range fails instead of wrapping round.
                 {Variant(3e10), kOver + "(Double) into type (Integer)"},
                 {Variant("99999999999"), kOver + "(UnicodeString) into type (Integer)"},
                 {Variant(uint32_t{4294967295u}), kOver + "(LongWord) into type (Integer)"},
                 {Variant(std::numeric_limits<double>::quiet_NaN()), kOver + "(Double) into type (Integer)"},
             },
             [](const Variant& v) { return std::to_string(v.AsInteger()); });
}

TEST_F(VariantFormat, ToNarrowAndWideIntegers) {
  EXPECT_EQ(Variant(-32768).AsSmallInt(), -32768);
  EXPECT_THROW(Variant(70000).AsSmallInt(), EVariantOverflowError);
  EXPECT_THROW(Variant(128).AsShortInt(), EVariantOverflowError);
  // The range is checked after rounding: 255.4 becomes 255 and fits.
  EXPECT_EQ(Variant(255.4).AsByte(), 255);
  EXPECT_THROW(Variant(300).AsByte(), EVariantOverflowError);
  EXPECT_THROW(Variant(-1).AsWord(), EVariantOverflowError);
  EXPECT_THROW(Variant(-1).AsLongWord(), EVariantOverflowError);
  EXPECT_THROW(Variant(-1).AsUInt64(), EVariantOverflowError);
  // 2^64 - 1 is above the Int64 maximum of 2^63 - 1; taken over bit by bit it would turn into -1.
  EXPECT_THROW(Variant(std::numeric_limits<uint64_t>::max()).AsInt64(), EVariantOverflowError);
  EXPECT_EQ(Variant(std::numeric_limits<uint64_t>::max()).AsUInt64(), std::numeric_limits<uint64_t>::max());
  // The smallest Int64 has no positive counterpart, so reading the digits first and negating
  // afterwards would overflow.
  EXPECT_EQ(Variant("-9223372036854775808").AsInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_THROW(Variant(9.3e18).AsInt64(), EVariantOverflowError);
  // True keeps all bits set in an unsigned kind, as the original does.
  EXPECT_EQ(Variant(true).AsByte(), 255);
  // The integer -1 raises for a LongWord above, while True gives its 32 set bits, 4294967295.
  EXPECT_EQ(Variant(true).AsLongWord(), 4294967295u);
}

TEST_F(VariantFormat, ToDoubleUsesTheDecimalSeparator) {
  CheckTable("AsDouble",
             {
                 {Variant(), "= 0"},
                 {Variant(true), "= -1"},
                 {Variant(int64_t{1} << 53), "= 9007199254740992"},
                 {Cur(1.2345), "= 1.2345"},
                 {Variant::FromDate(2.5), "= 2.5"},
                 {Variant("1.5"), "= 1.5"},
                 {Variant("false"), kCast + "(UnicodeString) into type (Double)"},
                 {Variant::Null(), kCast + "(Null) into type (Double)"},
                 {Variant("abc"), kCast + "(UnicodeString) into type (Double)"},
                 {Variant::FromAnsiString("1x"), kCast + "(String) into type (Double)"},
             },
             [](const Variant& v) {
               // Sixteen digits print 1.2345 without the noise of its binary form and still show
               // all of 9007199254740992, which is 2^53.
               char buf[40];
               std::snprintf(buf, sizeof buf, "%.16g", v.AsDouble());
               return std::string(buf);
             });
  // The separator is read when the conversion runs: now "1,5" is a number, and "1.5" raises rather
  // than being cut to 1.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(Variant("1,5").AsDouble(), 1.5);
  EXPECT_THROW(Variant("1.5").AsDouble(), EVariantTypeCastError);
  EXPECT_FLOAT_EQ(Variant("2,25").AsSingle(), 2.25f);
  EXPECT_THROW(Variant(1e300).AsSingle(), EVariantOverflowError);
}

// A number other than zero is true, tested without narrowing it first: 0.1 would round to 0 as an
// integer, and the low 32 bits of 2^40 are all zero. A text may be True or False in any case, or a
// number; a word such as "yes" raises.
TEST_F(VariantFormat, ToBoolean) {
  CheckTable("AsBoolean",
             {
                 {Variant(), "= 0"},
                 {Variant(0), "= 0"},
                 {Variant(-1), "= 1"},
                 {Variant(2), "= 1"},
                 {Variant(0.0), "= 0"},
                 {Variant(0.1), "= 1"},
                 {Cur(0), "= 0"},
                 {Variant(uint64_t{1} << 40), "= 1"},
                 {Variant("True"), "= 1"},
                 {Variant("FALSE"), "= 0"},
                 {Variant("5"), "= 1"},
                 {Variant("0"), "= 0"},
                 {Variant("yes"), kCast + "(UnicodeString) into type (Boolean)"},
                 {Variant::Null(), kCast + "(Null) into type (Boolean)"},
             },
             [](const Variant& v) { return std::to_string(v.AsBoolean()); });
}

TEST_F(VariantFormat, ToText) {
  // The whole part counts days and the fraction is the time of day: 13:05 is 785 of 1440 minutes,
  // about 0.5451.
  const double when = EncodeDate(2020, 2, 1) + EncodeTime(13, 5, 0, 0);
  // Fractions and dates are expected to equal what FloatToStr and DateTimeToStr give, so the rows
  // hold for whatever format is the default. The single is widened before it is printed, as 1.1f
  // is not the same number as 1.1.
  CheckTable("VarToStr",
             {
                 {Variant(), "= "},
                 {Variant::Null(), "= "},
                 {Variant(true), "= True"},
                 {Variant(false), "= False"},
                 {Variant(-42), "= -42"},
                 {Variant(std::numeric_limits<uint64_t>::max()), "= 18446744073709551615"},
                 {Variant(0.1), "= " + FloatToStr(0.1)},
                 {Variant(1.1f), "= " + FloatToStr(static_cast<long double>(1.1f))},
                 {Cur(2.5), "= " + FloatToStr(2.5)},
                 {Variant::FromDate(when), "= " + DateTimeToStr(when)},
                 {Variant::FromOleStr("ñandú"), "= ñandú"},
                 {Variant::ArrayOf({1}), kCast + "(Array Variant) into type (UnicodeString)"},
             },
             [](const Variant& v) { return VarToStr(v); });
  EXPECT_EQ(VarToStrDef(Variant::Null(), "-"), "-");
  EXPECT_EQ(VarToStrDef(Variant(0), "-"), "0");
  try {
    // VarToStr gives an empty text for Null, but a direct AsString raises. ADD_FAILURE is needed
    // because the catch would simply be skipped if nothing were raised.
    Variant::Null().AsString();
    ADD_FAILURE() << "Null as a string must raise";
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message, "Could not convert variant of type (Null) into type (UnicodeString)");
  }
}

TEST_F(VariantFormat, ToDateTimeReadsTheShortDateFormat) {
  // The short format puts the day first here: this is 1 February, not 2 January. The same day as a
  // plain day count is 43862.
  EXPECT_DOUBLE_EQ(Variant("01/02/2020").AsDateTime(), EncodeDate(2020, 2, 1));
  EXPECT_DOUBLE_EQ(Variant(43862).AsDateTime(), 43862.0);
  try {
    Variant("31/02/2020").AsDateTime();
    ADD_FAILURE() << "an impossible date must raise";
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message, "Could not convert variant of type (UnicodeString) into type (Date)");
  }
  EXPECT_THROW(Variant::Null().AsDateTime(), EVariantTypeCastError);
}

TEST(Variant, CurrencyRoundsHalfToEvenAtFourDecimals) {
  const std::vector<std::pair<double, int64_t>> cases = {
      {1.23456789, 12346}, {0.00005, 0},  {0.00015, 1},   {0.00025, 2},
      {-0.00005, 0},       {1.00005, 10001}, {-1.23456789, -12346}, {900000000000000.0, 9000000000000000000},
  };
  for (const auto& [in, scaled] : cases) EXPECT_EQ(Currency::FromDouble(in).Scaled, scaled) << in;
  // 1e15 times 10000 is 1e19, past the Int64 maximum of about 9.22e18, while 900000000000000 in
  // the table still fits as 9e18.
  EXPECT_THROW(Currency::FromDouble(1e15), EVariantOverflowError);
  EXPECT_EQ(Variant(7).AsCurrency().Scaled, 70000);
  // 2^60 fits an Int64 by itself; it is the scaling by 10000 that overflows and must be caught.
  EXPECT_THROW(Variant(int64_t{1} << 60).AsCurrency(), EVariantOverflowError);
  EXPECT_EQ(Variant("12.34567").AsCurrency().Scaled, 123457);
}

// The result must carry the target's code as well as the value. varVariant leaves the type as it
// is, so 1 remains an Integer (3), while varEmpty and varNull drop the value. Null becomes Null
// but raises for Integer and OleStr, and a scalar is not wrapped into an array.
TEST_F(VariantFormat, AsTypeChangesTheCode) {
  struct Row {
    Variant in;
    TVarType to;
    std::string want;  // "= " type code and text, or the error
  };
  const std::vector<Row> rows = {
      {Variant("12"), varSmallint, "= 2 12"},
      {Variant(12.5), varInteger, "= 3 12"},
      {Variant("1.5"), varDouble, "= 5 1.5"},
      {Variant(1), varCurrency, "= 6 1"},
      {Variant(1), varDate, "= 7 " + DateTimeToStr(1)},
      {Variant(1), varOleStr, "= 8 1"},
      {Variant(1), varBoolean, "= 11 True"},
      {Variant(1), varVariant, "= 3 1"},
      {Variant(-1), varShortInt, "= 16 -1"},
      {Variant(1), varUInt64, "= 21 1"},
      {Variant(true), varString, "= 256 True"},
      {Variant(true), varUString, "= 258 True"},
      {Variant(7), varEmpty, "= 0 "},
      {Variant(7), varNull, "= 1 "},
      {Variant::Null(), varNull, "= 1 "},
      {Variant::Null(), varInteger, kCast + "(Null) into type (Integer)"},
      {Variant::Null(), varOleStr, kCast + "(Null) into type (OleStr)"},
      {Variant(1), varArray | varVariant, kCast + "(Integer) into type (Array Variant)"},
      {Variant(1), varDispatch, kCast + "(Integer) into type (Dispatch)"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Outcome([&] {
                const Variant out = VarAsType(r.in, r.to);
                return std::to_string(out.VarType()) + " " + VarToStr(out);
              }),
              r.want)
        << "to " << r.to;
}

// The array flag becomes the word "Array" before the element type, and a code with no name is
// printed as a dollar sign and hex digits: 0x0200 gives "$0200".
TEST(Variant, TypeNames) {
  const std::vector<std::pair<TVarType, std::string>> cases = {
      {varEmpty, "Empty"},       {varSmallint, "Smallint"}, {varOleStr, "OleStr"},
      {varBoolean, "Boolean"},   {varShortInt, "ShortInt"}, {varLongWord, "LongWord"},
      {varUInt64, "UInt64"},     {varString, "String"},     {varUString, "UnicodeString"},
      {0x0200, "$0200"},         {varArray | varVariant, "Array Variant"},
  };
  for (const auto& [vt, name] : cases) EXPECT_EQ(VarTypeAsText(vt), name);
}

TEST_F(VariantFormat, CompareAcrossKinds) {
  // Each row: a, b, then a = b, a < b and VarCompareValue(a, b) (E L G N).
  struct Row {
    Variant a, b;
    std::string want;
  };
  // A number against a text compares as numbers, so 10 is above "9", while two texts compare by
  // character and "10" is below "9". Null equals Null and sorts below the other values here, Empty
  // included, yet their relationship is N. Empty takes the other side's kind, so it equals 0, ""
  // and False, again with N. The largest UInt64 is above -1, although their bits are the same.
  const std::vector<Row> rows = {
      {Variant(1), Variant(1.0), "= 1 0 E"},
      {Variant(1), Variant(1.5), "= 0 1 L"},
      {Variant(uint8_t{200}), Variant(int16_t{-3}), "= 0 0 G"},
      {Variant(int64_t{9007199254740993}), Variant(int64_t{9007199254740992}), "= 0 0 G"},
      {Variant(std::numeric_limits<uint64_t>::max()), Variant(int64_t{-1}), "= 0 0 G"},
      {Cur(1.5), Variant(1.5), "= 1 0 E"},
      {Variant::FromDate(2.5), Variant(2.5), "= 1 0 E"},
      {Variant::FromDate(2.5), Variant(3), "= 0 1 L"},
      {Variant(true), Variant(-1), "= 1 0 E"},
      {Variant(true), Variant(false), "= 0 0 G"},
      {Variant(false), Variant("True"), "= 0 1 L"},
      {Variant(true), Variant("true"), "= 1 0 E"},
      {Variant("10"), Variant(10), "= 1 0 E"},
      {Variant(10), Variant("9"), "= 0 0 G"},
      {Variant("10.5"), Variant(10.5), "= 1 0 E"},
      {Variant("10"), Variant("9"), "= 0 1 L"},  // two texts compare as text
      {Variant("a"), Variant("A"), "= 0 0 G"},   // and case counts
      {Variant("a "), Variant("a"), "= 0 0 G"},
      {Variant::FromAnsiString("x"), Variant::FromOleStr("x"), "= 1 0 E"},
      {Variant("01/02/2020"), Variant::FromDate(EncodeDate(2020, 2, 1)), "= 1 0 E"},
      {Variant::Null(), Variant::Null(), "= 1 0 E"},
      {Variant::Null(), Variant(1), "= 0 1 N"},
      {Variant(1), Variant::Null(), "= 0 0 N"},
      {Variant::Null(), Variant(), "= 0 1 N"},
      {Variant::Null(), Variant(""), "= 0 1 N"},
      {Variant(), Variant(), "= 1 0 E"},
      {Variant(), Variant(0), "= 1 0 N"},
      {Variant(), Variant(""), "= 1 0 N"},
      {Variant(), Variant(-1), "= 0 0 N"},
      {Variant("a"), Variant(), "= 0 0 N"},
      {Variant(), Variant(false), "= 1 0 N"},
      {Variant("abc"), Variant(1), kCast + "(UnicodeString) into type (Double)"},
      {Variant(1), Variant("abc"), kCast + "(UnicodeString) into type (Double)"},
      {Variant(true), Variant("abc"), kCast + "(UnicodeString) into type (Boolean)"},
      {Variant::ArrayOf({1}), Variant::ArrayOf({1}), "EVariantInvalidOpError: Invalid variant operation"},
  };
  for (const Row& r : rows) {
    // The first comparison already raises for values that cannot be compared, so such a row
    // expects the error alone.
    EXPECT_EQ(Outcome([&] {
                const char* rel = "ELGN";
                return std::to_string(r.a == r.b) + " " + std::to_string(r.a < r.b) + " " +
                       rel[static_cast<int>(VarCompareValue(r.a, r.b))];
              }),
              r.want)
        << VarToStr(r.a.IsArray() ? Variant() : r.a) << " vs "
        << VarToStr(r.b.IsArray() ? Variant() : r.b);
  }
  // The other operators follow from the same order.
  EXPECT_TRUE(Variant::Null() <= Variant(1));
  EXPECT_FALSE(Variant(1) <= Variant::Null());
  EXPECT_TRUE(Variant(2) > Variant("1"));
  EXPECT_TRUE(Variant(2) >= Variant(2.0));
  EXPECT_TRUE(Variant(2) != Variant::Null());
  // Even an inequality raises when "x" cannot be read as a number, instead of answering true. The
  // cast marks the unused result as intended.
  EXPECT_THROW((void)(Variant("x") != Variant(1)), EVariantTypeCastError);
}

TEST(Variant, ArrayBoundsAndErrors) {
  // The arguments are the first and last index, not a length, and new elements start Empty.
  Variant a = VarArrayCreate(1, 3);
  EXPECT_EQ(VarArrayLowBound(a), 1);
  EXPECT_EQ(VarArrayHighBound(a), 3);
  EXPECT_EQ(a.ArrayLength(), 3);
  EXPECT_TRUE(a[1].IsEmpty());
  a[3] = "c";
  EXPECT_EQ(a[3].AsString(), "c");

  // Subtracting the low bound 1 from the smallest int would overflow, so an index has to be
  // compared with the bounds before any offset is computed.
  for (int bad : {0, 4, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    EXPECT_THROW(a[bad], EVariantBadIndexError) << bad;
    EXPECT_THROW(std::as_const(a)[bad], EVariantBadIndexError) << bad;
  }
  try {
    a[0] = 1;
  } catch (const EVariantBadIndexError& e) {
    EXPECT_EQ(e.Message, "Variant or safe array index out of bounds");
  }

  Variant scalar = 5;
  EXPECT_THROW(scalar[0], EVariantInvalidArgError);
  EXPECT_THROW(std::as_const(scalar)[0], EVariantInvalidArgError);
  EXPECT_THROW(VarArrayLowBound(scalar), EVariantInvalidArgError);
  EXPECT_THROW(scalar.ArrayRedim(2), EVariantInvalidArgError);
  // The high bound may be one less than the low bound, which makes an empty array, as with 3 and 2
  // below, but no lower.
  EXPECT_THROW(VarArrayCreate(3, 1), EVariantArrayCreateError);

  const Variant none = VarArrayCreate(3, 2);  // an empty array is allowed
  EXPECT_EQ(none.ArrayLength(), 0);
  const Variant of = VarArrayOf({});
  EXPECT_EQ(of.ArrayLowBound(), 0);
  EXPECT_EQ(of.ArrayHighBound(), -1);
}

TEST(Variant, ArrayOfAndRedim) {
  std::vector<Variant> values = {int16_t{1}, "GN_DLOGF", "RMT_FLAG"};
  Variant a = Variant::ArrayOf(std::span<const Variant>(values));
  EXPECT_EQ(a.ArrayLowBound(), 0);
  EXPECT_EQ(a.ArrayHighBound(), 2);
  EXPECT_EQ(a[0].VarType(), varSmallint);
  EXPECT_EQ(a[2].AsString(), "RMT_FLAG");

  // The argument is the new high bound, not a count: 4 gives the indexes 0 to 4. Existing elements
  // stay and the added ones are Empty.
  a.ArrayRedim(4);
  EXPECT_EQ(a.ArrayHighBound(), 4);
  EXPECT_EQ(a[1].AsString(), "GN_DLOGF");
  EXPECT_TRUE(a[4].IsEmpty());
  a.ArrayRedim(0);
  EXPECT_EQ(a.ArrayLength(), 1);
  EXPECT_EQ(a[0].AsInteger(), 1);
  // -1 is one below the low bound 0 and leaves no elements; -2 is refused, as in VarArrayCreate.
  a.ArrayRedim(-1);
  EXPECT_EQ(a.ArrayLength(), 0);
  EXPECT_THROW(a.ArrayRedim(-2), EVariantArrayCreateError);
}

TEST(Variant, ArraysAreValues) {
  Variant a = VarArrayOf({1, VarArrayOf({"x"})});
  Variant b = a;
  a[0] = 2;
  EXPECT_EQ(b[0].AsInteger(), 1);
  b[1][0] = "y";  // nested arrays are unshared on the way down
  EXPECT_EQ(a[1][0].AsString(), "x");
  EXPECT_EQ(b[1][0].AsString(), "y");

  Variant c = b;
  // Resizing a copy must detach it just as writing to an element does.
  c.ArrayRedim(0);
  EXPECT_EQ(b.ArrayLength(), 2);

  // An array stored in itself is a snapshot: no loop, nothing leaks.
  a[0] = a;
  EXPECT_EQ(a[0][0].AsInteger(), 2);
  // a is now {{2, {"x"}}, {"x"}}; this write reaches the inner 2 and leaves the outer level alone.
  a[0][0] = 3;
  EXPECT_EQ(a[0][0].AsInteger(), 3);
  EXPECT_TRUE(a[0][1].IsArray());
  a[1][0] = a;
  // The element holds a as it was before the assignment, so its own index 1 is still the
  // one-element array with "x".
  EXPECT_EQ(a[1][0][1][0].AsString(), "x");
  a[1] = std::move(a);  // taken as a copy: the source holds the target
  EXPECT_TRUE(a.IsArray());
  EXPECT_EQ(a[1][0][0].AsInteger(), 3);

  // Assigning from an element of the array that is being replaced.
  Variant d = VarArrayOf({VarArrayOf({"inner"})});
  // The source lives inside the array that the assignment lets go, so its value has to be secured
  // before the old array is released. The move from e[0] below has the same hazard.
  d = d[0];
  EXPECT_EQ(d[0].AsString(), "inner");
  Variant e = VarArrayOf({"only"});
  e = std::move(e[0]);
  EXPECT_EQ(e.AsString(), "only");
}

TEST(Variant, MovedFromIsEmpty) {
  Variant a = "text";
  Variant b = std::move(a);
  // The moved-from state is fixed as Empty, which is stronger than the unspecified state common in
  // the standard library, and such a variant can be assigned again.
  EXPECT_TRUE(a.IsEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(b.AsString(), "text");
  a = b;
  EXPECT_EQ(a, b);
}
