#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

using namespace data;
using rtl::Variant;

namespace {

// An in-process server with one provider that answers the employees of a company.
struct Remote : ::testing::Test {
  std::shared_ptr<TInProcessServer> server = std::make_shared<TInProcessServer>();
  rtl::TComponent owner;
  TDCOMConnection* con = owner.Create<TDCOMConnection>("DCOMCnction");
  TClientDataSet* q = owner.Create<TClientDataSet>("QryBiEmple");

  Remote() {
    server->AddProvider("DtsPBiEmple", [](const TProviderRequest& r) {
      if (r.Params.empty() || r.Params[0].Value.AsInteger() != 1) throw rtl::Exception("ORA-00942: no such company");
      TDataPacket p;
      p.AddColumn("NOM_EMPL", ftString, 20);
      p.AddColumn("COD_EMPL", ftInteger, 0, true);
      p.AddColumn("FEC_INGR", ftDateTime);
      p.Rows.push_back({Variant("ANA"), Variant(10), Variant::FromDate(45000)});
      p.Rows.push_back({Variant("LUIS"), Variant(20), Variant::Null()});
      return p;
    });
    RegisterLocalServer("{TEST-REMOTE}", "Test.Remote", [s = server](const TServerAddress&) { return s; });
    con->ServerGUID = "{TEST-REMOTE}";
    q->SetRemoteServer(con);
    q->ProviderName = "DtsPBiEmple";
    q->SetCommandText("SELECT * FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR");
    q->Params().CreateParam(ftInteger, "P_COD_EMPR", ptInput).SetAsInteger(1);
  }
  ~Remote() override { UnregisterLocalServer("{TEST-REMOTE}"); }
};

}  // namespace

TEST_F(Remote, OpenAsksTheProviderAndTheTypedColumnsBecomeFields) {
  q->Open();
  ASSERT_EQ(server->Requests.size(), 1u);
  const TProviderRequest& r = server->Requests[0];
  EXPECT_EQ(r.ProviderName, "DtsPBiEmple");
  EXPECT_EQ(r.CommandText, "SELECT * FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR");
  ASSERT_EQ(r.Params.size(), 1u);
  EXPECT_EQ(r.Params[0].Name, "P_COD_EMPR");
  EXPECT_EQ(r.Params[0].DataType, ftInteger);
  EXPECT_EQ(q->FieldByName("COD_EMPL")->ClassName(), "TIntegerField");
  EXPECT_TRUE(q->FieldByName("COD_EMPL")->Required);
  EXPECT_EQ(q->FieldByName("NOM_EMPL")->Size, 20);
  EXPECT_EQ(q->FieldByName("FEC_INGR")->ClassName(), "TDateTimeField");
  EXPECT_EQ(q->RecordCount(), 2);
  q->Last();
  EXPECT_TRUE(q->FieldByName("FEC_INGR")->IsNull());
  EXPECT_EQ(q->FieldByName("FEC_INGR")->AsDateTime(), 0.0);
}

TEST_F(Remote, PersistentFieldsAreMatchedByNameAndAMissingColumnIsAnError) {
  auto* cod = NewField<TIntegerField>(&owner, "QryBiEmpleCOD_EMPL", q, "cod_empl");
  auto* nom = NewField<TStringField>(&owner, "QryBiEmpleNOM_EMPL", q, "NOM_EMPL", 20);
  q->Open();
  EXPECT_EQ(q->FieldCount(), 2);  // only the declared fields
  EXPECT_EQ(cod->AsInteger(), 10);
  EXPECT_EQ(nom->AsString(), "ANA");
  q->Close();

  NewField<TStringField>(&owner, "QryBiEmpleDIR", q, "DIR_EMPL", 30);
  try {
    q->Open();
    FAIL() << "opened without DIR_EMPL";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message, "QryBiEmple: Field 'DIR_EMPL' not found");
  }
  EXPECT_FALSE(q->Active());
}

TEST_F(Remote, AProviderErrorRaisesAtOpenAndLeavesTheDataSetClosed) {
  q->Params().ParamByName("P_COD_EMPR").SetAsInteger(2);
  try {
    q->Open();
    FAIL();
  } catch (const EDBClient& e) {
    EXPECT_EQ(e.Message, "ORA-00942: no such company");
  }
  EXPECT_FALSE(q->Active());
  q->ProviderName = "DtsPNada";
  EXPECT_THROW(q->Open(), EDBClient);
  q->SetRemoteServer(nullptr);
  EXPECT_THROW(q->Open(), rtl::EDatabaseError);
}

