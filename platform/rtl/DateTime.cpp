// Format settings, date and time encoding, date-time text and its reading.
#include <atomic>
#include <cmath>
#include <ctime>

#include "platform/rtl/SysUtils.h"

namespace rtl {

// A function-local static, built at first use, so other static initialisers may call this. Callers
// share the one object by reference: a change to it shows in each later call that falls back on
// these settings.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

// Assigns over the shared object instead of replacing it, so references handed out by
// FormatSettings stay valid and see the defaults again.
void ResetFormatSettings() { FormatSettings() = TFormatSettings(); }

namespace {

// Days from 1 January of year 1 (day 1) to 30 December 1899.
constexpr int64_t DateDelta = 693594;
constexpr int64_t MSecsDay = 86400000;

// The first index is 1 for a leap year and 0 otherwise; months count from 0 here.
constexpr uint16_t MonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                       {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The date-time as whole days since 1 January of year 1 and milliseconds of
// the day. The value is rounded to milliseconds first, so 23:59:59.9996 is
// the next day; before 1899 the day counts down and the time stays positive.
struct TimeStamp {
  int64_t date;
  int64_t time;
};

// Division truncates toward zero and the time takes the absolute value, which gives the split sign
// its meaning. For -1.25 ms is -108000000: the day is 693594 - 1, 29 December 1899, and the
// remainder 21600000 is 06:00, not 18:00.
TimeStamp ToTimeStamp(TDateTime dt) {
  const int64_t ms = Round(static_cast<long double>(dt) * MSecsDay);
  return {DateDelta + ms / MSecsDay, (ms < 0 ? -ms : ms) % MSecsDay};
}

// Peels off whole cycles of 400 years (146097 days), 100 years (36524), 4 years (1461) and 1 year
// (365), then walks the months. Day 693594 leaves year 1899 with d = 363; eleven months take 334,
// so the result is 30 December.
void DecodeDays(int64_t days, uint16_t& year, uint16_t& month, uint16_t& day) {
  if (days <= 0) {  // before 1 January of year 1
    year = month = day = 0;
    return;
  }
  int64_t t = days - 1;
  int64_t y = 1 + (t / 146097) * 400;
  t %= 146097;
  int64_t i = t / 36524, d = t % 36524;
  // The last day of a 400-year cycle: 146096 / 36524 is 4, though a cycle has only centuries 0 to
  // 3. Without this step 31 December 2000 would fall into 2001.
  if (i == 4) {
    i = 3;
    d += 36524;
  }
  y += i * 100;
  y += (d / 1461) * 4;
  d %= 1461;
  i = d / 365;
  d %= 365;
  // The same for the last day of a 4-year cycle: 1460 / 365 is 4, but the day is still 31 December
  // of the leap year.
  if (i == 4) {
    i = 3;
    d += 365;
  }
  y += i;
  const auto& table = MonthDays[IsLeapYear(static_cast<uint16_t>(y)) ? 1 : 0];
  int m = 0;
  while (d >= table[m]) {
    d -= table[m];
    ++m;
  }
  year = static_cast<uint16_t>(y);
  month = static_cast<uint16_t>(m + 1);
  day = static_cast<uint16_t>(d + 1);
}

// Goes through Now, so a clock set by SetClock also decides the year that short dates are
// completed with.
int CurrentYear() {
  uint16_t y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

// --- formatting ------------------------------------------------------------

bool StartsNoCase(std::string_view s, size_t pos, std::string_view word) {
  // Needs pos <= s.size(); the subtraction is unsigned and would wrap beyond that.
  return s.size() - pos >= word.size() && SameText(s.substr(pos, word.size()), word);
}

// Pads with zeros up to `digits` but never cuts: 5 with 2 digits gives "05", 12 with 1 digit gives
// "12".
void AppendNumber(std::string& out, unsigned value, int digits) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < digits) out.append(digits - s.size(), '0');
  out += s;
}

// Builds the text for one date-time. The settings are held by reference and must outlive the
// formatter. Nested formats append to the same out_ and share the decoded fields.
class DateFormatter {
 public:
  DateFormatter(TDateTime dt, const TFormatSettings& fs) : dt_(dt), fs_(fs) {}

