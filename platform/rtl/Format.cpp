// Format: the original's printf-like text builder over Variant arguments.
// Each argument plays the part of the original's open-array element of the
// same kind: integers for %d %u %x, floats and currency for %e %f %g %n %m,
// texts for %s; any other pairing is refused.
#include <cmath>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/FloatDigits.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace rtl {

namespace {

using detail::FloatDigits;

// The messages quote the format as the original does: its first 31 characters.
std::string Quote(std::string_view fmt) {
  // The cut may fall inside a multi-byte character, so it moves back while the first byte left out
  // is a UTF-8 continuation byte. A format of 31 bytes or fewer is quoted whole, and fmt[n] is
  // then not read.
  size_t n = std::min<size_t>(fmt.size(), 31);
  if (n < fmt.size())
    while (n > 0 && (static_cast<unsigned char>(fmt[n]) & 0xC0) == 0x80) --n;
  return "'" + std::string(fmt.substr(0, n)) + "'";
}

[[noreturn]] void Invalid(std::string_view fmt) {
  throw EConvertError("Format " + Quote(fmt) + " invalid or incompatible with argument");
}

enum class ArgKind { Integer32, Integer64, UInteger64, Float, Text, Other };

// An unsigned 32-bit value counts as Integer64 because its upper half does not fit a signed 32-bit
// integer. Empty and Null fall under Other; Format lets them through for %s by a test of its own.
ArgKind KindOf(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      return ArgKind::Integer32;
    case varLongWord:
    case varInt64:
      return ArgKind::Integer64;
    case varUInt64:
      return ArgKind::UInteger64;
    case varSingle:
    case varDouble:
    case varDate:
    case varCurrency:
      return ArgKind::Float;
    case varOleStr:
    case varString:
    case varUString:
      return ArgKind::Text;
    default:
      return ArgKind::Other;
  }
}

long double FloatOf(const Variant& v) {
  // Currency is held as an integer count of ten-thousandths (12345 is 1.2345); dividing as long
  // double avoids a detour through double.
  if (v.VarType() == varCurrency) return static_cast<long double>(v.AsCurrency().Scaled) / 10000;
  return v.AsDouble();
}

// Digits with a point after `intDigits`; thousands grouped when asked.
std::string FixedText(const FloatDigits& d, int decimals, bool thousands,
                      const TFormatSettings& fs) {
  std::string out;
  const int len = static_cast<int>(d.digits.size());
  // The digits stand for 0.<digits> x 10^exponent, so position p before the point is digit
  // exponent - p, and an index outside the digits prints '0'. 1234.5 ("12345", exponent 4) with
  // two decimals and grouping gives "1,234.50"; 0.05 ("5", exponent -1) still gets one integer
  // digit and gives "0.05".
  const int intDigits = std::max(d.exponent, 1);
  for (int p = intDigits; p >= 1; --p) {
    const int idx = d.exponent - p;
    out += idx >= 0 && idx < len ? d.digits[static_cast<size_t>(idx)] : '0';
    if (thousands && p > 1 && (p - 1) % 3 == 0 && fs.ThousandSeparator != '\0')
      out += fs.ThousandSeparator;
  }
  if (decimals > 0) {
    out += fs.DecimalSeparator;
    for (int j = 1; j <= decimals; ++j) {
      const int idx = d.exponent + j - 1;
      out += idx >= 0 && idx < len ? d.digits[static_cast<size_t>(idx)] : '0';
    }
  }
  return out;
}

std::string ExponentText(int e, bool alwaysSign, int minDigits) {
  std::string out = "E";
  if (e < 0)
    out += '-';
  else if (alwaysSign)
    out += '+';
  std::string n = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(n.size()) < minDigits) out.append(minDigits - n.size(), '0');
  return out + n;
}

std::string Special(const FloatDigits& d) {
  if (d.kind == FloatDigits::NaN) return "NAN";
  return d.negative ? "-INF" : "INF";
}

