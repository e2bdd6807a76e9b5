#pragma once
// The network transport that stands in for DCOM: a TCP connection to the
// application server's computer. Before anything else both ends prove they
// hold the installation's key (it is the pre-shared key of a TLS session,
// which then carries every message encrypted); the client then activates a
// server class by its identifier, then calls. The server listens on
// loopback unless told otherwise.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/data/AppServer.h"
#include "suite/server/SuiteServer.h"
#include "suite/server/Wire.h"

namespace suite {

inline constexpr uint16_t kDefaultAppServerPort = 20311;

/// The key file of this installation: $ZEN_APPSERVER_KEYFILE, else
/// ~/.config/zenvar/appserver.key.
std::string DefaultKeyFile();
/// The key in `path`. Raises rtl::EInOutError when the file cannot be read
/// or holds no key.
std::string LoadKey(const std::string& path);
/// The same; when the file does not exist, a new random key is written
/// there, readable by its owner only (the server makes the installation's
/// key so). Raises rtl::EInOutError when the file cannot be made either.
std::string LoadOrCreateKey(const std::string& path);

struct TNetServerConfig {
  std::string ListenAddress = "127.0.0.1";  ///< loopback unless the installation opens it
  uint16_t Port = kDefaultAppServerPort;      ///< 0: any free port (see TNetServer::Port)
  std::string Key;                           ///< the shared key; required
  /// A client must prove the key and activate a class within this time,
  /// counted from its connection, however it spreads its bytes.
  int AuthTimeoutMs = 10000;
  /// A session whose client sends no whole request for this long after the
  /// last answer (or takes nothing of an answer for this long) is ended.
  int IdleLimitMs = 30 * 60 * 1000;
  /// Connections served at once, key proved or not; one more is closed as
  /// soon as it is accepted.
  int MaxConnections = 100;
};

/// Serves one application server class over the network.
class TNetServer {
 public:
  TNetServer(std::shared_ptr<TSuiteServer> server, TNetServerConfig config);
  ~TNetServer();
  /// Binds and starts accepting; raises rtl::EOSError when it cannot.
  void Start();
  /// Stops accepting, closes every connection and waits for them.
  void Stop();
  uint16_t Port() const { return port_; }

 private:
  void AcceptLoop();
  /// Serves a connection; the session it made is left in `session`.
  void Serve(int fd, std::shared_ptr<TServerSession>& session);
  std::shared_ptr<TSuiteServer> server_;
  TNetServerConfig config_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<int> clients_;  // open connections, each served by a thread of its own
  std::condition_variable allDone_;
  int active_ = 0;
  int ending_ = 0;  // sessions of closed connections still ending
};

struct TNetClientConfig {
  uint16_t Port = kDefaultAppServerPort;
  std::string Key;
  /// For connecting and proving the key, and for every wait on the server
  /// after that: a server that sends nothing for this long is taken for
  /// gone (the link cut, the computer down) and the connection fails.
  int TimeoutMs = 30000;
};

/// $ZEN_APPSERVER_TIMEOUT (seconds) in milliseconds, else 30 seconds.
int DefaultClientTimeoutMs();

/// One connection to a server's listener, the key proved: whole frames
/// both ways. The server object of ConnectNetServer talks through one; a
/// test sends through it what no client of this process would. Every
/// failure of the connection raises data::EOleSysError and closes it; an
/// error the server answers raises its own class (EOleException,
/// EDBClient, EOleSysError) and leaves the connection as it was.
class TNetConnection {
 public:
  /// Connects to `host` and proves the key. Raises data::EOleSysError.
  TNetConnection(const std::string& host, const TNetClientConfig& config);
  ~TNetConnection();
  TNetConnection(const TNetConnection&) = delete;
  TNetConnection& operator=(const TNetConnection&) = delete;

  /// Asks for the server class of `classID` (else `progID`).
  void Activate(const std::string& classID, const std::string& progID);
  /// Sends `request` as one frame and answers the body of the server's
  /// answer frame, valid until the next call. A request longer than the
  /// server reads is refused here, unsent, with the connection kept.
  std::string_view Exchange(const TWireWriter& request);
  /// Bytes as they are, at once (no frame around them).
  void Write(std::string_view bytes);
  /// The next answer frame's body, valid until the next call.
  std::string_view ReadAnswer();

 private:
  struct Link;
  Link& Open();
  void Fail();
  int timeoutMs_;
  std::unique_ptr<Link> link_;
};

/// Makes the network transport this process's DCOM: connections with a
/// computer name (and the bridge, for another computer) go through it.
void InstallNetworkTransport(TNetClientConfig config);
/// The same with the key of `keyFile` (see LoadKey), read when a
/// connection is made: a process that never connects needs no key file.
/// A key that cannot be read fails the connection with data::EOleSysError.
void InstallNetworkTransport(uint16_t port, std::string keyFile);
void RemoveNetworkTransport();

/// A server object on another computer (or this one, over loopback).
/// Transport failures raise data::EOleSysError.
std::shared_ptr<data::IAppServer> ConnectNetServer(const data::TServerAddress& address,
                                                   const TNetClientConfig& config);

}  // namespace suite
