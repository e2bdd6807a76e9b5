// Texts turned into numbers and dates, as typed values, settings and packets
// hold them. What reads as a number or a date is written and reads again.
#include <cmath>

#include "fuzz/Fuzz.h"
#include "platform/data/Text.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);

  int64_t n64 = 0;
  if (rtl::TryStrToInt64(s, n64))
    zenfuzz::Check(rtl::StrToInt64(rtl::IntToStr(n64)) == n64, "an integer does not read back: " + s);
  int32_t n32 = 0;
  if (rtl::TryStrToInt(s, n32))
    zenfuzz::Check(rtl::StrToInt(rtl::IntToStr(n32)) == n32, "an integer does not read back: " + s);
  (void)rtl::StrToIntDef(s, -1);

  long double x = 0;
  if (rtl::TryStrToFloat(s, x) && std::isfinite(x)) {
    long double back = 0;
    zenfuzz::Check(rtl::TryStrToFloat(rtl::FloatToStr(x), back), "a number's text does not read: " + s);
  }
  try {
    (void)rtl::StrToFloat(s);
  } catch (const rtl::EConvertError&) {
  }
  double d = 0;
  if (data::text::ParseDouble(s, d) && std::isfinite(d)) {
    double back = 0;
    zenfuzz::Check(data::text::ParseDouble(data::text::FormatG(d), back) && back == d,
                   "a packet's number does not read back: " + s);
  }

  rtl::TDateTime dt = 0;
  if (rtl::TryStrToDate(s, dt)) {
    rtl::TDateTime back = 0;
    zenfuzz::Check(rtl::TryStrToDate(rtl::DateToStr(dt), back), "a date's text does not read: " + s);
  }
  (void)rtl::TryStrToTime(s, dt);
  (void)rtl::TryStrToDateTime(s, dt);

  // A text in a variant, as a field or a parameter receives it.
  const rtl::Variant v(s);
  for (rtl::TVarType t : {rtl::varInteger, rtl::varInt64, rtl::varDouble, rtl::varDate, rtl::varBoolean, rtl::varCurrency}) {
    try {
      (void)rtl::VarAsType(v, t);
    } catch (const rtl::EVariantError&) {
    } catch (const rtl::EConvertError&) {
    }
  }
  return 0;
}
