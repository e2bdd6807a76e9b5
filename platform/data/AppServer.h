#pragma once
// The application-server interface: late-bound method calls by name with
// every argument by reference, and provider requests that answer rows.
// Transports (the local bridge, the network) plug in behind a small
// registry; TCustomRemoteServer holds a connection and gives AppServer.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/data/DataPacket.h"
#include "platform/data/Params.h"

namespace data {

/// Errors of the connection and of method calls: the original's automation
/// error classes. A call that fails in transport raises EOleSysError; an
/// error the server reports raises EOleException. Neither is a dataset error.
using rtl::EDatabaseError;
using rtl::Exception;
RTL_DECLARE_EXCEPTION(EOleError, Exception);
RTL_DECLARE_EXCEPTION(EOleSysError, EOleError);
RTL_DECLARE_EXCEPTION(EOleException, EOleSysError);

/// The client dataset's error: a provider that fails makes Open raise it.
RTL_DECLARE_EXCEPTION(EDBClient, EDatabaseError);

/// A parameter as it travels with a provider request.
struct TRequestParam {
  std::string Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptInput;
  Variant Value;
};

struct TProviderRequest {
  std::string ProviderName;
  std::string CommandText;  ///< empty: the provider's own query
  std::vector<TRequestParam> Params;
};

/// The server object behind a connection.
class IAppServer {
 public:
  virtual ~IAppServer() = default;
  /// Calls `method` with every argument by reference (the server may write
  /// them); returns its result (Empty when it has none). A method the server
  /// does not have, or any failure, raises EOleError or a descendant.
  virtual Variant Invoke(const std::string& method, std::span<Variant* const> args) = 0;
  /// The rows of `request`. A provider that fails raises EDBClient with the
  /// server's message; a transport failure raises EOleSysError.
  virtual TDataPacket GetRecords(const TProviderRequest& request) = 0;
};

/// A shared handle on a server object, with the call in the original's form:
/// `AppServer().Call("ProgramLogin", params, result, message)`.
class TAppServer {
 public:
  TAppServer() = default;
  explicit TAppServer(std::shared_ptr<IAppServer> s) : server_(std::move(s)) {}
  explicit operator bool() const { return server_ != nullptr; }
  IAppServer* get() const { return server_.get(); }
  /// Raises EOleError "Not connected" when there is no server.
  IAppServer& operator*() const;
  IAppServer* operator->() const { return &**this; }

  template <class... Args>
  Variant Call(const std::string& method, Args&... args) const {
    Variant* list[] = {&args..., nullptr};
    return (**this).Invoke(method, std::span<Variant* const>(list, sizeof...(Args)));
  }
  Variant CallArgs(const std::string& method, std::span<Variant* const> args) const {
    return (**this).Invoke(method, args);
  }

 private:
  std::shared_ptr<IAppServer> server_;
};

/// Where a connection goes.
struct TServerAddress {
  std::string ComputerName;  ///< empty: this computer
  std::string ServerGUID;    ///< class identifier
  std::string ServerName;    ///< program identifier
  std::string PublicKeyToken;
};

/// Makes a server object for an address; raises EOleSysError when it cannot.
using TAppServerFactory = std::function<std::shared_ptr<IAppServer>(const TServerAddress&)>;

/// Server classes that run inside this process (the local bridge, test
/// servers), registered by class and program identifier, as the system's
/// class registry holds them. Registering an identifier again replaces it.
void RegisterLocalServer(const std::string& classID, const std::string& progID,
                         TAppServerFactory factory);
void UnregisterLocalServer(const std::string& classID);
/// Found by class identifier, else by program identifier (letter case
/// ignored); raises EOleSysError "Class not registered".
std::shared_ptr<IAppServer> CreateLocalServer(const TServerAddress& address);
bool LocalServerRegistered(const TServerAddress& address);

/// The network transport that stands in for DCOM: one per process, set by the
/// library that implements it. Null removes it.
void SetRemoteTransport(TAppServerFactory factory);
/// Through the network transport; raises EOleSysError "The RPC server is
/// unavailable" when none is set.
std::shared_ptr<IAppServer> CreateRemoteServer(const TServerAddress& address);

class TReadOnlyRun;

/// A connection to an application server.
class TCustomRemoteServer : public rtl::TComponent {
 public:
  explicit TCustomRemoteServer(rtl::TComponent* owner = nullptr);
  ~TCustomRemoteServer() override;
  std::string ClassName() const override { return "TCustomRemoteServer"; }

