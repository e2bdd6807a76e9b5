#pragma once
// The maker's database connection: the platform's connection with the
// package's transaction settings.
#include "platform/db/ADConnection.h"

namespace pkg {

class YDatabase : public db::TADConnection {
 public:
  explicit YDatabase(rtl::TComponent* owner = nullptr) : db::TADConnection(owner) {}
  std::string ClassName() const override { return "YDatabase"; }

  /// Each statement that a YQuery runs outside a transaction gets one of
  /// its own: committed when it succeeds, rolled back when it fails.
  bool YTransac = false;
  /// The isolation of the connection's transactions: 0 the database's
  /// default, 1 read committed, 2 repeatable read, 3 serializable.
  int YIsolationLevel = 0;

  /// The level of the transactions the connection begins, from YIsolationLevel.
  db::TIsolationLevel Isolation() const override;
};

}  // namespace pkg
