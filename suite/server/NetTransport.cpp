#include "suite/server/NetTransport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/rtl/SysUtils.h"
#include "suite/server/Wire.h"

namespace suite {

using data::EDBClient;
using data::EOleException;
using data::EOleSysError;
using rtl::Variant;

namespace {

// Both ends hold the installation's key: it is the TLS session's pre-shared
// key, so the handshake proves each end to the other and everything after
// it, the login's values included, travels encrypted.
constexpr const char* kPskIdentity = "zenvar-appserver-1";

// Message kinds.
constexpr uint8_t kOk = 'O', kError = 'E', kActivate = 'N', kInvoke = 'I', kInvokeResult = 'R',
                  kGetRecords = 'G', kPacket = 'P';
// Error kinds: the class the client raises again.
constexpr uint8_t kErrTransport = 'S', kErrServer = 'X', kErrDataset = 'D';

std::string RandomBytes(size_t n) {
  std::string s(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n)) != 1)
    throw rtl::EOSError("No random bytes for a new key");
  return s;
}

void SetTimeout(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

std::string TlsError(const char* what) {
  std::string msg = what;
  if (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    msg += std::string(": ") + buf;
  } else if (errno) {
    msg += std::string(": ") + std::strerror(errno);
  }
  ERR_clear_error();
  return msg;
}

// The pre-shared key: a digest of the key text, so any length of key serves.
std::string PskOf(const std::string& key) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(key.data(), key.size(), d, &n, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(d), n);
}

unsigned int ServerPsk(SSL* ssl, const char* identity, unsigned char* psk, unsigned int max) {
  const auto* k = static_cast<const std::string*>(SSL_get_app_data(ssl));
  if (!k || !identity || std::strcmp(identity, kPskIdentity) != 0 || k->size() > max) return 0;
  std::memcpy(psk, k->data(), k->size());
  return static_cast<unsigned int>(k->size());
}

unsigned int ClientPsk(SSL* ssl, const char*, char* identity, unsigned int maxIdentity, unsigned char* psk,
                       unsigned int max) {
  const auto* k = static_cast<const std::string*>(SSL_get_app_data(ssl));
  if (!k || k->size() > max || std::strlen(kPskIdentity) + 1 > maxIdentity) return 0;
  std::strcpy(identity, kPskIdentity);
  std::memcpy(psk, k->data(), k->size());
  return static_cast<unsigned int>(k->size());
}

// The socket under a TLS session, written without SIGPIPE: a peer that
// has gone must fail the call, not end the process.
BIO_METHOD* SocketBio() {
  static BIO_METHOD* const m = [] {
    BIO_METHOD* b = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zenvar socket");
    BIO_meth_set_write(b, [](BIO* bio, const char* data, int n) -> int {
      BIO_clear_retry_flags(bio);
      ssize_t r;
      do r = send(static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))), data, n, MSG_NOSIGNAL);
      while (r < 0 && errno == EINTR);
      return static_cast<int>(r);
    });
    BIO_meth_set_read(b, [](BIO* bio, char* data, int n) -> int {
      BIO_clear_retry_flags(bio);
      ssize_t r;
      do r = recv(static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))), data, n, 0);
      while (r < 0 && errno == EINTR);
      return static_cast<int>(r);
    });
    BIO_meth_set_ctrl(b, [](BIO*, int cmd, long, void*) -> long { return cmd == BIO_CTRL_FLUSH ? 1 : 0; });
    BIO_meth_set_create(b, [](BIO* bio) -> int {
      BIO_set_init(bio, 1);
      return 1;
    });
    return b;
  }();
  return m;
}