  bool Connected() const { return server_ != nullptr; }
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  /// The server object; connects first when needed.
  TAppServer AppServer();
  /// The provider's rows for `request` (connecting first when needed). Inside
  /// a read-only run, a request that asks exactly what one asked before in
  /// the run is answered with that answer, without the round trip.
  TDataPacket GetRecords(const TProviderRequest& request);
  /// The same, shared with the run that keeps it (no copy of it): a packet
  /// that only the caller holds (use_count() == 1) is the caller's to take
  /// apart; one the run keeps is left as it is.
  std::shared_ptr<TDataPacket> Records(const TProviderRequest& request);

  rtl::TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

  struct TRunAnswers;  ///< what a read-only run has been answered

 protected:
  /// Makes the server object; raises when it cannot.
  virtual std::shared_ptr<IAppServer> CreateServer() = 0;

 private:
  friend class TReadOnlyRun;
  std::shared_ptr<IAppServer> server_;
  std::shared_ptr<IAppServer> calls_;  // the server, as the connection's users call it
  std::shared_ptr<TRunAnswers> run_;
};

/// A stretch of work that only reads from the connection's server (a report
/// run): while it lasts, the same provider request with the same command
/// text and parameters of the same types and values is sent once, and asked
/// again it gets the rows it got the first time (a long answer is not kept). A request that failed is
/// sent again; a method call on the connection (which may change what the
/// session sees) forgets every answer; so does the end of the run. Runs may
/// nest: the outermost one decides.
class TReadOnlyRun {
 public:
  explicit TReadOnlyRun(TCustomRemoteServer* server);  ///< null: nothing is kept
  ~TReadOnlyRun();
  TReadOnlyRun(const TReadOnlyRun&) = delete;
  TReadOnlyRun& operator=(const TReadOnlyRun&) = delete;

 private:
  std::shared_ptr<TCustomRemoteServer::TRunAnswers> run_;
};

/// The original's DCOM connection: ComputerName, ServerGUID, ServerName. A
/// class registered in this process under ServerGUID (or ServerName) is
/// reached directly when ComputerName is empty; otherwise the network
/// transport goes to ComputerName (empty: this computer).
class TDCOMConnection : public TCustomRemoteServer {
 public:
  explicit TDCOMConnection(rtl::TComponent* owner = nullptr) : TCustomRemoteServer(owner) {}
  std::string ClassName() const override { return "TDCOMConnection"; }
  std::string ComputerName;
  std::string ServerGUID;
  std::string ServerName;

 protected:
  std::shared_ptr<IAppServer> CreateServer() override;
};

/// A server object made of handlers, for tests and in-process servers:
/// methods and providers registered by name (letter case ignored).
class TInProcessServer : public IAppServer {
 public:
  using Method = std::function<Variant(std::span<Variant* const> args)>;
  using Provider = std::function<TDataPacket(const TProviderRequest& request)>;

  void AddMethod(const std::string& name, Method m);
  void AddProvider(const std::string& name, Provider p);

  /// Raises EOleException "Unknown name" for a method it does not have; an
  /// rtl::Exception of the handler is raised again as EOleException.
  Variant Invoke(const std::string& method, std::span<Variant* const> args) override;
  /// Raises EDBClient for an unknown provider or when the handler raises.
  TDataPacket GetRecords(const TProviderRequest& request) override;

  /// Every request received, in order (tests read them).
  std::vector<TProviderRequest> Requests;
  std::vector<std::string> Calls;

 private:
  std::map<std::string, Method> methods_;
  std::map<std::string, Provider> providers_;
};

}  // namespace data
