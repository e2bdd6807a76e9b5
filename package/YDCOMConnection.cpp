#include "package/YDCOMConnection.h"

namespace pkg {

std::shared_ptr<data::IAppServer> YDCOMConnection::CreateServer() {
  // The bridge identities name a server class of this process; without them
  // the connection is plain DCOM.
  if (!ServerGuidNet.empty()) {
    data::TServerAddress a{{}, ServerGuidNet, ServerNameNet, ServerPublicT};
    return data::CreateLocalServer(a);
  }
  return data::TDCOMConnection::CreateServer();
}

}  // namespace pkg
