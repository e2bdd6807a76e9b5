/*
 * Runs a report from its layout to its output. PrepareReport restores the layout and lets an
 * engine run over it, and the preview, Export and Print then work on the prepared pages held in
 * prepared_, so a preparation has to come first. The preview form keeps only a reference to its
 * report and hands its print and export commands back to it. Export filters enter themselves in
 * one process-wide list, which is where the preview looks up a format. The pointers engine_,
 * preview_ and progress_ borrow objects that live for a single call, so they are cleared on the
 * normal way out and on an exception alike.
 */
#include "platform/report/Report.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>

#include "platform/forms/Dialogs.h"
#include "platform/report/Engine.h"
#include "platform/report/Preview.h"
#include "platform/report/Printer.h"
#include "platform/report/Render.h"
#include "platform/rtl/SysUtils.h"

namespace report {

// --- variables -----------------------------------------------------------------
void TfrxVariables::Add(const std::string& name, const rtl::Variant& value) {
  items_.push_back(Item{name, value});
}

// Takes the first match, so a second item added under the same name through Add stays hidden
// behind the earlier one.
int TfrxVariables::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].IsCategory() && items_[i].Name == name) return static_cast<int>(i);
  return -1;
}

// The reference points into the items_ vector: adding another variable may move the items and
// leave it dangling, so use it before the next insertion.
rtl::Variant& TfrxVariables::operator[](const std::string& name) {
  int i = IndexOf(name);
  if (i < 0) {
    Add(name);
    return items_.back().Value;
  }
  return items_[static_cast<size_t>(i)].Value;
}

// --- report ----------------------------------------------------------------------
TfrxReport::TfrxReport(rtl::TComponent* owner) : rtl::TComponent(owner) {}

// The datasets are not owned here. Only the request to be told of their end is withdrawn, as a
// dataset may outlive the report.
TfrxReport::~TfrxReport() {
  for (TfrxDataSet* d : dataSets_) RemoveFreeNotification(d);
}

// Datasets, bound handlers, OnGetValue and OnPreview stay, so another layout can be loaded without
// registering them again.
void TfrxReport::Clear() {
  pages_.clear();
  declaredDataSets_.clear();
  Variables.Clear();
  Version.clear();
  ScriptLanguage = "PascalScript";
  IniFile.clear();
  OnStartReport.clear();
  ReportOptions = {};
  // Assigning {} brings back the member initialisers, not zeros: Printer is "Default" and Copies
  // is 1 again.
  PrintOptions = {};
  PreviewOptions = {};
  prepared_.Clear();
}

TfrxReportPage* TfrxReport::AddPage(const std::string& name) {
  auto p = std::make_unique<TfrxReportPage>();
  p->Name = name;
  // The page itself stays put when pages_ grows, since only the unique_ptr moves, so the returned
  // pointer survives further pages being added.
  auto* raw = p.get();
  pages_.push_back(std::move(p));
  return raw;
}

TfrxDataPage* TfrxReport::AddDataPage(const std::string& name) {
  auto p = std::make_unique<TfrxDataPage>();
  p->Name = name;
  auto* raw = p.get();
  pages_.push_back(std::move(p));
  return raw;
}

// Pages are asked in the order they were added, so a name used on two pages gives the object of
// the earlier one.
TfrxComponent* TfrxReport::FindObject(const std::string& name) const {
  for (auto& p : pages_)
    if (TfrxComponent* c = p->Find(name)) return c;
  return nullptr;
}

void TfrxReport::AddDataSet(TfrxDataSet* ds) {
  // Keeping each dataset in the list once is what lets RemoveDataSet and Notification erase a
  // single entry and be done.
  if (!ds || std::find(dataSets_.begin(), dataSets_.end(), ds) != dataSets_.end()) return;
  dataSets_.push_back(ds);
  FreeNotification(ds);
}

void TfrxReport::RemoveDataSet(TfrxDataSet* ds) {
  auto it = std::find(dataSets_.begin(), dataSets_.end(), ds);
  if (it == dataSets_.end()) return;
  dataSets_.erase(it);
  RemoveFreeNotification(ds);
}

// Names are compared without regard to case. An added dataset wins over one of the same name that
// belongs to the owner.
TfrxDataSet* TfrxReport::GetDataSet(const std::string& userName) const {
  for (TfrxDataSet* d : dataSets_)
    if (strcasecmp(d->UserName.c_str(), userName.c_str()) == 0) return d;
  // Adapters of the report's owner (its data module) are found without being added.
  if (Owner())
    for (rtl::TComponent* c : Owner()->ComponentList())
      if (auto* d = dynamic_cast<TfrxDataSet*>(c))
        if (strcasecmp(d->UserName.c_str(), userName.c_str()) == 0) return d;
  return nullptr;
}

void TfrxReport::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation == rtl::TOperation::opRemove) {
    // The stored pointers are converted to the base type for the comparison. The component is not
    // cast down, as its derived part may be gone already when the notice comes from its
    // destruction.
    auto it = std::find(dataSets_.begin(), dataSets_.end(), component);
    if (it != dataSets_.end()) dataSets_.erase(it);
  }
}

