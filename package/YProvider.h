#pragma once
// The maker's dataset provider: names the dataset whose rows it offers.
#include "platform/data/DataSet.h"
#include "platform/rtl/Component.h"

namespace pkg {

class YProvider : public rtl::TComponent {
 public:
  explicit YProvider(rtl::TComponent* owner = nullptr) : rtl::TComponent(owner) {}
  std::string ClassName() const override { return "YProvider"; }

  data::TDataSet* DataSet() const { return dataSet_.get(); }
  void SetDataSet(data::TDataSet* ds) { dataSet_ = ds; }

 private:
  rtl::TComponentRef<data::TDataSet> dataSet_;
};

}  // namespace pkg