// %e: `precision` significant digits, an exponent of at least three digits.
std::string ExponentForm(long double v, int precision, const TFormatSettings& fs) {
  // The large decimals limit leaves `precision` as the one that decides the rounding.
  const FloatDigits d = detail::FloatToDecimal(v, precision, 9999);
  if (d.kind != FloatDigits::Finite) return Special(d);
  std::string out = d.negative ? "-" : "";
  std::string digits = d.digits;
  // FloatToDecimal drops trailing zeros and gives no digits for zero; the padding restores them,
  // so digits[0] exists as long as precision is at least 1. With precision 3, 1500 ("15", exponent
  // 4) becomes "1.50E+003".
  digits.resize(static_cast<size_t>(precision), '0');
  out += digits[0];
  if (precision > 1) {
    out += fs.DecimalSeparator;
    out.append(digits, 1);
  }
  return out + ExponentText(d.digits.empty() ? 0 : d.exponent - 1, true, 3);
}

// %f and %n: a fixed number of decimals; past 18 integer digits, %e.
std::string FixedForm(long double v, int decimals, bool thousands, const TFormatSettings& fs,
                      bool* negative = nullptr) {
  const FloatDigits d = detail::FloatToDecimal(v, 18, decimals);
  if (d.kind != FloatDigits::Finite) return Special(d);
  if (d.exponent > 18) return ExponentForm(v, 15, fs);
  // A caller that passes `negative` places the sign itself, so the text is returned without one.
  if (negative) {
    *negative = d.negative;
    return FixedText(d, decimals, thousands, fs);
  }
  return (d.negative ? "-" : "") + FixedText(d, decimals, thousands, fs);
}

// %m: the amount placed by the settings' positive and negative forms.
std::string MoneyForm(long double v, int decimals, const TFormatSettings& fs) {
  bool negative = false;
  const std::string n = FixedForm(v, decimals, true, fs, &negative);
  // INF and NAN come back as they are, with no currency string around them.
  if (!std::isfinite(v)) return n;
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return n + c;
      case 2: return c + " " + n;
      case 3: return n + " " + c;
      default: return c + n;
    }
  }
  // Each number is one arrangement of sign, currency string and amount. With "$" and -5.50, form 1
  // gives "-$5.50" and 5 gives "-5.50$"; 0 and unlisted numbers give "($5.50)".
  switch (fs.NegCurrFormat) {
    case 1: return "-" + c + n;
    case 2: return c + "-" + n;
    case 3: return c + n + "-";
    case 4: return "(" + n + c + ")";
    case 5: return "-" + n + c;
    case 6: return n + "-" + c;
    case 7: return n + c + "-";
    case 8: return "-" + n + " " + c;
    case 9: return "-" + c + " " + n;
    case 10: return n + " " + c + "-";
    case 11: return c + " " + n + "-";
    case 12: return c + " -" + n;
    case 13: return n + "- " + c;
    case 14: return "(" + c + " " + n + ")";
    case 15: return "(" + n + " " + c + ")";
    default: return "(" + c + n + ")";
  }
}

std::string IntegerText(const Variant& v, ArgKind kind, char type) {
  if (type == 'd') {
    // Values above the signed 64-bit maximum need the unsigned read, even for %d.
    if (kind == ArgKind::UInteger64) return std::to_string(v.AsUInt64());
    return std::to_string(v.AsInt64());
  }
  // %u and %x read the bits unsigned, at the argument's own width.
  uint64_t u;
  // The step through int32_t keeps a negative small integer at 32 bits: -1 under %u gives
  // 4294967295, where a 64-bit -1 gives 18446744073709551615.
  if (kind == ArgKind::Integer32)
    u = static_cast<uint32_t>(static_cast<int32_t>(v.AsInt64()));
  else if (kind == ArgKind::Integer64)
    u = static_cast<uint64_t>(v.AsInt64());
  else
    u = v.AsUInt64();
  return type == 'u' ? std::to_string(u) : IntToHex(u, 0);
}

}  // namespace

