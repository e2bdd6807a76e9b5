#pragma once
// The two wide-string layouts that cross module boundaries:
//  - COM strings (BSTR): a 32-bit byte length before the first character and
//    a NUL after the last, allocated and freed by the system allocator below;
//  - counted, reference-counted wide strings (the host toolchain's string
//    type): a 32-bit reference count and a 32-bit length in characters before
//    the first character, and a NUL after the last.
// Both are handed around as a pointer to the first character.
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

using WideChar = char16_t;
using BSTR = WideChar*;
using PWideChar = WideChar*;

/// A new COM string holding `text`; nullptr for an empty text is not used:
/// an empty text gives a valid empty string.
BSTR SysAllocString(std::u16string_view text);
BSTR SysAllocStringUtf8(std::string_view utf8);
/// Frees a COM string; nullptr is ignored.
void SysFreeString(BSTR s);
/// Length in characters; 0 for nullptr.
uint32_t SysStringLen(const WideChar* s);
/// The text of a COM string as UTF-8 (nullptr reads as empty).
std::string BstrToUtf8(const WideChar* s);
/// A NUL-terminated wide text as UTF-8 (nullptr reads as empty).
std::string PWideToUtf8(const WideChar* s);

/// A new counted string with reference count 1.
PWideChar UStrNew(std::u16string_view text);
PWideChar UStrNewUtf8(std::string_view utf8);
void UStrAddRef(PWideChar s);
/// Drops one reference; the string is freed with the last. nullptr is ignored.
void UStrRelease(PWideChar s);
uint32_t UStrLength(const WideChar* s);
int32_t UStrRefCount(const WideChar* s);
std::string UStrToUtf8(const WideChar* s);

}  // namespace rtl
