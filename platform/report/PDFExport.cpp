#include "platform/report/PDFExport.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"

namespace report {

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
  std::string tmp = FileName + ".tmp" + std::to_string(getpid());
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