  void Append(std::string_view fmt) {
    // Nested formats (c, ddddd, t) may go one level down, no further.
    if (level_ >= 2) return;
    // Only the level, the text and the decoded fields carry over into a nested call; lastToken and
    // use12 are local, so a nested format starts with neither an hour before it nor a 12-hour
    // clock.
    ++level_;
    char lastToken = ' ';
    bool use12 = false;
    size_t i = 0;
    while (i < fmt.size()) {
      const char starter = fmt[i++];
      char token = starter;
      if (token >= 'a' && token <= 'z') token = static_cast<char>(token - 32);
      if (token >= 'A' && token <= 'Z') {
        // An m straight after an hour code means minutes, as in "hh:mm". Separators and quoted
        // text leave lastToken alone; any other letter between them makes it a month again.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // Consumes the rest of a run and returns its length. The first character is already taken,
      // hence n = 1. The comparison is with the character as written, so "dD" is two runs of one.
      auto count = [&] {
        int n = 1;
        while (i < fmt.size() && fmt[i] == starter) {
          ++i;
          ++n;
        }
        return n;
      };
      switch (token) {
        case 'Y': {
          const int n = count();
          GetDate();
          // One or two y print two digits (2005 gives "05"); three or more print four.
          if (n <= 2)
            AppendNumber(out_, year_ % 100, 2);
          else
            AppendNumber(out_, year_, 4);
          break;
        }
        case 'M': {
          const int n = count();
          GetDate();
          // The month is 0 for a date before year 1. It prints as a number then, but the range
          // test below keeps it from indexing the name tables with -1.
          if (n <= 2)
            AppendNumber(out_, month_, n);
          else if (month_ >= 1 && month_ <= 12)
            out_ += n == 3 ? fs_.ShortMonthNames[month_ - 1] : fs_.LongMonthNames[month_ - 1];
          break;
        }
        case 'D': {
          const int n = count();
          if (n <= 2) {
            GetDate();
            AppendNumber(out_, day_, n);
          } else if (n == 3) {
            // DayOfWeek gives 1 for Sunday to 7 for Saturday; the name tables start at 0.
            out_ += fs_.ShortDayNames[DayOfWeek(dt_) - 1];
          } else if (n == 4) {
            out_ += fs_.LongDayNames[DayOfWeek(dt_) - 1];
          } else if (n == 5) {
            Append(fs_.ShortDateFormat);
          } else {
            Append(fs_.LongDateFormat);
          }
          break;
        }
        case 'H': {
          int n = count();
          GetTime();
          // A 12-hour clock when the next a/A before another h is an am/pm code.
          bool quoted = false;
          // The hour is printed before its am/pm code is reached, so the format is searched ahead.
          // Quoted text is passed over, so a letter a inside it does not end the search.
          for (size_t p = i; p < fmt.size(); ++p) {
            const char c = fmt[p];
            if (c == '\'' || c == '"') {
              quoted = !quoted;
            } else if (!quoted && (c == 'a' || c == 'A')) {
              if (StartsNoCase(fmt, p, "AM/PM") || StartsNoCase(fmt, p, "A/P") ||
                  StartsNoCase(fmt, p, "AMPM"))
                use12 = true;
              break;
            } else if (c == 'h' || c == 'H') {
              break;
            }
          }
          unsigned h = hour_;
          // Hour 0 prints as 12 and 15 as 3; 12 itself stays. Once set, use12 holds for the rest
          // of this Append call, so a later hour needs no code of its own.
          if (use12) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          // More than two letters still pad to two digits.
          AppendNumber(out_, h, n > 2 ? 2 : n);
          break;
        }
        case 'N': {
          const int n = count();
          GetTime();
          AppendNumber(out_, min_, n > 2 ? 2 : n);
          break;
        }
        case 'S': {
          const int n = count();
          GetTime();
          AppendNumber(out_, sec_, n > 2 ? 2 : n);
          break;
        }
        case 'Z': {
          const int n = count();
          GetTime();
          // Pads only: 5 ms is "5" for z and "005" for zzz.
          AppendNumber(out_, msec_, n > 3 ? 3 : n);
          break;
        }
        case 'T': {
          const int n = count();
          Append(n == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat);
          break;
        }
        case 'C': {
          // Called for its effect alone: a run of c is swallowed and prints the value once.
          count();
          Append(fs_.ShortDateFormat);
          // The time fields are 0 until decoded, so this must come before the test. At exactly
          // midnight only the date is printed.
          GetTime();
          if (hour_ != 0 || min_ != 0 || sec_ != 0 || msec_ != 0) {
            out_ += ' ';
            Append(fs_.LongTimeFormat);
          }
          break;
        }
        case 'A': {
          GetTime();
          // The starter is already consumed, so the code begins one character back; the steps
          // added to i below are one less than the code's length for the same reason.
          const size_t p = i - 1;
          if (StartsNoCase(fmt, p, "AM/PM")) {
            // The letters are copied from the format, which keeps their case: at 15:00 "am/pm"
            // gives "pm" and "AM/PM" gives "PM". Only the AMPM form takes its text from the
            // settings.
            out_.append(fmt.substr(hour_ >= 12 ? p + 3 : p, 2));
            i += 4;
            use12 = true;
          } else if (StartsNoCase(fmt, p, "A/P")) {
            out_ += fmt[hour_ >= 12 ? p + 2 : p];
            i += 2;
            use12 = true;
          } else if (StartsNoCase(fmt, p, "AMPM")) {
            out_ += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
            i += 3;
            use12 = true;
          } else {
            out_ += starter;
          }
          break;
        }
        case '/':
          // A separator of '\0' prints nothing.
          if (fs_.DateSeparator != '\0') out_ += fs_.DateSeparator;
          break;
        case ':':
          if (fs_.TimeSeparator != '\0') out_ += fs_.TimeSeparator;
          break;
        case '\'':
        case '"': {
          // Copies up to the matching quote character, so the other kind may stand inside. An
          // unclosed quote runs to the end of the format.
          const size_t start = i;
          while (i < fmt.size() && fmt[i] != starter) ++i;
          out_.append(fmt.substr(start, i - start));
          if (i < fmt.size()) ++i;
          break;
        }
        default:
          out_ += starter;
      }
    }
    // Must balance the increment above, or a later nested format would be refused.
    --level_;
  }

  // Moves the text out, so it can be called only on a formatter that is given up.
  std::string Result() && { return std::move(out_); }

 private:
  // Decodes on first need and keeps the fields, since a format may use them several times.
  void GetDate() {
    if (!dateDecoded_) DecodeDate(dt_, year_, month_, day_);
    dateDecoded_ = true;
  }
  void GetTime() {
    if (!timeDecoded_) DecodeTime(dt_, hour_, min_, sec_, msec_);
    timeDecoded_ = true;
  }

  TDateTime dt_;
  const TFormatSettings& fs_;
  std::string out_;
  int level_ = 0;
  bool dateDecoded_ = false, timeDecoded_ = false;
  uint16_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
};

// --- reading ---------------------------------------------------------------

// A cursor over the text; blanks are spaces only, as the original skips them.
struct Scanner {
  // A view, not a copy: the text must outlive the scanner. A read that fails may still have
  // skipped blanks, so going back needs a new scanner.
  std::string_view s;
  size_t pos = 0;

