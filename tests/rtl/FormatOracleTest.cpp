// Number and date texts checked against Free Pascal's run-time library, set
// up with our default settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "tests/support/FpcOracle.h"

using namespace rtl;

namespace {

// Each test writes a Free Pascal program as text, runs it through zentest::RunFpc and compares its
// output, line by line, with what the C++ functions return for the same inputs. Pas turns a C++
// string into a Pascal literal, and Program puts the settings in front of the calls. The Pascal
// calls and the C++ checks walk the same arrays in the same order, and a line's position is all
// that pairs them. A change to one loop therefore needs the same change in its partner.
std::string Pas(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    // Pascal writes a quote inside a literal twice: the mask 0.0;(0.0);'cero' goes out as
    // '0.0;(0.0);''cero'''.
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// A program that sets Free Pascal's settings to ours and runs `body`.
std::string Program(const std::string& helpers, const std::string& body) {
  // A fresh object supplies the formats and names, so the process-wide settings play no part here.
  // The four separators are written below as literals instead, so a new default separator in
  // TFormatSettings has to be repeated there by hand.
  const TFormatSettings fs;
  std::ostringstream p;
  // Helpers stand between the uses clause and begin, where Pascal wants its declarations. The
  // assignments run before the body, so every call in the body sees them.
  p << "program oracle;\nuses SysUtils;\n" << helpers << "\nbegin\n"
    << "  DefaultFormatSettings.DecimalSeparator := '.';\n"
    << "  DefaultFormatSettings.ThousandSeparator := ',';\n"
    << "  DefaultFormatSettings.DateSeparator := '/';\n"
    << "  DefaultFormatSettings.TimeSeparator := ':';\n"
    << "  DefaultFormatSettings.ShortDateFormat := " << Pas(fs.ShortDateFormat) << ";\n"
    << "  DefaultFormatSettings.LongDateFormat := " << Pas(fs.LongDateFormat) << ";\n"
    << "  DefaultFormatSettings.ShortTimeFormat := " << Pas(fs.ShortTimeFormat) << ";\n"
    << "  DefaultFormatSettings.LongTimeFormat := " << Pas(fs.LongTimeFormat) << ";\n"
    << "  DefaultFormatSettings.TimeAMString := " << Pas(fs.TimeAMString) << ";\n"
    << "  DefaultFormatSettings.TimePMString := " << Pas(fs.TimePMString) << ";\n"
    << "  DefaultFormatSettings.TwoDigitYearCenturyWindow := " << fs.TwoDigitYearCenturyWindow
    << ";\n";
  // Pascal's name arrays start at 1 and the C++ ones at 0, so ShortMonthNames[1] receives
  // fs.ShortMonthNames[0].
  for (int i = 0; i < 12; ++i)
    p << "  DefaultFormatSettings.ShortMonthNames[" << i + 1 << "] := " << Pas(fs.ShortMonthNames[i])
      << ";\n  DefaultFormatSettings.LongMonthNames[" << i + 1
      << "] := " << Pas(fs.LongMonthNames[i]) << ";\n";
  // Free Pascal numbers the days from Sunday as 1, so entry 0 on our side has to be Sunday's name
  // for ddd and dddd to agree.
  for (int i = 0; i < 7; ++i)
    p << "  DefaultFormatSettings.ShortDayNames[" << i + 1 << "] := " << Pas(fs.ShortDayNames[i])
      << ";\n  DefaultFormatSettings.LongDayNames[" << i + 1 << "] := " << Pas(fs.LongDayNames[i])
      << ";\n";
  p << body << "end.\n";
  return p.str();
}

// The C++ functions are mostly called below without a settings argument and then use the
// process-wide settings. The reset before each test brings those to the defaults that Program
// writes out, and the reset after it keeps changes from reaching other suites.
class FormatOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    ZEN_REQUIRE_FPC();
    ResetFormatSettings();
  }
  void TearDown() override { ResetFormatSettings(); }
};

}  // namespace