// One pass copies plain text up to each '%', then reads an optional '-', a width, a '.' with a
// precision, and the type letter. Arguments are taken strictly in order, one for each specifier;
// "%%" takes none, and surplus arguments are ignored.
std::string Format(std::string_view fmt, std::initializer_list<Variant> args) {
  const TFormatSettings& fs = FormatSettings();
  const Variant* arg = args.begin();
  std::string out;
  size_t i = 0;
  while (i < fmt.size()) {
    const size_t pct = fmt.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(fmt.substr(i));
      break;
    }
    out.append(fmt.substr(i, pct - i));
    i = pct + 1;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    // -1 means "not given", which differs from 0: "%f" shows two decimals, "%.0f" none.
    int width = -1, precision = -1;
    auto number = [&](int& into) {
      if (i >= fmt.size() || fmt[i] < '0' || fmt[i] > '9') return;
      into = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        // The cap keeps the next multiplication by ten within int, however many digits the format
        // holds.
        into = std::min(into * 10 + (fmt[i] - '0'), 1 << 20);
        ++i;
      }
    };
    number(width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      precision = 0;
      number(precision);
    }
    // A format that ends before its type letter, such as "50%", is refused.
    if (i >= fmt.size()) Invalid(fmt);
    char type = fmt[i++];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type + 32);
    // This test precedes the one of the type letter, so an unknown letter with no argument left
    // reports the missing argument.
    if (arg == args.end())
      throw EConvertError("No argument for format " + Quote(fmt));
    const Variant& v = *arg++;
    const ArgKind kind = KindOf(v);

    std::string text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        if (kind != ArgKind::Integer32 && kind != ArgKind::Integer64 &&
            kind != ArgKind::UInteger64)
          Invalid(fmt);
        text = IntegerText(v, kind, type);
        // The precision is a minimum count of digits, after the sign.
        const bool minus = !text.empty() && text[0] == '-';
        const int digits = static_cast<int>(text.size()) - (minus ? 1 : 0);
        // Zeros go in behind the sign: -7 under "%.3d" becomes "-007".
        if (precision > digits) text.insert(minus ? 1 : 0, static_cast<size_t>(precision - digits), '0');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        // Integers are not converted here: an integer argument for %f throws.
        if (kind != ArgKind::Float) Invalid(fmt);
        const long double x = FloatOf(v);
        // For %e and %g the precision counts significant digits: 0 is raised to 1, and a missing
        // one or one above 18 becomes 15. For the others it counts decimals, so 0 is valid and
        // anything above 18 is cut to 18.
        if (type == 'e')
          text = ExponentForm(x, precision < 0 || precision > 18 ? 15 : std::max(precision, 1), fs);
        else if (type == 'g')
          text = detail::FloatToGeneral(
              x, precision < 0 || precision > 18 ? 15 : std::max(precision, 1), fs.DecimalSeparator);
        else if (type == 'm')
          text = MoneyForm(x, precision < 0 ? fs.CurrencyDecimals : std::min(precision, 18), fs);
        else
          text = FixedForm(x, precision < 0 ? 2 : std::min(precision, 18), type == 'n', fs);
        break;
      }
      case 's':
        if (kind == ArgKind::Text || v.IsEmpty() || v.IsNull())
          text = v.AsString();
        else
          Invalid(fmt);
        // The precision is a maximum in characters, not bytes, so no UTF-8 sequence is split.
        // Utf8Offset stops at the text's size, so the resize cannot lengthen it.
        if (precision >= 0) text.resize(Utf8Offset(text, static_cast<size_t>(precision)));
        break;
      default:
        Invalid(fmt);
    }
    // Width is a minimum in characters and never cuts. The cast keeps the comparison signed; as
    // unsigned, a width of -1 would turn into a huge number.
    if (const size_t chars = Utf8Length(text); width > static_cast<int>(chars)) {
      const std::string pad(static_cast<size_t>(width) - chars, ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace rtl
