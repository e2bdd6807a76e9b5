#pragma once
// The local bridge: a server object inside the client's process that serves
// the application server named by Set_Appserver, on this computer or over
// the network transport; and the registration of both server classes in
// this process's class registry.
#include <memory>
#include <mutex>
#include <string>

#include "platform/data/AppServer.h"
#include "suite/server/SuiteServer.h"

namespace suite {

/// The token of the bridge the installation signs; a connection that names
/// another token does not reach it.
inline constexpr const char* kBridgePublicKeyToken = "5a7e3c91d4b2f086";

class TSuiteBridge : public data::IAppServer {
 public:
  /// "Set_Appserver" (protocol, computer name) chooses the server; every
  /// other call goes to it. Until then the server of this computer serves.
  rtl::Variant Invoke(const std::string& method, std::span<rtl::Variant* const> args) override;
  data::TDataPacket GetRecords(const data::TProviderRequest& request) override;

 private:
  std::shared_ptr<data::IAppServer> Target();
  static std::shared_ptr<data::IAppServer> Open(const std::string& computer);
  std::mutex lock_;
  std::shared_ptr<data::IAppServer> target_;
};

/// True for an empty name, "localhost", a loopback address or this computer's name.
bool IsThisComputer(const std::string& computer);

/// Registers the bridge and, when `server` is given, the application server
/// class served by it inside this process (a DCOM connection with no
/// computer name reaches it). Without a server the bridge and DCOM go over
/// the network transport.
void RegisterSuiteClasses(std::shared_ptr<TSuiteServer> server);
void UnregisterSuiteClasses();

}  // namespace suite