TEST_F(FormatOracle, FormatFloatMasks) {
  const char* masks[] = {"0",        "00#",       "###,###,###,###", "#,##0.00", "0.00",
                         "#.##",     "0.0#",      "0.#0",            "#",        "0,000",
                         "$#,##0.00", "00-00",    "0.0;(0.0);'cero'", "'n='0.###",
                         ".00",      "#,##0.00;-#,##0.00", "0.00E+00", "0.###E-0", "#.##E+0", "abc", "0.", "#,#", "0%", "##0.0E+0", "0\"E+\"0"};
  // The values stay text so that one spelling serves both as a Pascal literal and as input to
  // strtold. Several have a 5 at the digit to be rounded, where a detour through double would
  // change the result: 1.005 under 0.00 gives 1.01 as long double but 1.00 as double.
  const char* values[] = {"0",       "1",      "2.5",     "3.5",      "-2.5",   "0.5",
                          "-0.5",    "1.005",  "0.285",   "1234.5",   "1234.565", "-1234.5678",
                          "12.345",  "0.045",  "999.995", "1234567.891", "123456789012.5",
                          "0.0123", "-7",    "99.5",    "-0.55"};
  // The brackets show blanks at either end and let an empty result still be seen as a line of its
  // own.
  std::string helpers =
      "procedure T(const m: string; v: Extended);\nbegin\n  writeln('[', FormatFloat(m, v), "
      "']');\nend;\n";
  std::string body;
  for (const char* m : masks)
    for (const char* v : values) body += "  T(" + Pas(m) + ", " + v + ");\n";
  const auto lines = zentest::RunFpc(Program(helpers, body));
  ASSERT_TRUE(lines);
  size_t n = 0;
  for (const char* m : masks)
    for (const char* v : values) {
      // Must stop the test, not just report: with too little output the next statement would index
      // past the end of lines.
      ASSERT_LT(n, lines->size());
      // The comparison relies on long double and Pascal's Extended having the same precision, as
      // on x86-64 Linux, where both are 80-bit.
      const long double x = std::strtold(v, nullptr);
      EXPECT_EQ("[" + FormatFloat(m, x) + "]", (*lines)[n]) << "mask " << m << " value " << v;
      ++n;
    }
}

// The pairs 1e14 and 1e15, and 1e-4 and 1.2345e-5, lie around the points where the general form
// may change from plain digits to an exponent. Others carry more digits than the form keeps, so
// their rounding is compared too.
TEST_F(FormatOracle, FloatToStrGeneralForm) {
  const char* values[] = {"0",     "1",       "-1.5",    "0.1",    "1e-4",    "1.2345e-5",
                          "1e-6",  "1.5e20",  "1e15",    "1e14",   "123456789012345678",
                          "3.14159265358979323", "-1.25e-10", "2.5e-300", "1e100", "100",
                          "0.30000000000000004", "999999999999999.5"};
  std::string helpers = "procedure T(v: Extended);\nbegin\n  writeln('[', FloatToStr(v), ']');\nend;\n";
  std::string body;
  for (const char* v : values) body += std::string("  T(") + v + ");\n";
  const auto lines = zentest::RunFpc(Program(helpers, body));
  ASSERT_TRUE(lines);
  // One line for each value is required before the lines are indexed, so a missing or extra line
  // fails on the count and not as a row of shifted comparisons.
  ASSERT_EQ(lines->size(), std::size(values));
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ("[" + FloatToStr(std::strtold(values[i], nullptr)) + "]", (*lines)[i]) << values[i];
}

