// The network transport: a real socket to the server program's listener,
// the key proved first, the class activated by its identifier; limits on
// what a client may hold of the server, and deadlines on both ends.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>
#include <pwd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "package/YClientDataSet.h"
#include "package/YDCOMConnection.h"
#include "platform/rtl/Paths.h"
#include "suite/server/LocalBridge.h"
#include "suite/server/NetTransport.h"
#include "suite/server/Wire.h"
#include "tests/suite/SuiteDbFixture.h"
#include "tests/support/TempDir.h"

namespace {

using data::EDBClient;
using data::EOleException;
using data::EOleSysError;
using rtl::Variant;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace sample = suite::sample;

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// A plain TCP connection to a loopback port, nothing sent.
int RawConnect(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the peer closes `fd` within `ms` (what it sends meanwhile is dropped).
bool ClosedWithin(int fd, int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    if (recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) return true;
  }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A relay between a client and a listener, standing for the line between
// two computers: it passes bytes both ways until it is cut, and then passes
// nothing, though both its connections stay open, as a cut cable leaves
// each end waiting.
class Line {
 public:
  explicit Line(uint16_t target) : target_(target) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 4);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (pipe(wake_) != 0) std::abort();
    relay_ = std::thread([this] { Relay(); });
  }
  ~Line() {
    if (write(wake_[1], "x", 1) != 1) std::abort();
    relay_.join();
    for (int fd : {listen_, client_, server_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }
  uint16_t Port() const { return port_; }
  /// From now on at most `bytes` more of the server's reach the client;
  /// then nothing passes either way.
  void CutAfter(size_t bytes) { budget_ = static_cast<long long>(bytes); }
  void Cut() { CutAfter(0); }

 private:
  void Relay() {
    pollfd w{wake_[0], POLLIN, 0};
    pollfd l[2] = {{listen_, POLLIN, 0}, w};
    if (poll(l, 2, -1) <= 0 || l[1].revents) return;
    client_ = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    server_ = RawConnect(target_);
    char buf[65536];
    for (;;) {
      const bool open = budget_ != 0;
      pollfd p[3] = {{client_, static_cast<short>(open ? POLLIN : 0), 0},
                     {server_, static_cast<short>(open ? POLLIN : 0), 0},
                     w};
      if (poll(p, 3, -1) < 0 || p[2].revents) return;
      for (int i = 0; i < 2; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)) || budget_ == 0) continue;
        ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        if (i == 1 && budget_ > 0) {
          n = std::min<long long>(n, budget_);
          budget_ -= n;
        }
        send(i == 0 ? server_ : client_, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
      }
    }
  }

  uint16_t target_, port_ = 0;
  int listen_ = -1, client_ = -1, server_ = -1, wake_[2] = {-1, -1};
  std::atomic<long long> budget_{-1};  // -1: everything passes
  std::thread relay_;
};

class NetTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& db = suitetest::SharedSampleDb("SQLite");
    suite::TServerConfig cfg;
    cfg.DriverId = db.DriverId;
    cfg.Params = db.Params;
    server_ = suite::TSuiteServer::Create(cfg);
    suite::TNetServerConfig n;
    n.Port = 0;
    n.Key = kKey;
    n.AuthTimeoutMs = 2000;
    net_ = std::make_unique<suite::TNetServer>(server_, n);
    net_->Start();
    Install(kKey);
  }
  void TearDown() override {
    suite::RemoveNetworkTransport();
    suite::UnregisterSuiteClasses();
    if (net_) net_->Stop();
  }
  static suite::TNetClientConfig Client(uint16_t port, int timeoutMs = 5000, const std::string& key = kKey) {
    suite::TNetClientConfig c;
    c.Port = port;
    c.Key = key;
    c.TimeoutMs = timeoutMs;
    return c;
  }
  void Install(const std::string& key) { suite::InstallNetworkTransport(Client(net_->Port(), 5000, key)); }
  // A listener of its own on the same server, with the fixture's settings as `tune` leaves them.
  std::unique_ptr<suite::TNetServer> Listener(const std::function<void(suite::TNetServerConfig&)>& tune) {
    suite::TNetServerConfig n;
    n.Port = 0;
    n.Key = kKey;
    n.AuthTimeoutMs = 2000;
    tune(n);
    auto l = std::make_unique<suite::TNetServer>(server_, n);
    l->Start();
    return l;
  }
  // A DCOM connection to the server's computer, as the start-up makes it for "DCOM".
  static std::unique_ptr<pkg::YDCOMConnection> Dcom(const std::string& computer = "localhost") {
    auto c = std::make_unique<pkg::YDCOMConnection>();
    c->ComputerName = computer;
    c->ServerGUID = suite::kAppServerGuid;
    c->ServerName = suite::kAppServerName;
    return c;
  }
  static int Login(data::TCustomRemoteServer& c, const std::string& user, const std::string& letter) {
    Variant params = Variant::ArrayOf({Variant("x"), Variant(user), Variant("zenvar"), Variant(letter),
                                       Variant(int32_t{1}), Variant("ZNmTobrel"), Variant("127.0.0.1"),
                                       Variant("DCOM")});
    Variant result = Variant::CreateArray(0, -1), message("");
    int s = c.AppServer().Call("ProgramLogin", params, result, message).AsInteger();
    EXPECT_EQ(result.ArrayHighBound(), 15) << "the result travels back by reference";
    return s;
  }

  std::shared_ptr<suite::TSuiteServer> server_;
  std::unique_ptr<suite::TNetServer> net_;
};

