#include "suite/server/NetTransport.h"

#include <fcntl.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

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

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point kNever = Clock::time_point::max();

// Free memory a process that serves keeps for its next answers.
constexpr int kTrimThreshold = 8 * 1024 * 1024;
// A connection keeps the room of its largest frame for the next, up to this.
constexpr size_t kKeepRoom = 4 * 1024 * 1024;
// A TLS session reads all that has arrived, up to this much at a time.
constexpr long kReadRoom = 64 * 1024;
// Encrypted bytes wait for the end of a frame before they go, unless they
// come to a whole record (16 KB) first.
constexpr size_t kWriteRoom = 16 * 1024;
// A wait on the peer first polls for this long before it sleeps: over a
// fast link the answer often comes sooner than a sleeping thread would be
// woken, and the spin costs at most this much of a processor a wait. It
// yields as it polls, so a peer on the same processor runs meanwhile; on a
// single processor it would only hold the peer back.
const std::chrono::microseconds kSpin{std::thread::hardware_concurrency() > 1 ? 50 : 0};

std::string RandomBytes(size_t n) {
  std::string s(n, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), static_cast<int>(n)) != 1)
    throw rtl::EOSError("No random bytes for a new key");
  return s;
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

std::string Seconds(int ms) {
  std::ostringstream s;
  s << ms / 1000.0 << " s";
  return s.str();
}

// "The connection was closed" as it reads after a colon.
std::string LowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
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

// The socket under a TLS session. The session reads ahead (all that has
// arrived, up to its buffer) and small writes wait for a flush, so a small
// frame costs one system call each way however many records it takes, and
// a large one goes a record at a time as it is encrypted. Every wait ends
// at the deadline, or after the stall limit without a byte; nothing raises
// SIGPIPE (a peer that has gone fails the call, it does not end the process).
class SocketIo {
 public:
  explicit SocketIo(int fd) : fd_(fd) {}

