#pragma once
// The preview window. It is modal: the report shows it through the preview
// driver, which the UI layer (or a test) installs, and returns when the
// driver returns. The driver reads the pages, prints, exports and closes.
#include <functional>
#include <string>

#include "platform/report/PreparedPages.h"

namespace report {

class TfrxReport;
class TfrxCustomExportFilter;

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

class TfrxPreviewForm {
 public:
  explicit TfrxPreviewForm(TfrxReport& report);
  std::string Caption = "Preview";
  unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;

  TfrxReport& Report() const { return report_; }
  int PageCount() const;
  const TfrxPreparedPage& Page(int index) const;
  /// The page as plain text, one line per text row (see RenderPageText).
  std::string PageText(int index) const;
  /// The preview's print command: all pages to the report's printer.
  void Print();
  /// The preview's export command through `filter`.
  bool Export(TfrxCustomExportFilter* filter);
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }

 private:
  TfrxReport& report_;
  bool closed_ = false;
};

/// Shows the window modally; returns when the user has closed it.
using TfrxPreviewDriver = std::function<void(TfrxPreviewForm& preview)>;
/// Installs the process's preview driver; an empty one restores the default,
/// which closes the window at once.
void SetPreviewDriver(TfrxPreviewDriver driver);
const TfrxPreviewDriver& PreviewDriver();

}  // namespace report
