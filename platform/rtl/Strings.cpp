// String and file-name helpers of the runtime, with the original's rules.
#include <algorithm>
#include <cstring>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Case pairs of the letters that the suite's texts can hold: Latin-1, Latin
// Extended-A, Greek and Cyrillic. Only pairs whose two forms take the same
// number of UTF-8 bytes are mapped, so that a case change never moves the
// byte offsets of a text (the ignore-case replace relies on it).
char32_t UpperCp(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x130 || c == 0x178) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3AC && c <= 0x3AF) {
    static const char32_t map[] = {0x386, 0x388, 0x389, 0x38A};
    return map[c - 0x3AC];
  }
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

char32_t LowerCp(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

template <class Map>
std::string MapLetters(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // A malformed byte stands for itself and is copied through untouched.
    char32_t c;
    size_t len;
    if (DecodeUtf8(s, i, c, len))
      AppendUtf8(out, map(c));
    else
      out.append(s.substr(i, len));
    i += len;
  }
  return out;
}

// Windows paths: both slashes separate; the colon ends a drive.
bool IsPathSep(char c) { return c == '\\' || c == '/'; }
bool IsPathOrDrive(char c) { return IsPathSep(c) || c == ':'; }

// 0-based index of the last path or drive delimiter, npos when none.
size_t LastPathDelimiter(std::string_view s) {
  for (size_t i = s.size(); i-- > 0;)
    if (IsPathOrDrive(s[i])) return i;
  return std::string_view::npos;
}

// 0-based index of the last point, path or drive delimiter.
size_t LastExtDelimiter(std::string_view s) {
  for (size_t i = s.size(); i-- > 0;)
    if (s[i] == '.' || IsPathOrDrive(s[i])) return i;
  return std::string_view::npos;
}

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

std::string AnsiUpperCase(std::string_view s) { return MapLetters(s, UpperCp); }
std::string AnsiLowerCase(std::string_view s) { return MapLetters(s, LowerCp); }

bool SameText(std::string_view a, std::string_view b) {
  // Texts of different lengths differ: most look-ups by name stop here.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const int y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x - y;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareStr(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = static_cast<unsigned char>(a[i]);
    const int y = static_cast<unsigned char>(b[i]);
    if (x != y) return x - y;
  }
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          unsigned flags) {
  if (from.empty()) return std::string(s);
  // The case mapping keeps byte lengths, so offsets found in the folded copy
  // are offsets in the original text.
  std::string foldedS, foldedFrom;
  std::string_view hay = s, needle = from;
  if (flags & rfIgnoreCase) {
    foldedS = AnsiUpperCase(s);
    foldedFrom = AnsiUpperCase(from);
    hay = foldedS;
    needle = foldedFrom;
  }
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t at = hay.find(needle, start);
    if (at == std::string_view::npos) break;
    out.append(s.substr(start, at - start));
    out.append(to);
    start = at + needle.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(start));
  return out;
}

std::string QuotedStr(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += '\'';
  }
  r += '\'';
  return r;
}

int Pos(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  const size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Copy(std::string_view s, int index, int count) {
  const int len = static_cast<int>(s.size());
  if (index < 1) index = 1;
  if (index > len || count <= 0) return {};
  if (count > len - index + 1) count = len - index + 1;
  return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

std::string StringOfChar(char c, int count) {
  return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

std::string ExtractFilePath(std::string_view fileName) {
  const size_t i = LastPathDelimiter(fileName);
  return i == std::string_view::npos ? std::string() : std::string(fileName.substr(0, i + 1));
}

std::string ExtractFileDir(std::string_view fileName) {
  size_t i = LastPathDelimiter(fileName);
  if (i == std::string_view::npos) return {};
  // Keep the separator of a root ("C:\", "\"), drop any other.
  if (i > 0 && IsPathSep(fileName[i]) && !IsPathOrDrive(fileName[i - 1])) return std::string(fileName.substr(0, i));
  return std::string(fileName.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view fileName) {
  const size_t i = LastPathDelimiter(fileName);
  return std::string(i == std::string_view::npos ? fileName : fileName.substr(i + 1));
}

std::string ExtractFileExt(std::string_view fileName) {
  const size_t i = LastExtDelimiter(fileName);
  if (i == std::string_view::npos || fileName[i] != '.') return {};
  return std::string(fileName.substr(i));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
  const size_t i = LastExtDelimiter(fileName);
  std::string r(i == std::string_view::npos || fileName[i] != '.' ? fileName
                                                                  : fileName.substr(0, i));
  r.append(ext);
  return r;
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (!r.empty() && IsPathSep(r.back())) return r;
  // A POSIX path keeps POSIX separators; everything else is a Windows path.
  const bool posix = !r.empty() && r[0] == '/' && r.find('\\') == std::string::npos;
  r += posix ? '/' : '\\';
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  if (!r.empty() && IsPathSep(r.back())) r.pop_back();
  return r;
}

}  // namespace rtl
