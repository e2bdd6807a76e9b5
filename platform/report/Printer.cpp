/*
 * Sends prepared pages to a CUPS queue as a PDF job. The printer name is first resolved to a
 * queue, which also proves that libcups is loaded; then the pages are rendered to a temporary
 * file, the file is handed to the service and removed. The libcups function pointers are looked up
 * once, on first use, and shared by all later calls.
 */
#include "platform/report/Printer.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/report/Render.h"

namespace report {

namespace {

// The few calls of libcups this needs, loaded at run time so that the engine
// builds and runs where the print service is not installed.
struct CupsOption {
  // libcups reads an array of these, so the order and types of the fields must match its own
  // option struct.
  char* name;
  char* value;
};
struct Cups {
  void* lib = nullptr;
  const char* (*GetDefault)() = nullptr;
  int (*PrintFile)(const char*, const char*, const char*, int, CupsOption*) = nullptr;
  const char* (*LastErrorString)() = nullptr;
  void* (*GetNamedDest)(void*, const char*, const char*) = nullptr;
  void (*FreeDests)(int, void*) = nullptr;

  Cups() {
    // If the library is absent the pointers stay null; a symbol that dlsym cannot find is null as
    // well, and Ok() turns either case into one answer.
    lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    GetDefault = reinterpret_cast<decltype(GetDefault)>(dlsym(lib, "cupsGetDefault"));
    PrintFile = reinterpret_cast<decltype(PrintFile)>(dlsym(lib, "cupsPrintFile"));
    LastErrorString = reinterpret_cast<decltype(LastErrorString)>(dlsym(lib, "cupsLastErrorString"));
    GetNamedDest = reinterpret_cast<decltype(GetNamedDest)>(dlsym(lib, "cupsGetNamedDest"));
    FreeDests = reinterpret_cast<decltype(FreeDests)>(dlsym(lib, "cupsFreeDests"));
  }
  bool Ok() const { return GetDefault && PrintFile && LastErrorString && GetNamedDest && FreeDests; }
};

Cups& CupsLib() {
  static Cups cups;
  return cups;
}

}  // namespace

bool IsDefaultPrinterName(const std::string& name) {
  return name.empty() || strcasecmp(name.c_str(), "Default") == 0 ||
         strcasecmp(name.c_str(), "Por defecto") == 0;
}

std::string PrinterDestination(const std::string& printer) {
  Cups& cups = CupsLib();
  if (!cups.Ok()) throw EPrinterError("cannot print: the print service (CUPS) is not installed");
  if (IsDefaultPrinterName(printer)) {
    const char* d = cups.GetDefault();
    // The person reading this is the one who can fix it: say how.
    if (!d || !*d)
      throw EPrinterError(
          "cannot print: there is no default printer\n"
          "Set up a print queue with CUPS and make it the default (lpadmin -p QUEUE -E -v URI -m everywhere, "
          "then lpadmin -d QUEUE), or name a queue in the PRINTER variable. For a queue that keeps each job "
          "as a PDF file, install printer-driver-cups-pdf: its queue PDF writes them to ~/PDF.");
    return d;
  }
  // The lookup just tells whether the queue exists; the record it returns has to be freed, here as
  // an array of one.
  void* found = cups.GetNamedDest(nullptr, printer.c_str(), nullptr);
  if (!found) throw EPrinterError("cannot print: there is no printer named '" + printer + "'");
  cups.FreeDests(1, found);
  return printer;
}

int PrintPages(const TfrxPreparedPages& pages, const std::string& title, const std::string& printer,
               int copies) {
  Cups& cups = CupsLib();
  // Must come before any use of cups below: it raises when a function pointer is missing, and at
  // this point there is no temporary file to clean up.
  const std::string dest = PrinterDestination(printer);
  char tmpl[] = "/tmp/zen-print-XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) throw EPrinterError("cannot print: no temporary file");
  close(fd);
  std::string file = tmpl;
  try {
    RenderPdf(pages, file, TfrxPdfInfo{title, {}, {}, {}, {}});
  } catch (...) {
    std::remove(file.c_str());
    throw;
  }
  // A count below 1 prints one copy. The string is a named local because opts holds a bare pointer
  // into it until PrintFile returns.
  std::string copiesText = std::to_string(copies < 1 ? 1 : copies);
  CupsOption opts[] = {{const_cast<char*>("copies"), copiesText.data()},
                       {const_cast<char*>("document-format"), const_cast<char*>("application/pdf")}};
  int job = cups.PrintFile(dest.c_str(), file.c_str(), title.c_str(), 1, opts);
  // Removed before the result is tested, so a refused job leaves no file behind either.
  std::remove(file.c_str());
  if (job <= 0) {
    const char* why = cups.LastErrorString();
    throw EPrinterError("cannot print on '" + dest + "': " + (why ? why : "refused"));
  }
  return job;
}

}  // namespace report
