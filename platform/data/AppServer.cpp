#include "platform/data/AppServer.h"

#include <mutex>

#include "platform/data/Text.h"
#include "platform/rtl/SysUtils.h"

namespace data {

IAppServer& TAppServer::operator*() const {
  if (!server_) throw EOleError("Not connected");
  return *server_;
}

// --- the registry of servers -------------------------------------------------------

namespace {

struct LocalClass {
  std::string classID, progID;
  TAppServerFactory factory;
};

struct Registry {
  std::mutex lock;
  std::vector<LocalClass> local;
  TAppServerFactory remote;
};

Registry& Reg() {
  static Registry r;
  return r;
}

const LocalClass* FindLocal(const Registry& r, const TServerAddress& a) {
  if (!a.ServerGUID.empty())
    for (const auto& c : r.local)
      if (rtl::SameText(c.classID, a.ServerGUID)) return &c;
  if (!a.ServerName.empty())
    for (const auto& c : r.local)
      if (rtl::SameText(c.progID, a.ServerName)) return &c;
  return nullptr;
}

}  // namespace

void RegisterLocalServer(const std::string& classID, const std::string& progID,
                         TAppServerFactory factory) {
  auto& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  for (auto& c : r.local)
    if (rtl::SameText(c.classID, classID)) {
      c.progID = progID;
      c.factory = std::move(factory);
      return;
    }
  r.local.push_back({classID, progID, std::move(factory)});
}

void UnregisterLocalServer(const std::string& classID) {
  auto& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  for (auto it = r.local.begin(); it != r.local.end(); ++it)
    if (rtl::SameText(it->classID, classID)) {
      r.local.erase(it);
      return;
    }
}

bool LocalServerRegistered(const TServerAddress& address) {
  auto& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  return FindLocal(r, address) != nullptr;
}

std::shared_ptr<IAppServer> CreateLocalServer(const TServerAddress& address) {
  TAppServerFactory factory;
  {
    auto& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    const LocalClass* c = FindLocal(r, address);
    if (!c) throw EOleSysError("Class not registered");
    factory = c->factory;
  }
  auto server = factory(address);
  if (!server) throw EOleSysError("Class not registered");
  return server;
}

void SetRemoteTransport(TAppServerFactory factory) {
  auto& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  r.remote = std::move(factory);
}

std::shared_ptr<IAppServer> CreateRemoteServer(const TServerAddress& address) {
  TAppServerFactory factory;
  {
    auto& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    factory = r.remote;
  }
  if (!factory) throw EOleSysError("The RPC server is unavailable");
  auto server = factory(address);
  if (!server) throw EOleSysError("The RPC server is unavailable");
  return server;
}

// --- connections ---------------------------------------------------------------------

TCustomRemoteServer::~TCustomRemoteServer() { server_.reset(); }

void TCustomRemoteServer::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(this);
    server_ = CreateServer();
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    server_.reset();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

TAppServer TCustomRemoteServer::AppServer() {
  if (!server_) SetConnected(true);
  return TAppServer(server_);
}

std::shared_ptr<IAppServer> TDCOMConnection::CreateServer() {
  TServerAddress a{ComputerName, ServerGUID, ServerName, {}};
  // A class registered in this process is activated here, as the system
  // activates a class registered on this computer.
  if (ComputerName.empty() && LocalServerRegistered(a)) return CreateLocalServer(a);
  return CreateRemoteServer(a);
}

// --- in-process servers --------------------------------------------------------------

void TInProcessServer::AddMethod(const std::string& name, Method m) {
  methods_[rtl::UpperCase(name)] = std::move(m);
}

void TInProcessServer::AddProvider(const std::string& name, Provider p) {
  providers_[rtl::UpperCase(name)] = std::move(p);
}

Variant TInProcessServer::Invoke(const std::string& method, std::span<Variant* const> args) {
  Calls.push_back(method);
  auto it = methods_.find(rtl::UpperCase(method));
  if (it == methods_.end()) throw EOleException("Unknown name");
  try {
    return it->second(args);
  } catch (const EOleError&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw EOleException(e.Message);
  }
}

TDataPacket TInProcessServer::GetRecords(const TProviderRequest& request) {
  Requests.push_back(request);
  auto it = providers_.find(rtl::UpperCase(request.ProviderName));
  if (it == providers_.end()) throw EDBClient("Provider not exported: " + request.ProviderName);
  try {
    return it->second(request);
  } catch (const EDBClient&) {
    throw;
  } catch (const EOleError&) {
    throw;
  } catch (const rtl::Exception& e) {
    throw EDBClient(e.Message);
  }
}

}  // namespace data