  // BIO_read: bytes read, 0 at the end of the stream, -1 on failure.
  int Read(char* data, int n) {
    const Clock::time_point spinUntil = spin_.count() > 0 ? Clock::now() + spin_ : Clock::time_point{};
    for (;;) {
      ssize_t r = recv(fd_, data, static_cast<size_t>(n), MSG_DONTWAIT);
      if (r > 0) {
        heard_ = true;
        return static_cast<int>(r);
      }
      if (r == 0) {
        eof_ = true;
        return 0;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      if (spin_.count() > 0 && Clock::now() < spinUntil) {
        // The peer may be waiting for this very processor.
        sched_yield();
        continue;
      }
      if (!Wait(POLLIN)) return -1;
    }
  }
  // BIO_write: small writes are kept for the flush.
  int Write(const char* data, int n) {
    if (out_.empty() && static_cast<size_t>(n) >= kWriteRoom) return SendAll(data, static_cast<size_t>(n)) ? n : -1;
    out_.append(data, static_cast<size_t>(n));
    if (out_.size() >= kWriteRoom && !Flush()) return -1;
    return n;
  }
  bool Flush() {
    bool ok = SendAll(out_.data(), out_.size());
    out_.clear();
    return ok;
  }
  size_t Unsent() const { return out_.size(); }

  void SetDeadline(Clock::time_point t) { deadline_ = t; }
  void SetStall(int ms) { stall_ = std::chrono::milliseconds(ms); }
  void SetSpin(std::chrono::microseconds spin) { spin_ = spin; }
  bool TimedOut() const { return timedOut_; }
  bool Ended() const { return eof_; }
  bool HeardFrom() const { return heard_; }

 private:
  bool SendAll(const char* data, size_t n) {
    while (n > 0) {
      ssize_t r = send(fd_, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (r >= 0) {
        data += r;
        n -= static_cast<size_t>(r);
      } else if (errno != EINTR && ((errno != EAGAIN && errno != EWOULDBLOCK) || !Wait(POLLOUT))) {
        return false;
      }
    }
    return true;
  }
  // Until the socket is ready for `events` (or has failed: the next call
  // says how); false when time is up.
  bool Wait(short events) {
    Clock::time_point until = deadline_;
    if (stall_.count() > 0) until = std::min(until, Clock::now() + stall_);
    for (;;) {
      int ms = -1;
      if (until != kNever) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
          timedOut_ = true;
          errno = ETIMEDOUT;
          return false;
        }
        ms = static_cast<int>(std::min<long long>(left, 1 << 30));
      }
      pollfd p{fd_, events, 0};
      int r = poll(&p, 1, ms);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  }

  int fd_;
  std::string out_;
  Clock::time_point deadline_ = kNever;
  std::chrono::milliseconds stall_{0};
  std::chrono::microseconds spin_{0};
  bool timedOut_ = false, eof_ = false, heard_ = false;
};

BIO_METHOD* SocketBio() {
  static BIO_METHOD* const m = [] {
    BIO_METHOD* b = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zenvar socket");
    BIO_meth_set_write(b, [](BIO* bio, const char* data, int n) -> int {
      BIO_clear_retry_flags(bio);
      return static_cast<SocketIo*>(BIO_get_data(bio))->Write(data, n);
    });
    BIO_meth_set_read(b, [](BIO* bio, char* data, int n) -> int {
      BIO_clear_retry_flags(bio);
      return static_cast<SocketIo*>(BIO_get_data(bio))->Read(data, n);
    });
    BIO_meth_set_ctrl(b, [](BIO* bio, int cmd, long, void*) -> long {
      auto* io = static_cast<SocketIo*>(BIO_get_data(bio));
      switch (cmd) {
        case BIO_CTRL_FLUSH: return io->Flush() ? 1 : 0;
        case BIO_CTRL_WPENDING: return static_cast<long>(io->Unsent());
        default: return 0;
      }
    });
    BIO_meth_set_create(b, [](BIO* bio) -> int {
      BIO_set_init(bio, 1);
      return 1;
    });
    return b;
  }();
  return m;
}

// One TLS session over a connected socket (which it does not close). Its
// failures raise EOleSysError with the text the client shows.
class Channel {
 public:
  Channel(int fd, const std::string& key, bool server) : server_(server), psk_(PskOf(key)), io_(fd) {
    ctx_ = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (!ctx_) throw EOleSysError(TlsError("No TLS context"));
    // TLS 1.2 with an authenticated cipher of the pre-shared key: no
    // certificates are involved, and both ends must know the key.
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx_, SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_read_ahead(ctx_, 1);
    SSL_CTX_set_default_read_buffer_len(ctx_, kReadRoom);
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
    BIO_set_data(bio, &io_);
    SSL_set_bio(ssl_, bio, bio);
  }
  ~Channel() { Free(); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Waits end at `t` (kNever: no deadline) or, with a stall limit, after
  // that long without a byte; `ms` names the limit in the error.
  void SetDeadline(Clock::time_point t, int ms) {
    io_.SetDeadline(t);
    limitMs_ = ms;
  }
  void SetStall(int ms) {
    io_.SetStall(ms);
    if (ms > 0) limitMs_ = ms;
  }
  void SetSpin(std::chrono::microseconds spin) { io_.SetSpin(spin); }

  // The key proved both ways.
  void Handshake() {
    errno = 0;
    if ((server_ ? SSL_accept(ssl_) : SSL_connect(ssl_)) == 1) return;
    if (io_.TimedOut()) {
      ERR_clear_error();
      throw EOleSysError("The RPC server is unavailable: no answer within " + Seconds(limitMs_));
    }
    // Closed before a byte of the proof came: a busy server, or none.
    if (!io_.HeardFrom()) throw EOleSysError(TlsError("The RPC server is unavailable: the connection was closed"));
    throw EOleSysError(TlsError("Access is denied"));
  }

  // Whole bytes, kept until Flush.
  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      errno = 0;
      int n = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
      if (n <= 0) Failed("The RPC server is unavailable");
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  void Flush() {
    errno = 0;
    if (!io_.Flush()) Failed("The RPC server is unavailable");
  }
  void SendFrame(std::string_view body) {
    // A small frame goes in one record; a large one is not copied for its head.
    if (body.size() <= 16 * 1024) {
      Write(FrameHead(body.size()).append(body));
    } else {
      Write(FrameHead(body.size()));
      Write(body);
    }
    Flush();
  }
  // At most `n` bytes; 0 when the peer has closed the connection.
  size_t ReadSome(char* buf, size_t n) {
    errno = 0;
    int r = SSL_read(ssl_, buf, static_cast<int>(std::min<size_t>(n, 1 << 20)));
    if (r > 0) return static_cast<size_t>(r);
    if (SSL_get_error(ssl_, r) == SSL_ERROR_ZERO_RETURN || io_.Ended()) {
      ERR_clear_error();
      return 0;
    }
    Failed("The RPC server is unavailable");
  }
  void ReadFrame(uint32_t limit, std::string& body) {
    suite::ReadFrame([this](char* b, size_t n) { return ReadSome(b, n); }, limit, body);
  }

 private:
  [[noreturn]] void Failed(const char* what) {
    if (io_.TimedOut()) {
      ERR_clear_error();
      throw EOleSysError(std::string(what) + ": no answer within " + Seconds(limitMs_));
    }
    throw EOleSysError(TlsError(what));
  }
  void Free() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    ssl_ = nullptr;
    ctx_ = nullptr;
  }
  bool server_;
  std::string psk_;
  SocketIo io_;
  int limitMs_ = 0;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
};

void SendError(Channel& ch, uint8_t kind, const std::string& message) {
  TWireWriter w;
  w.U8(kError);
  w.U8(kind);
  w.Str(message);
  ch.SendFrame(w.Bytes());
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
  // Without $HOME, the user's home as the system knows it: never a shared
  // folder such as /tmp, where another user could have left the key (or the
  // folders on its way) beforehand.
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h) {
    home = h;
  } else {
    std::vector<char> buf(16384);
    passwd pw{}, *found = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
      home = found->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.config/zenvar/appserver.key";
}

std::string LoadKey(const std::string& path) {
  if (path.empty())
    throw rtl::EInOutError("No key file: this user has no home folder; name the key file with --key-file or "
                           "ZEN_APPSERVER_KEYFILE");
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw rtl::EInOutError("Cannot read the key file " + path + ": " + std::strerror(errno), errno);
  struct stat st;
  const bool isFile = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A key that someone else could have put there or could change is not
  // the installation's: whoever did would talk to the server as it.
  const bool guarded = isFile && (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & 022) == 0;
  std::string text;
  if (guarded) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() < 65536) text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (!isFile) throw rtl::EInOutError("The key file " + path + " is not a file");
  if (!guarded)
    throw rtl::EInOutError("The key file " + path +
                           " could be changed by another user: it must belong to this user (or root) and be "
                           "writable by nobody else (chmod go-w)");
  std::string key = rtl::Trim(text);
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
  // Each answer builds and frees its rows: a megabyte or more for a long
  // list. Left to its default, the allocator hands what a serving thread
  // frees back to the system after every answer and faults it in again for
  // the next, which costs a long answer a third of its time. A setting the
  // environment gives (MALLOC_TRIM_THRESHOLD_, GLIBC_TUNABLES) stands.
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (!std::getenv("MALLOC_TRIM_THRESHOLD_") && !(tunables && std::strstr(tunables, "trim_threshold")))
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  // Every serving thread would take an arena of its own, and each arena
  // keeps up to that threshold of freed memory: with a hundred menus the
  // server's memory climbed for as long as it ran. As many arenas as
  // processors, which run no more threads at once.
  if (!std::getenv("MALLOC_ARENA_MAX") && !(tunables && std::strstr(tunables, "arena_max")))
    mallopt(M_ARENA_MAX, static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 64u)));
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
  allDone_.wait(g, [&] { return active_ == 0 && ending_ == 0; });
}

