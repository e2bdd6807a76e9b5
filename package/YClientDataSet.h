#pragma once
// The maker's server-backed client dataset: a client dataset with the stored
// properties Company and YAuditFields, and an SQL list that mirrors the
// command text.
#include <string>

#include "platform/data/ClientDataSet.h"
#include "platform/rtl/Classes.h"

namespace pkg {

class YClientDataSet : public data::TClientDataSet {
 public:
  explicit YClientDataSet(rtl::TComponent* owner = nullptr) : data::TClientDataSet(owner) {}
  std::string ClassName() const override { return "YClientDataSet"; }

  int Company = 0;
  bool YAuditFields = false;

  /// The command text as lines; changing either changes the other. Each line
  /// is followed by a carriage return and a line feed in the command text.
  rtl::TStringList& SQL();
  std::string CommandText() const override;
  void SetCommandText(const std::string& text) override;

  /// Settles a reconcile error: the update is left pending and reconciling
  /// stops (raAbort), so no change is lost and none is reported as applied.
  void NolvanReconcileError(data::TCustomClientDataSet* dataSet, data::EReconcileError& e,
                            data::TUpdateKind updateKind, data::TReconcileAction& action);

 private:
  void Sync() const;
  mutable rtl::TStringList sql_;
  mutable std::string syncedText_;  // the list's text when last mirrored
  mutable uint64_t syncedChanges_ = 0;  // the list's changes then
};

}  // namespace pkg
