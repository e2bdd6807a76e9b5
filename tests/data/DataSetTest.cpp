#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

using namespace data;
using rtl::Variant;

namespace {

// A client dataset with an integer key and a name, filled by code.
struct People {
  rtl::TComponent owner;
  TClientDataSet* ds = owner.Create<TClientDataSet>("CdsPeople");
  People(std::initializer_list<std::pair<int, const char*>> rows = {{1, "Ana"}, {2, "Luis"}, {3, "Eva"}}) {
    ds->FieldDefs().Add("COD", ftInteger, 0, true);
    ds->FieldDefs().Add("NOM", ftString, 10);
    ds->CreateDataSet();
    for (auto& [cod, nom] : rows) ds->AppendRecord({cod, nom});
    ds->First();
  }
};


}  // namespace

TEST(DataSet, OpenScrollAndCloseFireInOrder) {
  People p;
  std::vector<std::string> log;
  auto on = [&](const char* what) { return [&log, what](TDataSet*) { log.push_back(what); }; };
  p.ds->BeforeOpen = on("BeforeOpen");
  p.ds->AfterOpen = on("AfterOpen");
  p.ds->BeforeClose = on("BeforeClose");
  p.ds->AfterClose = on("AfterClose");
  p.ds->BeforeScroll = on("BeforeScroll");
  p.ds->AfterScroll = on("AfterScroll");
  std::string xml = p.ds->XMLData();
  p.ds->SetXMLData(xml);  // close, then open on the packet
  p.ds->Next();
  p.ds->Next();
  p.ds->Next();  // from the last row: sets Eof and still scrolls, as the original
  p.ds->Next();  // at Eof: no scroll
  p.ds->Close();
  std::vector<std::string> want = {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen", "AfterScroll",
                                   "BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll",
                                   "BeforeScroll", "AfterScroll", "BeforeScroll", "BeforeClose",
                                   "AfterClose"};
  EXPECT_EQ(log, want);
}

TEST(DataSet, AfterOpenMayCloseChangeAndReopenItsOwnDataSet) {
  // The chain query's handler: narrow the command text and open again.
  auto server = std::make_shared<TInProcessServer>();
  server->AddProvider("DtsPNmCenca", [](const TProviderRequest& r) {
    TDataPacket p;
    p.AddColumn("SEC_CADE", ftFloat);
    p.Rows.push_back({Variant(17.0)});
    if (r.CommandText.find("SEC_CADE =") != std::string::npos) p.Rows.push_back({Variant(17.0)});
    return p;
  });
  RegisterLocalServer("{TEST-REENTRANT}", "Test.Reentrant", [server](const TServerAddress&) { return server; });
  rtl::TComponent owner;
  auto* con = owner.Create<TDCOMConnection>("DCOMCnction");
  con->ServerGUID = "{TEST-REENTRANT}";
  auto* q = owner.Create<TClientDataSet>("QryNmCenca");
  q->SetRemoteServer(con);
  q->ProviderName = "DtsPNmCenca";
  q->SetCommandText("SELECT * FROM NM_CENCA WHERE (COD_EMPL = 5)");
  std::vector<std::string> log;
  q->AfterOpen = [&](TDataSet* ds) {
    log.push_back("AfterOpen " + std::to_string(ds->RecordCount()));
    if (q->CommandText().find("SEC_CADE") != std::string::npos) return;
    ds->DisableControls();
    ds->Close();
    q->SetCommandText("SELECT * FROM NM_CENCA WHERE (SEC_CADE = 17)");
    ds->Open();
    ds->EnableControls();
    log.push_back("widened " + std::to_string(ds->RecordCount()));
  };
  q->AfterClose = [&](TDataSet*) { log.push_back("AfterClose"); };
  q->AfterScroll = [&](TDataSet* ds) { log.push_back("AfterScroll " + std::to_string(ds->RecNo())); };
  q->Open();
  std::vector<std::string> want = {"AfterOpen 1", "AfterClose", "AfterOpen 2", "AfterScroll 1",
                                   "widened 2", "AfterScroll 1"};
  EXPECT_EQ(log, want);
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->RecordCount(), 2);
  ASSERT_EQ(server->Requests.size(), 2u);
  EXPECT_EQ(server->Requests[1].CommandText, "SELECT * FROM NM_CENCA WHERE (SEC_CADE = 17)");
  UnregisterLocalServer("{TEST-REENTRANT}");
}
