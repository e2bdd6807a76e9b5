// The one clock every benchmark reads, so their figures compare.
#pragma once

#include <chrono>

namespace bench {

inline std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(Now() - since).count();
}

}  // namespace bench
