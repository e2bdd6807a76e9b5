// Checks the Variant's conversions and comparisons line by line against Free
// Pascal's variants unit, for the inputs where the two runtimes agree. Where
// ours deliberately differs (out-of-range values raise instead of wrapping,
// fractional texts convert to integers by rounding, Empty takes the other
// side's kind in a comparison) the cases are pinned in VariantTest.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "tests/support/FpcOracle.h"

using namespace rtl;

namespace {

// One value written twice, once for each side. Nothing checks that the two agree in value and type
// code, so a slip here shows up as a false difference between the runtimes.
struct Input {
  const char* pascal;  // a Pascal expression of type Variant
  Variant value;
};

// The helpers print one line per call, exceptions included, in the form the C++ functions Conv and
// Cmp return, so results can be matched by position. U, A, Cur and Dt fix the type code of the
// value they return. The text stops inside the main block: a test appends its statements and then
// the closing "end.".
const char* const kPrelude = R"(program oracle;
uses cwstring, SysUtils, Variants;
function U(const s: UnicodeString): Variant; begin Result := s; end;
function A(const s: AnsiString): Variant; begin Result := s; end;
function Cur(const d: Double): Variant; begin Result := VarAsType(d, varCurrency); end;
function Dt(const d: Double): Variant; begin Result := VarAsType(d, varDate); end;
procedure Conv(const v: Variant; vt: TVarType);
var r: Variant; i: Int64; d: Double; c: Currency;
begin
  try
    r := VarAsType(v, vt);
    write(VarType(r), ' ');
    case vt of
      varSingle, varDouble, varDate: begin d := r; writeln(PInt64(@d)^); end;
      varCurrency: begin c := r; writeln(PInt64(@c)^); end;
      varBoolean: writeln(Ord(Boolean(r)));
    else begin i := r; writeln(i); end;
    end;
  except on E: Exception do writeln(E.ClassName, ': ', E.Message); end;
end;
procedure Txt(const v: Variant);
begin
  try writeln('[', VarToStr(v), ']');
  except on E: Exception do writeln(E.ClassName, ': ', E.Message); end;
end;
procedure Cmp(const a, b: Variant);
const Rel: array[TVariantRelationship] of string = ('E', 'L', 'G', 'N');
begin
  try
    writeln(Ord(a = b), ' ', Ord(a < b), ' ', Ord(a > b), ' ', Ord(a <= b), ' ', Ord(a >= b), ' ',
            Rel[VarCompareValue(a, b)]);
  except on E: Exception do writeln(E.ClassName, ': ', E.Message); end;
end;
begin
  DecimalSeparator := '.';
)";

// Gives the bit pattern as an integer, matching PInt64(@d)^ in the Pascal program, so that doubles
// are compared exactly and no number formatting takes part. For 1.0 it is 4607182418800017408.
// Copying the bytes avoids reading a double through an integer pointer, which C++ leaves
// undefined.
int64_t Bits(double d) {
  int64_t i = 0;
  std::memcpy(&i, &d, sizeof i);
  return i;
}

// The counterpart of the Pascal Conv: the resulting type code, a blank and the value, or the class
// and message of the error. Cur(2.5) to varCurrency gives "6 25000". A change to the layout must
// be made on both sides.
std::string Conv(const Variant& v, TVarType vt) {
  try {
    const Variant r = VarAsType(v, vt);
    std::string out = std::to_string(r.VarType()) + " ";
    switch (vt) {
      // Widened to a double before the bits are taken, as the Pascal side assigns the single to d.
      case varSingle: return out + std::to_string(Bits(r.AsSingle()));
      case varDouble:
      case varDate: return out + std::to_string(Bits(r.AsDouble()));
      // Scaled counts ten-thousandths, the same integer the Pascal side reads from the currency's
      // memory.
      case varCurrency: return out + std::to_string(r.AsCurrency().Scaled);
      case varBoolean: return out + std::to_string(r.AsBoolean() ? 1 : 0);
      // The integer targets all end here, widened to 64 bits; the type code in front still tells
      // them apart.
      default: return out + std::to_string(r.AsInt64());
    }
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
}

// Evaluates five operators and the relationship, so an operator that disagrees with
// VarCompareValue shows as well. Two equal values give "1 0 0 1 1 E".
std::string Cmp(const Variant& a, const Variant& b) {
  try {
    // Indexed by the relationship's numeric value, so the letters must stand in the order of the
    // enumeration, as in the Pascal array Rel.
    const char* rel = "ELGN";
    return std::to_string(a == b) + " " + std::to_string(a < b) + " " + std::to_string(a > b) + " " +
           std::to_string(a <= b) + " " + std::to_string(a >= b) + " " +
           rel[static_cast<int>(VarCompareValue(a, b))];
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
}

void ExpectSameLines(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                     const std::vector<std::string>& labels) {
  // A missing or extra line would shift the pairs after it, so the counts must match before lines
  // are compared; this also keeps theirs[i] in range.
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << labels[i];
}

class VariantOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEN_REQUIRE_FPC();
    ResetFormatSettings();
    // The same separator that the Pascal prelude sets, so that texts such as "1.5" are read and
    // written alike on both sides.
    FormatSettings().DecimalSeparator = '.';
  }
  // The settings outlive the test, so they are put back before another test can see the change.
  void TearDown() override { ResetFormatSettings(); }
};

}  // namespace

