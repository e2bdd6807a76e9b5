/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and bytes to and from Base64. The
 * conversions from UTF-8 take one code point at a time through DecodeUtf8, and those to UTF-8
 * write through AppendUtf8. They do not fail on malformed text: it turns into U+FFFD, or '?' in
 * Windows-1252. Only DecodeUtf8 and Base64Decode report bad input to the caller.
 */
#include "platform/rtl/Encoding.h"

#include <cstdint>

namespace rtl {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 codes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Next code point of `s` from `i`; a malformed byte gives U+FFFD and is
// skipped alone.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  char32_t c;
  size_t len;
  // The result can be ignored: on failure c is U+FFFD and len is 1, so i moves on and the callers'
  // loops end.
  DecodeUtf8(s, i, c, len);
  i += len;
  return c;
}

char ToCp1252(char32_t c) {
  // These codes are the same in both sets. The rest is looked up in the table, so U+20AC gives
  // 0x80, and a code point not found there gives '?'.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int k = 0; k < 32; ++k)
    if (kCp1252High[k] == c) return static_cast<char>(0x80 + k);
  return '?';
}

}  // namespace

// Needs i < s.size(). The failure values are set first, so each early return leaves U+FFFD and a
// length of 1.
bool DecodeUtf8(std::string_view s, size_t i, char32_t& cp, size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  cp = kReplacement;
  len = 1;
  if (b0 < 0x80) {
    cp = b0;
    return true;
  }
  // 0xC0 and 0xC1 could only begin overlong forms and 0xF5 upward would pass U+10FFFF, so they
  // count as malformed, like a stray continuation byte.
  const int n = (b0 >= 0xC2 && b0 <= 0xDF) ? 2 : (b0 >= 0xE0 && b0 <= 0xEF) ? 3
                : (b0 >= 0xF0 && b0 <= 0xF4) ? 4 : 0;
  if (n == 0 || i + n > s.size()) return false;
  // Keeps the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. E2 82 AC starts
  // with 2 and ends as 0x20AC.
  char32_t c = b0 & (0xFF >> (n + 1));
  for (int k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  // Refuses longer forms of smaller code points, values above U+10FFFF and surrogates.
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return false;
  cp = c;
  len = n;
  return true;
}

// Does no checking: the caller must pass a valid code point.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Counts the bytes that are not continuation bytes, without validating the text.
size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Byte offset of the character numbered `index`, from 0. The count goes down only on bytes that
// start a character: in "aéb" index 2 gives offset 3. An index past the end gives s.size().
size_t Utf8Offset(std::string_view s, size_t index) {
  size_t i = 0;
  for (; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && index-- == 0) break;
  return i;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = NextCodePoint(utf8, i);
    if (c >= 0x10000) {
      // Above U+FFFF a surrogate pair is needed: U+1F600 becomes D83D DE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    // A high surrogate counts only with a low one right after it, and both are consumed; one
    // standing alone becomes U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // A malformed byte decodes to U+FFFD, which has no code either: '?'.
    out += ToCp1252(NextCodePoint(utf8, i));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (char ch : ansi) {
    const auto b = static_cast<unsigned char>(ch);
    AppendUtf8(out, (b >= 0x80 && b <= 0x9F) ? char32_t{kCp1252High[b - 0x80]} : char32_t{b});
  }
  return out;
}

// Shows what is left of a text after passing through Windows-1252: characters without a code there
// come back as '?'.
std::string AnsiRoundTrip(std::string_view utf8) { return AnsiToUtf8(Utf8ToAnsi(utf8)); }

namespace {
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string Base64Encode(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts to uint8_t keep bytes from 0x80 up from being sign-extended over their neighbours.
    uint32_t n = (static_cast<uint8_t>(in[i]) << 16) | (static_cast<uint8_t>(in[i + 1]) << 8) |
                 static_cast<uint8_t>(in[i + 2]);
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += kB64[(n >> 6) & 63];
    out += kB64[n & 63];
  }
  // One or two bytes remain; '=' fills the group up to four characters, so "M" gives "TQ==".
  if (i < in.size()) {
    uint32_t n = static_cast<uint8_t>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<uint8_t>(in[i + 1]) << 8;
    out += kB64[(n >> 18) & 63];
    out += kB64[(n >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view in, std::string& out) {
  // Cleared before reading, so `in` must not view `out`. On failure `out` holds what was decoded
  // up to the bad character.
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=' || static_cast<unsigned char>(c) <= ' ') continue;
    else return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // At most 6 bits wait here, so a new character never completes more than one byte. Bits left
    // at the end are dropped, which is why '=' can simply be skipped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace rtl