TEST_F(NetTransportTest, DcomReachesTheServerWithTypedRowsAndItsErrorClasses) {
  auto c = Dcom();
  auto q = std::make_unique<pkg::YClientDataSet>();
  q->SetRemoteServer(c.get());
  q->ProviderName = "DtsGnEmpre";
  q->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  EXPECT_THROW(q->Open(), EDBClient) << "before the login";
  ASSERT_EQ(Login(*c, sample::kUserAudit, "A"), 2);
  q->Open();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName("COD_EMPR")->DataType(), data::ftSmallint);
  EXPECT_EQ(q->FieldByName("COD_EMPR")->AsInteger(), 1);
  EXPECT_FALSE(q->FieldByName("BMP_REPO")->IsNull());

  auto bad = std::make_unique<pkg::YClientDataSet>();
  bad->SetRemoteServer(c.get());
  bad->ProviderName = "DtsPTemporal";
  bad->SetCommandText("select nada from gn_paise");
  EXPECT_THROW(bad->Open(), EDBClient);
  Variant three = Variant::ArrayOf({Variant(int32_t{9})});
  EXPECT_THROW(c->AppServer().Call("AsignaEmpresa", three), EOleException);
  // Each connection is a session of its own.
  auto other = Dcom("127.0.0.1");
  Variant one = Variant::ArrayOf({Variant(int32_t{1})});
  EXPECT_THROW(other->AppServer().Call("AsignaEmpresa", one), EOleException);
  EXPECT_NO_THROW(c->AppServer().Call("AsignaEmpresa", one));
}

TEST_F(NetTransportTest, TheKeyAndTheClassAreCheckedBeforeAnythingElse) {
  Install("not the key");
  EXPECT_THROW(Dcom()->Open(), EOleSysError);
  Install("");
  EXPECT_THROW(Dcom()->Open(), EOleSysError);
  Install(kKey);
  {
    // A server that does not hold the key learns nothing from the client, not even its login.
    suite::TNetServerConfig n;
    n.Port = 0;
    n.Key = "another installation";
    suite::TNetServer impostor(server_, n);
    impostor.Start();
    suite::TNetClientConfig cc;
    cc.Port = impostor.Port();
    cc.Key = kKey;
    suite::InstallNetworkTransport(cc);
    EXPECT_THROW(Dcom()->Open(), EOleSysError);
    Install(kKey);
  }
  auto unknown = Dcom();
  unknown->ServerGUID = "{00000000-0000-0000-0000-000000000000}";
  unknown->ServerName = "Otro.Servidor";
  EXPECT_THROW(unknown->Open(), EOleSysError);
  // Garbage instead of the proof, and a frame too large to read, only close that connection.
  for (uint32_t length : {5u, 0xFFFFFFFFu}) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(net_->Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    unsigned char frame[] = {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                             static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length),
                             'I', 0, 0, 0, 1};
    ASSERT_EQ(send(fd, frame, sizeof frame, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof frame));
    char buf[512];
    ssize_t n, total = 0;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) total += n;
    EXPECT_LE(n, 0) << "the server closes (or resets) the connection";
    close(fd);
  }
  auto c = Dcom();
  EXPECT_EQ(Login(*c, sample::kUserEntry, "D"), 2);
}

