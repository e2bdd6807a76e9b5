#include "platform/rtl/OleStr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/Encoding.h"

namespace rtl {
namespace {

struct BstrHeader {
  uint32_t bytes;
};

struct UStrHeader {
  std::atomic<int32_t> refs;
  uint32_t length;
};

UStrHeader* UHeader(const WideChar* s) {
  return reinterpret_cast<UStrHeader*>(
      reinterpret_cast<char*>(const_cast<WideChar*>(s)) - sizeof(UStrHeader));
}

}  // namespace

BSTR SysAllocString(std::u16string_view text) {
  const size_t bytes = text.size() * sizeof(WideChar);
  auto* raw = static_cast<char*>(std::malloc(sizeof(BstrHeader) + bytes + sizeof(WideChar)));
  if (!raw) return nullptr;
  reinterpret_cast<BstrHeader*>(raw)->bytes = static_cast<uint32_t>(bytes);
  auto* chars = reinterpret_cast<WideChar*>(raw + sizeof(BstrHeader));
  if (bytes) std::memcpy(chars, text.data(), bytes);
  chars[text.size()] = 0;
  return chars;
}

BSTR SysAllocStringUtf8(std::string_view utf8) { return SysAllocString(Utf8ToUtf16(utf8)); }

void SysFreeString(BSTR s) {
  if (s) std::free(reinterpret_cast<char*>(s) - sizeof(BstrHeader));
}

uint32_t SysStringLen(const WideChar* s) {
  if (!s) return 0;
  auto* h = reinterpret_cast<const BstrHeader*>(reinterpret_cast<const char*>(s) -
                                                sizeof(BstrHeader));
  return h->bytes / sizeof(WideChar);
}

std::string BstrToUtf8(const WideChar* s) {
  if (!s) return {};
  return Utf16ToUtf8(std::u16string_view(s, SysStringLen(s)));
}

std::string PWideToUtf8(const WideChar* s) {
  if (!s) return {};
  return Utf16ToUtf8(std::u16string_view(s));
}

PWideChar UStrNew(std::u16string_view text) {
  const size_t bytes = text.size() * sizeof(WideChar);
  void* raw = std::malloc(sizeof(UStrHeader) + bytes + sizeof(WideChar));
  if (!raw) return nullptr;
  auto* h = new (raw) UStrHeader{};
  h->refs.store(1);
  h->length = static_cast<uint32_t>(text.size());
  auto* chars = reinterpret_cast<WideChar*>(static_cast<char*>(raw) + sizeof(UStrHeader));
  if (bytes) std::memcpy(chars, text.data(), bytes);
  chars[text.size()] = 0;
  return chars;
}

PWideChar UStrNewUtf8(std::string_view utf8) { return UStrNew(Utf8ToUtf16(utf8)); }

void UStrAddRef(PWideChar s) {
  if (s) UHeader(s)->refs.fetch_add(1);
}

void UStrRelease(PWideChar s) {
  if (!s) return;
  UStrHeader* h = UHeader(s);
  if (h->refs.fetch_sub(1) == 1) {
    h->~UStrHeader();
    std::free(h);
  }
}

uint32_t UStrLength(const WideChar* s) { return s ? UHeader(s)->length : 0; }

int32_t UStrRefCount(const WideChar* s) { return s ? UHeader(s)->refs.load() : 0; }

std::string UStrToUtf8(const WideChar* s) {
  if (!s) return {};
  return Utf16ToUtf8(std::u16string_view(s, UStrLength(s)));
}

}  // namespace rtl
