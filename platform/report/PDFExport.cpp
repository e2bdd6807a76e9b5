#include "platform/report/PDFExport.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"

namespace report {

namespace {

// A file of our own beside the chosen one, made here under a name nobody
// could tell beforehand: in a folder others can write to, a link or a file
// left at a name known in advance would take the pages (a person's salaries)
// to the link's target or to whoever left the file. The rename must not
// cross a file system, so the name is beside the chosen one.
std::string NewTemporaryBeside(const std::string& fileName) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    unsigned char raw[8];
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
      err = errno;
      break;
    }
    std::string name = fileName + ".";
    for (unsigned char c : raw) name += digits[c % 36];
    name += ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    err = errno;
  }
  throw EReportError("cannot write the PDF file '" + fileName + "': " + std::strerror(err));
}

}  // namespace

void TfrxPDFExport::ExportPages(const TfrxPreparedPages& pages, const TfrxReport& report) {
  // Settings the writer cannot honour are refused rather than ignored.
  if (ProtectionFlags != (ePrint | eModify | eCopy | eAnnot))
    throw EReportError("PDF export: restricted permissions need encryption, which is not supported");
  if (PDFA) throw EReportError("PDF export: PDF/A output is not supported");
  if (HideToolbar || HideMenubar || HideWindowUI || FitWindow || CenterWindow || PrintScaling)
    throw EReportError("PDF export: viewer preferences are not supported");
  if (!EmbeddedFonts) throw EReportError("PDF export: fonts are always embedded");

  TfrxPdfInfo info;
  info.Title = Title.empty() ? report.ReportOptions.Name : Title;
  info.Author = Author;
  info.Subject = Subject;
  info.Creator = Creator;
  info.Keywords = Keywords;
  std::filesystem::path target(FileName);
  const std::string tmp = NewTemporaryBeside(FileName);
  try {
    RenderPdf(pages, tmp, info, [this](int done, int total) { PagesWritten(done, total); });
  } catch (rtl::Exception& e) {
    std::remove(tmp.c_str());
    // The person chose the file's name; the one it is written under first is ours.
    e.Message = rtl::StringReplace(e.Message, tmp, FileName, rtl::rfReplaceAll);
    throw;
  } catch (...) {
    std::remove(tmp.c_str());
    throw;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, target, ec);
  if (ec) {
    std::remove(tmp.c_str());
    throw EReportError("cannot write the PDF file '" + FileName + "': " + ec.message());
  }
}

}  // namespace report