// One TLS session over a connected socket (which it does not close).
class Channel {
 public:
  Channel(int fd, const std::string& key, bool server) : psk_(PskOf(key)) {
    ctx_ = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (!ctx_) throw EOleSysError(TlsError("No TLS context"));
    // TLS 1.2 with an authenticated cipher of the pre-shared key: no
    // certificates are involved, and both ends must know the key.
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
    if (SSL_CTX_set_cipher_list(ctx_, "PSK-AES256-GCM-SHA384:PSK-AES128-GCM-SHA256") != 1) {
      SSL_CTX_free(ctx_);
      throw EOleSysError(TlsError("No TLS cipher"));
    }
    if (server) SSL_CTX_set_psk_server_callback(ctx_, ServerPsk);
    else SSL_CTX_set_psk_client_callback(ctx_, ClientPsk);
    ssl_ = SSL_new(ctx_);
    if (!ssl_) {
      SSL_CTX_free(ctx_);
      throw EOleSysError(TlsError("No TLS session"));
    }
    SSL_set_app_data(ssl_, &psk_);
    BIO* bio = BIO_new(SocketBio());
    if (!bio) {
      Free();
      throw EOleSysError(TlsError("No TLS session"));
    }
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    SSL_set_bio(ssl_, bio, bio);
    errno = 0;
    if ((server ? SSL_accept(ssl_) : SSL_connect(ssl_)) != 1) {
      std::string why = TlsError("Access is denied");
      Free();
      throw EOleSysError(why);
    }
  }
  ~Channel() { Free(); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Raise EOleSysError on any failure of the connection.
  void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      errno = 0;
      int n = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
      if (n <= 0) throw EOleSysError(TlsError("The RPC server is unavailable"));
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void ReadAll(char* buf, size_t n) {
    while (n > 0) {
      errno = 0;
      int r = SSL_read(ssl_, buf, static_cast<int>(std::min<size_t>(n, 1 << 20)));
      if (r <= 0) throw EOleSysError(TlsError("The RPC server is unavailable: the connection was closed"));
      buf += r;
      n -= static_cast<size_t>(r);
    }
  }

 private:
  void Free() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    ssl_ = nullptr;
    ctx_ = nullptr;
  }
  std::string psk_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

void SendFrame(Channel& ch, const TWireWriter& w) {
  TWireWriter head;
  head.U32(static_cast<uint32_t>(w.Bytes().size()));
  ch.WriteAll(head.Bytes() + w.Bytes());
}

std::string ReadFrame(Channel& ch) {
  char head[4];
  ch.ReadAll(head, 4);
  uint32_t n = TWireReader(std::string_view(head, 4)).U32();
  if (n == 0 || n > kMaxFrame) throw EWireError("A frame of " + std::to_string(n) + " bytes is refused");
  std::string body(n, '\0');
  ch.ReadAll(body.data(), n);
  return body;
}

void SendError(Channel& ch, uint8_t kind, const std::string& message) {
  TWireWriter w;
  w.U8(kError);
  w.U8(kind);
  w.Str(message);
  SendFrame(ch, w);
}

[[noreturn]] void RaiseError(TWireReader& r) {
  uint8_t kind = r.U8();
  std::string msg = r.Str();
  switch (kind) {
    case kErrDataset: throw EDBClient(msg);
    case kErrServer: throw EOleException(msg);
    default: throw EOleSysError(msg);
  }
}

}  // namespace

// --- the key -----------------------------------------------------------------------------

std::string DefaultKeyFile() {
  if (const char* p = std::getenv("ZEN_APPSERVER_KEYFILE"); p && *p) return p;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/zenvar/appserver.key";
}

std::string LoadKey(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw rtl::EInOutError("Cannot read the key file " + path + ": " + std::strerror(errno), errno);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string key = rtl::Trim(ss.str());
  if (key.empty()) throw rtl::EInOutError("The key file " + path + " holds no key");
  return key;
}

std::string LoadOrCreateKey(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) return LoadKey(path);
  // Each missing folder of the path, private to its owner.
  for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1))
    mkdir(path.substr(0, p).c_str(), 0700);
  std::string raw = RandomBytes(32), key;
  static const char* hex = "0123456789abcdef";
  for (unsigned char c : raw) {
    key += hex[c >> 4];
    key += hex[c & 15];
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) throw rtl::EInOutError("Cannot make the key file " + path + ": " + std::strerror(errno), errno);
  bool ok = write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  close(fd);
  if (!ok) throw rtl::EInOutError("Cannot write the key file " + path);
  return key;
}

// --- the server --------------------------------------------------------------------------

TNetServer::TNetServer(std::shared_ptr<TSuiteServer> server, TNetServerConfig config)
    : server_(std::move(server)), config_(std::move(config)) {}

TNetServer::~TNetServer() { Stop(); }