// Walks each page depth first with its own stack instead of recursion. A parent is visited before
// its children, and siblings come last to first: a page holding A and B is visited as page, B, A.
void TfrxReport::EachComponent(const std::function<void(TfrxComponent&)>& visit) {
  for (auto& p : pages_) {
    std::vector<TfrxComponent*> stack{p.get()};
    while (!stack.empty()) {
      TfrxComponent* c = stack.back();
      stack.pop_back();
      visit(*c);
      for (auto& o : c->objects_) stack.push_back(o.get());
    }
  }
}

// The name is kept as written, and binding it again replaces the earlier handler.
void TfrxReport::BindHandler(const std::string& name, THandler handler) {
  handlers_[name] = std::move(handler);
}

bool TfrxReport::PrepareReport(bool ClearLastReport) {
  // A handler that runs during a preparation could call back into this method, and a nested run
  // would write into the same prepared pages.
  if (engine_) throw EReportError("the report is being prepared already");
  if (ClearLastReport) prepared_.Clear();
  // Each run starts from the layout as loaded: handlers may have hidden
  // objects or changed texts during the run before.
  EachComponent([](TfrxComponent& c) {
    c.Visible = c.storedVisible_;
    if (auto* m = dynamic_cast<TfrxMemoView*>(&c)) m->Text = c.storedText_;
  });
  TfrxEngine engine(*this);
  // Lets CurrentPage and Calc reach the running engine. Left set after the run, it would point to
  // a dead local and block the next preparation.
  engine_ = &engine;
  try {
    engine.Run();
  } catch (...) {
    engine_ = nullptr;
    throw;
  }
  engine_ = nullptr;
  return true;
}

int TfrxReport::CurrentPage() const { return engine_ ? engine_->PageNo() : 0; }

// During a preparation the running engine answers, so its current state counts. Otherwise a
// temporary engine that has not been run evaluates the expression.
rtl::Variant TfrxReport::Calc(const std::string& expression) {
  if (engine_) return engine_->Calc(expression);
  TfrxEngine engine(*this);
  return engine.Calc(expression);
}

void TfrxReport::ShowReport(bool ClearLastReport) {
  if (PrepareReport(ClearLastReport)) ShowPreparedReport();
}

void TfrxReport::ShowPreparedReport() {
  TfrxPreviewForm form(*this);
  // Set before OnPreview is called, so that the handler can reach the window through PreviewForm.
  preview_ = &form;
  try {
    if (OnPreview) OnPreview(this);
    forms::RunModal(form);
  } catch (...) {
    preview_ = nullptr;
    throw;
  }
  preview_ = nullptr;
}

bool TfrxReport::Export(TfrxCustomExportFilter* filter) {
  if (!filter) throw EReportError("no export filter given");
  // Checked before the file name, so a report without pages returns false even when the filter has
  // no name yet.
  if (prepared_.Count() == 0) return false;
  if (filter->FileName.empty()) throw EReportError("the export filter has no file name");
  // The window belongs to this call and the filter only borrows it. It stays null when
  // ShowProgress is off, which PagesWritten allows for.
  std::unique_ptr<forms::TProgressWindow> window;
  if (filter->ShowProgress) window = forms::UIDriver().ShowProgress("Exporting to " + filter->Description());
  filter->progress_ = window.get();
  try {
    filter->ExportPages(prepared_, *this);
  } catch (...) {
    filter->progress_ = nullptr;
    throw;
  }
  filter->progress_ = nullptr;
  return true;
}

void TfrxReport::Print() {
  if (prepared_.Count() == 0) return;
  // A report name set in the layout goes before the component's own name.
  PrintPages(prepared_, ReportOptions.Name.empty() ? Name() : ReportOptions.Name, PrintOptions.Printer,
             PrintOptions.Copies);
}

// --- export filters -------------------------------------------------------------
namespace {
// A list local to the function exists as soon as the first filter asks for it, even during static
// initialisation, and it is destroyed after any static filter.
std::vector<TfrxCustomExportFilter*>& FilterList() {
  static std::vector<TfrxCustomExportFilter*> list;
  return list;
}
}  // namespace

TfrxCustomExportFilter::TfrxCustomExportFilter(rtl::TComponent* owner) : rtl::TComponent(owner) {
  // Runs while the derived filter is still unbuilt, so Description and DefaultExt must not be
  // called from here.
  FilterList().push_back(this);
}
TfrxCustomExportFilter::~TfrxCustomExportFilter() {
  auto& list = FilterList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}
const std::vector<TfrxCustomExportFilter*>& TfrxCustomExportFilter::Filters() { return FilterList(); }

void TfrxCustomExportFilter::PagesWritten(int done, int total) {
  if (progress_) progress_->Update(done, total);
}

// --- preview ---------------------------------------------------------------------
TfrxPreviewForm::TfrxPreviewForm(TfrxReport& report) : report_(report) {}