TEST_F(VariantOracle, ConversionsAgreeWithFreePascal) {
  // The integers and floats stay within -128 to 127, because varShortInt is among the targets and
  // out-of-range values are not compared here. 12.5 and 13.5 try ties to even (12 and 14), and
  // 0.00005 a tie at the fourth decimal.
  const std::vector<Input> inputs = {
      {"Unassigned", Variant()},
      {"Null", Variant::Null()},
      {"SmallInt(-5)", Variant(int16_t{-5})},
      {"Integer(100)", Variant(100)},
      {"ShortInt(-8)", Variant(int8_t{-8})},
      {"Byte(120)", Variant(uint8_t{120})},
      {"Word(99)", Variant(uint16_t{99})},
      {"Int64(-7)", Variant(int64_t{-7})},
      {"Single(2.5)", Variant(2.5f)},
      {"Double(12.5)", Variant(12.5)},
      {"Double(13.5)", Variant(13.5)},
      {"Double(-2.5)", Variant(-2.5)},
      {"Double(0.1)", Variant(0.1)},
      {"Double(1.23456789)", Variant(1.23456789)},
      {"Double(0.00005)", Variant(0.00005)},
      {"Double(1.00005)", Variant(1.00005)},
      {"Cur(2.5)", Variant(Currency{25000})},
      {"Cur(-3.5)", Variant(Currency{-35000})},
      {"Dt(2.75)", Variant::FromDate(2.75)},
      {"True", Variant(true)},
      {"False", Variant(false)},
      {"U('1.5')", Variant("1.5")},
      {"U('-3.25')", Variant("-3.25")},
      {"A('2.5')", Variant::FromAnsiString("2.5")},
      {"U('True')", Variant("True")},
      {"U('fAlSe')", Variant("fAlSe")},
      {"U('0')", Variant("0")},
  };
  // Which texts go to which target: the other runtime refuses "1.5" as an
  // integer where ours rounds it, reads dates its own way, and raises its own
  // class for a text that is no number.
  enum Texts { None, Numbers, All };
  const std::vector<std::pair<TVarType, Texts>> targets = {
      {varSmallint, None}, {varInteger, None}, {varShortInt, None}, {varInt64, None},
      {varSingle, Numbers}, {varDouble, Numbers}, {varCurrency, Numbers}, {varDate, None},
      {varBoolean, All},
  };
  const auto isBoolText = [](const Variant& v) {
    return SameText(v.AsString(), "True") || SameText(v.AsString(), "False");
  };
  std::string program = kPrelude;
  std::vector<std::string> ours, labels;
  for (const auto& [vt, texts] : targets) {
    for (const Input& in : inputs) {
      // U('True') therefore goes to varBoolean alone, and U('1.5') to varBoolean and the three
      // targets marked Numbers. Values that are no text go to every target. isBoolText is reached
      // for texts only, as AsString raises for Null.
      if (in.value.IsStr() && (texts == None || (texts == Numbers && isBoolText(in.value))))
        continue;
      // The program line, our result and its label are added together; leaving one out would break
      // the pairing by position.
      program += "  Conv(" + std::string(in.pascal) + ", " + std::to_string(vt) + ");\n";
      ours.push_back(Conv(in.value, vt));
      labels.push_back(std::string(in.pascal) + " to " + VarTypeAsText(vt));
    }
  }
  // Texts of every kind but dates, whose short format is set differently here.
  for (const Input& in : inputs) {
    if (in.value.VarType() == varDate) continue;
    program += "  Txt(" + std::string(in.pascal) + ");\n";
    ours.push_back("[" + VarToStr(in.value) + "]");
    labels.push_back(std::string("text of ") + in.pascal);
  }
  program += "end.\n";
  const auto theirs = zentest::RunFpc(program);
  ASSERT_TRUE(theirs);
  ExpectSameLines(ours, *theirs, labels);
}