void TNetServer::Start() {
  if (config_.Key.empty()) throw rtl::EOSError("The application server needs a key to accept connections");
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  std::string port = std::to_string(config_.Port);
  if (int rc = getaddrinfo(config_.ListenAddress.empty() ? nullptr : config_.ListenAddress.c_str(), port.c_str(),
                           &hints, &res);
      rc != 0)
    throw rtl::EOSError("Cannot listen on " + config_.ListenAddress + ": " + gai_strerror(rc));
  int fd = -1;
  std::string why;
  for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 64) != 0) {
      why = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(res);
  if (fd < 0) throw rtl::EOSError("Cannot listen on " + config_.ListenAddress + ":" + port + ": " + why);
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  listen_ = fd;
  stopping_ = false;
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

void TNetServer::Stop() {
  if (listen_ < 0) return;
  stopping_ = true;
  shutdown(listen_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  close(listen_);
  listen_ = -1;
  std::unique_lock<std::mutex> g(lock_);
  for (int c : clients_) shutdown(c, SHUT_RDWR);
  allDone_.wait(g, [&] { return active_ == 0; });
}

void TNetServer::AcceptLoop() {
  while (!stopping_) {
    int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (stopping_) break;
      continue;
    }
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    {
      std::lock_guard<std::mutex> g(lock_);
      clients_.push_back(c);
      ++active_;
    }
    std::thread([this, c] {
      Serve(c);
      std::lock_guard<std::mutex> g(lock_);
      std::erase(clients_, c);
      close(c);
      --active_;
      allDone_.notify_all();
    }).detach();
  }
}

void TNetServer::Serve(int fd) {
  try {
    // Nothing is read from a client before it has proved it holds the key.
    SetTimeout(fd, config_.AuthTimeoutMs);
    Channel ch(fd, config_.Key, true);
    std::shared_ptr<TServerSession> session;
    {
      std::string f = ReadFrame(ch);
      TWireReader r(f);
      if (r.U8() != kActivate) {
        SendError(ch, kErrTransport, "The server expects a class to activate first");
        return;
      }
      std::string classID = r.Str(), progID = r.Str();
      if (!(rtl::SameText(classID, kAppServerGuid) || (classID.empty() && rtl::SameText(progID, kAppServerName)))) {
        SendError(ch, kErrTransport, "Class not registered");
        return;
      }
      session = server_->NewSession();
      TWireWriter ok;
      ok.U8(kOk);
      SendFrame(ch, ok);
    }
    SetTimeout(fd, 0);
    while (!stopping_) {
      std::string f = ReadFrame(ch);
      TWireWriter out;
      try {
        TWireReader r(f);
        uint8_t kind = r.U8();
        if (kind == kInvoke) {
          std::string method = r.Str();
          uint32_t argc = r.U32();
          if (argc > 64) throw EWireError("Too many arguments");
          std::vector<Variant> args(argc);
          for (auto& a : args) a = r.Var();
          r.End();
          std::vector<Variant*> ptrs;
          for (auto& a : args) ptrs.push_back(&a);
          Variant result = session->Invoke(method, ptrs);
          out.U8(kInvokeResult);
          out.Var(result);
          out.U32(argc);
          for (const auto& a : args) out.Var(a);
        } else if (kind == kGetRecords) {
          data::TProviderRequest req = r.Request();
          r.End();
          data::TDataPacket p = session->GetRecords(req);
          out.U8(kPacket);
          out.Packet(p);
        } else {
          throw EWireError("A request of an unknown kind");
        }
      } catch (const EWireError& e) {
        out = {};
        out.U8(kError);
        out.U8(kErrServer);
        out.Str("Malformed request: " + e.Message);
      } catch (const EDBClient& e) {
        out = {};
        out.U8(kError);
        out.U8(kErrDataset);
        out.Str(e.Message);
      } catch (const rtl::Exception& e) {
        out = {};
        out.U8(kError);
        out.U8(kErrServer);
        out.Str(e.Message);
      }
      SendFrame(ch, out);
    }
  } catch (...) {
    // The connection is gone or could not be read: its session goes with it.
  }
}

// --- the client --------------------------------------------------------------------------

namespace {

class TNetAppServer : public data::IAppServer {
 public:
  TNetAppServer(int fd, const std::string& key) : fd_(fd) {
    try {
      ch_ = std::make_unique<Channel>(fd, key, false);
    } catch (...) {
      close(fd_);
      throw;
    }
  }
  ~TNetAppServer() override {
    ch_.reset();
    if (fd_ >= 0) close(fd_);
  }
  Channel& Ch() { return *ch_; }

  Variant Invoke(const std::string& method, std::span<Variant* const> args) override {
    TWireWriter w;
    w.U8(kInvoke);
    w.Str(method);
    w.U32(static_cast<uint32_t>(args.size()));
    for (Variant* a : args) w.Var(a ? *a : Variant());
    std::string f = RoundTrip(w);
    try {
      TWireReader r(f);
      uint8_t kind = r.U8();
      if (kind == kError) RaiseError(r);
      if (kind != kInvokeResult) throw EWireError("An answer of an unknown kind");
      Variant result = r.Var();
      uint32_t argc = r.U32();
      if (argc != args.size()) throw EWireError("The answer has another number of arguments");
      std::vector<Variant> back(argc);
      for (auto& b : back) b = r.Var();
      r.End();
      for (size_t i = 0; i < argc; ++i)
        if (args[i]) *args[i] = std::move(back[i]);
      return result;
    } catch (const EWireError& e) {
      throw EOleSysError("The server's answer is malformed: " + e.Message);
    }
  }

  data::TDataPacket GetRecords(const data::TProviderRequest& request) override {
    TWireWriter w;
    w.U8(kGetRecords);
    w.Request(request);
    std::string f = RoundTrip(w);
    try {
      TWireReader r(f);
      uint8_t kind = r.U8();
      if (kind == kError) RaiseError(r);
      if (kind != kPacket) throw EWireError("An answer of an unknown kind");
      data::TDataPacket p = r.Packet();
      r.End();
      return p;
    } catch (const EWireError& e) {
      throw EOleSysError("The server's answer is malformed: " + e.Message);
    }
  }

 private:
  std::string RoundTrip(const TWireWriter& w) {
    std::lock_guard<std::mutex> g(lock_);
    if (!ch_) throw EOleSysError("The RPC server is unavailable: the connection was lost");
    try {
      SendFrame(*ch_, w);
      return ReadFrame(*ch_);
    } catch (const rtl::Exception& e) {
      // A half-read answer leaves the stream unusable.
      ch_.reset();
      close(fd_);
      fd_ = -1;
      if (dynamic_cast<const EOleSysError*>(&e)) throw;
      throw EOleSysError("The RPC server is unavailable: " + e.Message);
    }
  }

  std::mutex lock_;
  int fd_;
  std::unique_ptr<Channel> ch_;
};

int Dial(const std::string& host, uint16_t port, int timeoutMs) {
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  std::string p = std::to_string(port);
  if (int rc = getaddrinfo(host.c_str(), p.c_str(), &hints, &res); rc != 0)
    throw EOleSysError("The RPC server is unavailable: " + host + ": " + gai_strerror(rc));
  int fd = -1;
  std::string why = "no address";
  for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    SetTimeout(fd, timeoutMs);
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      why = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(res);
  if (fd < 0) throw EOleSysError("The RPC server is unavailable: " + host + ":" + p + ": " + why);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

std::shared_ptr<data::IAppServer> ConnectNetServer(const data::TServerAddress& address,
                                                   const TNetClientConfig& config) {
  if (config.Key.empty()) throw EOleSysError("Access is denied: no key for the application server is configured");
  std::string host = rtl::Trim(address.ComputerName);
  if (host.empty()) host = "localhost";
  int fd = Dial(host, config.Port, config.TimeoutMs);
  auto server = std::make_shared<TNetAppServer>(fd, config.Key);  // owns fd from here
  try {
    TWireWriter n;
    n.U8(kActivate);
    n.Str(address.ServerGUID);
    n.Str(address.ServerName);
    SendFrame(server->Ch(), n);
    std::string f = ReadFrame(server->Ch());
    TWireReader r(f);
    uint8_t k = r.U8();
    if (k == kError) RaiseError(r);
    if (k != kOk) throw EOleSysError("The RPC server is unavailable: an unexpected answer");
  } catch (const EWireError& e) {
    throw EOleSysError("The RPC server is unavailable: " + e.Message);
  }
  return server;
}

void InstallNetworkTransport(TNetClientConfig config) {
  data::SetRemoteTransport(
      [config](const data::TServerAddress& a) { return ConnectNetServer(a, config); });
}

void InstallNetworkTransport(uint16_t port, std::string keyFile) {
  data::SetRemoteTransport([port, keyFile](const data::TServerAddress& a) {
    TNetClientConfig config;
    config.Port = port;
    try {
      // A key of the client's own would never be the installation's.
      config.Key = LoadKey(keyFile);
    } catch (const rtl::EInOutError& e) {
      throw EOleSysError("Access is denied: " + e.Message);
    }
    return ConnectNetServer(a, config);
  });
}

void RemoveNetworkTransport() { data::SetRemoteTransport(nullptr); }

}  // namespace suite