  bool AtEnd() const { return pos >= s.size(); }
  void Blanks() {
    while (pos < s.size() && s[pos] == ' ') ++pos;
  }
  // Up to the first value of 1000 or more, so "02024" reads as 2024.
  bool Number(uint16_t& value, int& length) {
    Blanks();
    size_t i = pos;
    unsigned n = 0;
    // Stopping once n reaches 1000 caps the value at 9999, which fits uint16_t. Of "20240115" only
    // 2024 is read and "0115" stays.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 1000) {
      n = n * 10 + static_cast<unsigned>(s[i] - '0');
      ++i;
    }
    if (i == pos) return false;
    // Counts leading zeros too; ScanDate uses it to tell "05" from "0005".
    length = static_cast<int>(i - pos);
    pos = i;
    value = static_cast<uint16_t>(n);
    return true;
  }
  bool Char(char c) {
    Blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool Word(std::string_view w) {
    Blanks();
    // An empty word would match anywhere, so a time marker left empty in the settings must not
    // count as found.
    if (w.empty() || !StartsNoCase(s, pos, w)) return false;
    pos += w.size();
    return true;
  }
};

enum class DateOrder { MDY, DMY, YMD };

// The order comes from the first of d, m, y in the short date format.
DateOrder GetDateOrder(std::string_view fmt) {
  for (char c : fmt) {
    // Clearing bit 0x20 folds ASCII letters to upper case.
    switch (c & 0xDF) {
      case 'E':
      case 'Y':
        return DateOrder::YMD;
      case 'M':
        return DateOrder::MDY;
      case 'D':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

bool ScanDate(Scanner& sc, TDateTime& out, const TFormatSettings& fs) {
  const DateOrder order = GetDateOrder(fs.ShortDateFormat);
  uint16_t n1, n2, n3;
  int l1, l2, l3;
  // Two numbers with a separator between them are the least a date can be; text such as "10:30"
  // usually fails here, which lets TryStrToDateTime try it as a time.
  if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2))) return false;
  int y, m, d;
  if (sc.Char(fs.DateSeparator)) {
    if (!sc.Number(n3, l3)) return false;
    int yearLen;
    switch (order) {
      case DateOrder::MDY:
        y = n3, yearLen = l3, m = n1, d = n2;
        break;
      case DateOrder::DMY:
        y = n3, yearLen = l3, m = n2, d = n1;
        break;
      default:
        y = n1, yearLen = l1, m = n2, d = n3;
        break;
    }
    // Decided by the digits typed, not the value: "0030" stays year 30. With a current year of
    // 2024 and a window of 50, base is 1974: 80 becomes 1980, while 30 becomes 1930, lies before
    // base and moves to 2030.
    if (yearLen <= 2) {
      const int window = fs.TwoDigitYearCenturyWindow;
      const int base = CurrentYear() - window;
      y += base / 100 * 100;
      if (window > 0 && y < base) y += 100;
    }
  } else {
    // Day and month only: the current year.
    y = CurrentYear();
    if (order == DateOrder::MDY)
      m = n1, d = n2;
    else
      m = n2, d = n1;
  }
  // A separator after the last number is accepted, and blanks are skipped so that the caller's
  // AtEnd test works or a time can follow.
  sc.Char(fs.DateSeparator);
  sc.Blanks();
  if (y < 0 || y > 65535 || m > 65535 || d > 65535) return false;
  return TryEncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m),
                       static_cast<uint16_t>(d), out);
}

bool ScanTime(Scanner& sc, TDateTime& out, const TFormatSettings& fs) {
  // -1 means no marker yet. AM or PM may stand before or after the time; one found in front stops
  // the search behind it.
  int baseHour = -1;
  if (sc.Word(fs.TimeAMString) || sc.Word("AM"))
    baseHour = 0;
  else if (sc.Word(fs.TimePMString) || sc.Word("PM"))
    baseHour = 12;
  if (baseHour >= 0) sc.Blanks();
  uint16_t hour, min = 0, sec = 0, msec = 0;
  int len;
  if (!sc.Number(hour, len)) return false;
  // Minutes and seconds are optional, so "5 pm" is a time, but a separator must be followed by a
  // number.
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(min, len)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(sec, len)) return false;
      if (sc.Char(fs.DecimalSeparator) && !sc.Number(msec, len)) return false;
    }
  }
  if (baseHour < 0) {
    if (sc.Word(fs.TimeAMString) || sc.Word("AM"))
      baseHour = 0;
    else if (sc.Word(fs.TimePMString) || sc.Word("PM"))
      baseHour = 12;
  }
  // With a marker the hour must be 1 to 12. 12 becomes 0 before the base is added, so 12 AM is 0,
  // 12 PM is 12 and 3 PM is 15.
  if (baseHour >= 0) {
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour = static_cast<uint16_t>(hour + baseHour);
  }
  sc.Blanks();
  return TryEncodeTime(hour, min, sec, msec, out);
}

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

}  // namespace

