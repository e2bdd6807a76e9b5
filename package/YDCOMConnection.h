#pragma once
// The maker's DCOM connection: the platform's DCOM connection plus its own
// class and program identifiers and the public key token of the local
// bridge. With its own class identifier set it reaches the bridge inside
// this process; otherwise it goes as DCOM to ComputerName.
#include <string>

#include "platform/data/AppServer.h"

namespace pkg {

class YDCOMConnection : public data::TDCOMConnection {
 public:
  explicit YDCOMConnection(rtl::TComponent* owner = nullptr) : data::TDCOMConnection(owner) {}
  std::string ClassName() const override { return "YDCOMConnection"; }

  /// The bridge's class identifier, program identifier and public key token.
  std::string ServerGuidNet;
  std::string ServerNameNet;
  std::string ServerPublicT;

 protected:
  std::shared_ptr<data::IAppServer> CreateServer() override;
};

}  // namespace pkg
