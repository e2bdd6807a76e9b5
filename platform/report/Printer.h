#pragma once
// Printing through the system's print service (CUPS).
#include <string>

#include "platform/report/PreparedPages.h"

namespace report {

/// No printer to print on, or the print service refused the job.
RTL_DECLARE_EXCEPTION(EPrinterError, EReportError);

/// True when `name` means the system's default printer ("Default", empty, or
/// the layout's own word for it such as "Por defecto").
bool IsDefaultPrinterName(const std::string& name);

/// The print service's queue that `printer` means: the default queue when
/// IsDefaultPrinterName. Raises EPrinterError with the reason when there is
/// no such printer (or no print service).
std::string PrinterDestination(const std::string& printer);

/// Renders the pages to PDF and sends them to `printer` (the default printer
/// when IsDefaultPrinterName). Raises EPrinterError with the reason when
/// there is no such printer or the job is refused; returns the job number.
int PrintPages(const TfrxPreparedPages& pages, const std::string& title, const std::string& printer,
               int copies = 1);

}  // namespace report
