// What the library hands the application server's methods, and how it reads
// their status, against an in-process server that records each call.
#include <gtest/gtest.h>

#include <deque>

#include "library/UGnLibre.h"
#include "platform/data/AppServer.h"
#include "platform/data/ClientDataSet.h"

namespace {

using rtl::Variant;

// Both methods of the server work alike: they record the elements of the first argument, fill in a
// message, and return the next status a test has queued. The message is filled in on success too,
// so only the status can tell the library that a call failed.
struct ServerCalls : ::testing::Test {
  struct Call {
    std::vector<Variant> values;  // the parameter array, element by element
  };
  std::shared_ptr<data::TInProcessServer> server = std::make_shared<data::TInProcessServer>();
  data::TDCOMConnection con;
  TDtmGnLibre m{nullptr};
  std::vector<Call> calls;
  std::deque<int> statuses;  // answered in turn; 0 once they run out
  Variant answer;            // DiviPol's result array

  // The elements are copied while the call is running, because the argument belongs to the caller.
  // The bounds come from the array itself, so it need not start at 0.
  static std::vector<Variant> Elements(const Variant& a) {
    std::vector<Variant> out;
    for (int i = a.ArrayLowBound(); i <= a.ArrayHighBound(); ++i) out.push_back(a[i]);
    return out;
  }
  Variant Status() {
    // The front is read before it is removed, and an empty queue is never read: a test queues only
    // the statuses it cares about.
    int s = statuses.empty() ? 0 : statuses.front();
    if (!statuses.empty()) statuses.pop_front();
    return Variant(int32_t{s});
  }

  ServerCalls() {
    // The arguments are the values sent, the result and the message, in that order. This method
    // leaves the result alone.
    server->AddMethod("EjecutarSQL", [this](std::span<Variant* const> a) {
      calls.push_back({Elements(*a[0])});
      *a[2] = Variant("sin permiso");
      return Status();
    });
    server->AddMethod("DiviPol", [this](std::span<Variant* const> a) {
      calls.push_back({Elements(*a[0])});
      *a[1] = answer;
      *a[2] = Variant("códigos no válidos");
      return Status();
    });
    // The factory holds the server and gives the same one to every connection, so all calls end up
    // in this fixture's list.
    data::RegisterLocalServer("{TEST-GNLIBRE}", "Test.GnLibre", [s = server](const data::TServerAddress&) { return s; });
    con.ServerGUID = "{TEST-GNLIBRE}";
  }
  // The registry outlives the test and the server's methods point back at this fixture; a
  // registration left behind would call into a destroyed object.
  ~ServerCalls() override { data::UnregisterLocalServer("{TEST-GNLIBRE}"); }
};

// The statement goes as element 0 and its four values follow, typed as the
// server binds them; any status but 1 is success, and a refused first
// delete leaves the header's delete unsent.
TEST_F(ServerCalls, CleanUpSendsEachStatementWithItsTypedValuesAndOnlyStatusOneFails) {
  statuses = {2, 0};
  // The outer blank and tab must be gone and the letters raised by the time the values are sent.
  // 70000 does not fit in sixteen bits, so the session number has to travel as a 32-bit integer
  // while the company stays a small one.
  m.LimpiarLogErrores(&con, 3, 70000, " oper\t", "zgnlibre ");
  ASSERT_EQ(calls.size(), 2u);
  const char* const texts[] = {
      " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
      "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
      "UPPER(RTRIM(:PST_COD_PROG))) ",
      " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
      "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
      "UPPER(RTRIM(:PST_COD_PROG))) "};
  // The detail rows are deleted first and their header second; the two statements differ only in
  // the table.
  for (size_t i = 0; i < 2; ++i) {
    const auto& v = calls[i].values;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].AsString(), texts[i]);
    EXPECT_EQ(v[1].VarType(), rtl::varSmallint);
    EXPECT_EQ(v[1].AsInteger(), 3);
    EXPECT_EQ(v[2].VarType(), rtl::varInteger);
    EXPECT_EQ(v[2].AsInteger(), 70000);
    EXPECT_EQ(v[3].AsString(), "OPER");
    EXPECT_EQ(v[4].AsString(), "ZGNLIBRE");
  }

  calls.clear();
  statuses = {1};
  try {
    m.LimpiarLogErrores(&con, 3, 5, "OPER", "ZGNLIBRE");
    // This records the failure without leaving the test, so the later cases still run.
    ADD_FAILURE() << "status 1 is a failure";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Error al Borrar el Detalle del Log de Errores: sin permiso");
  }
  // One call only: the header's delete was not sent after the first one failed.
  EXPECT_EQ(calls.size(), 1u);

  calls.clear();
  // Now the first delete passes and the second fails. The message names the log and not its
  // detail, which tells the caller how far the clean-up came: the detail is already gone.
  statuses = {0, 1};
  try {
    m.LimpiarLogErrores(&con, 3, 5, "OPER", "ZGNLIBRE");
    ADD_FAILURE() << "status 1 is a failure";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "Error al Borrar el Log de Errores: sin permiso");
  }

  calls.clear();
  statuses = {-1};
  m.LimpiarRegistroProc(&con, 3, 9, " oper", "zgnlibre");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].values[0].AsString(),
            " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND        "
            "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ");
  // Unlike the log's clean-up, this one sends the user and the program untouched. The statement
  // compares in capitals but does not trim, so outer blanks count.
  EXPECT_EQ(calls[0].values[3].AsString(), " oper");
  EXPECT_EQ(calls[0].values[4].AsString(), "zgnlibre");
  statuses = {1};
  EXPECT_THROW(m.LimpiarRegistroProc(&con, 3, 9, "OPER", "ZGNLIBRE"), rtl::Exception);

  // A call the server cannot take reaches the caller as the server raised it.
  data::RegisterLocalServer("{TEST-GNLIBRE-BARE}", "Test.Bare",
                            [](const data::TServerAddress&) { return std::make_shared<data::TInProcessServer>(); });
  data::TDCOMConnection other;
  other.ServerGUID = "{TEST-GNLIBRE-BARE}";
  // This server has no methods. The error must keep its own type and not be turned into one of the
  // clean-up's messages.
  EXPECT_THROW(m.LimpiarLogErrores(&other, 3, 5, "OPER", "ZGNLIBRE"), data::EOleException);
  data::UnregisterLocalServer("{TEST-GNLIBRE-BARE}");
}