std::vector<std::string> TfrxPreviewForm::Describe() const {
  std::vector<std::string> lines;
  DescribeEach([&](const std::string& l) { lines.push_back(l); });
  return lines;
}

void TfrxPreviewForm::DescribeEach(const std::function<void(const std::string&)>& line) const {
  const int count = PageCount();
  line(Caption);
  line(std::to_string(count) + (count == 1 ? " page" : " pages"));
  unsigned b = report_.PreviewOptions.Buttons;
  std::string buttons;
  if (b & pbPrint) buttons += "[Print] ";
  if (b & pbExport) buttons += "[Export] ";
  if (!(b & pbNoClose)) buttons += "[Close]";
  // The labels for print and export end in a blank. Without the close button, "[Print] [Export] "
  // loses its last one.
  if (!buttons.empty() && buttons.back() == ' ') buttons.pop_back();
  line(buttons);
  for (int i = 0; i < count; ++i) {
    line("--- page " + std::to_string(i + 1) + " of " + std::to_string(count) + " ---");
    for (const auto& text : RenderPageText(report_.PreparedPages(), i))
      if (!text.empty()) line(text);
  }
}

int TfrxPreviewForm::AnswerDefault() {
  Close();
  return forms::mrClose;
}

// Returns false for a command that is unknown, has no button or names no filter. True means that
// the command was taken up, not that something was printed or written.
bool TfrxPreviewForm::Enter(const std::string& line) {
  const std::string command = rtl::Trim(line);
  const unsigned buttons = report_.PreviewOptions.Buttons;
  if (strcasecmp(command.c_str(), "print") == 0) {
    if (!(buttons & pbPrint)) return false;
    Print();
    return true;
  }
  // The prefix with its blank is 7 characters long, so a bare "export" of 6 is refused, while
  // "export pdf" leaves "pdf".
  if (command.size() < 7 || strncasecmp(command.c_str(), "export ", 7) != 0 || !(buttons & pbExport)) return false;
  const std::string format = rtl::Trim(command.substr(7));
  // The report's own module holds the filter set up for it; others come after.
  TfrxCustomExportFilter* chosen = nullptr;
  for (TfrxCustomExportFilter* f : ExportFilters()) {
    if (strcasecmp(f->DefaultExt().c_str(), format.c_str()) != 0 &&
        strcasecmp(f->Description().c_str(), format.c_str()) != 0)
      continue;
    // The first match stands until one with the report's owner turns up, and that one then stays,
    // even if more follow.
    if (!chosen || (f->Owner() == report_.Owner() && chosen->Owner() != report_.Owner())) chosen = f;
  }
  if (!chosen) return false;
  Export(chosen);
  return true;
}

int TfrxPreviewForm::PageCount() const { return report_.PreparedPages().Count(); }
const TfrxPreparedPage& TfrxPreviewForm::Page(int index) const { return report_.PreparedPages().Page(index); }
std::string TfrxPreviewForm::PageText(int index) const {
  std::string out;
  for (auto& line : RenderPageText(report_.PreparedPages(), index)) {
    out += line;
    out += '\n';
  }
  return out;
}

// Only printer errors end in a message and false; other exceptions pass on to the caller.
bool TfrxPreviewForm::Print() {
  if (!(report_.PreviewOptions.Buttons & pbPrint)) throw EReportError("the preview has no print button");
  try {
    report_.Print();
  } catch (const EPrinterError& e) {
    // The window stays open; the user is told and may export instead.
    forms::MessageDlg(e.Message, forms::mtError, forms::Buttons({forms::mbOK}));
    return false;
  }
  return true;
}

std::vector<TfrxCustomExportFilter*> TfrxPreviewForm::ExportFilters() const {
  return TfrxCustomExportFilter::Filters();
}

bool TfrxPreviewForm::Export(TfrxCustomExportFilter* filter) {
  if (!filter) throw EReportError("no export filter given");
  if (!(report_.PreviewOptions.Buttons & pbExport)) throw EReportError("the preview has no export button");
  if (PageCount() == 0) return false;
  // A filter set up to write a named file without asking still needs a name
  // when the person exports from the preview.
  if (filter->ShowDialog || filter->FileName.empty()) {
    forms::TSaveDialog dlg(nullptr);
    dlg.FileName = filter->FileName;
    dlg.DefaultExt = filter->DefaultExt();
    // A filter described as "PDF file" with the extension "pdf" gives "PDF file|*.pdf".
    dlg.Filter = filter->Description() + "|*." + filter->DefaultExt();
    if (!dlg.Execute()) return false;
    // The name stays in the filter, so the next dialog starts from it.
    filter->FileName = dlg.FileName;
  }
  // TfrxReport::Export asks nothing itself, so the question must come before it is called.
  if (filter->OverwritePrompt && std::filesystem::exists(filter->FileName) &&
      forms::MessageDlg(filter->FileName + " already exists.\nDo you want to replace it?", forms::mtConfirmation,
                        forms::mbYesNo) != forms::mrYes)
    return false;
  return report_.Export(filter);
}

}  // namespace report