TEST_F(Remote, MethodsAreCalledByNameWithEveryArgumentByReference) {
  server->AddMethod("ProgramLogin", [](std::span<Variant* const> a) {
    // The server writes back into its arguments, arrays included.
    Variant arr = Variant::ArrayOf({Variant("ADMIN"), Variant(3)});
    *a[1] = arr;
    *a[2] = Variant::FromOleStr("bienvenido " + a[0]->AsString());
    return Variant(0);
  });
  Variant user("ana"), result, message;
  Variant status = con->AppServer().Call("programlogin", user, result, message);
  EXPECT_EQ(status.AsInteger(), 0);
  EXPECT_TRUE(con->Connected());
  EXPECT_EQ(rtl::VarArrayHighBound(result, 1), 1);
  EXPECT_EQ(std::as_const(result)[0].AsString(), "ADMIN");
  EXPECT_EQ(message.AsString(), "bienvenido ana");
  EXPECT_EQ(server->Calls, std::vector<std::string>{"programlogin"});
  EXPECT_THROW(con->AppServer().Call("NoExiste", user), EOleException);

  // A class nobody registered: the connection fails and stays closed.
  auto* other = owner.Create<TDCOMConnection>("DCOMOtro");
  other->ServerGUID = "{NOT-REGISTERED}";
  EXPECT_THROW(other->Open(), EOleSysError);
  EXPECT_FALSE(other->Connected());
  other->ComputerName = "nomina-srv";  // no network transport in this process
  EXPECT_THROW(other->Open(), EOleSysError);
}

// Inside a read-only run a request asked again is answered from the run:
// the same provider, text, parameter types and values; each reopening still
// runs the dataset's events. Anything else goes to the server.
TEST_F(Remote, AReadOnlyRunSendsEachRequestOnceAndForgetsAtItsEnd) {
  int opens = 0;
  q->AfterOpen = [&](TDataSet*) { ++opens; };
  TParam& company = q->Params().ParamByName("P_COD_EMPR");
  auto reopen = [&](const std::function<void()>& change) {
    q->Close();
    change();
    q->Open();
  };
  {
    TReadOnlyRun run(con);
    struct Case {
      const char* what;
      std::function<void()> change;
      size_t sent;  ///< requests the server has seen after it
    } cases[] = {
        {"first", [] {}, 1},
        {"the same again", [] {}, 1},
        {"another value", [&] { company.SetAsInteger(2); }, 2},
        {"the first value again", [&] { company.SetAsInteger(1); }, 2},
        {"the same value as another type", [&] { company.SetAsSmallInt(1); }, 3},
        {"another text", [&] { q->SetCommandText(q->CommandText() + " "); }, 4},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      try {
        reopen(c.change);
      } catch (const rtl::Exception&) {
        // company 2 is refused; the refusal is no answer to keep
      }
      EXPECT_EQ(server->Requests.size(), c.sent);
    }
    // A refused request is sent again and refused again.
    company.SetAsInteger(2);
    EXPECT_THROW(reopen([] {}), rtl::EDatabaseError);
    EXPECT_EQ(server->Requests.size(), 5u);
    company.SetAsSmallInt(1);
    // A method call may change what the session sees: nothing is kept past it.
    server->AddMethod("AsignaEmpresa", [](std::span<Variant* const>) { return Variant(); });
    Variant e(int32_t{1});
    con->AppServer().Call("AsignaEmpresa", e);
    reopen([] {});
    EXPECT_EQ(server->Requests.size(), 6u);
    EXPECT_EQ(q->RecordCount(), 2);
  }
  // After the run every open asks again.
  reopen([] {});
  reopen([] {});
  EXPECT_EQ(server->Requests.size(), 8u);
  EXPECT_EQ(opens, 8) << "every open that succeeded ran its events";
}

// Texts asked of one provider are told apart however many there are: each
// gets its own rows, once, and asked again in any order gets them again.
TEST_F(Remote, AReadOnlyRunTellsManyTextsOfOneProviderApart) {
  server->AddProvider("DtsTexto", [](const TProviderRequest& r) {
    TDataPacket p;
    p.AddColumn("T", ftString, 200);
    p.Rows.push_back({Variant(r.CommandText)});
    return p;
  });
  q->ProviderName = "DtsTexto";
  constexpr int kTexts = 40;
  auto text = [](int i) { return "SELECT " + std::to_string(i) + " FROM T"; };
  TReadOnlyRun run(con);
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < kTexts; ++k) {
      const int i = round == 0 ? k : kTexts - 1 - k;
      q->Close();
      q->SetCommandText(text(i));
      q->Open();
      ASSERT_EQ(q->RecordCount(), 1);
      EXPECT_EQ(q->FieldByName("T")->AsString(), text(i)) << "round " << round;
    }
  EXPECT_EQ(server->Requests.size(), static_cast<size_t>(kTexts));
}

// A long answer (a report's own list) is asked once in a run anyway: the run
// does not keep it, so it is not held twice.
TEST_F(Remote, AReadOnlyRunDoesNotKeepALongList) {
  server->AddProvider("DtsLista", [](const TProviderRequest&) {
    TDataPacket p;
    p.AddColumn("N", ftInteger);
    for (int i = 0; i < 1000; ++i) p.Rows.push_back({Variant(int32_t{i})});
    return p;
  });
  q->ProviderName = "DtsLista";
  TReadOnlyRun run(con);
  for (int i = 0; i < 2; ++i) {
    q->Close();
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1000);
  }
  EXPECT_EQ(server->Requests.size(), 2u);
}