TEST_F(FormatOracle, ReadingNumbers) {
  // Forms where Free Pascal and the original agree; see NumberFormatTest for
  // the ones where they part.
  const char* ints[] = {"12",  " 12",       "12 ",  "+12",        "-12",         "$1F",
                        "0x1F", "x1f",      "-$10", "$FFFFFFFF",  "2147483647", "-2147483648",
                        "",    "-",         "$",    "0x",         "1e3",         "00012",
                        "1 2", "12a"};
  // With the point as decimal separator, the comma in 1,5 is no decimal sign, so the text must not
  // be read as one and a half.
  const char* floats[] = {"1.5", " 1.5 ", "1,5", ".5", "1.", "1e5", "1E-3", "-1.5e+2", "",
                          "abc", "1,000.5", "$10", "+.5", "- 1", "1.5.2"};
  // The Try functions report a refused text by their result, where StrToInt would raise an
  // exception and end the program before the remaining lines. Writing bad for a refusal lets one
  // string comparison cover both whether a text is accepted and what it is read as.
  std::string helpers =
      "procedure I(const s: string);\nvar r: Integer;\nbegin\n"
      "  if TryStrToInt(s, r) then writeln(r) else writeln('bad');\nend;\n"
      "procedure F(const s: string);\nvar r: Extended;\nbegin\n"
      "  if TryStrToFloat(s, r) then writeln(FloatToStr(r)) else writeln('bad');\nend;\n";
  std::string body;
  for (const char* s : ints) body += "  I(" + Pas(s) + ");\n";
  for (const char* s : floats) body += "  F(" + Pas(s) + ");\n";
  const auto lines = zentest::RunFpc(Program(helpers, body));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), std::size(ints) + std::size(floats));
  // n runs on through both loops, integers first, as the body was built; the first float is at
  // index std::size(ints). EXPECT_EQ evaluates its arguments once, so n++ inside it moves on by
  // exactly one line.
  size_t n = 0;
  for (const char* s : ints) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(s, v) ? std::to_string(v) : "bad", (*lines)[n++]) << "[" << s << "]";
  }
  for (const char* s : floats) {
    long double v = 0;
    EXPECT_EQ(TryStrToFloat(s, v) ? FloatToStr(v) : "bad", (*lines)[n++]) << "[" << s << "]";
  }
}

namespace {
// An instant kept as separate fields, so that PasMoment can print it as a Pascal expression while
// CppMoment computes it.
struct Moment {
  int y, mo, d, h, mi, s, ms;
};
// The encoding is left to Free Pascal: {2024, 3, 5, 14, 7, 9, 45} becomes EncodeDate(2024,3,5) +
// EncodeTime(14,7,9,45). A difference between the two sides in encoding therefore shows up as well
// as one in formatting.
std::string PasMoment(const Moment& m) {
  std::ostringstream o;
  o << "EncodeDate(" << m.y << "," << m.mo << "," << m.d << ") + EncodeTime(" << m.h << ","
    << m.mi << "," << m.s << "," << m.ms << ")";
  return o.str();
}
// Must stay the same plain sum that PasMoment writes. Before 1899-12-30 the day number is negative
// and the time moves the sum towards zero: 1899-12-29 06:00 gives -1 + 0.25 = -0.75, which a
// TDateTime reads as 18:00 on 1899-12-30. Both sides do this alike, so their texts can still be
// compared.
TDateTime CppMoment(const Moment& m) {
  return EncodeDate(m.y, m.mo, m.d) + EncodeTime(m.h, m.mi, m.s, m.ms);
}
}  // namespace