TEST_F(ServerCalls, DiviPolSendsNullsAsAByteZeroAndWritesTheTextsBack) {
  data::TClientDataSet ds;
  data::NewField<data::TStringField>(&ds, "", &ds, "PAIS", 40);
  data::NewField<data::TStringField>(&ds, "", &ds, "MPIO", 40);
  ds.CreateDataSet();
  // The fields can be written only while the dataset is inserting or editing a record.
  ds.Append();
  answer = Variant::ArrayOf({Variant("COLOMBIA"), Variant::Null()});
  // An old text is put in first, to show that a null answer overwrites it with an empty one
  // instead of skipping the field.
  ds.FieldByName("MPIO")->SetAsString("antes");
  // Three codes go out but only two fields are named: the two lists need not have the same length.
  std::vector<Variant> values = {Variant(int16_t{170}), Variant(int32_t{5}), Variant::Null()};
  std::vector<std::string> fields = {"PAIS", "MPIO"};
  m.DiviPol(&con, &ds, values, fields);
  ASSERT_EQ(calls.size(), 1u);
  const auto& sent = calls[0].values;
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].VarType(), rtl::varSmallint);
  EXPECT_EQ(sent[0].AsInteger(), 170);
  EXPECT_EQ(sent[1].AsInteger(), 5);
  // The null is the only value whose type changes; the other codes keep the types they were given.
  EXPECT_EQ(sent[2].VarType(), rtl::varByte);
  EXPECT_EQ(sent[2].AsInteger(), 0);
  EXPECT_EQ(ds.FieldByName("PAIS")->AsString(), "COLOMBIA");
  EXPECT_EQ(ds.FieldByName("MPIO")->AsString(), "");  // a null text

  // No field names: the server is still asked and nothing is set.
  ds.FieldByName("PAIS")->SetAsString("igual");
  // The server answers with the same texts as before, but without names there is nowhere to put
  // them.
  m.DiviPol(&con, &ds, values, {});
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(ds.FieldByName("PAIS")->AsString(), "igual");

  // Any status but 0 fails with the server's text alone; the dataset is untouched.
  statuses = {2};
  try {
    m.DiviPol(&con, &ds, values, fields);
    ADD_FAILURE() << "status 2 is a failure here";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message, "códigos no válidos");
  }
  EXPECT_EQ(ds.FieldByName("PAIS")->AsString(), "igual");
}

}  // namespace
