#pragma once
// The engine that prepares a report: walks the datasets band by band,
// measures each band, then places it on the page, and writes the display list.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/report/Expression.h"
#include "platform/report/Report.h"

namespace report {

class TfrxEngine : public TfrxExprContext {
 public:
  explicit TfrxEngine(TfrxReport& report);
  ~TfrxEngine() override;
  /// Prepares the report into its prepared pages (appending to what is there).
  void Run();
  rtl::Variant Calc(const std::string& expression);
  int PageNo() const { return pageNo_; }

  rtl::Variant GetIdent(const std::string& name) override;
  rtl::Variant GetField(const std::string& dataSet, const std::string& field) override;

 private:
  struct DataNode;
  struct MObj;
  struct MBand;
  struct MemoCode;

  void Resolve();
  void BuildTree(TfrxReportPage& page);
  void RunPage(TfrxReportPage& page);
  void RunData(DataNode& node);
  void OpenGroup(DataNode& node, size_t k);
  void CloseGroup(DataNode& node, size_t k);
  bool PrintBand(TfrxBand* band, bool content = true);
  void StartPage();
  void EndPage();
  void NewPage();
  double Avail() const { return contentBottom_ - curY_; }

  MBand Measure(TfrxBand* band, bool runHandlers);
  void Place(const MBand& mb, double y);
  void PlaceSplit(MBand mb);
  void Emit(const MObj& o, double y);
  void RunHandler(const std::string& name, TfrxComponent* sender);
  MemoCode& Code(TfrxMemoView* memo);
  std::string FormatValue(const TfrxMemoView& memo, const rtl::Variant& v);
  std::shared_ptr<const TfrxImage> Picture(TfrxPictureView* pic);
  TfrxDataSet* FindDataSet(const std::string& userName) const;

  TfrxReport& r_;
  TfrxPreparedPages& pages_;
  std::vector<TfrxDataSet*> used_;
  std::unordered_map<TfrxMemoView*, std::unique_ptr<MemoCode>> code_;
  std::unordered_map<TfrxGroupHeader*, std::unique_ptr<TfrxExpression>> conditions_;
  std::unordered_map<const TfrxBand*, std::vector<TfrxAggregate*>> aggByTarget_;
  std::unordered_map<const TfrxBand*, std::vector<TfrxAggregate*>> aggByContainer_;
  std::unordered_map<size_t, std::shared_ptr<const TfrxImage>> images_;

  // The page being written.
  TfrxPageHeader* header_ = nullptr;
  TfrxPageFooter* footer_ = nullptr;
  TfrxReportSummary* summary_ = nullptr;
  std::vector<std::unique_ptr<DataNode>> nodes_;
  std::vector<DataNode*> masters_;
  std::vector<TfrxGroupHeader*> openGroups_;
  DataNode* current_ = nullptr;  // innermost data band being walked
  double pageW_ = 0, pageH_ = 0, x0_ = 0, y0_ = 0, contentBottom_ = 0;
  double curY_ = 0;
  bool pageOpen_ = false;
  bool pageHasContent_ = false;
  int pageNo_ = 0;
  double date_ = 0, time_ = 0;
};

}  // namespace report
