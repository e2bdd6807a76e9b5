#pragma once
// The report component: a layout, its variables and datasets, the handlers
// bound by name, preparation into pages, the preview, export and printing.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/DataSet.h"
#include "platform/report/Layout.h"
#include "platform/report/PreparedPages.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Variant.h"

namespace forms {
class TProgressWindow;
}

namespace report {

class TfrxReport;
class TfrxPreviewForm;

/// Report variables in the stored order; a name that begins with a blank is a category.
class TfrxVariables {
 public:
  struct Item {
    std::string Name;
    rtl::Variant Value;
    bool IsCategory() const { return !Name.empty() && Name[0] == ' '; }
  };
  void Add(const std::string& name, const rtl::Variant& value = rtl::Variant());
  void AddCategory(const std::string& name) { Add(name[0] == ' ' ? name : " " + name); }
  /// The variable's value; a new variable is added when there is none.
  rtl::Variant& operator[](const std::string& name);
  /// Index of a variable (not a category), -1 when absent; names compared as written.
  int IndexOf(const std::string& name) const;
  const std::vector<Item>& Items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  std::vector<Item> items_;
};

/// An output format for prepared pages.
/// Every filter that exists is offered by the preview's export command.
class TfrxCustomExportFilter : public rtl::TComponent {
 public:
  explicit TfrxCustomExportFilter(rtl::TComponent* owner = nullptr);
  ~TfrxCustomExportFilter() override;
  /// The filters that exist, in the order they were made.
  static const std::vector<TfrxCustomExportFilter*>& Filters();
  /// What the export menu shows ("PDF file") and the file's extension ("pdf").
  virtual std::string Description() const = 0;
  virtual std::string DefaultExt() const = 0;
  std::string FileName;
  /// The preview asks the user for a file name first (the UI driver's business).
  bool ShowDialog = true;
  /// The export shows a progress window with the pages written so far (when
  /// the UI driver has a screen to show it on).
  bool ShowProgress = true;
  /// Ask before replacing a file (the UI driver's business); when off a file is replaced.
  bool OverwritePrompt = false;
  /// Writes the pages to FileName; raises on failure. Calls PagesWritten as
  /// it goes.
  virtual void ExportPages(const TfrxPreparedPages& pages, const TfrxReport& report) = 0;

 protected:
  /// `done` of `total` pages are written: the progress window shows it.
  void PagesWritten(int done, int total);

 private:
  friend class TfrxReport;
  forms::TProgressWindow* progress_ = nullptr;  // while TfrxReport::Export runs
};

enum TfrxPreviewButton : unsigned {
  pbPrint = 1, pbLoad = 2, pbSave = 4, pbExport = 8, pbZoom = 16, pbFind = 32, pbOutline = 64,
  pbPageSetup = 128, pbTools = 256, pbEdit = 512, pbNavigator = 1024, pbExportQuick = 2048,
  pbNoClose = 4096,
};

class TfrxReport : public rtl::TComponent {
 public:
  explicit TfrxReport(rtl::TComponent* owner = nullptr);
  ~TfrxReport() override;
  std::string ClassName() const override { return "TfrxReport"; }

  // --- the layout --------------------------------------------------------
  /// Reads a layout file; raises ELayoutError naming what is wrong.
  void LoadFromFile(const std::string& fileName);
  /// Reads a layout from its text (one embedded in the program).
  void LoadFromText(std::string_view xml);
  /// Back to an empty layout.
  void Clear();

  /// The report's file name: what a caller names the file the report is
  /// kept in or written to. Nothing in the engine reads it.
  std::string FileName;
  std::string Version;
  std::string ScriptLanguage = "PascalScript";
  std::string IniFile;
  bool DotMatrixReport = false;
  struct {
    std::string Name;
    std::string Author;
    std::string Description;
  } ReportOptions;
  struct {
    std::string Printer = "Default";  ///< "Default" or the layout's name for it: the system's default printer
    int PrintOnSheet = 0;
    int Copies = 1;
  } PrintOptions;
  struct {
    unsigned Buttons = pbPrint | pbExport | pbZoom | pbFind | pbOutline | pbPageSetup | pbTools |
                       pbEdit | pbNavigator | pbExportQuick;
    double Zoom = 1.0;
    bool Modal = true;
    bool AllowEdit = true;
  } PreviewOptions;
  TfrxVariables Variables;
  /// Handler name run when the report starts (the script's main block).
  std::string OnStartReport;

  const std::vector<std::unique_ptr<TfrxPage>>& Pages() const { return pages_; }
  TfrxReportPage* AddPage(const std::string& name);
  TfrxDataPage* AddDataPage(const std::string& name);
  /// A page, band or object by name (case-insensitive); null when absent.
  TfrxComponent* FindObject(const std::string& name) const;
  template <class T>
  T* FindObjectAs(const std::string& name) const { return dynamic_cast<T*>(FindObject(name)); }

  // --- datasets ----------------------------------------------------------
  /// The datasets the report may use, found by user name. A dataset that is
  /// destroyed leaves the list.
  void AddDataSet(TfrxDataSet* ds);
  void RemoveDataSet(TfrxDataSet* ds);
  const std::vector<TfrxDataSet*>& DataSets() const { return dataSets_; }
  TfrxDataSet* GetDataSet(const std::string& userName) const;

  // --- events ------------------------------------------------------------
  /// Asked for every report variable (and every unknown name) a text uses,
  /// with the name exactly as written; Value arrives holding the stored value.
  std::function<void(const std::string& VarName, rtl::Variant& Value)> OnGetValue;
  /// Once the preview window exists and before it is shown; sender is the report.
  rtl::TNotifyEvent OnPreview;
  using THandler = std::function<void(TfrxComponent* Sender)>;
  /// Binds the handler that layouts name `name` (before-print of a band or an
  /// object, the report's start). A named handler left unbound fails the preparation.
  void BindHandler(const std::string& name, THandler handler);

  // --- running -----------------------------------------------------------
  /// Prepares the pages. With ClearLastReport false the new pages follow the
  /// pages prepared before. Returns false when the preparation was stopped.
  bool PrepareReport(bool ClearLastReport = true);
  /// Prepares and shows the pages in the preview; returns when the preview closes.
  void ShowReport(bool ClearLastReport = true);
  /// Shows the pages prepared before in the preview.
  void ShowPreparedReport();
  /// Writes the prepared pages through a filter; false when there is nothing to export.
  bool Export(TfrxCustomExportFilter* filter);
  /// Prints the prepared pages on the report's printer (CUPS).
  void Print();
  /// Evaluates an expression now: in a handler, against the row being printed.
  rtl::Variant Calc(const std::string& expression);

  TfrxPreparedPages& PreparedPages() { return prepared_; }
  const TfrxPreparedPages& PreparedPages() const { return prepared_; }
  /// The preview window while it is shown, null otherwise.
  TfrxPreviewForm* PreviewForm() const { return preview_; }
  /// The engine's state while preparing: page number and the data band's line.
  int CurrentPage() const;

  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

 private:
  friend class TfrxEngine;
  friend class TfrxLayoutReader;
  /// Every component of every page, pages and bands included.
  void EachComponent(const std::function<void(TfrxComponent&)>& visit);
  std::vector<std::unique_ptr<TfrxPage>> pages_;
  std::vector<TfrxDataSet*> dataSets_;
  std::vector<std::string> declaredDataSets_;  // user names the layout lists
  std::map<std::string, THandler> handlers_;
  TfrxPreparedPages prepared_;
  TfrxPreviewForm* preview_ = nullptr;
  class TfrxEngine* engine_ = nullptr;  // while preparing
};

}  // namespace report
