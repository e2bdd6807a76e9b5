// Display masks of numbers and dates, as layouts and the library give them.
#include <cmath>
#include <cstring>

#include "fuzz/Fuzz.h"
#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zenfuzz::TInput in(data, size);
  unsigned char raw[8];
  for (unsigned char& c : raw) c = in.Byte();
  double value;
  std::memcpy(&value, raw, sizeof value);
  const std::string mask = in.Rest();
  try {
    (void)rtl::FormatFloat(mask, value);
  } catch (const rtl::EConvertError&) {
  }
  // Dates from the first day the calendar holds to its last.
  if (std::isfinite(value) && value > -693593 && value < 2958466) {
    try {
      (void)rtl::FormatDateTime(mask, value);
    } catch (const rtl::EConvertError&) {
    }
  }
  return 0;
}