TEST_F(FormatOracle, FormatDateTimeCodes) {
  // The bars are plain text that ends one code before the next; without them d, dd and ddd would
  // run together into one longer code. mm means minutes after an hour code and months elsewhere,
  // so mm/dd h:mm for the first moment should read 03/05 14:07.
  const char* formats[] = {
      "c",          "d|dd|ddd|dddd",   "ddddd",           "dddddd",        "m|mm|mmm|mmmm|mmmmm",
      "yy|yyyy|y|yyy", "h|hh|n|nn|s|ss|z|zzz|zzzz", "t|tt",  "hh:mm|h:m:s",   "hh am/pm|h A/P|hh ampm",
      "HH:NN:SS",   "'quoted d' \"and m\"", "dd/mm/yyyy hh:nn:ss.zzz", "dd-mmm-yy", "hhh nnn sss",
      "yyyymmdd",   "mm/dd h:mm"};
  // Day 0 of a TDateTime is 1899-12-30, so the 1850 entry has a negative day number and 1999-12-31
  // a value without a fraction. 12:30 and the hours at 0 test the twelve-hour clock, where both
  // are written as 12.
  const Moment moments[] = {{2024, 3, 5, 14, 7, 9, 45},  {1999, 12, 31, 0, 0, 0, 0},
                            {2000, 1, 2, 12, 30, 0, 500}, {1899, 12, 30, 23, 59, 59, 999},
                            {1850, 7, 4, 6, 5, 4, 3},     {2027, 11, 28, 0, 0, 1, 0}};
  std::string helpers =
      "procedure T(const f: string; d: TDateTime);\nbegin\n  writeln('[', FormatDateTime(f, d), "
      "']');\nend;\n";
  std::string body;
  for (const char* f : formats)
    for (const Moment& m : moments) body += "  T(" + Pas(f) + ", " + PasMoment(m) + ");\n";
  // These three lines come after all the format lines and are read last. The first has no time of
  // day, a case in which Free Pascal's DateTimeToStr writes the date alone.
  body += "  writeln('[', DateTimeToStr(EncodeDate(2024, 3, 5)), ']');\n";
  body += "  writeln('[', DateTimeToStr(" + PasMoment(moments[0]) + "), ']');\n";
  body += "  writeln('[', TimeToStr(" + PasMoment(moments[0]) + "), ']');\n";
  const auto lines = zentest::RunFpc(Program(helpers, body));
  ASSERT_TRUE(lines);
  size_t n = 0;
  for (const char* f : formats)
    for (const Moment& m : moments) {
      ASSERT_LT(n, lines->size());
      EXPECT_EQ("[" + FormatDateTime(f, CppMoment(m)) + "]", (*lines)[n++])
          << "format " << f << " year " << m.y;
    }
  // This count can be checked only after the loops, when n equals the number of format lines.
  ASSERT_EQ(lines->size(), n + 3);
  EXPECT_EQ("[" + DateTimeToStr(EncodeDate(2024, 3, 5)) + "]", (*lines)[n++]);
  EXPECT_EQ("[" + DateTimeToStr(CppMoment(moments[0])) + "]", (*lines)[n++]);
  EXPECT_EQ("[" + TimeToStr(CppMoment(moments[0])) + "]", (*lines)[n++]);
}

