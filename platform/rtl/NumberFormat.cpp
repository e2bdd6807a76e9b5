// Number texts: mask formatting, the general float form, reading numbers
// back, and the rounding functions.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

#include "platform/rtl/FloatDigits.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace detail {

FloatDigits FloatToDecimal(long double value, int precision, int decimals) {
  FloatDigits r;
  if (std::isnan(value)) {
    r.kind = FloatDigits::NaN;
    return r;
  }
  r.negative = std::signbit(value);
  if (std::isinf(value)) {
    r.kind = FloatDigits::Infinite;
    return r;
  }
  if (value == 0) {
    r.negative = false;
    return r;
  }
  // 18 significant digits, correctly rounded from the exact binary value.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(value));
  std::string digits;
  digits += buf[0];
  const char* p = buf + 2;
  while (*p != 'e') digits += *p++;
  int exponent = std::atoi(p + 1) + 1;

  long n = std::min<long>(precision, static_cast<long>(exponent) + decimals);
  if (n < 0) {
    digits.clear();
  } else if (n < static_cast<long>(digits.size())) {
    const bool up = digits[static_cast<size_t>(n)] >= '5';
    digits.resize(static_cast<size_t>(n));
    if (up) {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        ++exponent;
      } else {
        ++digits[i - 1];
      }
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  if (digits.empty()) {
    r.negative = false;
    exponent = 0;
  }
  r.digits = std::move(digits);
  r.exponent = exponent;
  return r;
}

std::string FloatToGeneral(long double value, int precision, char decimalSeparator) {
  const FloatDigits d = FloatToDecimal(value, precision, 9999);
  if (d.kind == FloatDigits::NaN) return "NAN";
  if (d.kind == FloatDigits::Infinite) return d.negative ? "-INF" : "INF";
  if (d.digits.empty()) return "0";
  std::string out = d.negative ? "-" : "";
  const int len = static_cast<int>(d.digits.size());
  if (d.exponent > precision || d.exponent < -4) {
    out += d.digits[0];
    if (len > 1) {
      out += decimalSeparator;
      out.append(d.digits, 1);
    }
    out += 'E';
    const int e = d.exponent - 1;
    if (e < 0) out += '-';
    out += std::to_string(e < 0 ? -e : e);
  } else if (d.exponent <= 0) {
    out += '0';
    out += decimalSeparator;
    out.append(static_cast<size_t>(-d.exponent), '0');
    out += d.digits;
  } else if (len <= d.exponent) {
    out += d.digits;
    out.append(static_cast<size_t>(d.exponent - len), '0');
  } else {
    out.append(d.digits, 0, static_cast<size_t>(d.exponent));
    out += decimalSeparator;
    out.append(d.digits, static_cast<size_t>(d.exponent));
  }
  return out;
}

}  // namespace detail

namespace {

using detail::FloatDigits;

// Sections of a mask, split at ';' outside quotes; at most three count.
std::vector<std::string_view> SplitSections(std::string_view mask) {
  std::vector<std::string_view> out;
  size_t start = 0, i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    if (c == '\'' || c == '"') {
      const size_t close = mask.find(c, i + 1);
      i = close == std::string_view::npos ? mask.size() : close + 1;
    } else if (c == ';') {
      out.push_back(mask.substr(start, i - start));
      start = ++i;
      if (out.size() == 3) return out;
    } else {
      ++i;
    }
  }
  out.push_back(mask.substr(start));
  return out;
}

struct SectionInfo {
  int digitCount = 0;
  int decimalIndex = -1;   // placeholders before the point
  int firstDigit = 32767;  // placeholders before the first '0'
  int lastDigit = 0;       // placeholders up to and with the last '0'
  bool thousands = false;
  bool scientific = false;
};

bool IsExponentAt(std::string_view s, size_t i) {
  return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

SectionInfo ScanSection(std::string_view s) {
  SectionInfo info;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i++];
    switch (c) {
      case '#':
        ++info.digitCount;
        break;
      case '0':
        if (info.digitCount < info.firstDigit) info.firstDigit = info.digitCount;
        info.lastDigit = ++info.digitCount;
        break;
      case '.':
        if (info.decimalIndex == -1) info.decimalIndex = info.digitCount;
        break;
      case ',':
        info.thousands = true;
        break;
      case 'E':
      case 'e':
        if (IsExponentAt(s, i - 1)) {
          info.scientific = true;
          ++i;
          while (i < s.size() && s[i] == '0') ++i;
        }
        break;
      case '\'':
      case '"': {
        const size_t close = s.find(c, i);
        i = close == std::string_view::npos ? s.size() : close + 1;
        break;
      }
      default:
        break;
    }
  }
  if (info.decimalIndex == -1) info.decimalIndex = info.digitCount;
  return info;
}

