#include "suite/server/NetTransport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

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

constexpr size_t kNonce = 32;
constexpr const char* kAuthContext = "zenvar-appserver-1";

// Message kinds.
constexpr uint8_t kChallenge = 'C', kAuth = 'A', kOk = 'O', kError = 'E', kActivate = 'N', kInvoke = 'I',
                  kInvokeResult = 'R', kGetRecords = 'G', kPacket = 'P';
// Error kinds: the class the client raises again.
constexpr uint8_t kErrTransport = 'S', kErrServer = 'X', kErrDataset = 'D';

std::string Mac(const std::string& key, std::string_view nonce) {
  std::string msg = std::string(kAuthContext) + std::string(nonce);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(msg.data()),
       msg.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string RandomBytes(size_t n) {
  std::string s(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n)) != 1)
    throw rtl::EOSError("No random bytes for the transport's challenge");
  return s;
}

void SetTimeout(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Raises EOleSysError on any failure of the socket.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EOleSysError(std::string("The RPC server is unavailable: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void ReadAll(int fd, char* buf, size_t n) {
  while (n > 0) {
    ssize_t r = recv(fd, buf, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) throw EOleSysError("The RPC server is unavailable: the connection was closed");
    if (r < 0) throw EOleSysError(std::string("The RPC server is unavailable: ") + std::strerror(errno));
    buf += r;
    n -= static_cast<size_t>(r);
  }
}

void SendFrame(int fd, const TWireWriter& w) {
  TWireWriter head;
  head.U32(static_cast<uint32_t>(w.Bytes().size()));
  WriteAll(fd, head.Bytes() + w.Bytes());
}

std::string ReadFrame(int fd) {
  char head[4];
  ReadAll(fd, head, 4);
  uint32_t n = TWireReader(std::string_view(head, 4)).U32();
  if (n == 0 || n > kMaxFrame) throw EWireError("A frame of " + std::to_string(n) + " bytes is refused");
  std::string body(n, '\0');
  ReadAll(fd, body.data(), n);
  return body;
}

void SendError(int fd, uint8_t kind, const std::string& message) {
  TWireWriter w;
  w.U8(kError);
  w.U8(kind);
  w.Str(message);
  SendFrame(fd, w);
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

std::string LoadOrCreateKey(const std::string& path) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      std::string key = rtl::Trim(ss.str());
      if (key.empty()) throw rtl::EInOutError("The key file " + path + " holds no key");
      return key;
    }
  }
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
    std::string nonce = RandomBytes(kNonce);
    TWireWriter ch;
    ch.U8(kChallenge);
    ch.Str(nonce);
    SendFrame(fd, ch);
    {
      std::string f = ReadFrame(fd);
      TWireReader r(f);
      std::string expected = Mac(config_.Key, nonce);
      std::string got = r.U8() == kAuth ? r.Str() : std::string();
      if (got.size() != expected.size() || CRYPTO_memcmp(got.data(), expected.data(), got.size()) != 0) {
        SendError(fd, kErrTransport, "Access is denied");
        return;
      }
      TWireWriter ok;
      ok.U8(kOk);
      SendFrame(fd, ok);
    }
    std::shared_ptr<TServerSession> session;
    {
      std::string f = ReadFrame(fd);
      TWireReader r(f);
      if (r.U8() != kActivate) {
        SendError(fd, kErrTransport, "The server expects a class to activate first");
        return;
      }
      std::string classID = r.Str(), progID = r.Str();
      if (!(rtl::SameText(classID, kAppServerGuid) || (classID.empty() && rtl::SameText(progID, kAppServerName)))) {
        SendError(fd, kErrTransport, "Class not registered");
        return;
      }
      session = server_->NewSession();
      TWireWriter ok;
      ok.U8(kOk);
      SendFrame(fd, ok);
    }
    SetTimeout(fd, 0);
    while (!stopping_) {
      std::string f = ReadFrame(fd);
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
      SendFrame(fd, out);
    }
  } catch (...) {
    // The connection is gone or could not be read: its session goes with it.
  }
}

// --- the client --------------------------------------------------------------------------

namespace {

class TNetAppServer : public data::IAppServer {
 public:
  explicit TNetAppServer(int fd) : fd_(fd) {}
  ~TNetAppServer() override {
    if (fd_ >= 0) close(fd_);
  }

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
    if (fd_ < 0) throw EOleSysError("The RPC server is unavailable: the connection was lost");
    try {
      SendFrame(fd_, w);
      return ReadFrame(fd_);
    } catch (const rtl::Exception& e) {
      // A half-read answer leaves the stream unusable.
      close(fd_);
      fd_ = -1;
      if (dynamic_cast<const EOleSysError*>(&e)) throw;
      throw EOleSysError("The RPC server is unavailable: " + e.Message);
    }
  }

  std::mutex lock_;
  int fd_;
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
  auto server = std::make_shared<TNetAppServer>(fd);  // owns fd from here
  auto expect = [&](const std::string& f) {
    TWireReader r(f);
    uint8_t k = r.U8();
    if (k == kError) RaiseError(r);
    if (k != kOk) throw EOleSysError("The RPC server is unavailable: an unexpected answer");
  };
  try {
    std::string f = ReadFrame(fd);
    TWireReader r(f);
    if (r.U8() != kChallenge) throw EOleSysError("The RPC server is unavailable: no challenge");
    std::string nonce = r.Str();
    if (nonce.size() != kNonce) throw EOleSysError("The RPC server is unavailable: a malformed challenge");
    TWireWriter a;
    a.U8(kAuth);
    a.Str(Mac(config.Key, nonce));
    SendFrame(fd, a);
    expect(ReadFrame(fd));
    TWireWriter n;
    n.U8(kActivate);
    n.Str(address.ServerGUID);
    n.Str(address.ServerName);
    SendFrame(fd, n);
    expect(ReadFrame(fd));
  } catch (const EWireError& e) {
    throw EOleSysError("The RPC server is unavailable: " + e.Message);
  }
  return server;
}

void InstallNetworkTransport(TNetClientConfig config) {
  data::SetRemoteTransport(
      [config](const data::TServerAddress& a) { return ConnectNetServer(a, config); });
}

void RemoveNetworkTransport() { data::SetRemoteTransport(nullptr); }

}  // namespace suite
