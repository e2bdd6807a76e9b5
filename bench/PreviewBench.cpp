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
#include <random>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/LongReport.h"
#include "bench/Resident.h"
#include "bench/Usage.h"
#include "platform/forms/gtk/Preview.h"
#include "platform/report/Report.h"
#include "tests/forms/gtk/Xvfb.h"

namespace {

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
  rtl::TComponent owner;
  report::TfrxReport* r = bench::MakeLongReport(owner, pages);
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
    const double before = bench::ResidentMB();

    // Paging: to a page chosen at random, until it is drawn.
    std::mt19937 rng(7);
    std::vector<double> times, draws;
    double middle = 0;
    for (int k = 0; k < 600; ++k) {
      if (k == 300) middle = bench::ResidentMB();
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
    const double after = bench::ResidentMB();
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
