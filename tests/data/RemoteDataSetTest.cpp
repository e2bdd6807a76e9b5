#include <gtest/gtest.h>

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