// The menu reads the installation's key from its file at each connection;
// without the file it is denied and makes no key of its own, which could
// never be the installation's.
TEST_F(NetTransportTest, AClientWithoutTheKeyFileIsDeniedAndMakesNone) {
  zentest::TempDir dir;
  const std::string path = dir.file("zenvar/appserver.key");
  suite::InstallNetworkTransport(net_->Port(), path);
  try {
    Dcom()->Open();
    FAIL() << "connected without a key";
  } catch (const EOleSysError& e) {
    EXPECT_NE(e.Message.find("Access is denied"), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find(path), std::string::npos) << e.Message;
  }
  EXPECT_FALSE(rtl::FileExists(path));
  mkdir(dir.file("zenvar").c_str(), 0700);
  { std::ofstream(path) << kKey << "\n"; }
  auto c = Dcom();
  EXPECT_EQ(Login(*c, sample::kUserEntry, "D"), 2);
}

TEST_F(NetTransportTest, TheBridgeGoesOverTheNetworkWhenTheServerIsElsewhere) {
  suite::RegisterSuiteClasses(nullptr);  // no server class in this process
  auto c = std::make_unique<pkg::YDCOMConnection>();
  c->ServerGUID = c->ServerGuidNet = suite::kBridgeGuid;
  c->ServerName = c->ServerNameNet = suite::kBridgeName;
  c->ServerPublicT = suite::kBridgePublicKeyToken;
  Variant protocol("NET"), computer("localhost");
  c->AppServer().Call("Set_Appserver", protocol, computer);
  EXPECT_EQ(Login(*c, sample::kUserQuery, "C"), 2);
  // A computer that does not answer fails at the call, in the connection's class.
  Variant nowhere("host.invalid");
  EXPECT_THROW(c->AppServer().Call("Set_Appserver", protocol, nowhere), EOleSysError);
}

TEST_F(NetTransportTest, StoppingTheServerFailsLaterCallsInTransport) {
  auto c = Dcom();
  ASSERT_EQ(Login(*c, sample::kUserAudit, "A"), 2);
  net_->Stop();
  Variant one = Variant::ArrayOf({Variant(int32_t{1})});
  EXPECT_THROW(c->AppServer().Call("AsignaEmpresa", one), EOleSysError);
  EXPECT_THROW(Dcom()->Open(), EOleSysError);
}

