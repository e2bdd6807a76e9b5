#pragma once
// Decimal digits of a float as the runtime's number texts use them. Private
// to the runtime's formatting files.
#include <string>

namespace rtl::detail {

struct FloatDigits {
  enum Kind { Finite, Infinite, NaN } kind = Finite;
  bool negative = false;
  /// Position of the decimal point: the value is 0.<digits> x 10^exponent.
  int exponent = 0;
  /// Significant digits without trailing zeros; empty for zero.
  std::string digits;
};

/// The value's digits taken to 18 significant digits first (as the original
/// writes an Extended), then rounded half away from zero to at most
/// `precision` significant digits and `decimals` digits after the point.
FloatDigits FloatToDecimal(long double value, int precision, int decimals);

/// General form with `precision` significant digits: fixed notation unless
/// the exponent is too large or small ("1.5E20", "1E-6").
std::string FloatToGeneral(long double value, int precision, char decimalSeparator);

}  // namespace rtl::detail
