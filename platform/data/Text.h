#pragma once
// Small text helpers of the data library (not part of its public face).
#include <string>
#include <string_view>

namespace data::text {

/// The first `n` characters of `s`.
std::string CutChars(std::string_view s, int n);
/// `s` padded with blanks to `n` characters.
std::string PadChars(std::string_view s, int n);
/// A number in the shortest form that reads back the same ("1234.5", "1E-10").
std::string FormatG(double v);
/// Reads a number written with '.' as decimal point, whatever the settings.
bool ParseDouble(std::string_view s, double& out);

}  // namespace data::text
