#include "platform/data/Text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace data::text {

size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string CutChars(std::string_view s, int n) {
  if (n <= 0) return {};
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == static_cast<size_t>(n)) return std::string(s.substr(0, i));
      ++count;
    }
  }
  return std::string(s);
}

std::string PadChars(std::string_view s, int n) {
  std::string out(s);
  size_t have = CharCount(s);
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
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace data::text
