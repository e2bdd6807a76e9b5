#pragma once
// Runs small Free Pascal programs (compiled in Delphi mode) whose output the
// tests compare against our runtime. Free Pascal's run-time library follows
// the original platform's formatting and variant rules closely.
#include <optional>
#include <string>
#include <vector>

namespace zentest {

/// True when an `fpc` compiler is on the PATH.
bool FpcAvailable();

/// Compiles `programText` (a whole program) with `fpc -Mdelphi` and runs it.
/// Returns its standard output split into lines, or nullopt when fpc is absent.
/// A compile or run failure fails the calling test with the compiler's output.
/// Results are cached per program text for the life of the test process.
std::optional<std::vector<std::string>> RunFpc(const std::string& programText);

}  // namespace zentest

/// Skips the current test with a message when fpc is not installed.
#define ZEN_REQUIRE_FPC()                                                   \
  do {                                                                      \
    if (!::zentest::FpcAvailable()) GTEST_SKIP() << "fpc not installed: oracle check skipped"; \
  } while (0)
