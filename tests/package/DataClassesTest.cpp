/*
 * Checks the query and connection classes against in-process servers. The first test follows a
 * statement from the line list to the command text and on into the request that Open sends. The
 * second watches which of two routes a connection takes, judged by its identifiers. Registered
 * servers and the remote transport live outside the test's objects, so each test takes its own
 * back out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "package/YClientDataSet.h"
#include "package/YDCOMConnection.h"

using namespace pkg;
using rtl::Variant;

TEST(YClientDataSet, SqlLinesAndCommandTextMirrorEachOther) {
  rtl::TComponent owner;
  auto* q = owner.Create<YClientDataSet>("QryNmCenca");
  q->SQL().Add("SELECT *");
  q->SQL().Add("FROM NM_CENCA");
  // Text built from the lines ends each one with CR LF, the last included. Setting the text also
  // accepts a bare LF, as the next lines show.
  EXPECT_EQ(q->CommandText(), "SELECT *\r\nFROM NM_CENCA\r\n");
  q->SetCommandText("SELECT 1\nFROM DUAL");
  ASSERT_EQ(q->SQL().Count(), 2);
  EXPECT_EQ(q->SQL().Get(1), "FROM DUAL");
  q->SQL().SetStrings(1, "FROM NM_CENCA WHERE (COD_EMPR = :P_COD_EMPR)");
  EXPECT_EQ(q->CommandText(), "SELECT 1\r\nFROM NM_CENCA WHERE (COD_EMPR = :P_COD_EMPR)\r\n");
  q->SQL().Clear();
  EXPECT_EQ(q->CommandText(), "");

  // The request carries the mirrored text; the reconcile handler keeps the change pending.
  auto server = std::make_shared<data::TInProcessServer>();
  server->AddProvider("DtsPNmCenca", [](const data::TProviderRequest&) {
    data::TDataPacket p;
    p.AddColumn("COD_EMPR", data::ftSmallint);
    return p;
  });
  data::RegisterLocalServer("{TEST-YCDS}", "Test.YCds", [server](const data::TServerAddress&) { return server; });
  auto* con = owner.Create<YDCOMConnection>("DCOMCnction");
  con->ServerGUID = "{TEST-YCDS}";
  q->SetRemoteServer(con);
  q->ProviderName = "DtsPNmCenca";
  q->Company = 3;
  q->SQL().Add("SELECT COD_EMPR FROM NM_CENCA");
  q->Open();
  ASSERT_EQ(server->Requests.size(), 1u);
  EXPECT_EQ(server->Requests[0].CommandText, "SELECT COD_EMPR FROM NM_CENCA\r\n");
  data::EReconcileError err("conflict");
  // Starts as raSkip, so the raAbort expected below can only come from the handler.
  data::TReconcileAction action = data::raSkip;
  q->NolvanReconcileError(q, err, data::ukModify, action);
  EXPECT_EQ(action, data::raAbort);
  data::UnregisterLocalServer("{TEST-YCDS}");
}

TEST(YDCOMConnection, ItsOwnIdentifiersChooseTheBridgeElseDcomGoesToTheComputer) {
  std::vector<data::TServerAddress> bridge, network;
  auto answer = std::make_shared<data::TInProcessServer>();
  // Both routes hand back the same server; only the list that received the address tells which one
  // was taken.
  data::RegisterLocalServer("{TEST-BRIDGE}", "Test.Bridge", [&](const data::TServerAddress& a) {
    bridge.push_back(a);
    return answer;
  });
  data::SetRemoteTransport([&](const data::TServerAddress& a) {
    network.push_back(a);
    return answer;
  });
  rtl::TComponent owner;
  auto* con = owner.Create<YDCOMConnection>("DCOMCnction");
  // DCOM: the computer and the suite server's identity.
  con->ComputerName = "nomina-srv";
  con->ServerGUID = "{SUITE-SERVER}";
  con->ServerName = "Zen.Server";
  con->Open();
  ASSERT_EQ(network.size(), 1u);
  EXPECT_EQ(network[0].ComputerName, "nomina-srv");
  EXPECT_EQ(network[0].ServerGUID, "{SUITE-SERVER}");
  EXPECT_TRUE(bridge.empty());
  con->Close();
  EXPECT_FALSE(con->Connected());

  // The local bridge: no computer, the bridge identity in both places.
  con->ComputerName.clear();
  con->ServerGUID = con->ServerGuidNet = "{TEST-BRIDGE}";
  con->ServerName = con->ServerNameNet = "Test.Bridge";
  con->ServerPublicT = "b77a5c561934e089";
  // AppServer connects by itself: there is no Open after the Close above, yet the bridge receives
  // an address.
  EXPECT_TRUE(static_cast<bool>(con->AppServer()));
  ASSERT_EQ(bridge.size(), 1u);
  EXPECT_EQ(bridge[0].PublicKeyToken, "b77a5c561934e089");
  EXPECT_EQ(network.size(), 1u);

  data::SetRemoteTransport(nullptr);
  data::UnregisterLocalServer("{TEST-BRIDGE}");
  // Closed first so that Open has to look for a server anew, now that both the registration and
  // the transport are gone.
  con->Close();
  EXPECT_THROW(con->Open(), data::EOleSysError);  // the bridge is gone
}
