/*
 * Routes a client's calls to one application server, picked by computer name and kept for later
 * calls. Invoke and GetRecords both fetch it through Target, which opens this computer's server if
 * Set_Appserver has not yet chosen one. The registration functions decide whether that local
 * choice is served in-process or by the remote transport.
 */
#include "suite/server/LocalBridge.h"

#include <unistd.h>

#include "platform/rtl/SysUtils.h"

namespace suite {

using data::TServerAddress;
using rtl::Variant;

bool IsThisComputer(const std::string& computer) {
  std::string c = rtl::Trim(computer);
  if (c.empty() || rtl::SameText(c, "localhost") || c == "::1" || c.rfind("127.", 0) == 0) return true;
  char buf[256] = {};
  // The last byte stays zero, so even a truncated host name ends properly.
  return gethostname(buf, sizeof buf - 1) == 0 && rtl::SameText(c, buf);
}

std::shared_ptr<data::IAppServer> TSuiteBridge::Open(const std::string& computer) {
  // An empty name stands for this computer: " LOCALHOST " becomes "", while " srv1 " becomes
  // "srv1" and skips the in-process class.
  TServerAddress a{IsThisComputer(computer) ? std::string() : rtl::Trim(computer), kAppServerGuid, kAppServerName,
                   {}};
  if (a.ComputerName.empty() && data::LocalServerRegistered(a)) return data::CreateLocalServer(a);
  return data::CreateRemoteServer(a);
}

std::shared_ptr<data::IAppServer> TSuiteBridge::Target() {
  std::lock_guard<std::mutex> g(lock_);
  // Opening under the lock makes simultaneous first calls share one server.
  if (!target_) target_ = Open("");
  return target_;
}

Variant TSuiteBridge::Invoke(const std::string& method, std::span<Variant* const> args) {
  if (rtl::SameText(method, "Set_Appserver")) {
    if (args.size() < 2 || !args[0] || !args[1]) throw data::EOleException("Set_Appserver: faltan argumentos");
    std::string computer;
    try {
      computer = rtl::VarToStr(*args[1]);
    } catch (const rtl::Exception&) {
      throw data::EOleException("Set_Appserver: el nombre del equipo no es un texto");
    }
    // Opened before locking: if this throws, the previous target stays in use.
    auto next = Open(computer);
    std::lock_guard<std::mutex> g(lock_);
    target_ = std::move(next);
    return Variant();
  }
  return Target()->Invoke(method, args);
}

data::TDataPacket TSuiteBridge::GetRecords(const data::TProviderRequest& request) {
  return Target()->GetRecords(request);
}

void RegisterSuiteClasses(std::shared_ptr<TSuiteServer> server) {
  data::RegisterLocalServer(kBridgeGuid, kBridgeName, [](const TServerAddress& a) {
    if (!rtl::SameText(a.PublicKeyToken, kBridgePublicKeyToken))
      throw data::EOleSysError("Could not load the bridge " + std::string(kBridgeName) +
                               ": its public key token is not " + a.PublicKeyToken);
    return std::make_shared<TSuiteBridge>();
  });
  if (server) {
    // The captured pointer keeps the server alive while registered; each activation gets its own
    // session.
    data::RegisterLocalServer(kAppServerGuid, kAppServerName,
                              [server](const TServerAddress&) { return server->NewSession(); });
  } else {
    data::UnregisterLocalServer(kAppServerGuid);
  }
}

void UnregisterSuiteClasses() {
  data::UnregisterLocalServer(kBridgeGuid);
  data::UnregisterLocalServer(kAppServerGuid);
}

}  // namespace suite