TEST_F(VariantOracle, ComparisonsAgreeWithFreePascal) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so that pair shows whether two Int64
  // are compared exactly. The pairs with Null stand in both orders, because "less" must not hold
  // both ways.
  const std::vector<std::pair<Input, Input>> pairs = {
      {{"Integer(1)", Variant(1)}, {"Double(1.0)", Variant(1.0)}},
      {{"Integer(1)", Variant(1)}, {"Double(1.5)", Variant(1.5)}},
      {{"Byte(200)", Variant(uint8_t{200})}, {"SmallInt(-3)", Variant(int16_t{-3})}},
      {{"Int64(9007199254740993)", Variant(int64_t{9007199254740993})},
       {"Int64(9007199254740992)", Variant(int64_t{9007199254740992})}},
      {{"Cur(1.5)", Variant(Currency{15000})}, {"Double(1.5)", Variant(1.5)}},
      {{"Dt(2.5)", Variant::FromDate(2.5)}, {"Double(2.5)", Variant(2.5)}},
      {{"Dt(2.5)", Variant::FromDate(2.5)}, {"Integer(3)", Variant(3)}},
      {{"True", Variant(true)}, {"Integer(-1)", Variant(-1)}},
      {{"True", Variant(true)}, {"Integer(1)", Variant(1)}},
      {{"True", Variant(true)}, {"False", Variant(false)}},
      {{"True", Variant(true)}, {"U('True')", Variant("True")}},
      {{"U('10')", Variant("10")}, {"Integer(10)", Variant(10)}},
      {{"Integer(10)", Variant(10)}, {"U('9')", Variant("9")}},
      {{"U('10.5')", Variant("10.5")}, {"Double(10.5)", Variant(10.5)}},
      {{"U('10')", Variant("10")}, {"U('9')", Variant("9")}},
      {{"U('a')", Variant("a")}, {"U('B')", Variant("B")}},
      {{"U('a')", Variant("a")}, {"U('A')", Variant("A")}},
      {{"U('')", Variant("")}, {"U('')", Variant("")}},
      {{"A('x')", Variant::FromAnsiString("x")}, {"U('x')", Variant("x")}},
      {{"Null", Variant::Null()}, {"Null", Variant::Null()}},
      {{"Null", Variant::Null()}, {"Integer(1)", Variant(1)}},
      {{"Integer(1)", Variant(1)}, {"Null", Variant::Null()}},
      {{"Null", Variant::Null()}, {"U('a')", Variant("a")}},
      {{"U('a')", Variant("a")}, {"Null", Variant::Null()}},
      {{"Unassigned", Variant()}, {"Unassigned", Variant()}},
  };
  std::string program = kPrelude;
  std::vector<std::string> ours, labels;
  for (const auto& [a, b] : pairs) {
    program += "  Cmp(" + std::string(a.pascal) + ", " + b.pascal + ");\n";
    ours.push_back(Cmp(a.value, b.value));
    labels.push_back(std::string(a.pascal) + " vs " + b.pascal);
  }
  program += "end.\n";
  const auto theirs = zentest::RunFpc(program);
  ASSERT_TRUE(theirs);
  ExpectSameLines(ours, *theirs, labels);
}

TEST_F(VariantOracle, TypeNamesAndArrayErrorsAgreeWithFreePascal) {
  // The other runtime spells LongWord, UInt64 and UnicodeString its own way.
  const std::vector<TVarType> codes = {varEmpty,   varNull,    varSmallint, varInteger, varSingle,
                                       varDouble,  varCurrency, varDate,    varOleStr,  varBoolean,
                                       varVariant, varShortInt, varByte,    varWord,    varInt64,
                                       varString};
  std::string program = kPrelude;
  std::vector<std::string> ours, labels;
  for (TVarType vt : codes) {
    // Passed as a number, so both sides name the same code without relying on matching constants.
    program += "  writeln(VarTypeAsText(" + std::to_string(vt) + "));\n";
    ours.push_back(VarTypeAsText(vt));
    labels.push_back("type " + std::to_string(vt));
  }
  program += R"(  try VarArrayLowBound(Integer(5), 1); except on E: Exception do writeln(E.ClassName, ': ', E.Message); end;
  writeln(VarType(VarArrayCreate([1, 3], varVariant)), ' ', VarArrayHighBound(VarArrayOf([1, 'a', 2.5]), 1));
)";
  // If nothing were raised, no line would be added here, and the count check would then fail
  // against the line the Pascal side prints.
  try {
    VarArrayLowBound(Variant(5));
  } catch (const Exception& e) {
    ours.push_back(e.ClassName() + ": " + e.Message);
  }
  labels.push_back("bounds of a scalar");
  // An array of variants has the code 0x200C, printed as 8204, and three elements counted from 0
  // have the high bound 2, so the line reads "8204 2".
  ours.push_back(std::to_string(VarArrayCreate(1, 3).VarType()) + " " +
                 std::to_string(VarArrayHighBound(VarArrayOf({1, "a", 2.5}))));
  labels.push_back("array type and bounds");
  program += "end.\n";
  const auto theirs = zentest::RunFpc(program);
  ASSERT_TRUE(theirs);
  ExpectSameLines(ours, *theirs, labels);
}
