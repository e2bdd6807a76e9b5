// Prepares a long report from an in-memory dataset and writes it as PDF:
// prints pages per second for each step, the peak memory and the file size.
//   bench_report [pages] [file.pdf]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchClock.h"
#include "bench/Usage.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/DBDataSet.h"
#include "platform/report/PDFExport.h"
#include "platform/report/Report.h"

namespace {

// An A4 page: a header, 65 rows of 15 units between a header and a footer.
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

constexpr int kRowsPerPage = 65;

}  // namespace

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
  const char* names[] = {"Núñez Peña, José", "Muñoz Ibáñez, María", "Pérez Gómez, Ángel", "Ortúzar Díaz, Inés"};

  rtl::TComponent owner;
  auto* cds = owner.Create<data::TClientDataSet>("CdsRows");
  cds->FieldDefs().Add("COD_EMPL", data::ftInteger);
  cds->FieldDefs().Add("NOMBRE", data::ftString, 60);
  cds->FieldDefs().Add("SUELDO", data::ftFloat);
  cds->CreateDataSet();
  int rows = pages * kRowsPerPage;
  for (int i = 0; i < rows; ++i)
    cds->AppendRecord({rtl::Variant(int32_t(100000 + i)), rtl::Variant(names[i % 4]), rtl::Variant(1234567.0 + i)});
  auto* adapter = owner.Create<report::TfrxDBDataset>("frxRows");
  adapter->UserName = "Rows";
  adapter->SetDataSet(cds);
  auto* r = owner.Create<report::TfrxReport>("frxBench");
  r->LoadFromText(kLayout);
  r->AddDataSet(adapter);

  auto t0 = bench::Now();
  r->PrepareReport();
  double prepare = bench::Seconds(t0);
  int got = r->PreparedPages().Count();

  report::TfrxPDFExport pdf;
  pdf.ShowDialog = false;
  pdf.FileName = file;
  auto t1 = bench::Now();
  r->Export(&pdf);
  double exportTime = bench::Seconds(t1);

  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  auto size = std::filesystem::file_size(file);
  std::printf("rows %d, pages %d\n", rows, got);
  std::printf("prepare %.2f s (%.0f pages/s)\n", prepare, got / prepare);
  std::printf("pdf     %.2f s (%.0f pages/s)\n", exportTime, got / exportTime);
  std::printf("total   %.0f pages/s\n", got / (prepare + exportTime));
  std::printf("peak memory %.1f MB, file %.2f MB (%.1f KB a page)\n", ru.ru_maxrss / 1024.0, size / 1048576.0,
              size / 1024.0 / got);
  return got == pages ? 0 : 1;
}
