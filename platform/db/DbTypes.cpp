/*
 * Converts database values between the kinds a TDbValue can hold, and day counts to and from ISO
 * date text. The As methods switch on the stored kind and raise EDbError through BadConversion
 * where no reading is defined; Null is among those cases, so callers have to test for it first.
 * Text read as a date goes through IsoToDateTime, and a date read as text through DateTimeToIso.
 * Both use one pair of calendar helpers that count from 1970, shifted by kUnixEpochDays to the
 * count in TDbDateTime, whose day 0 is 30 December 1899.
 */
#include "platform/db/DbTypes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"

namespace db {

namespace {

const char* KindName(TDbValue::Kind k) {
  switch (k) {
    case TDbValue::Kind::Null: return "Null";
    case TDbValue::Kind::Int: return "Integer";
    case TDbValue::Kind::Float: return "Float";
    case TDbValue::Kind::Text: return "Text";
    case TDbValue::Kind::DateTime: return "DateTime";
    case TDbValue::Kind::Blob: return "Blob";
    case TDbValue::Kind::Bool: return "Boolean";
  }
  return "?";
}

// Being noreturn, it lets the conversion methods end a case with this call and no return value.
[[noreturn]] void BadConversion(TDbValue::Kind from, const char* to) {
  throw EDbError(std::string("Cannot read a ") + KindName(from) + " value as " + to);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day is the last day of its year. 1970-01-01
  // becomes year 1969, with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468
  // is 0.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down; yoe then
  // stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last day of an era, doe 146096, gives
  // 146096 - 100 + 4 - 1 = 145999 and so year 399; without the last term it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
  // next calendar year; the line below adds it.
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

constexpr int64_t kUnixEpochDays = 25569;  // 1970-01-01 as a day count
constexpr int64_t kMsPerDay = 86400000;

// Reads exactly `count` digits. On failure `pos` and `out` keep their values.
bool ReadDigits(std::string_view s, size_t& pos, int count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (int i = 0; i < count; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += count;
  out = v;
  return true;
}

}  // namespace

int64_t TDbValue::AsInt() const {
  switch (GetKind()) {
    case Kind::Int: return std::get<int64_t>(v_);
    // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case Kind::Float: return static_cast<int64_t>(std::llround(std::get<double>(v_)));
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Text: {
      const std::string& s = std::get<std::string>(v_);
      char* end = nullptr;
      long long v = std::strtoll(s.c_str(), &end, 10);
      // The whole text must be a number, so "12a" raises. Empty text needs its own test, because
      // strtoll would stop at the terminator and yield 0.
      if (s.empty() || *end != '\0') BadConversion(Kind::Text, "Integer");
      return v;
    }
    default: BadConversion(GetKind(), "Integer");
  }
}

double TDbValue::AsFloat() const {
  switch (GetKind()) {
    case Kind::Int: return static_cast<double>(std::get<int64_t>(v_));
    case Kind::Float: return std::get<double>(v_);
    // A date reads as its day count here, while AsInt raises for one.
    case Kind::DateTime: return std::get<TDbDateTime>(v_).Days;
    case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
    case Kind::Text: {
      const std::string& s = std::get<std::string>(v_);
      char* end = nullptr;
      double v = std::strtod(s.c_str(), &end);
      if (s.empty() || *end != '\0') BadConversion(Kind::Text, "Float");
      return v;
    }
    default: BadConversion(GetKind(), "Float");
  }
}

std::string TDbValue::AsText() const {
  switch (GetKind()) {
    case Kind::Text: return std::get<std::string>(v_);
    case Kind::Int: return std::to_string(std::get<int64_t>(v_));
    case Kind::Float: {
      char buf[32];
      // Seventeen significant digits bring back the same double when read again, at the price of
      // texts such as 0.10000000000000001 for 0.1.
      std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v_));
      return buf;
    }
    case Kind::DateTime: return DateTimeToIso(std::get<TDbDateTime>(v_));
    case Kind::Bool: return std::get<bool>(v_) ? "1" : "0";
    case Kind::Blob: return std::get<TDbBlob>(v_).Bytes;
    case Kind::Null: BadConversion(Kind::Null, "Text");
  }
  return {};
}

TDbDateTime TDbValue::AsDateTime() const {
  switch (GetKind()) {
    case Kind::DateTime: return std::get<TDbDateTime>(v_);
    // A plain number is taken as a day count: 25569 is 1970-01-01 at midnight.
    case Kind::Int: return {static_cast<double>(std::get<int64_t>(v_))};
    case Kind::Float: return {std::get<double>(v_)};
    case Kind::Text: {
      TDbDateTime dt;
      if (!IsoToDateTime(std::get<std::string>(v_), dt)) BadConversion(Kind::Text, "DateTime");
      return dt;
    }
    default: BadConversion(GetKind(), "DateTime");
  }
}

std::string TDbValue::TakeText() {
  // Moves the text out, so the value must not be read for its content afterwards. Other kinds are
  // converted and stay as they were.
  if (GetKind() == Kind::Text) return std::move(std::get<std::string>(v_));
  return AsText();
}

// Returns a reference into this value, valid only while the value lives unchanged. That is why
// only kinds that store their bytes as a string can answer.
const std::string& TDbValue::AsBlob() const {
  if (GetKind() == Kind::Blob) return std::get<TDbBlob>(v_).Bytes;
  if (GetKind() == Kind::Text) return std::get<std::string>(v_);
  BadConversion(GetKind(), "Blob");
}

bool TDbValue::AsBool() const {
  switch (GetKind()) {
    case Kind::Bool: return std::get<bool>(v_);
    case Kind::Int: return std::get<int64_t>(v_) != 0;
    case Kind::Float: return std::get<double>(v_) != 0;
    case Kind::Text: {
      const std::string& s = std::get<std::string>(v_);
      // Only these spellings count: "True", "yes" and empty text raise.
      if (s == "t" || s == "true" || s == "1" || s == "T" || s == "TRUE") return true;
      if (s == "f" || s == "false" || s == "0" || s == "F" || s == "FALSE") return false;
      BadConversion(Kind::Text, "Boolean");
    }
    default: BadConversion(GetKind(), "Boolean");
  }
}

const char* FieldTypeName(TDbFieldType t) {
  switch (t) {
    case TDbFieldType::Unknown: return "Unknown";
    case TDbFieldType::SmallInt: return "SmallInt";
    case TDbFieldType::Integer: return "Integer";
    case TDbFieldType::LargeInt: return "LargeInt";
    case TDbFieldType::Float: return "Float";
    case TDbFieldType::DateTime: return "DateTime";
    case TDbFieldType::FixedChar: return "FixedChar";
    case TDbFieldType::String: return "String";
    case TDbFieldType::Memo: return "Memo";
    case TDbFieldType::Blob: return "Blob";
    case TDbFieldType::Boolean: return "Boolean";
  }
  return "?";
}

int TDbResult::ColumnIndex(std::string_view name) const {
  // When a result has two columns of the same name, the first one wins.
  for (size_t i = 0; i < Columns.size(); ++i)
    if (rtl::SameText(Columns[i].Name, name)) return static_cast<int>(i);
  return -1;
}

std::string DateTimeToIso(TDbDateTime dt) {
  // The fraction is the time of day also for days before the epoch, as the
  // runtime keeps it: -1.25 is 29 December 1899, 06:00.
  double whole = std::trunc(dt.Days);
  int64_t day = static_cast<int64_t>(whole);
  int64_t ms = std::llround(std::fabs(dt.Days - whole) * kMsPerDay);
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day += dt.Days < 0 ? -1 : 1;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(day - kUnixEpochDays, y, m, d);
  char buf[48];
  int hh = static_cast<int>(ms / 3600000), mi = static_cast<int>(ms / 60000 % 60),
      ss = static_cast<int>(ms / 1000 % 60), mss = static_cast<int>(ms % 1000);
  // Milliseconds are written only when there are some: 0.5 gives "1899-12-30 12:00:00", and one
  // millisecond more ends in "12:00:00.001".
  if (mss != 0)
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d.%03d", static_cast<long long>(y), m, d,
                  hh, mi, ss, mss);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), m, d, hh,
                  mi, ss);
  return buf;
}