// --- encoding and decoding ---------------------------------------------------

bool IsLeapYear(uint16_t year) {
  // 1900 is not a leap year, 2000 is.
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Gives 0 for a month outside 1 to 12, before the table is indexed.
uint16_t DaysInAMonth(uint16_t year, uint16_t month) {
  if (month < 1 || month > 12) return 0;
  return MonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Returns false for a date that does not exist and leaves `out` as it was.
bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const auto& table = MonthDays[IsLeapYear(year) ? 1 : 0];
  if (day > table[month - 1]) return false;
  int64_t days = day;
  for (int m = 0; m < month - 1; ++m) days += table[m];
  const int64_t y = year - 1;
  // Days of the full years before this one, with their leap days, plus the day of the year. For 1
  // January 1900: 693135 + 474 - 18 + 4 + 1 = 693596, less DateDelta gives 2.
  out = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + days - DateDelta);
  return true;
}

TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

// Gives the time as a fraction of a day, 06:00 being 0.25. 24:00 and a second of 60 are refused,
// with `out` unchanged.
bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime& out) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  out = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r))
    throw EConvertError("Invalid argument to time encode");
  return r;
}

// Shares its rounding with DecodeTime, so the two agree when a value rounds up into the next day.
// Dates before year 1 give 0 in all three fields.
void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day) {
  DecodeDays(ToTimeStamp(dt).date, year, month, day);
}

