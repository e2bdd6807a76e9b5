#include "package/YClientDataSet.h"

namespace pkg {

namespace {
// The command text holds each line followed by a line break.
std::string JoinLines(const rtl::TStringList& l) {
  std::string out;
  for (int i = 0; i < l.Count(); ++i) out += l.Get(i) + "\r\n";
  return out;
}
}  // namespace

void YClientDataSet::Sync() const {
  // The lines are joined again only when they changed since.
  if (sql_.Changes() == syncedChanges_) return;
  syncedChanges_ = sql_.Changes();
  std::string now = JoinLines(sql_);
  if (now != syncedText_) {
    syncedText_ = now;
    const_cast<YClientDataSet*>(this)->data::TClientDataSet::SetCommandText(now);
  }
}

rtl::TStringList& YClientDataSet::SQL() {
  Sync();
  return sql_;
}

std::string YClientDataSet::CommandText() const {
  Sync();
  return data::TClientDataSet::CommandText();
}

void YClientDataSet::SetCommandText(const std::string& text) {
  data::TClientDataSet::SetCommandText(text);
  sql_.SetText(text);
  syncedText_ = JoinLines(sql_);
  syncedChanges_ = sql_.Changes();
}

void YClientDataSet::NolvanReconcileError(data::TCustomClientDataSet*, data::EReconcileError&,
                                          data::TUpdateKind, data::TReconcileAction& action) {
  action = data::raAbort;
}

}  // namespace pkg