TEST_F(FormatOracle, ReadingDatesAndTimes) {
  // Free Pascal places a two-digit year by TwoDigitYearCenturyWindow, counted back from the
  // current year, so the century of 5/3/76 can depend on the year of the run. Both sides run in
  // the same test, which is why no expected year is written here.
  const char* dates[] = {"05/03/2024", "5/3/24",      "5/3/76",     "5/3/77",     " 05 / 03 / 2024 ",
                         "5/3/2024/",  "31/02/2024",  "29/02/2023", "5-3-2024",   "05/03/02024",
                         "5/3/024",    "",            "5/3/2024x",  "0/3/2024",   "5/13/2024"};
  const char* times[] = {"14:07", "14:07:09", "14:07:09.045", "2:07 PM", "12:00 AM", "14",
                         "24:00", " 14:07 ", "14:60",        "PM 2:07", "13:00 PM", "1:2:3:4"};
  const char* both[] = {"05/03/2024 14:07:09", "05/03/2024", "14:07", "05/03/2024 14:07x",
                        "05/03/2024  2:07 pm"};
  // All three procedures write the whole value, date and milliseconds included. A text with only a
  // time then also shows which day it was given, and one with only a date shows that its time is
  // zero.
  std::string helpers =
      "procedure D(const s: string);\nvar r: TDateTime;\nbegin\n  if TryStrToDate(s, r) then "
      "writeln(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', r)) else writeln('bad');\nend;\n"
      "procedure T(const s: string);\nvar r: TDateTime;\nbegin\n  if TryStrToTime(s, r) then "
      "writeln(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', r)) else writeln('bad');\nend;\n"
      "procedure B(const s: string);\nvar r: TDateTime;\nbegin\n  if TryStrToDateTime(s, r) then "
      "writeln(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', r)) else writeln('bad');\nend;\n";
  std::string body;
  for (const char* s : dates) body += "  D(" + Pas(s) + ");\n";
  for (const char* s : times) body += "  T(" + Pas(s) + ");\n";
  for (const char* s : both) body += "  B(" + Pas(s) + ");\n";
  const auto lines = zentest::RunFpc(Program(helpers, body));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), std::size(dates) + std::size(times) + std::size(both));
  // Takes any parser that is called with a text and a TDateTime. The lambdas below fix that
  // two-argument call, so overloads or default arguments of the library functions do not matter
  // here.
  auto text = [](auto parse, const char* s) {
    TDateTime v = 0;
    return parse(s, v) ? FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v) : std::string("bad");
  };
  auto date = [](std::string_view s, TDateTime& v) { return TryStrToDate(s, v); };
  auto time = [](std::string_view s, TDateTime& v) { return TryStrToTime(s, v); };
  auto both2 = [](std::string_view s, TDateTime& v) { return TryStrToDateTime(s, v); };
  size_t n = 0;
  for (const char* s : dates) EXPECT_EQ(text(date, s), (*lines)[n++]) << s;
  for (const char* s : times) EXPECT_EQ(text(time, s), (*lines)[n++]) << s;
  for (const char* s : both) EXPECT_EQ(text(both2, s), (*lines)[n++]) << s;
}

TEST_F(FormatOracle, CalendarArithmetic) {
  // Encoding, decoding (with its rounding to milliseconds), weekdays and month steps.
  const char* values[] = {"0", "-1.25", "-0.5", "1.75", "45356.58565", "0.9999",
                          "36525.999999994", "-693593", "2958465.5", "60", "61"};
  // Pascal ignores case in names, so the variable m in T and the procedure M share one name; this
  // works because m is local to T.
  std::string helpers =
      "procedure T(v: TDateTime);\nvar y, m, d, h, n, s, z: Word;\nbegin\n"
      "  DecodeDate(v, y, m, d); DecodeTime(v, h, n, s, z);\n"
      "  writeln(y, ' ', m, ' ', d, ' ', h, ' ', n, ' ', s, ' ', z, ' ', DayOfWeek(v));\nend;\n"
      "procedure M(v: TDateTime; k: Integer);\nbegin\n"
      "  writeln(FormatDateTime('yyyy-mm-dd hh:nn:ss', IncMonth(v, k)));\nend;\n";
  std::string body;
  for (const char* v : values) body += std::string("  T(") + v + ");\n";
  struct Step {
    Moment m;
    int k;
  };
  // A month step keeps the day where it can and otherwise takes the last day of the target month:
  // 2024-01-31 plus 1 gives 2024-02-29, 2024-03-31 minus 13 gives 2023-02-28, and 2020-02-29 plus
  // 12 gives 2021-02-28.
  const Step steps[] = {{{2024, 1, 31, 10, 0, 0, 0}, 1},   {{2024, 3, 31, 0, 0, 0, 0}, -13},
                        {{2024, 12, 15, 0, 0, 0, 0}, 1},   {{2023, 5, 31, 23, 0, 0, 0}, 10},
                        {{1899, 12, 29, 6, 0, 0, 0}, 1},   {{2020, 2, 29, 0, 0, 0, 0}, 12},
                        {{2024, 1, 15, 0, 0, 0, 0}, -24}, {{2024, 10, 31, 0, 0, 0, 0}, -120}};
  for (const Step& s : steps)
    body += "  M(" + PasMoment(s.m) + ", " + std::to_string(s.k) + ");\n";
  const auto lines = zentest::RunFpc(Program(helpers, body));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), std::size(values) + std::size(steps));
  size_t n = 0;
  for (const char* v : values) {
    // Read with strtod and not strtold, because Pascal's TDateTime is a double and its literals
    // are rounded to that when passed to T.
    const double x = std::strtod(v, nullptr);
    uint16_t y, m, d, h, mi, s, z;
    DecodeDate(x, y, m, d);
    DecodeTime(x, h, mi, s, z);
    std::ostringstream o;
    o << y << ' ' << m << ' ' << d << ' ' << h << ' ' << mi << ' ' << s << ' ' << z << ' '
      << DayOfWeek(x);
    EXPECT_EQ(o.str(), (*lines)[n++]) << v;
  }
  for (const Step& s : steps)
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", IncMonth(CppMoment(s.m), s.k)), (*lines)[n++])
        << s.m.y << "-" << s.m.mo << "-" << s.m.d << " + " << s.k;
}