void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec) {
  // Milliseconds of the day: 45296789 splits into 12, 34, 56 and 789.
  const int64_t t = ToTimeStamp(dt).time;
  hour = static_cast<uint16_t>(t / 3600000);
  min = static_cast<uint16_t>(t / 60000 % 60);
  sec = static_cast<uint16_t>(t / 1000 % 60);
  msec = static_cast<uint16_t>(t % 1000);
}

int DayOfWeek(TDateTime dt) {
  const int64_t d = ToTimeStamp(dt).date;
  // 1 is Sunday. Day 693594 leaves 6, so 30 December 1899 is 7, a Saturday. The extra + 7 keeps
  // the result positive for days below zero.
  return static_cast<int>((d % 7 + 7) % 7) + 1;
}

TDateTime IncMonth(TDateTime dt, int months) {
  uint16_t y, m, d;
  DecodeDate(dt, y, m, d);
  // Counts months from year 0, so adding may cross years either way: January 2024 less one month
  // is 24287, December 2023.
  int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
  // Rounds down for negative totals too, which keeps the month within 1 to 12.
  int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
  int month = static_cast<int>(total - year * 12) + 1;
  if (year < 1 || year > 9999) throw EConvertError("Invalid argument to date encode");
  const uint16_t last = DaysInAMonth(static_cast<uint16_t>(year), static_cast<uint16_t>(month));
  // 31 January 2024 plus one month becomes 29 February.
  if (d > last) d = last;
  TDateTime r = EncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), d);
  // The time of day goes along; before 1899 it counts away from zero.
  const double t = std::fabs(dt - std::trunc(dt));
  return r >= 0 ? r + t : r - t;
}