void TNetServer::AcceptLoop() {
  while (!stopping_) {
    int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (stopping_) break;
      continue;
    }
    {
      std::lock_guard<std::mutex> g(lock_);
      if (active_ >= config_.MaxConnections) {
        // No thread and no buffer for it: the client fails at once.
        close(c);
        continue;
      }
      clients_.push_back(c);
      ++active_;
    }
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::thread([this, c] {
      std::shared_ptr<TServerSession> session;
      Serve(c, session);
      {
        std::lock_guard<std::mutex> g(lock_);
        std::erase(clients_, c);
        close(c);
        --active_;
        ++ending_;
      }
      // The session ends (its row written) with its connection's place
      // already free: a menu that reconnects at once finds room.
      session.reset();
      std::lock_guard<std::mutex> g(lock_);
      --ending_;
      allDone_.notify_all();
    }).detach();
  }
}

namespace {

// The answer to one request of a session.
void Answer(TServerSession& session, std::string_view f, TWireWriter& out) {
  out.Clear();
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
      Variant result = session.Invoke(method, ptrs);
      out.U8(kInvokeResult);
      out.Var(result);
      out.U32(argc);
      for (const auto& a : args) out.Var(a);
    } else if (kind == kGetRecords) {
      data::TProviderRequest req = r.Request();
      r.End();
      data::TDataPacket p = session.GetRecords(req);
      out.U8(kPacket);
      out.Packet(p);
    } else {
      throw EWireError("A request of an unknown kind");
    }
  } catch (const EWireError& e) {
    out.Clear();
    out.U8(kError);
    out.U8(kErrServer);
    out.Str("Malformed request: " + e.Message);
  } catch (const EDBClient& e) {
    out.Clear();
    out.U8(kError);
    out.U8(kErrDataset);
    out.Str(e.Message);
  } catch (const rtl::Exception& e) {
    out.Clear();
    out.U8(kError);
    out.U8(kErrServer);
    out.Str(e.Message);
  }
}

