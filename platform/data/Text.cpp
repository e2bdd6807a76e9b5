/*
 * Cuts, pads and converts text for the data library, counting characters rather than bytes and
 * ignoring the locale for numbers.
 */
#include "platform/data/Text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/Encoding.h"

namespace data::text {

std::string CutChars(std::string_view s, int n) {
  if (n <= 0) return {};
  // Utf8Offset turns the character count into a byte offset, so a multi-byte character is not
  // split.
  return std::string(s.substr(0, rtl::Utf8Offset(s, static_cast<size_t>(n))));
}

std::string PadChars(std::string_view s, int n) {
  std::string out(s);
  size_t have = rtl::Utf8Length(s);
  // Longer text is returned uncut; n must not be negative.
  if (have < static_cast<size_t>(n)) out.append(static_cast<size_t>(n) - have, ' ');
  return out;
}

std::string FormatG(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  // The original writes the exponent with a capital E.
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

bool ParseDouble(std::string_view s, double& out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole text must be used up: "12x" fails, although out already holds 12.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace data::text
