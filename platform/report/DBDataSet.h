#pragma once
// The adapter between a report and a dataset of the data library: the report
// moves the dataset itself, so its scroll handlers run for every row printed.
#include <string>

#include "platform/data/DataSet.h"
#include "platform/report/DataSet.h"
#include "platform/rtl/Component.h"

namespace report {

class TfrxDBDataset : public TfrxDataSet {
 public:
  explicit TfrxDBDataset(rtl::TComponent* owner = nullptr) : TfrxDataSet(owner) {}
  std::string ClassName() const override { return "TfrxDBDataset"; }

  /// The dataset walked; it may be set and changed at run time. One that is
  /// destroyed leaves the adapter without a dataset.
  data::TDataSet* DataSet() const { return dataSet_.get(); }
  void SetDataSet(data::TDataSet* ds) { dataSet_ = ds; }

  void Initialize() override;
  void Finalize() override;
  void First() override;
  void Next() override;
  bool Eof() const override;
  bool IsEmpty() const override;
  rtl::Variant Value(const std::string& fieldName) const override;
  std::string BlobValue(const std::string& fieldName) const override;
  bool HasField(const std::string& fieldName) const override;

 private:
  data::TDataSet& Need() const;
  rtl::TComponentRef<data::TDataSet> dataSet_;
};

}  // namespace report