TEST_F(NetTransportTest, TheKeyAndTheActivationHaveOneDeadlineHoweverTheClientSpreadsItsBytes) {
  auto l = Listener([](suite::TNetServerConfig& n) { n.AuthTimeoutMs = 500; });
  // Into the proof of the key: a record header announcing a long handshake, then a byte every 100 ms.
  int fd = RawConnect(l->Port());
  ASSERT_GE(fd, 0);
  const unsigned char header[] = {0x16, 0x03, 0x01, 0x40, 0x00};
  ASSERT_EQ(send(fd, header, sizeof header, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof header));
  auto start = Clock::now();
  bool closed = false;
  while (!closed && Clock::now() - start < 5s) {
    send(fd, "x", 1, MSG_NOSIGNAL);
    closed = ClosedWithin(fd, 100);
  }
  close(fd);
  EXPECT_TRUE(closed) << "the server waits as long as bytes keep coming";
  EXPECT_LT(Seconds(Clock::now() - start), 3.0);

  // With the key proved, into the activation: a frame's length, then its bytes one at a time.
  suite::TNetConnection c("localhost", Client(l->Port()));
  c.Write(suite::FrameHead(60));
  start = Clock::now();
  bool failed = false;
  while (!failed && Clock::now() - start < 5s) {
    std::this_thread::sleep_for(100ms);
    try {
      c.Write("x");
    } catch (const EOleSysError&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed) << "the server waits for the activation as long as bytes keep coming";
  EXPECT_LT(Seconds(Clock::now() - start), 3.0);
}

TEST_F(NetTransportTest, AnIdleSessionEndsAtTheIdleLimitAndABusyOneGoesOn) {
  auto l = Listener([](suite::TNetServerConfig& n) {
    n.IdleLimitMs = 400;
    n.MaxConnections = 1;
  });
  suite::InstallNetworkTransport(Client(l->Port()));
  auto c = Dcom();
  ASSERT_EQ(Login(*c, sample::kUserAudit, "A"), 2);
  Variant one = Variant::ArrayOf({Variant(int32_t{1})});
  for (int i = 0; i < 8; ++i) {
    std::this_thread::sleep_for(100ms);
    ASSERT_NO_THROW(c->AppServer().Call("AsignaEmpresa", one)) << "a call every 100 ms keeps the session, " << i;
  }
  std::this_thread::sleep_for(1s);
  EXPECT_THROW(c->AppServer().Call("AsignaEmpresa", one), EOleSysError);
  // Its thread is free again: the one connection allowed is there for the next client.
  auto next = Dcom();
  EXPECT_EQ(Login(*next, sample::kUserEntry, "D"), 2);
}

TEST_F(NetTransportTest, ConnectionsBeyondTheLimitAreClosedAtOnce) {
  auto l = Listener([](suite::TNetServerConfig& n) {
    n.MaxConnections = 2;
    n.AuthTimeoutMs = 4000;
  });
  suite::InstallNetworkTransport(Client(l->Port()));
  // Two clients that never prove the key hold both places.
  int a = RawConnect(l->Port()), b = RawConnect(l->Port());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  auto start = Clock::now();
  try {
    Dcom()->Open();
    ADD_FAILURE() << "a third connection is served";
  } catch (const EOleSysError& e) {
    EXPECT_NE(e.Message.find("closed"), std::string::npos) << e.Message;
  }
  EXPECT_LT(Seconds(Clock::now() - start), 2.0) << "refused at once, not after a deadline";
  close(a);
  // The place is free once the server has seen the close.
  bool served = false;
  for (start = Clock::now(); !served && Clock::now() - start < 3s; std::this_thread::sleep_for(50ms)) {
    try {
      served = Login(*Dcom(), sample::kUserEntry, "D") == 2;
    } catch (const EOleSysError&) {
    }
  }
  EXPECT_TRUE(served);
  close(b);
}

TEST_F(NetTransportTest, ARequestLongerThanTheServerReadsIsRefusedBeforeItsBytes) {
  // The client does not send what the server would not read, and its connection stays.
  auto c = Dcom();
  ASSERT_EQ(Login(*c, sample::kUserAudit, "A"), 2);
  Variant form("TFrmNmTobrel"), user(sample::kUserAudit), text(std::string(suite::kMaxRequestFrame, 'n'));
  EXPECT_THROW(c->AppServer().Call("GrabarNotas", form, user, text), EOleSysError);
  Variant one = Variant::ArrayOf({Variant(int32_t{1})});
  EXPECT_NO_THROW(c->AppServer().Call("AsignaEmpresa", one));

  // A client that announces more anyway hears at once why not, and the connection ends.
  suite::TNetConnection raw("localhost", Client(net_->Port()));
  raw.Activate(suite::kAppServerGuid, suite::kAppServerName);
  raw.Write(suite::FrameHead(200u * 1024 * 1024));
  auto start = Clock::now();
  try {
    raw.ReadAnswer();
    ADD_FAILURE() << "a 200 MB request is read";
  } catch (const EOleSysError& e) {
    EXPECT_NE(e.Message.find("refused"), std::string::npos) << e.Message;
  }
  EXPECT_LT(Seconds(Clock::now() - start), 2.0);
  EXPECT_THROW(raw.ReadAnswer(), EOleSysError);
}

// The line cut before a request, or in the middle of its answer: the call
// fails in the connection's class once the server has been silent for the
// client's timeout, and every later call (the closing notice of an unload)
// fails at once.
TEST_F(NetTransportTest, ACutLineFailsTheCallInTheConnectionsClassAndLaterCallsAtOnce) {
  struct Case {
    const char* what;
    size_t answerBytes;  // of the server's, what still reaches the client
  };
  for (const Case& cut : {Case{"before the request", 0}, Case{"inside the answer", 300}}) {
    SCOPED_TRACE(cut.what);
    auto line = std::make_unique<Line>(net_->Port());
    suite::InstallNetworkTransport(Client(line->Port(), 500));
    auto c = Dcom();
    ASSERT_EQ(Login(*c, sample::kUserAudit, "A"), 2);
    auto q = std::make_unique<pkg::YClientDataSet>();
    q->SetRemoteServer(c.get());
    q->ProviderName = "DtsGnEmpre";
    q->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
    line->CutAfter(cut.answerBytes);
    auto start = Clock::now();
    auto opened = std::async(std::launch::async, [&]() -> std::string {
      try {
        q->Open();
        return "opened";
      } catch (const EOleSysError& e) {
        return e.ClassName() + ": " + e.Message;
      } catch (const rtl::Exception& e) {
        return "another class: " + e.ClassName();
      }
    });
    if (opened.wait_for(10s) != std::future_status::ready) {
      ADD_FAILURE() << "the call hangs";
      line.reset();  // closing both ends releases it
    }
    const std::string what = opened.get();
    EXPECT_EQ(what.rfind("EOleSysError: ", 0), 0u) << what;
    EXPECT_NE(what.find("no answer within 0.5 s"), std::string::npos) << what;
    EXPECT_LT(Seconds(Clock::now() - start), 5.0);
    start = Clock::now();
    Variant program("ZNmTobrel");
    EXPECT_THROW(c->AppServer().Call("ActualizarSalidas", program), EOleSysError);
    EXPECT_LT(Seconds(Clock::now() - start), 0.4) << "a later call does not wait on the line again";
    q.reset();
    c.reset();
  }
}

TEST(NetKey, ANewKeyIsPrivateAndReadBackTheSame) {
  zentest::TempDir dir;
  std::string path = dir.file("conf/zenvar/appserver.key");
  std::string key = suite::LoadOrCreateKey(path);
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(suite::LoadOrCreateKey(path), key);
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(suite::LoadOrCreateKey(dir.file("other.key")), key);
}

// A key someone else could have left or could change is not taken: whoever
// did would hold the installation's key.
TEST(NetKey, AKeyFileOthersCouldChangeIsRefused) {
  zentest::TempDir dir;
  struct Case {
    const char* name;
    mode_t mode;
    bool otherOwner;
    bool taken;
  } cases[] = {
      {"own, private", 0600, false, true},
      {"own, readable by all", 0644, false, true},
      {"own, group may write", 0660, false, false},
      {"own, anybody may write", 0666, false, false},
      {"another user's", 0600, true, false},
  };
  for (const Case& c : cases) {
    if (c.otherOwner && geteuid() != 0) continue;  // only root can give a file away
    const std::string path = dir.file(std::string(c.name) + ".key");
    { std::ofstream(path) << "00112233445566778899aabbccddeeff\n"; }
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.otherOwner) ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    for (auto load : {&suite::LoadKey, &suite::LoadOrCreateKey}) {
      try {
        EXPECT_EQ(load(path), "00112233445566778899aabbccddeeff") << c.name;
        EXPECT_TRUE(c.taken) << c.name;
      } catch (const rtl::EInOutError& e) {
        EXPECT_FALSE(c.taken) << c.name << ": " << e.Message;
        EXPECT_NE(e.Message.find("another user"), std::string::npos) << e.Message;
      }
    }
  }
  EXPECT_THROW(suite::LoadKey(dir.path().string()), rtl::EInOutError) << "a folder";
}

// Without $HOME the key is the user's own still, never in a folder that every
// user may write, such as /tmp.
TEST(NetKey, WithoutAHomeVariableTheKeyStaysInTheUsersHome) {
  const char* was = std::getenv("HOME");
  const std::string saved = was ? was : "";
  const char* file = std::getenv("ZEN_APPSERVER_KEYFILE");
  const std::string savedFile = file ? file : "";
  unsetenv("HOME");
  unsetenv("ZEN_APPSERVER_KEYFILE");
  const std::string path = suite::DefaultKeyFile();
  if (was) setenv("HOME", saved.c_str(), 1);
  if (file) setenv("ZEN_APPSERVER_KEYFILE", savedFile.c_str(), 1);
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(path, std::string(pw->pw_dir) + "/.config/zenvar/appserver.key");
  EXPECT_THROW(suite::LoadKey(""), rtl::EInOutError);
}

}  // namespace