TEST_F(FormatOracle, FormatArguments) {
  // Pascal argument list and ours side by side.
  struct Case {
    const char* fmt;
    const char* pasArgs;
    // The format comes in as a parameter, so both sides use the one string in fmt. The arguments
    // are written twice, as Pascal text and as C++ values, and have to be kept equal by hand.
    std::function<std::string(const char*)> ours;
  };
  const Case cases[] = {
      {"%d|%.3d|%.3d|%5d|%-5d|%.3d", "5, 7, -7, 42, 42, 1000",
       [](const char* f) { return Format(f, {5, 7, -7, 42, 42, 1000}); }},
      {"%u|%x|%.4x|%x|%X", "-1, -1, 255, Int64(-1), 48879",
       [](const char* f) { return Format(f, {-1, -1, 255, int64_t{-1}, 48879}); }},
      {"%s|%5s|%-5s|%.2s|%%|", "'abc', 'ab', 'ab', 'abcdef'",
       [](const char* f) { return Format(f, {"abc", "ab", "ab", "abcdef"}); }},
      {"%s%s_%s%s", "'c:\\tmp\\', 'log', '001', '.txt'",
       [](const char* f) { return Format(f, {"c:\\tmp\\", "log", "001", ".txt"}); }},
      {"%f|%.0f|%.3f|%.3f|%f", "1234.5, 2.5, -0.0004, -2.0005, 1e17",
       [](const char* f) { return Format(f, {1234.5, 2.5, -0.0004, -2.0005, 1e17}); }},
      {"%n|%.1n|%n|%.0n", "1234567.891, -1234.56, 0.5, 999.5",
       [](const char* f) { return Format(f, {1234567.891, -1234.56, 0.5, 999.5}); }},
      {"%g|%g|%g|%g|%g|%.3g", "1e20, 1.5, 0.00001, 1e-6, 0.1, 1234.5",
       [](const char* f) { return Format(f, {1e20, 1.5, 0.00001, 1e-6, 0.1, 1234.5}); }},
      {"%10.2f|%-8.3f|%8s", "3.14159, 2.0, 'x'",
       [](const char* f) { return Format(f, {3.14159, 2.0, "x"}); }},
  };
  std::string body;
  for (const Case& c : cases)
    body += "  writeln('[', Format(" + Pas(c.fmt) + ", [" + c.pasArgs + "]), ']');\n";
  const auto lines = zentest::RunFpc(Program("", body));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ("[" + cases[i].ours(cases[i].fmt) + "]", (*lines)[i]) << cases[i].fmt;
}
