// The network transport: a real socket to the server program's listener,
// the key proved first, the class activated by its identifier.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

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
namespace sample = suite::sample;

constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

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
  void Install(const std::string& key) {
    suite::TNetClientConfig c;
    c.Port = net_->Port();
    c.Key = key;
    c.TimeoutMs = 5000;
    suite::InstallNetworkTransport(c);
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

TEST(Wire, ValuesRequestsAndPacketsTravelWithTheirTypes) {
  Variant nested = Variant::ArrayOf({Variant(int16_t{7}), Variant::ArrayOf({Variant("á"), Variant::Null()}),
                                     Variant::FromDate(45000.5), Variant(true), Variant(int64_t{1} << 40),
                                     Variant(rtl::Currency{12345}), Variant::FromOleStr("w"),
                                     Variant::FromAnsiString(std::string("\0\xff", 2)), Variant(2.5), Variant()});
  suite::TWireWriter w;
  w.Var(nested);
  suite::TWireReader r(w.Bytes());
  Variant back = r.Var();
  r.End();
  ASSERT_EQ(back.ArrayHighBound(), nested.ArrayHighBound());
  for (int i = 0; i <= nested.ArrayHighBound(); ++i) EXPECT_EQ(back[i].VarType(), nested[i].VarType()) << i;
  EXPECT_EQ(back[1][0].AsString(), "á");
  EXPECT_EQ(back[7].AsString(), std::string("\0\xff", 2));
  EXPECT_EQ(back[5].AsCurrency(), (rtl::Currency{12345}));

  data::TDataPacket p;
  p.AddColumn("COD", data::ftSmallint, 0, true);
  p.AddColumn("NOM", data::ftFixedChar, 10);
  p.Rows.push_back({Variant(int16_t{1}), Variant("A")});
  p.Rows.push_back({Variant(int16_t{2}), Variant::Null()});
  suite::TWireWriter pw;
  pw.Packet(p);
  suite::TWireReader pr(pw.Bytes());
  data::TDataPacket q = pr.Packet();
  ASSERT_EQ(q.Columns.size(), 2u);
  EXPECT_EQ(q.Columns[1].Size, 10);
  EXPECT_TRUE(q.Columns[0].Required);
  ASSERT_EQ(q.Rows.size(), 2u);
  EXPECT_TRUE(q.Rows[1][1].IsNull());
}

TEST(Wire, MalformedBytesAreRefusedNotRead) {
  suite::TWireWriter w;
  w.Var(Variant::ArrayOf({Variant("abc"), Variant(1)}));
  const std::string good = w.Bytes();
  for (size_t cut = 0; cut < good.size(); ++cut) {
    suite::TWireReader r(std::string_view(good).substr(0, cut));
    EXPECT_THROW(r.Var(), suite::EWireError) << cut;
  }
  // An array that claims more elements than the message can hold.
  suite::TWireWriter lie;
  lie.U32(rtl::varArray | rtl::varVariant);
  lie.I64(0);
  lie.I64(1 << 30);
  suite::TWireReader lr(lie.Bytes());
  EXPECT_THROW(lr.Var(), suite::EWireError);
  // Arrays nested deeper than any call needs.
  Variant deep(1);
  for (int i = 0; i < 20; ++i) deep = Variant::ArrayOf({deep});
  suite::TWireWriter dw;
  dw.Var(deep);
  suite::TWireReader dr(dw.Bytes());
  EXPECT_THROW(dr.Var(), suite::EWireError);
  suite::TWireWriter unknown;
  unknown.U32(0x0FFF);
  suite::TWireReader ur(unknown.Bytes());
  EXPECT_THROW(ur.Var(), suite::EWireError);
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

}  // namespace
