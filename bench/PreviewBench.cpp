// Opens a long report in the on-screen preview under a private X server (the
// window tests' own) and prints how long the first page takes to be drawn
// once the window shows, how long paging to a page takes until it is drawn,
// and the memory before and after visiting many pages.
//   bench_preview [pages]
#include <gtkmm.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/Usage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/forms/gtk/Preview.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/Report.h"
#include "tests/forms/gtk/Xvfb.h"

namespace {

// The report of bench_report: an A4 page of 65 rows between a header and a footer.
const char* kLayout = R"(<report name="Bench">
  <page name="Page1" width="210" height="297" margins="10">
    <pageheader name="PH" height="40">
      <memo name="Title" left="0" top="0" width="500" height="20" fontheight="-16" fontstyle="bold">Relación de encargos de función</memo>
      <sysmemo name="PageNo" left="560" top="0" width="100" height="20" halign="right">Página [PAGE#]</sysmemo>
    </pageheader>
    <masterdata name="MD" height="15" dataset="Rows">
      <memo name="Cod" left="0" top="0" width="80" height="15" frame="left right" halign="right" format="###,###,###,###">[Rows."COD_EMPL"]</memo>
      <memo name="Nom" left="80" top="0" width="300" height="15" frame="right">[Rows."NOMBRE"]</memo>
      <memo name="Sue" left="380" top="0" width="120" height="15" frame="right" halign="right" format="###,###,###,###">[Rows."SUELDO"]</memo>
      <memo name="Lin" left="500" top="0" width="60" height="15" halign="right" text="[LINE]">
        <highlight condition="(&lt;LINE&gt; MOD 2)&lt;&gt;0" fill="15329769"/>
      </memo>
    </masterdata>
    <pagefooter name="PF" height="20">
      <memo name="Foot" left="0" top="0" width="500" height="20">Programa ZNmTobrel · Usuario ADMIN</memo>
    </pagefooter>
  </page></report>)";

double ResidentMB() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE) / 1048576.0;
}

void Pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                         "usage: bench_preview [PAGES]\n"
                         "\n"
                         "Opens a long report in the on-screen preview under a private X server; prints\n"
                         "how long the first page takes to be drawn once the window shows, how long\n"
                         "paging to a page takes until it is on screen and how long its drawing takes,\n"
                         "and the memory before and after visiting many pages.\n"
                         "\n"
                         "  PAGES       pages to make (2000 unless given)\n"
                         "  -h, --help  this text\n"))
    return 0;
  const int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (!zentest::StartWindows()) return 1;  // says why
  const char* names[] = {"Núñez Peña, José", "Muñoz Ibáñez, María", "Pérez Gómez, Ángel", "Ortúzar Díaz, Inés"};

  rtl::TComponent owner;
  auto* cds = owner.Create<data::TClientDataSet>("CdsRows");
  cds->FieldDefs().Add("COD_EMPL", data::ftInteger);
  cds->FieldDefs().Add("NOMBRE", data::ftString, 60);
  cds->FieldDefs().Add("SUELDO", data::ftFloat);
  cds->CreateDataSet();
  for (int i = 0; i < pages * 65; ++i)
    cds->AppendRecord({rtl::Variant(int32_t(100000 + i)), rtl::Variant(names[i % 4]), rtl::Variant(1234567.0 + i)});
  auto* adapter = owner.Create<report::TfrxDBDataset>("frxRows");
  adapter->UserName = "Rows";
  adapter->SetDataSet(cds);
  auto* r = owner.Create<report::TfrxReport>("frxBench");
  r->LoadFromText(kLayout);
  r->AddDataSet(adapter);
  r->PrepareReport();
  report::TfrxPreviewForm form(*r);

  int status = 0;
  {
    forms::gtk::TPreviewWindow window(form, nullptr);
    int drawn = -1;
    double drawing = 0;
    window.OnPageDrawn = [&](int page, double seconds) {
      drawn = page;
      drawing = seconds;
    };
    auto t0 = bench::Now();
    window.show();
    while (drawn < 0 && bench::Seconds(t0) < 10) gtk_main_iteration_do(TRUE);
    const double first = bench::Seconds(t0);
    Pump();
    const double before = ResidentMB();

    // Paging: to a page chosen at random, until it is drawn.
    std::mt19937 rng(7);
    std::vector<double> times, draws;
    double middle = 0;
    for (int k = 0; k < 600; ++k) {
      if (k == 300) middle = ResidentMB();
      int target = static_cast<int>(rng() % static_cast<unsigned>(pages));
      if (target == window.PageIndex()) target = (target + 1) % pages;
      drawn = -1;
      auto t = bench::Now();
      window.GoTo(target);
      while (drawn != target && bench::Seconds(t) < 5) gtk_main_iteration_do(TRUE);
      times.push_back(bench::Seconds(t));
      draws.push_back(drawing);
    }
    Pump();
    const double after = ResidentMB();
    std::sort(times.begin(), times.end());
    std::sort(draws.begin(), draws.end());
    auto ms = [](double s) { return s * 1000; };
    auto line = [&](const char* what, const std::vector<double>& v) {
      std::printf("%s: median %.1f ms, 95th %.1f ms, worst %.1f ms (%zu pages)\n", what, ms(v[v.size() / 2]),
                  ms(v[v.size() * 95 / 100]), ms(v.back()), v.size());
    };
    std::printf("pages %d\n", r->PreparedPages().Count());
    std::printf("first page drawn %.1f ms after show\n", ms(first));
    // The toolkit paints at its next frame (60 a second): the time to the
    // screen includes the wait for it; the drawing itself is the page's cost.
    line("paging, until on screen", times);
    line("paging, drawing the page", draws);
    std::printf("resident memory %.1f MB before paging, %.1f MB after 300 pages, %.1f MB after 600\n", before,
                middle, after);
    if (first > 10 || times.back() >= 5) status = 1;
  }
  return status;
}
