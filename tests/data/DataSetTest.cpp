/*
 * Checks how a client dataset behaves in memory: the order of its events, cursor movement,
 * calculated and look-up fields, searching, filters, posting, bookmarks and the link to a data
 * source. Most tests start from People, a small filled dataset standing on its first row, and use
 * Walk to collect one column over the rows it lets through. Event tests write to a log or a
 * counter and compare it with the expected sequence, so the order of calls in them is part of what
 * is tested. One test goes through a connection to an in-process server, which records the
 * requests it gets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

using namespace data;
using rtl::Variant;

namespace {

// A client dataset with an integer key and a name, filled by code.
struct People {
  // Must stay above `ds`: members are initialised in the order they are declared, and `ds` is
  // created through the owner.
  rtl::TComponent owner;
  TClientDataSet* ds = owner.Create<TClientDataSet>("CdsPeople");
  // COD is defined as required and NOM is not, which the tests on posting and on nulls depend on.
  // Appending leaves the cursor on the last row, so First puts every test at row 1.
  People(std::initializer_list<std::pair<int, const char*>> rows = {{1, "Ana"}, {2, "Luis"}, {3, "Eva"}}) {
    ds->FieldDefs().Add("COD", ftInteger, 0, true);
    ds->FieldDefs().Add("NOM", ftString, 10);
    ds->CreateDataSet();
    for (auto& [cod, nom] : rows) ds->AppendRecord({cod, nom});
    ds->First();
  }
};


// Moves the cursor: it starts from the first row whatever the position was and leaves the dataset
// at Eof. A caller that needs its place back must keep a bookmark. A null gives an empty string.
std::vector<std::string> Walk(TDataSet* ds, const char* field) {
  std::vector<std::string> out;
  for (ds->First(); !ds->Eof(); ds->Next()) out.push_back(ds->FieldByName(field)->AsString());
  return out;
}

}  // namespace

TEST(DataSet, OpenScrollAndCloseFireInOrder) {
  People p;
  std::vector<std::string> log;
  // Makes a handler that logs the given name. The handlers are attached after People has filled
  // its rows, so those appends are not in the log.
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
  // Loading the packet gives the first five entries, ending with the scroll onto row 1. The first
  // two calls of Next reach rows 2 and 3, the third runs into Eof, and each logs a pair. The
  // fourth has nowhere to go: BeforeScroll has already fired when that is found, so it stands
  // without an AfterScroll.
  std::vector<std::string> want = {"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen", "AfterScroll",
                                   "BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll",
                                   "BeforeScroll", "AfterScroll", "BeforeScroll", "BeforeClose",
                                   "AfterClose"};
  EXPECT_EQ(log, want);
}

TEST(DataSet, AfterOpenMayCloseChangeAndReopenItsOwnDataSet) {
  // The chain query's handler: narrow the command text and open again.
  auto server = std::make_shared<TInProcessServer>();
  // Answers one row, or two when the command text has the condition on SEC_CADE, so the row count
  // tells which of the two queries was run.
  server->AddProvider("DtsPNmCenca", [](const TProviderRequest& r) {
    TDataPacket p;
    p.AddColumn("SEC_CADE", ftFloat);
    p.Rows.push_back({Variant(17.0)});
    if (r.CommandText.find("SEC_CADE =") != std::string::npos) p.Rows.push_back({Variant(17.0)});
    return p;
  });
  // The connection finds the server by this GUID. The factory hands out the same object whatever
  // the address, which lets the test read the recorded requests from `server` afterwards.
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
    // Ends the recursion: the Open further down calls this handler again, and by then the command
    // text has SEC_CADE in it.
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
  // The inner open runs to its end inside the outer one's AfterOpen: it logs "AfterOpen 2" and its
  // own scroll before the handler gets to "widened 2". The last entry is the outer open going on
  // with its scroll, now over the two new rows.
  std::vector<std::string> want = {"AfterOpen 1", "AfterClose", "AfterOpen 2", "AfterScroll 1",
                                   "widened 2", "AfterScroll 1"};
  EXPECT_EQ(log, want);
  EXPECT_TRUE(q->Active());
  EXPECT_EQ(q->RecordCount(), 2);
  // Exactly one request for each open. The assertion also guards the index on the next line.
  ASSERT_EQ(server->Requests.size(), 2u);
  EXPECT_EQ(server->Requests[1].CommandText, "SELECT * FROM NM_CENCA WHERE (SEC_CADE = 17)");
  // The registration is not tied to any object of this test and holds its own share of the server,
  // so it has to be taken back by hand.
  UnregisterLocalServer("{TEST-REENTRANT}");
}

TEST(DataSet, CalculatedFieldsAreClearedAndComputedForEveryRowRead) {
  // A look-up dataset, opened and closed by the handler as the chain query's are.
  rtl::TComponent owner;
  auto* names = owner.Create<TClientDataSet>("QryBiEmple");
  names->FieldDefs().Add("COD", ftInteger);
  names->FieldDefs().Add("NOM", ftFixedChar, 8);
  names->CreateDataSet();
  names->AppendRecord({1, " Ana"});
  names->AppendRecord({3, "Eva "});
  // Kept as a packet so that the handler can fill the look-up again for each row after closing it.
  std::string saved = names->XMLData();

  auto* q = owner.Create<TClientDataSet>("QryNmCenca");
  NewField<TIntegerField>(&owner, "QryNmCencaCOD", q, "COD");
  // The last argument makes this a field computed by OnCalcFields. It is held by pointer because
  // the handler both checks and sets it.
  auto* nom = NewField<TStringField>(&owner, "QryNmCencaDtfNom", q, "DtfNom", 10, fkCalculated);
  int calls = 0;
  q->OnCalcFields = [&](TDataSet* ds) {
    ++calls;
    EXPECT_EQ(ds->State(), dsCalcFields);
    EXPECT_TRUE(nom->IsNull());  // cleared before each row
    names->SetXMLData(saved);    // re-opens the look-up
    if (names->Locate("COD", ds->FieldByName("COD")->AsVariant()))
      nom->SetAsString(rtl::Trim(names->FieldByName("NOM")->AsString()));
    names->Close();
  };
  q->CreateDataSet();
  for (int cod : {1, 2, 3}) q->AppendRecord({cod});
  std::vector<std::string> seen;
  // Appending the rows may run the handler too, so the count starts again just before the walk.
  // Three rows then mean three calls: the step onto Eof computes nothing. Code 2 has no match in
  // the look-up, so its name stays null and reads as an empty string.
  calls = 0;
  for (q->First(); !q->Eof(); q->Next()) seen.push_back(nom->AsString());
  EXPECT_EQ(seen, (std::vector<std::string>{"Ana", "", "Eva"}));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(q->State(), dsBrowse);
  // Outside the calculation a calculated field is not writable.
  EXPECT_THROW(nom->SetAsString("x"), rtl::EDatabaseError);
}

TEST(DataSet, LocateOnSeveralKeysMovesOnlyOnAnExactMatch) {
  rtl::TComponent owner;
  auto* d = owner.Create<TClientDataSet>("QryDpto");
  d->FieldDefs().Add("cod_pais", ftSmallint);
  d->FieldDefs().Add("cod_dpto", ftSmallint);
  d->FieldDefs().Add("nom_mpio", ftString, 30);
  d->CreateDataSet();
  d->AppendRecord({170, 5, "ANTIOQUIA"});
  d->AppendRecord({170, 8, "ATLANTICO"});
  d->AppendRecord({171, 5, "OTRO"});
  d->First();
  // The cases run in order on one cursor, so each expected name depends on the case before it. The
  // second moves to "OTRO", and the two that find nothing must leave the cursor there. A null key
  // matches no row here, although 5 is a valid second key.
  struct Case {
    Variant keys;
    bool found;
    const char* name;
  } cases[] = {
      {Variant::ArrayOf({170, 8}), true, "ATLANTICO"},
      {Variant::ArrayOf({171.0, Variant("5")}), true, "OTRO"},  // values take the fields' types
      {Variant::ArrayOf({170, 9}), false, "OTRO"},              // not found: the row stays
      {Variant::ArrayOf({Variant::Null(), 5}), false, "OTRO"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d->Locate("cod_pais;cod_dpto", c.keys), c.found);
    EXPECT_EQ(d->FieldByName("nom_mpio")->AsString(), c.name);
  }
  // With both options "atl" matches the start of "ATLANTICO". Without them the next line's "ATL"
  // finds nothing, since the whole value must be equal, and the cursor stays where this call put
  // it.
  EXPECT_TRUE(d->Locate("nom_mpio", "atl", loCaseInsensitive | loPartialKey));
  EXPECT_FALSE(d->Locate("nom_mpio", "ATL"));
  EXPECT_EQ(d->Lookup("cod_pais;cod_dpto", Variant::ArrayOf({170, 5}), "nom_mpio").AsString(), "ANTIOQUIA");
  EXPECT_EQ(d->FieldByName("nom_mpio")->AsString(), "ATLANTICO");  // Lookup does not move
  EXPECT_THROW(d->Locate("cod_pais;nada", Variant::ArrayOf({1, 2})), rtl::EDatabaseError);
}

TEST(DataSet, FiltersLetThroughOnlyMatchingRows) {
  People p({{0, "Cero"}, {1, "Ana"}, {2, "Luis"}, {3, "Eva"}});
  p.ds->AppendRecord({4});  // NOM null: no comparison with it is true
  struct Case {
    const char* filter;
    std::vector<std::string> rows;
  } cases[] = {
      {"COD > 0", {"Ana", "Luis", "Eva", ""}},
      {"cod >= 1 and cod <= 2", {"Ana", "Luis"}},
      {"COD = 0 or NOM = 'Eva'", {"Cero", "Eva"}},
      {"not (COD <> 2)", {"Luis"}},
      {"NOM < 'F'", {"Cero", "Ana", "Eva"}},
      {"NOM <> 'Ana'", {"Cero", "Luis", "Eva"}},
      {"NOM = 'ana'", {}},  // text compares exactly
  };
  // Switched on before there is an expression, so each SetFilter in the loop has to take effect at
  // once. RecordCount must follow the filter as well, and not count the rows it hides.
  p.ds->SetFiltered(true);
  for (const auto& c : cases) {
    p.ds->SetFilter(c.filter);
    EXPECT_EQ(Walk(p.ds, "NOM"), c.rows) << c.filter;
    EXPECT_EQ(p.ds->RecordCount(), static_cast<int>(c.rows.size())) << c.filter;
  }
  p.ds->SetFiltered(false);
  EXPECT_EQ(p.ds->RecordCount(), 5);
  // The expressions are set while filtering is off, where they must not raise. The error is
  // expected when filtering is switched on: for a missing operand, an unknown field, text compared
  // with an integer column and an open parenthesis.
  for (const char* bad : {"COD >", "NADA = 1", "COD = 'x'", "(COD = 1"}) {
    p.ds->SetFilter(bad);
    EXPECT_THROW(p.ds->SetFiltered(true), rtl::Exception) << bad;
    // Each expression is then set with filtering off, whatever state the failed switch left.
    p.ds->SetFiltered(false);
  }
}

TEST(DataSet, PostRefusesARowWithoutARequiredValue) {
  People p;
  int before = p.ds->RecordCount();
  p.ds->Append();
  p.ds->FieldByName("NOM")->SetAsString("Sin codigo");
  // Written out with try and catch, as the message is checked and not just the type. FAIL catches
  // a Post that goes through.
  try {
    p.ds->Post();
    FAIL() << "posted";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message, "Field 'COD' must have a value");
  }
  EXPECT_EQ(p.ds->State(), dsInsert);  // the row is still there to be completed
  p.ds->FieldByName("COD")->SetAsInteger(9);
  p.ds->Post();
  EXPECT_EQ(p.ds->RecordCount(), before + 1);
  // The label, when there is one, names the field.
  p.ds->FieldByName("COD")->DisplayLabel = "IDENTIFICACIÓN";
  p.ds->Edit();
  p.ds->FieldByName("COD")->Clear();
  EXPECT_THROW(p.ds->Post(), rtl::EDatabaseError);
  // Cancel drops the cleared value, so the row has its posted 9 again.
  p.ds->Cancel();
  EXPECT_EQ(p.ds->FieldByName("COD")->AsInteger(), 9);
}

TEST(DataSet, BookmarksBringTheCursorBackAfterAWalk) {
  People p;
  p.ds->Locate("COD", 2);
  TBookmark mark = p.ds->GetBookmark();
  p.ds->DisableControls();
  EXPECT_TRUE(p.ds->ControlsDisabled());
  // The walk ends at Eof, so only the bookmark taken on "Luis" can bring the cursor back to row 2.
  std::vector<std::string> all = Walk(p.ds, "NOM");
  p.ds->GotoBookmark(mark);
  p.ds->FreeBookmark(mark);
  p.ds->EnableControls();
  EXPECT_FALSE(p.ds->ControlsDisabled());
  EXPECT_EQ(all, (std::vector<std::string>{"Ana", "Luis", "Eva"}));
  EXPECT_EQ(p.ds->FieldByName("NOM")->AsString(), "Luis");
  EXPECT_EQ(p.ds->RecNo(), 2);
  // A bookmark of a deleted row is no longer valid.
  TBookmark gone = p.ds->GetBookmark();
  p.ds->Delete();
  EXPECT_FALSE(p.ds->BookmarkValid(gone));
  EXPECT_THROW(p.ds->GotoBookmark(gone), rtl::EDatabaseError);
}

TEST(DataSet, ControlsHearOfChangesOnlyWhileEnabled) {
  People p;
  rtl::TComponent owner;
  auto* src = owner.Create<TDataSource>("DtsFrm");
  int changes = 0;
  src->OnDataChange = [&](rtl::TObject*, TField*) { ++changes; };
  // Attaching the open dataset does not count as a change: the counter is still 0 before the first
  // Next, which makes it 1.
  src->SetDataSet(p.ds);
  p.ds->Next();
  EXPECT_EQ(changes, 1);
  p.ds->DisableControls();
  p.ds->DisableControls();
  p.ds->Next();
  // Disabling nests: after two calls, one EnableControls is not enough, and the move made in
  // between is held back until the second.
  p.ds->EnableControls();
  EXPECT_EQ(changes, 1);  // still disabled once
  p.ds->EnableControls();
  EXPECT_EQ(changes, 2);  // one change for the whole disabled stretch
  delete p.ds;            // the source forgets a dataset that goes
  EXPECT_EQ(src->DataSet(), nullptr);
}

TEST(DataSet, ErrorsNameTheDataSet) {
  People p;
  try {
    p.ds->FieldByName("NADA");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message, "CdsPeople: Field 'NADA' not found");
  }
  // Names are matched without regard to case, and both calls give the very same field object.
  EXPECT_EQ(p.ds->FindField("nom"), p.ds->FieldByName("NOM"));
  EXPECT_THROW(p.ds->FieldByName("NOM")->SetAsString("x"), rtl::EDatabaseError);  // not editing
  p.ds->Close();
  // On a closed dataset moving raises, while IsEmpty and RecordCount still answer, with true and
  // 0.
  EXPECT_THROW(p.ds->Next(), rtl::EDatabaseError);
  EXPECT_TRUE(p.ds->IsEmpty());
  EXPECT_EQ(p.ds->RecordCount(), 0);
}

TEST(DataSet, LookupFieldsShowTheValueOfTheMatchingRowOfAnotherDataSet) {
  // Declared before the owner of `q`, so it is destroyed after it: the look-up field keeps a plain
  // pointer to this dataset.
  People names({{1, "Ana"}, {3, "Eva"}});
  rtl::TComponent owner;
  auto* q = owner.Create<TClientDataSet>("QryNmEncar");
  NewField<TIntegerField>(&owner, "QryNmEncarCOD", q, "COD_EMPL");
  auto* nom = NewField<TStringField>(&owner, "QryNmEncarNom", q, "NOM_EMPL", 10, fkLookup);
  // For each row of `q`, the value of KeyFields is searched for in LookupKeyFields of the other
  // dataset, and LookupResultField gives the text. COD_EMPL 3 finds COD 3 and shows "Eva", while 2
  // has no match and shows nothing.
  nom->LookupDataSet = names.ds;
  nom->KeyFields = "COD_EMPL";
  nom->LookupKeyFields = "COD";
  nom->LookupResultField = "NOM";
  q->CreateDataSet();
  for (int cod : {3, 2, 1}) q->AppendRecord({cod});
  // Puts the other dataset on its second row, a known place to compare with after the walk.
  names.ds->Last();
  EXPECT_EQ(Walk(q, "NOM_EMPL"), (std::vector<std::string>{"Eva", "", "Ana"}));
  EXPECT_EQ(names.ds->RecNo(), 2);  // the look-up does not move the other dataset
}
