#pragma once
// Text encodings at the edges: UTF-16 for the wide exports and COM strings,
// Windows-1252 (the system's ANSI code page) for the 8-bit strings of the
// original. Text inside the program is UTF-8.
#include <string>
#include <string_view>

namespace rtl {

/// Decodes the UTF-8 sequence at s[i] into its code point and its length in
/// bytes. A malformed or cut-off sequence gives false, U+FFFD and a length of
/// one, so that the caller may replace the bad byte or pass it through.
bool DecodeUtf8(std::string_view s, size_t i, char32_t& cp, size_t& len);
/// Appends the UTF-8 form of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);
/// Characters (code points) in UTF-8 text: the bytes that begin one.
size_t Utf8Length(std::string_view s);
/// Byte offset where character `index` (0-based) begins; s.size() past the end.
size_t Utf8Offset(std::string_view s, size_t index);

/// Malformed UTF-8 becomes U+FFFD, one for each bad byte.
std::u16string Utf8ToUtf16(std::string_view utf8);
/// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

/// UTF-8 to Windows-1252 bytes; a character the code page has no code for
/// (and each malformed byte) becomes '?'.
std::string Utf8ToAnsi(std::string_view utf8);
/// Windows-1252 bytes to UTF-8. Every byte has a character (the five codes
/// the code page leaves free stand for the C1 controls of the same number).
std::string AnsiToUtf8(std::string_view ansi);
/// A text passed through an 8-bit string of the ANSI code page and back, as
/// the original does when it assigns a wide string to an 8-bit one.
std::string AnsiRoundTrip(std::string_view utf8);

/// Base64 of bytes (standard alphabet, '=' padding).
std::string Base64Encode(std::string_view bytes);
/// The bytes of base64 text; padding, blanks and line breaks are passed over.
/// False at any other character outside the alphabet.
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace rtl
