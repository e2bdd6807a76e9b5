#pragma once
// The process's random generator, the original's linear congruential one:
// the same seed gives the same numbers.
#include <cstdint>

namespace os {

/// The generator's state; one per process, shared by every module in it.
extern int32_t RandSeed;

/// Seeds the generator from the clock.
void Randomize();
/// A whole number from 0 to range - 1 (0 when range is 0 or less).
int32_t Random(int32_t range);

}  // namespace os
