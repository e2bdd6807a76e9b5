// Layout files as the engine reads them.
#include "fuzz/Fuzz.h"
#include "platform/report/Report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  report::TfrxReport report;
  try {
    report.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const report::ELayoutError&) {
    // A refusal may come after some pages were read; the report must then hold none of them.
    zenfuzz::Check(report.Pages().empty(), "a refused layout left pages behind");
  }
  return 0;
}