// A frame the server will not read: it says why, then the connection ends
// (the rest of the stream cannot be told from a next frame).
void Refuse(Channel& ch, const std::string& why) {
  try {
    SendError(ch, kErrTransport, why);
  } catch (const rtl::Exception&) {
  }
}

}  // namespace

void TNetServer::Serve(int fd, std::shared_ptr<TServerSession>& session) {
  try {
    // Nothing is read from a client before it has proved it holds the key,
    // and proving it and activating a class have one deadline, however the
    // client spreads its bytes.
    Channel ch(fd, config_.Key, true);
    ch.SetDeadline(Clock::now() + std::chrono::milliseconds(config_.AuthTimeoutMs), config_.AuthTimeoutMs);
    ch.Handshake();
    // One buffer each way for the life of the connection.
    std::string f;
    TWireWriter out;
    {
      try {
        ch.ReadFrame(kMaxRequestFrame, f);
      } catch (const EWireError& e) {
        Refuse(ch, e.Message);
        return;
      }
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
      out.U8(kOk);
      ch.SendFrame(out.Bytes());
    }
    ch.SetSpin(kSpin);
    const auto idle = std::chrono::milliseconds(config_.IdleLimitMs);
    while (!stopping_) {
      // The whole of the next request within the idle limit.
      ch.SetDeadline(Clock::now() + idle, config_.IdleLimitMs);
      try {
        ch.ReadFrame(kMaxRequestFrame, f);
      } catch (const EWireError& e) {
        Refuse(ch, e.Message);
        return;
      }
      Answer(*session, f, out);
      // A client that takes nothing of its answer for the idle limit is gone too.
      ch.SetDeadline(kNever, 0);
      ch.SetStall(config_.IdleLimitMs);
      ch.SendFrame(out.Bytes());
      ch.SetStall(0);
      if (out.Bytes().capacity() > kKeepRoom) out = TWireWriter();
    }
  } catch (...) {
    // The connection is gone, timed out or could not be read: its session
    // goes with it, once the connection's place is free.
  }
}

// --- the client --------------------------------------------------------------------------