namespace {
// std::tm counts years from 1900 and months from 0. A leap second of 60 is held at 59, since
// EncodeTime would raise on it.
TDateTime FromTm(const std::tm& tm, int msec) {
  return EncodeDate(static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
                    static_cast<uint16_t>(tm.tm_mday)) +
         EncodeTime(static_cast<uint16_t>(tm.tm_hour), static_cast<uint16_t>(tm.tm_min),
                    static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec),
                    static_cast<uint16_t>(msec));
}
}  // namespace

namespace {
// Null means the system clock. Atomic, so that one thread may set it while others call Now.
std::atomic<TClock> gClock{nullptr};
}  // namespace

void SetClock(TClock clock) { gClock.store(clock); }

TDateTime Now() {
  // Loaded once, so the clock tested is the clock called.
  if (const TClock clock = gClock.load()) return clock();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  // Whole milliseconds, cut rather than rounded, so the value stays below 1000.
  return FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
  // Read once: two calls to Now could fall on either side of midnight.
  const TDateTime n = Now();
  return n - std::trunc(n);
}

// The result is in local time, not UTC.
TDateTime UnixToDateTime(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return FromTm(tm, 0);
}

// --- text --------------------------------------------------------------------

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& fs) {
  DateFormatter f(dt, fs);
  // An empty format means "C", date and time by the settings.
  f.Append(format.empty() ? std::string_view("C") : format);
  return std::move(f).Result();
}

std::string FormatDateTime(std::string_view format, TDateTime dt) {
  return FormatDateTime(format, dt, FormatSettings());
}

std::string DateToStr(TDateTime dt) {
  const TFormatSettings& fs = FormatSettings();
  return FormatDateTime(fs.ShortDateFormat, dt, fs);
}

std::string TimeToStr(TDateTime dt) {
  const TFormatSettings& fs = FormatSettings();
  return FormatDateTime(fs.LongTimeFormat, dt, fs);
}

// At exactly midnight the text is the date alone.
std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt, FormatSettings()); }

// The whole text must be a date; anything left over fails it. `out` is written only on success.
bool TryStrToDate(std::string_view s, TDateTime& out) {
  Scanner sc{s};
  TDateTime r;
  if (!ScanDate(sc, r, FormatSettings()) || !sc.AtEnd()) return false;
  out = r;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& out) {
  Scanner sc{s};
  TDateTime r;
  if (!ScanTime(sc, r, FormatSettings()) || !sc.AtEnd()) return false;
  out = r;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& out, const TFormatSettings& fs) {
  Scanner sc{s};
  TDateTime date;
  if (!ScanDate(sc, date, fs)) {
    // The first scanner may have moved, so the time is read from the start with a new one. A time
    // alone gives a value with day 0.
    Scanner tsc{s};
    TDateTime time;
    if (!ScanTime(tsc, time, fs) || !tsc.AtEnd()) return false;
    out = time;
    return true;
  }
  TDateTime time = 0;
  if (!sc.AtEnd() && (!ScanTime(sc, time, fs) || !sc.AtEnd())) return false;
  // Before day 0 the time is subtracted, matching ToTimeStamp: 29 December 1899 06:00 is -1 - 0.25
  // = -1.25.
  out = date >= 0 ? date + time : date - time;
  return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& out) {
  return TryStrToDateTime(s, out, FormatSettings());
}

// The raising form of TryStrToDate; the message quotes the text as given.
TDateTime StrToDate(std::string_view s) {
  TDateTime r;
  if (!TryStrToDate(s, r)) throw EConvertError(Quoted(s) + " is not a valid date");
  return r;
}

TDateTime StrToTime(std::string_view s) {
  TDateTime r;
  if (!TryStrToTime(s, r)) throw EConvertError(Quoted(s) + " is not a valid time");
  return r;
}

TDateTime StrToDateTime(std::string_view s) {
  TDateTime r;
  if (!TryStrToDateTime(s, r)) throw EConvertError(Quoted(s) + " is not a valid date and time");
  return r;
}

}  // namespace rtl