// Writes one section of a mask for the digits `d`.
class MaskWriter {
 public:
  MaskWriter(const SectionInfo& info, const FloatDigits& d, const TFormatSettings& fs)
      : info_(info), d_(d), fs_(fs), len_(static_cast<int>(d.digits.size())) {
    if (info.scientific) {
      exponent_ = len_ == 0 ? 0 : d.exponent - info.decimalIndex;
      intDigits_ = info.decimalIndex;
      decimalsShown_ = std::max(info.lastDigit - info.decimalIndex, len_ - info.decimalIndex);
    } else {
      intDigits_ = std::max(0, d.exponent);
      decimalsShown_ = std::max(info.lastDigit - info.decimalIndex, len_ - d.exponent);
    }
    if (decimalsShown_ < 0) decimalsShown_ = 0;
  }

  std::string Write(std::string_view s) {
    size_t i = 0;
    int k = 0;  // placeholders seen
    bool pointSeen = false;
    while (i < s.size()) {
      const char c = s[i++];
      switch (c) {
        case '#':
        case '0':
          Placeholder(k++);
          break;
        case '.':
          if (!pointSeen) {
            pointSeen = true;
            Leading();
            if (decimalsShown_ > 0) out_ += fs_.DecimalSeparator;
          }
          break;
        case ',':
          break;
        case 'E':
        case 'e':
          if (IsExponentAt(s, i - 1)) {
            const bool plus = s[i] == '+';
            ++i;
            int zeros = 0;
            while (i < s.size() && s[i] == '0') {
              ++i;
              ++zeros;
            }
            Leading();
            out_ += c;
            if (exponent_ < 0)
              out_ += '-';
            else if (plus)
              out_ += '+';
            std::string e = std::to_string(exponent_ < 0 ? -exponent_ : exponent_);
            const int width = std::min(zeros, 4);
            if (static_cast<int>(e.size()) < width) out_.append(width - e.size(), '0');
            out_ += e;
          } else {
            out_ += c;
          }
          break;
        case '\'':
        case '"': {
          const size_t close = s.find(c, i);
          const size_t end = close == std::string_view::npos ? s.size() : close;
          out_.append(s.substr(i, end - i));
          i = end == s.size() ? end : end + 1;
          break;
        }
        default:
          out_ += c;
      }
    }
    return std::move(out_);
  }

 private:
  // The digit at integer position p (1 = units).
  char IntDigit(int p) const {
    const int idx = info_.scientific ? info_.decimalIndex - p : d_.exponent - p;
    return idx >= 0 && idx < len_ ? d_.digits[static_cast<size_t>(idx)] : '0';
  }
  // The digit at decimal position j (1 = tenths).
  char DecDigit(int j) const {
    const int idx = (info_.scientific ? info_.decimalIndex : d_.exponent) + j - 1;
    return idx >= 0 && idx < len_ ? d_.digits[static_cast<size_t>(idx)] : '0';
  }
  void PutInt(int p) {
    out_ += IntDigit(p);
    if (info_.thousands && p > 1 && (p - 1) % 3 == 0 && fs_.ThousandSeparator != '\0')
      out_ += fs_.ThousandSeparator;
  }
  // Integer digits beyond the mask's placeholders go before the first one.
  void Leading() {
    if (leadingDone_) return;
    leadingDone_ = true;
    for (int p = intDigits_; p > info_.decimalIndex; --p) PutInt(p);
  }
  void Placeholder(int k) {
    Leading();
    if (k < info_.decimalIndex) {
      const int p = info_.decimalIndex - k;
      if (p <= intDigits_ || k >= info_.firstDigit) PutInt(p);
    } else {
      const int j = k - info_.decimalIndex + 1;
      if (j <= decimalsShown_) out_ += DecDigit(j);
    }
  }

  const SectionInfo& info_;
  const FloatDigits& d_;
  const TFormatSettings& fs_;
  const int len_;
  int intDigits_ = 0;
  int decimalsShown_ = 0;
  int exponent_ = 0;
  bool leadingDone_ = false;
  std::string out_;
};

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// Integer text as the original reads it: leading spaces, a sign, '$', 'x'
// or '0x' for hexadecimal (whose digits may fill every bit), no trailing
// characters, and no overflow.
template <typename T>
bool ParseInteger(std::string_view s, T& out) {
  using U = std::make_unsigned_t<T>;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= s.size()) return false;
  U value = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      const char c = s[i];
      unsigned digit;
      if (c >= '0' && c <= '9')
        digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        digit = static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
      if (value > (std::numeric_limits<U>::max() >> 4)) return false;
      value = static_cast<U>((value << 4) | digit);
    }
    out = static_cast<T>(negative ? static_cast<U>(U(0) - value) : value);
    return true;
  }
  const U limit = negative ? static_cast<U>(std::numeric_limits<T>::max()) + 1
                           : static_cast<U>(std::numeric_limits<T>::max());
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (limit - digit) / 10) return false;
    value = static_cast<U>(value * 10 + digit);
  }
  out = negative ? static_cast<T>(U(0) - value) : static_cast<T>(value);
  return true;
}

}  // namespace

