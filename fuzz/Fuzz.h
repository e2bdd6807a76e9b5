#pragma once
// What the fuzz targets share. Each target is one LLVMFuzzerTestOneInput over
// an input from outside the program, built twice: with libFuzzer (cmake
// -DZEN_FUZZ=ON, clang) to search, and with Replay.cpp as an ordinary
// program that runs the stored inputs, so the normal builds test them.
//
// A target lets the errors its reader documents end an input and nothing
// else: any other exception, a sanitizer's report or a failed check is a
// fault, and ends the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zenfuzz {

/// Reports what a target found wrong and ends the program, as a sanitizer does.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

/// Cuts one input into the values a target needs, from its front; an input
/// that has run out gives zeros and empty texts.
class TInput {
 public:
  TInput(const uint8_t* data, size_t size) : s_(reinterpret_cast<const char*>(data), size) {}
  uint8_t Byte() {
    if (s_.empty()) return 0;
    const auto b = static_cast<uint8_t>(s_[0]);
    s_.remove_prefix(1);
    return b;
  }
  /// The text up to the next line feed (which is taken too), or the rest.
  std::string Line() {
    const size_t lf = s_.find('\n');
    std::string line(s_.substr(0, lf));
    s_.remove_prefix(lf == std::string_view::npos ? s_.size() : lf + 1);
    return line;
  }
  std::string Rest() {
    std::string r(s_);
    s_ = {};
    return r;
  }

 private:
  std::string_view s_;
};

}  // namespace zenfuzz
