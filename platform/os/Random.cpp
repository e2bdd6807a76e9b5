#include "platform/os/Random.h"

#include <time.h>

namespace os {

int32_t RandSeed = 0;

void Randomize() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Nanoseconds too, so that two seedings in a row differ.
  RandSeed = static_cast<int32_t>(static_cast<uint32_t>(ts.tv_sec) * 1000000000u +
                                  static_cast<uint32_t>(ts.tv_nsec));
}

int32_t Random(int32_t range) {
  RandSeed = static_cast<int32_t>(static_cast<uint32_t>(RandSeed) * 134775813u + 1u);
  if (range <= 0) return 0;
  return static_cast<int32_t>((uint64_t{static_cast<uint32_t>(RandSeed)} * uint32_t(range)) >> 32);
}

}  // namespace os
