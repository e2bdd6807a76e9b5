#pragma once
// The maker's query: the platform's query with the package's stored
// properties. With YLogSQL each statement it runs is written to the SQL log
// with its parameters; DebugMode adds each statement's outcome.
#include "package/YDatabase.h"
#include "platform/db/ADQuery.h"

namespace pkg {

class YQuery : public db::TADQuery {
 public:
  explicit YQuery(rtl::TComponent* owner = nullptr) : db::TADQuery(owner) {}
  std::string ClassName() const override { return "YQuery"; }

  int Company = 0;
  bool DebugMode = false;
  bool YLogSQL = false;

 protected:
  db::TDbResult Run(const std::string& sql, bool rows) override;
};

}  // namespace pkg
