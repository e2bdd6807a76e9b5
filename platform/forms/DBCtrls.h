#pragma once
// Data-aware labels: the text of a field of the current row.
#include <memory>
#include <string>

#include "platform/data/DataSet.h"
#include "platform/forms/StdCtrls.h"

namespace forms {

class TDBText : public TCustomLabel {
 public:
  explicit TDBText(rtl::TComponent* owner);
  ~TDBText() override;
  std::string ClassName() const override { return "TDBText"; }

  data::TDataSource* DataSource() const;
  void SetDataSource(data::TDataSource* ds);
  const std::string& DataField() const { return dataField_; }
  void SetDataField(const std::string& name);
  /// The field shown, or null (no dataset, closed, or no such field).
  data::TField* Field() const;
  /// Reads the field's display text of the current row into the caption
  /// (empty when there is none). The data link calls it on every change.
  void Refresh();

 private:
  class Link;
  std::unique_ptr<Link> link_;
  std::string dataField_;
};

}  // namespace forms
