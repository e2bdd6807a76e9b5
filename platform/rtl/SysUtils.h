#pragma once
// Format settings, dates and times, number text and string helpers of the
// runtime, with the original platform's rules.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

namespace rtl {

/// Day count from 30 December 1899; the fraction is the time of day.
using TDateTime = double;
using TDate = double;
using TTime = double;

inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr int SecsPerDay = 86400;

// --- process-wide format settings -----------------------------------------
struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortMonthNames[12] = {"ene", "feb", "mar", "abr", "may", "jun",
                                     "jul", "ago", "sep", "oct", "nov", "dic"};
  std::string LongMonthNames[12] = {"enero", "febrero", "marzo", "abril", "mayo", "junio",
                                    "julio", "agosto", "septiembre", "octubre", "noviembre",
                                    "diciembre"};
  std::string ShortDayNames[7] = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
  std::string LongDayNames[7] = {"domingo", "lunes", "martes", "miércoles",
                                 "jueves", "viernes", "sábado"};
  int TwoDigitYearCenturyWindow = 50;
  // Money (Format's %m): 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; the negative
  // forms are numbered 0 "($1)" to 15 "(1 $)" as the original numbers them.
  std::string CurrencyString = "$";
  int CurrencyFormat = 0;
  int NegCurrFormat = 1;
  int CurrencyDecimals = 2;
};

/// The process's settings, shared by every module of the process; changeable
/// at run time. The defaults are those of a Spanish-speaking desktop.
TFormatSettings& FormatSettings();
/// Puts the defaults back (tests, UpdateFormatSettings).
void ResetFormatSettings();

// --- dates and times ---------------------------------------------------------
/// Gregorian encoding; an invalid triple raises EConvertError ("Invalid argument to date encode").
TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day);
bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& out);
/// Raises EConvertError ("Invalid argument to time encode") for hour >= 24 etc.
TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec);
bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime& out);
void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& min, uint16_t& sec, uint16_t& msec);
/// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
bool IsLeapYear(uint16_t year);
uint16_t DaysInAMonth(uint16_t year, uint16_t month);
TDateTime IncMonth(TDateTime dt, int months = 1);
TDateTime Now();
TDateTime Date();
TDateTime Time();
/// Where Now, Date and Time take the moment from: the system's clock, or a
/// function of the program's own (a test whose output must not depend on
/// the hour it runs at). Null puts the system's clock back.
using TClock = TDateTime (*)();
void SetClock(TClock clock);
/// Local date-time from a Unix time and back.
TDateTime UnixToDateTime(int64_t unixSeconds);

std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& fs);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);
/// Date, and the time only when it is not midnight.
std::string DateTimeToStr(TDateTime dt);
TDateTime StrToDate(std::string_view s);  ///< EConvertError "'x' is not a valid date"
TDateTime StrToTime(std::string_view s);
TDateTime StrToDateTime(std::string_view s);
bool TryStrToDate(std::string_view s, TDateTime& out);
bool TryStrToTime(std::string_view s, TDateTime& out);
bool TryStrToDateTime(std::string_view s, TDateTime& out);
bool TryStrToDateTime(std::string_view s, TDateTime& out, const TFormatSettings& fs);

// --- numbers -----------------------------------------------------------------
/// The mask formatting of the original (0 # . , E+ E- ; 'literals' "literals").
std::string FormatFloat(std::string_view mask, long double value);
std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& fs);
/// General form: 15 significant digits, exponent for very large or small values.
std::string FloatToStr(long double value);
std::string FloatToStr(long double value, const TFormatSettings& fs);
/// Raises EConvertError "'x' is not a valid floating point value".
long double StrToFloat(std::string_view s);
long double StrToFloat(std::string_view s, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view s, long double& out);
bool TryStrToFloat(std::string_view s, double& out);
bool TryStrToFloat(std::string_view s, long double& out, const TFormatSettings& fs);
/// Raises EConvertError "'x' is not a valid integer value".
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
bool TryStrToInt(std::string_view s, int32_t& out);
bool TryStrToInt64(std::string_view s, int64_t& out);
int32_t StrToIntDef(std::string_view s, int32_t def);
std::string IntToStr(int64_t v);
std::string IntToHex(uint64_t v, int digits);
/// Banker's rounding (halves to even), as the original's Round.
int64_t Round(long double v);
int64_t Trunc(long double v);
/// Whole part and fraction, both keeping the sign.
long double Int(long double v);
long double Frac(long double v);

/// The subset of the original's Format that the system uses:
/// %s %d %u %x %f %g %e %n %m %.Nd %.Nf %-Ns %Ns %%. Arguments are Variants.
class Variant;
std::string Format(std::string_view fmt, std::initializer_list<Variant> args);

// --- strings -----------------------------------------------------------------
/// Trims characters up to the blank (code 32 and below), as the original.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);      ///< ASCII letters only
std::string LowerCase(std::string_view s);      ///< ASCII letters only
std::string AnsiUpperCase(std::string_view s);  ///< every letter (UTF-8, accents included)
std::string AnsiLowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  ///< ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          unsigned flags);
std::string QuotedStr(std::string_view s);
/// 1-based position of `sub` in `s`, 0 when absent (Pos).
int Pos(std::string_view sub, std::string_view s);
/// 1-based Copy(s, index, count), clamped as the original.
std::string Copy(std::string_view s, int index, int count);
std::string StringOfChar(char c, int count);

// --- file names (Windows style: '\' and '/' separate, ':' ends a drive) -------
std::string ExtractFilePath(std::string_view fileName);  ///< with the final separator
std::string ExtractFileDir(std::string_view fileName);   ///< without it
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);   ///< with the point
std::string ChangeFileExt(std::string_view fileName, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

}  // namespace rtl
