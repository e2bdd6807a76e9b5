// Prepares a long report from an in-memory dataset and writes it as PDF:
// prints pages per second for each step, the peak memory and the file size.
//   bench_report [pages] [file.pdf]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchClock.h"
#include "bench/LongReport.h"
#include "bench/Usage.h"
#include "platform/report/PDFExport.h"
#include "platform/report/Report.h"


// Builds the long report, then times preparing it and exporting it to PDF separately. The dataset
// is filled before the first clock starts, so its cost shows in the peak memory but not in the
// rates. The exit code tells whether the page count came out as asked.
int main(int argc, char** argv) {
  if (bench::AskedForHelp(argc, argv,
                         "usage: bench_report [PAGES [FILE]]\n"
                         "\n"
                         "Prepares a long report from an in-memory dataset and writes it as PDF; prints\n"
                         "pages per second for each step, the peak memory and the file's size.\n"
                         "\n"
                         "  PAGES       pages to make (2000 unless given)\n"
                         "  FILE        the PDF file to write (/tmp/bench_report.pdf unless given)\n"
                         "  -h, --help  this text\n"))
    return 0;
  int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::string file = argc > 2 ? argv[2] : "/tmp/bench_report.pdf";
  rtl::TComponent owner;
  report::TfrxReport* r = bench::MakeLongReport(owner, pages);
  const int rows = pages * bench::kRowsPerPage;

  auto t0 = bench::Now();
  r->PrepareReport();
  double prepare = bench::Seconds(t0);
  int got = r->PreparedPages().Count();

  report::TfrxPDFExport pdf;
  // Keeps the export from asking for settings, so the run needs nobody at the screen.
  pdf.ShowDialog = false;
  pdf.FileName = file;
  auto t1 = bench::Now();
  r->Export(&pdf);
  double exportTime = bench::Seconds(t1);

  rusage ru{};
  // Linux reports ru_maxrss in kilobytes, hence the single division by 1024 for megabytes below.
  // It is the peak of the whole process so far, including the dataset and the export.
  getrusage(RUSAGE_SELF, &ru);
  auto size = std::filesystem::file_size(file);
  std::printf("rows %d, pages %d\n", rows, got);
  std::printf("prepare %.2f s (%.0f pages/s)\n", prepare, got / prepare);
  std::printf("pdf     %.2f s (%.0f pages/s)\n", exportTime, got / exportTime);
  std::printf("total   %.0f pages/s\n", got / (prepare + exportTime));
  std::printf("peak memory %.1f MB, file %.2f MB (%.1f KB a page)\n", ru.ru_maxrss / 1024.0, size / 1048576.0,
              size / 1024.0 / got);
  // Fails when the rows did not fill exactly the requested pages, for instance after a band height
  // changed without kRowsPerPage.
  return got == pages ? 0 : 1;
}
