#pragma once
// What a band needs of a dataset: walk its rows and read its fields. A report
// names its datasets by user name; the adapters sit between the report and
// the real datasets, which move as the bands walk them (their scroll handlers
// run for every row printed).
#include <string>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Variant.h"

namespace report {

class TfrxDataSet : public rtl::TComponent {
 public:
  explicit TfrxDataSet(rtl::TComponent* owner = nullptr) : rtl::TComponent(owner) {}
  std::string ClassName() const override { return "TfrxDataSet"; }

  /// The name by which layouts refer to the dataset (`QryNmCenca."SEC_CADE"`).
  std::string UserName;
  /// Close the dataset after the report has walked it.
  bool CloseDataSource = false;
  /// Decimal fields read as currency values.
  bool BCDToCurrency = false;
  /// "alias=FIELD" lines; when any are given only these names are visible.
  std::vector<std::string> FieldAliases;

  /// Before the first walk of a report: opens the dataset when it is closed.
  virtual void Initialize() {}
  /// After the report: closes the dataset when CloseDataSource is set.
  virtual void Finalize() {}
  virtual void First() = 0;
  virtual void Next() = 0;
  virtual bool Eof() const = 0;
  virtual bool IsEmpty() const = 0;
  /// The value of a field by its real name; EReportError when there is none.
  virtual rtl::Variant Value(const std::string& fieldName) const = 0;
  /// The bytes of a blob field (a picture); empty for a null field.
  virtual std::string BlobValue(const std::string& fieldName) const = 0;
  virtual bool HasField(const std::string& fieldName) const = 0;

  /// The real field name behind a name used in a layout (aliases applied);
  /// empty when the name is not visible through this adapter.
  std::string ResolveField(const std::string& name) const;
};

}  // namespace report