// --- mask formatting ---------------------------------------------------------

std::string FormatFloat(std::string_view mask, long double value, const TFormatSettings& fs) {
  const auto sections = SplitSections(mask);
  if (sections[0].empty() || std::isnan(value) || std::isinf(value))
    return detail::FloatToGeneral(value, 15, fs.DecimalSeparator);
  size_t sec = 0;
  if (value < 0 && sections.size() > 1 && !sections[1].empty()) sec = 1;
  if (value == 0 && sections.size() > 2 && !sections[2].empty()) sec = 2;
  const SectionInfo info = ScanSection(sections[sec]);

  FloatDigits d;
  if (info.scientific) {
    d = detail::FloatToDecimal(value, std::max(info.digitCount, 1), 9999);
  } else {
    d = detail::FloatToDecimal(value, 18, info.digitCount - info.decimalIndex);
    // Past 18 integer digits the mask cannot hold the value: general form.
    if (d.exponent > 18) return detail::FloatToGeneral(value, 15, fs.DecimalSeparator);
  }
  // The negative section writes its own sign; a value that rounds to zero
  // has none.
  std::string out = d.negative && sec == 0 ? "-" : "";
  out += MaskWriter(info, d, fs).Write(sections[sec]);
  return out;
}

std::string FormatFloat(std::string_view mask, long double value) {
  return FormatFloat(mask, value, FormatSettings());
}

std::string FloatToStr(long double value, const TFormatSettings& fs) {
  return detail::FloatToGeneral(value, 15, fs.DecimalSeparator);
}

std::string FloatToStr(long double value) { return FloatToStr(value, FormatSettings()); }

// --- reading numbers ---------------------------------------------------------

bool TryStrToFloat(std::string_view s, long double& out, const TFormatSettings& fs) {
  // Spaces around, a sign, digits with the settings' decimal separator, and
  // an exponent; no grouping. The text is rebuilt in the C form for strtold.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string text;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
  int mantissaDigits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    text += s[i++];
    ++mantissaDigits;
  }
  if (i < s.size() && s[i] == fs.DecimalSeparator) {
    text += '.';
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      text += s[i++];
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    text += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
    int expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      text += s[i++];
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  if (i != s.size()) return false;

  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const long double v = strtold_l(text.c_str(), nullptr, cLocale);
  if (std::isinf(v)) return false;  // out of range
  out = v;
  return true;
}

bool TryStrToFloat(std::string_view s, long double& out) {
  return TryStrToFloat(s, out, FormatSettings());
}

bool TryStrToFloat(std::string_view s, double& out) {
  long double v;
  if (!TryStrToFloat(s, v)) return false;
  if (std::fabs(v) > std::numeric_limits<double>::max()) return false;
  out = static_cast<double>(v);
  return true;
}

long double StrToFloat(std::string_view s, const TFormatSettings& fs) {
  long double v;
  if (!TryStrToFloat(s, v, fs))
    throw EConvertError(Quoted(s) + " is not a valid floating point value");
  return v;
}

long double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings()); }

bool TryStrToInt(std::string_view s, int32_t& out) { return ParseInteger(s, out); }
bool TryStrToInt64(std::string_view s, int64_t& out) { return ParseInteger(s, out); }

int32_t StrToInt(std::string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) throw EConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Quoted(s) + " is not a valid integer value");
  return v;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, v) ? v : def;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string IntToHex(uint64_t v, int digits) {
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), hex[v & 15]);
    v >>= 4;
  } while (v != 0);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

// --- rounding ----------------------------------------------------------------

namespace {
int64_t ToInt64(long double v) {
  // The original's FPU raises on a value no 64-bit integer holds.
  if (!(v >= -9223372036854775808.0L && v < 9223372036854775808.0L))
    throw EInvalidOp("Invalid floating point operation");
  return static_cast<int64_t>(v);
}
}  // namespace

int64_t Round(long double v) {
  long double t = std::trunc(v);
  const long double f = std::fabs(v - t);
  if (f > 0.5L || (f == 0.5L && std::fmod(t, 2.0L) != 0)) t += v < 0 ? -1 : 1;
  return ToInt64(t);
}

int64_t Trunc(long double v) { return ToInt64(std::trunc(v)); }

long double Int(long double v) { return std::trunc(v); }

long double Frac(long double v) { return v - std::trunc(v); }

}  // namespace rtl
