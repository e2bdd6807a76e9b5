#pragma once
// The preview window. It is modal: the report hands it to the UI driver,
// which shows it and returns when the user has closed it. The driver (a
// windowing backend, a test, the menu host's script mode) reads the pages
// and uses the window's commands: print, export and close.
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/UIDriver.h"
#include "platform/report/PreparedPages.h"

namespace report {

class TfrxReport;
class TfrxCustomExportFilter;

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

class TfrxPreviewForm : public forms::TDialog {
 public:
  explicit TfrxPreviewForm(TfrxReport& report);
  std::string Caption = "Preview";
  unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;

  std::string Kind() const override { return "ReportPreview"; }
  /// The caption, the number of pages, the buttons the report's preview
  /// options give (print, export, close), then every page as text, each
  /// under a line "--- page N of M ---".
  std::vector<std::string> Describe() const override;
  /// Those lines, a page's text made only when its turn comes.
  void DescribeEach(const std::function<void(const std::string&)>& line) const override;
  /// A user who closes the window at once.
  int AnswerDefault() override;
  /// What a person does in the window by its commands: "print", or "export"
  /// and a format by its extension or description ("export pdf"). False
  /// for anything else, or a command whose button the window lacks.
  bool Enter(const std::string& line) override;

  TfrxReport& Report() const { return report_; }
  int PageCount() const;
  const TfrxPreparedPage& Page(int index) const;
  /// The page as plain text, one line per text row (see RenderPageText).
  std::string PageText(int index) const;
  /// The commands below raise EReportError when the report's preview
  /// options leave their button out.
  /// The print command: all pages to the report's printer. Without a printer
  /// the user is told why (an error message) and false is returned.
  bool Print();
  /// The export filters the window offers: every filter that exists.
  std::vector<TfrxCustomExportFilter*> ExportFilters() const;
  /// The export command through `filter`: asks for the file name when the
  /// filter shows its dialog, and before replacing a file when it prompts.
  /// False when the user cancelled or there was nothing to export.
  bool Export(TfrxCustomExportFilter* filter);
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }

 private:
  TfrxReport& report_;
  bool closed_ = false;
};

}  // namespace report
