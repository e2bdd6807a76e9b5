#include "platform/data/AppServer.h"

#include <list>
#include <mutex>
#include <string_view>
#include <unordered_map>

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

// The answers of a read-only run, the newest first; the oldest are let go
// past a bound, so a run of many different requests holds no more than that.
struct TCustomRemoteServer::TRunAnswers {
  int depth = 0;
  static constexpr size_t kMost = 4096;
  // What repeats in a run are look-ups of a few rows; a long list (the
  // report's own rows) is asked once, and keeping it would only double it.
  static constexpr size_t kMostRows = 256;
  struct Answer {
    std::string key;
    std::shared_ptr<TDataPacket> packet;
  };
  std::list<Answer> answers;
  std::unordered_map<std::string_view, std::list<Answer>::iterator> index;
  std::string key;  // the request being asked, made in the same room each time
  // The command texts each provider was asked in the run, by a number of
  // their own: a key names a text by its number, so that finding an answer
  // neither reads nor compares the whole text again. A provider asked more
  // texts than a few has the rest in its keys whole.
  static constexpr size_t kMostTexts = 16;
  std::unordered_map<std::string, std::vector<std::pair<std::string, uint32_t>>> texts;
  uint32_t nextText = 0;
  void Forget() {
    index.clear();
    answers.clear();
    texts.clear();
    nextText = 0;
  }
  /// The number of the provider's text, 0 when it has none.
  uint32_t TextNumber(const std::string& provider, const std::string& text) {
    auto& known = texts[provider];
    for (const auto& [t, n] : known)
      if (t == text) return n;
    if (known.size() >= kMostTexts) return 0;
    known.emplace_back(text, ++nextText);
    return nextText;
  }
};

namespace {

// What a request asks, as one text: provider, command text, and each
// parameter's name, types and value. False when a value is of a kind whose
// equality this does not decide (arrays and the like): such a request is
// always sent.
// `textNumber` stands for the command text when it is not 0.
bool RequestKey(const TProviderRequest& r, uint32_t textNumber, std::string& key) {
  key.clear();
  key.reserve(r.ProviderName.size() + r.CommandText.size() + 32 * r.Params.size() + 4);
  auto add = [&](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  auto text = [&](const std::string& s) {
    const uint64_t n = s.size();
    add(&n, sizeof n);
    key += s;
  };
  text(r.ProviderName);
  add(&textNumber, sizeof textNumber);
  if (textNumber == 0) text(r.CommandText);
  for (const TRequestParam& p : r.Params) {
    text(p.Name);
    const int32_t types[2] = {static_cast<int32_t>(p.DataType), static_cast<int32_t>(p.ParamType)};
    add(types, sizeof types);
    const rtl::TVarType vt = p.Value.VarType();
    add(&vt, sizeof vt);
    switch (vt) {
      case rtl::varEmpty:
      case rtl::varNull:
        break;
      case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
      case rtl::varWord: case rtl::varLongWord: case rtl::varInt64: case rtl::varBoolean: {
        const int64_t v = p.Value.AsInt64();
        add(&v, sizeof v);
        break;
      }
      case rtl::varSingle: case rtl::varDouble: case rtl::varDate: case rtl::varCurrency: {
        const double v = p.Value.AsDouble();
        add(&v, sizeof v);
        break;
      }
      case rtl::varOleStr: case rtl::varString: case rtl::varUString:
        text(p.Value.AsString());
        break;
      default:
        return false;
    }
  }
  return true;
}

// The server as the connection's users call it: a method call may change
// what the session sees, so it ends what the run knows.
class TCallsForgetAnswers : public IAppServer {
 public:
  TCallsForgetAnswers(std::shared_ptr<IAppServer> server, std::shared_ptr<TCustomRemoteServer::TRunAnswers> run)
      : server_(std::move(server)), run_(std::move(run)) {}
  Variant Invoke(const std::string& method, std::span<Variant* const> args) override {
    run_->Forget();
    return server_->Invoke(method, args);
  }
  TDataPacket GetRecords(const TProviderRequest& request) override { return server_->GetRecords(request); }

 private:
  std::shared_ptr<IAppServer> server_;
  std::shared_ptr<TCustomRemoteServer::TRunAnswers> run_;
};

}  // namespace

TCustomRemoteServer::TCustomRemoteServer(rtl::TComponent* owner)
    : rtl::TComponent(owner), run_(std::make_shared<TRunAnswers>()) {}

TCustomRemoteServer::~TCustomRemoteServer() {
  calls_.reset();
  server_.reset();
}

void TCustomRemoteServer::SetConnected(bool value) {
  if (value == Connected()) return;
  run_->Forget();
  if (value) {
    if (BeforeConnect) BeforeConnect(this);
    server_ = CreateServer();
    calls_ = std::make_shared<TCallsForgetAnswers>(server_, run_);
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    calls_.reset();
    server_.reset();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

TAppServer TCustomRemoteServer::AppServer() {
  if (!server_) SetConnected(true);
  return TAppServer(calls_);
}

TDataPacket TCustomRemoteServer::GetRecords(const TProviderRequest& request) { return *Records(request); }

std::shared_ptr<TDataPacket> TCustomRemoteServer::Records(const TProviderRequest& request) {
  TAppServer server = AppServer();
  TRunAnswers& run = *run_;
  if (run.depth == 0 || !RequestKey(request, run.TextNumber(request.ProviderName, request.CommandText), run.key))
    return std::make_shared<TDataPacket>(server->GetRecords(request));
  if (auto it = run.index.find(run.key); it != run.index.end()) {
    run.answers.splice(run.answers.begin(), run.answers, it->second);
    return it->second->packet;
  }
  auto packet = std::make_shared<TDataPacket>(server->GetRecords(request));  // a failure keeps nothing
  if (packet->Rows.size() > TRunAnswers::kMostRows) return packet;
  run.answers.push_front({run.key, packet});
  run.index.emplace(run.answers.front().key, run.answers.begin());
  if (run.answers.size() > TRunAnswers::kMost) {
    run.index.erase(run.answers.back().key);
    run.answers.pop_back();
  }
  return packet;
}

TReadOnlyRun::TReadOnlyRun(TCustomRemoteServer* server) {
  if (!server) return;
  run_ = server->run_;
  ++run_->depth;
}

TReadOnlyRun::~TReadOnlyRun() {
  if (!run_) return;
  if (--run_->depth == 0) run_->Forget();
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
