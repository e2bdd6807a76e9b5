// Layouts prepared into pages over a small dataset, and the pages drawn as
// text: every fault of a layout or of its expressions is the engine's own
// error.
#include "fuzz/Fuzz.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "tests/report/MemDataSet.h"

namespace {

using rtl::Variant;
using zentest::MemDataSet;

MemDataSet& Rows() {
  static MemDataSet q("Q", {"A", "B", "C", "D"},
                      {{{"A", Variant(1)}, {"B", Variant("uno")}, {"C", Variant(1.5)}, {"D", Variant::FromDate(45000)}},
                       {{"A", Variant(2)}, {"B", Variant("dos [x]")}, {"C", Variant(-2.25)}},
                       {{"A", Variant(2)}, {"B", Variant::Null()}, {"C", Variant(1e300)}, {"D", Variant::FromDate(-1.5)}}});
  return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  report::TfrxReport report;
  try {
    report.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const report::ELayoutError&) {
    return 0;
  }
  report.AddDataSet(&Rows());
  report.OnGetValue = [](const std::string& name, Variant& value) {
    if (name == "gStCodUsua") value = Variant("CONSULTA");
    if (name == "gStNomProg") value = Variant("ZNmTobrel");
  };
  try {
    report.PrepareReport();
  } catch (const report::EReportError&) {
    return 0;
  }
  const auto& pages = report.PreparedPages();
  for (int i = 0; i < pages.Count(); ++i) (void)report::RenderPageText(pages, i);
  return 0;
}