namespace {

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
    // A blocking connect ends after the send timeout; every later wait is the channel's.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      why = errno == EINPROGRESS || errno == EAGAIN ? "no answer within " + Seconds(timeoutMs)
                                                     : std::string(std::strerror(errno));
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

int DefaultClientTimeoutMs() {
  if (const char* t = std::getenv("ZEN_APPSERVER_TIMEOUT"); t && *t) {
    char* end = nullptr;
    double s = std::strtod(t, &end);
    if (end && *end == '\0' && s > 0 && s < 24 * 3600) return std::max(1, static_cast<int>(s * 1000));
  }
  return 30000;
}

struct TNetConnection::Link {
  Link(int fd, const std::string& key) : Fd(fd), Ch(fd, key, false) {}
  ~Link() { close(Fd); }
  int Fd;
  Channel Ch;
  std::string Answer;  // the last answer's body, its room kept for the next
};

TNetConnection::TNetConnection(const std::string& host, const TNetClientConfig& config)
    : timeoutMs_(config.TimeoutMs) {
  if (config.Key.empty()) throw EOleSysError("Access is denied: no key for the application server is configured");
  int fd = Dial(host, config.Port, config.TimeoutMs);
  try {
    link_ = std::make_unique<Link>(fd, config.Key);
  } catch (...) {
    close(fd);
    throw;
  }
  link_->Ch.SetDeadline(Clock::now() + std::chrono::milliseconds(timeoutMs_), timeoutMs_);
  try {
    link_->Ch.Handshake();
  } catch (...) {
    link_.reset();
    throw;
  }
}

TNetConnection::~TNetConnection() = default;

TNetConnection::Link& TNetConnection::Open() {
  if (!link_) throw EOleSysError("The RPC server is unavailable: the connection was lost");
  return *link_;
}

void TNetConnection::Fail() { link_.reset(); }

void TNetConnection::Activate(const std::string& classID, const std::string& progID) {
  TWireWriter n;
  n.U8(kActivate);
  n.Str(classID);
  n.Str(progID);
  // Activation is still part of connecting: the connect deadline holds.
  if (TWireReader(Exchange(n)).U8() != kOk) {
    Fail();
    throw EOleSysError("The RPC server is unavailable: an unexpected answer");
  }
  // From here each wait ends after the timeout without a byte, however long the whole answer takes.
  Open().Ch.SetDeadline(kNever, 0);
  Open().Ch.SetStall(timeoutMs_);
  Open().Ch.SetSpin(kSpin);
}

void TNetConnection::Write(std::string_view bytes) {
  Link& l = Open();
  try {
    l.Ch.Write(bytes);
    l.Ch.Flush();
  } catch (...) {
    Fail();
    throw;
  }
}

std::string_view TNetConnection::Exchange(const TWireWriter& request) {
  if (request.Bytes().size() > kMaxRequestFrame)
    throw EOleSysError("The request of " + std::to_string(request.Bytes().size()) +
                       " bytes is larger than the application server reads (" + std::to_string(kMaxRequestFrame) +
                       ")");
  Link& l = Open();
  try {
    l.Ch.SendFrame(request.Bytes());
  } catch (...) {
    Fail();
    throw;
  }
  return ReadAnswer();
}

std::string_view TNetConnection::ReadAnswer() {
  Link& l = Open();
  std::string& f = l.Answer;
  if (f.capacity() > kKeepRoom) f = std::string();
  try {
    l.Ch.ReadFrame(kMaxFrame, f);
  } catch (const EOleSysError&) {
    Fail();
    throw;
  } catch (const rtl::Exception& e) {
    // A half-read answer leaves the stream unusable.
    Fail();
    throw EOleSysError("The RPC server is unavailable: " + LowerFirst(e.Message));
  }
  try {
    TWireReader r(f);
    if (r.U8() == kError) RaiseError(r);
  } catch (const EWireError& e) {
    Fail();
    throw EOleSysError("The server's answer is malformed: " + e.Message);
  }
  return f;
}

namespace {

class TNetAppServer : public data::IAppServer {
 public:
  explicit TNetAppServer(std::unique_ptr<TNetConnection> c) : conn_(std::move(c)) {}

  Variant Invoke(const std::string& method, std::span<Variant* const> args) override {
    TWireWriter w;
    w.U8(kInvoke);
    w.Str(method);
    w.U32(static_cast<uint32_t>(args.size()));
    for (Variant* a : args) w.Var(a ? *a : Variant());
    std::lock_guard<std::mutex> g(lock_);
    std::string_view f = conn_->Exchange(w);
    try {
      TWireReader r(f);
      if (r.U8() != kInvokeResult) throw EWireError("An answer of an unknown kind");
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
    std::lock_guard<std::mutex> g(lock_);
    std::string_view f = conn_->Exchange(w);
    try {
      TWireReader r(f);
      if (r.U8() != kPacket) throw EWireError("An answer of an unknown kind");
      data::TDataPacket p = r.Packet();
      r.End();
      return p;
    } catch (const EWireError& e) {
      throw EOleSysError("The server's answer is malformed: " + e.Message);
    }
  }

 private:
  std::mutex lock_;  // one exchange at a time on the connection
  std::unique_ptr<TNetConnection> conn_;
};

}  // namespace

std::shared_ptr<data::IAppServer> ConnectNetServer(const data::TServerAddress& address,
                                                   const TNetClientConfig& config) {
  std::string host = rtl::Trim(address.ComputerName);
  if (host.empty()) host = "localhost";
  auto c = std::make_unique<TNetConnection>(host, config);
  c->Activate(address.ServerGUID, address.ServerName);
  return std::make_shared<TNetAppServer>(std::move(c));
}

void InstallNetworkTransport(TNetClientConfig config) {
  data::SetRemoteTransport(
      [config](const data::TServerAddress& a) { return ConnectNetServer(a, config); });
}

void InstallNetworkTransport(uint16_t port, std::string keyFile) {
  data::SetRemoteTransport([port, keyFile](const data::TServerAddress& a) {
    TNetClientConfig config;
    config.Port = port;
    config.TimeoutMs = DefaultClientTimeoutMs();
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