// Takes a date alone, which means midnight, or a date and time with optional seconds and fraction.
// `out` is written only on success.
bool IsoToDateTime(std::string_view s, TDbDateTime& out) {
  size_t pos = 0;
  int y, mo, d, h = 0, mi = 0, se = 0;
  double frac = 0;
  // Each position is tested against the length before the separator is read and stepped over.
  if (!ReadDigits(s, pos, 4, y) || pos >= s.size() || s[pos++] != '-' || !ReadDigits(s, pos, 2, mo) ||
      pos >= s.size() || s[pos++] != '-' || !ReadDigits(s, pos, 2, d))
    return false;
  if (pos < s.size()) {
    if (s[pos] != ' ' && s[pos] != 'T') return false;
    ++pos;
    if (!ReadDigits(s, pos, 2, h) || pos >= s.size() || s[pos++] != ':' || !ReadDigits(s, pos, 2, mi))
      return false;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!ReadDigits(s, pos, 2, se)) return false;
      if (pos < s.size() && s[pos] == '.') {
        ++pos;
        double scale = 0.1;
        size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
          // Adds each digit at its own place: ".25" is 2 * 0.1 + 5 * 0.01. Any number of digits is
          // taken, but a point without digits is refused below.
          frac += (s[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == start) return false;
      }
    }
    // Nothing may follow the time, so a text with a zone such as "Z" or "+02" is refused.
    if (pos != s.size()) return false;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return false;
  int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  int64_t y2;
  unsigned m2, d2;
  // The range test lets every month have 31 days. Converting back shows a day that does not exist:
  // 2023-02-29 returns as 1 March and is refused.
  CivilFromDays(days, y2, m2, d2);
  if (m2 != static_cast<unsigned>(mo) || d2 != static_cast<unsigned>(d)) return false;  // 31 April
  double time = (h * 3600.0 + mi * 60.0 + se + frac) / 86400.0;
  double day = static_cast<double>(days + kUnixEpochDays);
  // Before day 0 the time is subtracted, to match DateTimeToIso: 1899-12-29 06:00 is day -1 with
  // time 0.25, stored as -1.25. Adding would give -0.75, which reads as 30 December, 18:00.
  out.Days = day >= 0 ? day + time : day - time;
  return true;
}

}  // namespace db
