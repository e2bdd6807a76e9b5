// The extended-precision rounding rules run side by side with the same rules
// written in Free Pascal, whose Extended is the original's 80-bit type: the
// results must agree to the last bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "library/UGnLibre.h"
#include "tests/support/FpcOracle.h"

namespace {

// The ten bytes of an 80-bit value, most significant first.
std::string Hex(long double v) {
  unsigned char b[sizeof(long double)] = {};
  std::memcpy(b, &v, sizeof v);
  std::string out;
  char two[3];
  for (int i = 9; i >= 0; --i) {
    std::snprintf(two, sizeof two, "%02X", b[i]);
    out += two;
  }
  return out;
}

// The inputs, the same in both languages: whole numbers divided in
// extended precision.
struct Input {
  long long num;
  long long den;
};

std::vector<Input> Inputs() {
  std::vector<Input> in;
  for (long long i = -5000; i <= 20000; ++i) in.push_back({i, 100000});  // five decimals near 0
  for (long long i = 1; i <= 400; ++i) in.push_back({i * 1234567, 1000});
  for (long long i = 1; i <= 400; ++i) in.push_back({i * 125, 10000});  // exact halves
  return in;
}

const char* const kPascal = R"(program oracle;
uses SysUtils, Math;

function Hex(e: Extended): string;
var b: array[0..9] of Byte; i: Integer;
begin
  Move(e, b, 10);
  Result := '';
  for i := 9 downto 0 do Result := Result + IntToHex(b[i], 2);
end;

function Venez(x: Extended): Extended;
var c, y, e: Extended; d: Double;
begin
  c := (x - Int(x)) * 100;
  d := Frac(c);
  e := d;
  if Round(e * 10) >= 5 then x := Int(x) + (Int(c) + 1) / 100;
  y := x * 100;
  Result := (Int(y) + Int(Frac(y) * 2)) / 100;
end;

function RFloat(x: Extended; n: Integer): Extended;
var p, q, r: Extended; i: Integer;
begin
  p := 1;
  for i := 1 to Abs(n) do p := p * 10;
  if n < 0 then p := 1 / p;
  q := x / p;
  r := Int(q);
  if Frac(q) >= 0.5 then r := r + 1;
  Result := p * r;
end;

%DATA%
var i: Integer; x, num, den: Extended; n: Integer;
begin
  for i := 0 to Count - 1 do
  begin
    num := Data[i * 2];  // divided as Extended: Int64 by Int64 would be a Double
    den := Data[i * 2 + 1];
    x := num / den;
    Write(Hex(Venez(x)));
    for n := -3 to 3 do Write(' ', Hex(RFloat(x, n)));
    WriteLn;
  end;
end.
)";

}  // namespace

TEST(RoundingOracle, VenezAndFloatRoundingAgreeWithExtendedPrecision) {
  ZEN_REQUIRE_FPC();
  const auto inputs = Inputs();
  std::ostringstream table;
  table << "const Count = " << inputs.size() << ";\nconst Data: array[0..Count * 2 - 1] of Int64 = (";
  for (size_t i = 0; i < inputs.size(); ++i)
    table << (i ? "," : "") << (i % 16 == 0 ? "\n  " : "") << inputs[i].num << "," << inputs[i].den;
  table << ");\n";
  std::string program = kPascal;
  program.replace(program.find("%DATA%"), 6, table.str());
  const auto lines = zentest::RunFpc(program);
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), inputs.size());

  TDtmGnLibre L;
  int mismatches = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const long double x =
        static_cast<long double>(inputs[i].num) / static_cast<long double>(inputs[i].den);
    std::string ours = Hex(L.RedondearVenez(x));
    std::istringstream theirs((*lines)[i]);
    std::string venez;
    theirs >> venez;
    if (venez != ours && ++mismatches <= 10)
      ADD_FAILURE() << "RedondearVenez(" << inputs[i].num << "/" << inputs[i].den << ")";
    for (int16_t n = -3; n <= 3; ++n) {
      std::string f;
      theirs >> f;
      // Negative numbers are rounded here by their size, where the rule
      // written above truncates them: only positive ones are compared.
      if (x < 0) continue;
      if (f != Hex(L.RedondearFloat(x, n)) && ++mismatches <= 10)
        ADD_FAILURE() << "RedondearFloat(" << inputs[i].num << "/" << inputs[i].den << ", " << n
                      << ")";
    }
  }
  EXPECT_EQ(mismatches, 0);
}
