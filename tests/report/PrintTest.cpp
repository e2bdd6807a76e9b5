#include <gtest/gtest.h>

#include "platform/report/Printer.h"
#include "platform/report/Report.h"
#include "tests/report/PrintServer.h"
#include "tests/report/Shell.h"

using namespace report;
using zentest::PrivatePrintServer;

// The report's printer "Por defecto" is the server's default queue, a named
// queue is found by name, the copies reach the queue, and what arrives is
// the report as PDF; a queue that is not there is refused by name.
TEST(Printing, PrintsThroughAPrivatePrintServer) {
  if (std::string why = zentest::PrintServerMissing(); !why.empty()) GTEST_SKIP() << why;
  PrivatePrintServer server;
  ASSERT_TRUE(server.Running()) << server.Log();
  TfrxReport r;
  r.LoadFromText(R"(<report name="Cadena"><page name="P" width="100" height="80" margins="5">
    <masterdata name="M" height="12" rowcount="2"><memo name="T" left="0" top="0" width="300" height="12">Impresión nº [LINE] — Begoña</memo></masterdata>
  </page></report>)");
  ASSERT_TRUE(r.PrepareReport());
  r.PrintOptions.Printer = "Por defecto";
  r.PrintOptions.Copies = 2;
  int job = PrintPages(r.PreparedPages(), "Cadena", r.PrintOptions.Printer, r.PrintOptions.Copies);
  std::string file = server.WaitForJob(job, 2);
  ASSERT_FALSE(file.empty()) << server.Log();
  if (zentest::Have("pdftotext")) {
    zentest::ShRun text = zentest::Sh("pdftotext '" + file + "' -");
    EXPECT_NE(text.out.find("Impresión nº 1 — Begoña"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Impresión nº 2 — Begoña"), std::string::npos) << text.out;
  }

  r.PrintOptions.Printer = "ZenPdf";
  r.PrintOptions.Copies = 1;
  r.Print();
  EXPECT_FALSE(server.WaitForJob(job + 1, 1).empty()) << server.Log();

  r.PrintOptions.Printer = "Oficina";
  try {
    r.Print();
    ADD_FAILURE() << "printed on a queue that does not exist";
  } catch (const EPrinterError& e) {
    EXPECT_NE(e.Message.find("'Oficina'"), std::string::npos) << e.Message;
  }
}
