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
#include <thread>
#include <vector>

#include "platform/data/AppServer.h"
#include "suite/server/SuiteServer.h"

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
  int AuthTimeoutMs = 10000;                 ///< a client that does not prove itself by then is dropped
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
  void Serve(int fd);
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
};

struct TNetClientConfig {
  uint16_t Port = kDefaultAppServerPort;
  std::string Key;
  int TimeoutMs = 30000;  ///< for connecting and for each answer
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
