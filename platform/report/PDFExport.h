#pragma once
// The PDF export filter.
#include <string>

#include "platform/report/Report.h"

namespace report {

enum TfrxPDFProtection : unsigned { ePrint = 1, eModify = 2, eCopy = 4, eAnnot = 8 };

class TfrxPDFExport : public TfrxCustomExportFilter {
 public:
  explicit TfrxPDFExport(rtl::TComponent* owner = nullptr) : TfrxCustomExportFilter(owner) {}
  std::string ClassName() const override { return "TfrxPDFExport"; }
  std::string Description() const override { return "PDF file"; }
  std::string DefaultExt() const override { return "pdf"; }

  std::string Title, Author, Subject, Creator, Keywords;
  bool UseFileCache = true;
  bool DataOnly = false;
  bool PrintOptimized = false;
  bool Outline = false;
  bool Background = false;
  bool HTMLTags = true;
  int Quality = 95;
  bool Transparency = false;
  bool EmbeddedFonts = true;
  /// What a reader may do; all four allowed means an unprotected file.
  unsigned ProtectionFlags = ePrint | eModify | eCopy | eAnnot;
  bool HideToolbar = false, HideMenubar = false, HideWindowUI = false;
  bool FitWindow = false, CenterWindow = false, PrintScaling = false;
  bool PDFA = false;

  /// Writes the file next to its final place and then moves it there, so a
  /// failed export never leaves a half-written file under the name.
  void ExportPages(const TfrxPreparedPages& pages, const TfrxReport& report) override;
};

}  // namespace report
