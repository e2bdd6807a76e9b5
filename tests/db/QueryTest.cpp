// The connection and query components, run against every driver of the build.
#include <gtest/gtest.h>

#include "platform/db/ADQuery.h"
#include "tests/db/DbTestContext.h"

using namespace db;
using dbtest::DriverContext;
using rtl::Variant;

namespace {

// Gives each test a fresh database and a configured but unopened TADConnection; the first
// statement opens it. Components made through owner live until the fixture object goes, while
// TearDown closes the connection before the context that provides its database.
class QueryTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Any parameter other than SQLite selects the PostgreSQL context.
    ctx = GetParam() == "SQLite" ? dbtest::MakeSQLiteContext() : dbtest::MakePgContext();
    std::string why = ctx->Unavailable();
    // A skip returns from SetUp here, the test body does not run and con stays null, which is why
    // TearDown tests it.
    if (!why.empty()) GTEST_SKIP() << why;
    ctx->Open().reset();  // makes the fresh database (or schema)
    con = owner.Create<TADConnection>("DBGnLibre");
    // Held in a local so the parameters outlive the loop; ranging over Items() of a temporary
    // could leave it reading a destroyed object.
    const TDbParams params = ctx->Params();
    for (const auto& [k, v] : params.Items()) con->Params().Set(k, v);
    con->SetDriverName(ctx->DriverId);
  }
  void TearDown() override {
    if (con) con->Close();
    if (ctx) ctx->Close();
  }
  // Each entry of lines becomes one line of the SQL text. The query belongs to owner, so callers
  // need not delete it, and nothing is opened here.
  TADQuery* NewQuery(const std::string& name, std::initializer_list<const char*> lines) {
    auto* q = owner.Create<TADQuery>(name);
    q->SetConnection(con);
    for (const char* l : lines) q->SQL().Add(l);
    return q;
  }
  // The log table of the library, with the flags its cached query declares.
  void MakeLog() {
    // The unique pair of COD_EMPR and COD_USUA lets a test make one chosen insert fail; ACT_HORA
    // and TXT_ERRO are nullable, so rows may leave them out.
    con->ExecSQL("CREATE TABLE GN_DLOGE (RMT_ERRO " + ctx->AutoIncrement +
                 ", COD_EMPR SMALLINT NOT NULL, COD_USUA CHAR(8) NOT NULL, ACT_HORA TIMESTAMP, TXT_ERRO TEXT, "
                 "UNIQUE (COD_EMPR, COD_USUA))");
  }
  // WHERE 1 = 0 fetches no rows but still describes the columns, so q opens empty and ready for
  // appends. The fields are created by hand before Open because their flags steer the generated
  // statements: RMT_ERRO lacks pfInUpdate and is therefore not written, leaving its number to the
  // database, while all three flagged fields take part in finding a row.
  TADQuery* CachedLog() {
    TADQuery* q = NewQuery("QryInsGnDlogeCache",
                           {"SELECT RMT_ERRO, COD_EMPR, COD_USUA, ACT_HORA, TXT_ERRO", "FROM GN_DLOGE", "WHERE 1 = 0"});
    q->CachedUpdates = true;
    auto* id = data::NewField<TADAutoIncField>(&owner, "", q, "RMT_ERRO");
    id->ProviderFlags = data::pfInWhere | data::pfInKey;
    auto* emp = data::NewField<data::TSmallintField>(&owner, "", q, "COD_EMPR");
    emp->ProviderFlags = data::pfInUpdate | data::pfInWhere | data::pfInKey;
    auto* usu = data::NewField<data::TStringField>(&owner, "", q, "COD_USUA", 8);
    usu->SetFixedChar(true);
    usu->ProviderFlags = data::pfInUpdate | data::pfInWhere | data::pfInKey;
    data::NewField<data::TDateTimeField>(&owner, "", q, "ACT_HORA");
    data::NewField<data::TMemoField>(&owner, "", q, "TXT_ERRO");
    return q;
  }
  // Counts through a separate query on the same connection, so it sees what has reached the table
  // and not the changes still cached in another query. The text of where is appended as it stands
  // and must bring its own WHERE. The helper query is deleted at once rather than piling up in
  // owner.
  int64_t Count(const std::string& where = "") {
    auto* q = NewQuery("", {});
    q->SQL().SetText("SELECT COUNT(*) AS CONTEO FROM GN_DLOGE " + where);
    q->Open();
    int64_t n = q->FieldByName("CONTEO")->AsLargeInt();
    delete q;
    return n;
  }

  // Members are destroyed in reverse order, so owner and its components go before ctx.
  std::unique_ptr<DriverContext> ctx;
  rtl::TComponent owner;
  TADConnection* con = nullptr;
};

TEST_P(QueryTest, ConnectsOnFirstUseAndRunsItsSetUpAfterEveryConnect) {
  std::vector<std::string> log;
  // The connection is already usable inside the handler: ExecSQL here does not connect again, or
  // log would hold more than its two entries.
  con->AfterConnect = [&](rtl::TObject* sender) {
    auto* c = static_cast<TADConnection*>(sender);
    log.push_back("AfterConnect " + rtl::UpperCase(c->DriverName()));
    // The reconnect below meets a table that exists, hence IF NOT EXISTS.
    c->ExecSQL("CREATE TABLE IF NOT EXISTS T_SET (N INTEGER)");
  };
  EXPECT_FALSE(con->Connected());
  TADQuery* ins = NewQuery("QryIns", {"INSERT INTO T_SET VALUES (:N)"});
  ins->ParamByName("N").SetAsInteger(5);
  ins->ExecSQL();  // opens the connection, whose handler makes the table
  EXPECT_TRUE(con->Connected());
  EXPECT_EQ(ins->RowsAffected(), 1);
  TADQuery* sel = NewQuery("QrySel", {"SELECT N FROM T_SET"});
  sel->Open();
  con->Close();  // closes its queries too
  EXPECT_FALSE(sel->Active());
  // Reconnects by itself; the row inserted before the Close is still there, so one row changes.
  EXPECT_EQ(con->ExecSQL("UPDATE T_SET SET N = N + 1"), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"AfterConnect " + rtl::UpperCase(ctx->DriverId),
                                           "AfterConnect " + rtl::UpperCase(ctx->DriverId)}));
  // A failing set-up statement reaches the caller that opened the connection.
  con->Close();
  // The Close above matters: the handler runs only on connecting, so over an open connection sel
  // would open without meeting the bad statement.
  con->AfterConnect = [](rtl::TObject* sender) { static_cast<TADConnection*>(sender)->ExecSQL("SET NOTHING"); };
  EXPECT_THROW(sel->Open(), rtl::EDatabaseError);
}

TEST_P(QueryTest, ParametersAreBoundAndRowsComeBackAsTypedFields) {
  con->ExecSQL(
      "CREATE TABLE BI_EMPLE (COD_EMPL INTEGER, COD_EMPR SMALLINT, NOM_EMPL VARCHAR(60), TIP_DOCU CHAR(2), "
      "SUE_BASI DOUBLE PRECISION, FEC_INGR TIMESTAMP, BIG_NUM BIGINT, NOTAS TEXT, FOTO " + ctx->BlobType + ")");
  TADQuery* ins = NewQuery("QryIns", {"INSERT INTO BI_EMPLE VALUES (:COD, :EMP, :NOM, :TIP,",
                                      "  :SUE, :FEC, :BIG, :NOT, :FOTO)"});
  ASSERT_EQ(ins->ParamsCount(), 9);
  // Pasted into the SQL text, this would end the literal and delete the rows. Coming back
  // unchanged in NOM_EMPL shows that it travelled as a value.
  const std::string hostile = "O'Hara'); DELETE FROM BI_EMPLE; --";
  ins->ParamByName("cod").SetAsInteger(7);
  ins->ParamByName("EMP").SetAsSmallInt(70001);  // low 16 bits: 4465
  ins->ParamByName("NOM").SetAsString(hostile);
  ins->ParamByName("TIP").SetAsString("C");
  ins->ParamByName("SUE").SetAsFloat(1234.5);
  ins->ParamByName("FEC").SetAsDateTime(45000.75);
  ins->ParamByName("BIG").SetAsLargeInt(int64_t{1} << 40);
  ins->ParamByName("NOT").SetAsMemo("l1\r\nl2");
  // The length is given because the first byte is zero, where a plain C string would end.
  ins->ParamByName("FOTO").SetAsBlob(std::string("\x00\xff", 2));
  ins->ExecSQL();
  // EMP is not cleared and keeps 4465, so this second row, null elsewhere except for COD, also
  // passes the filter of the query below.
  ins->ParamByName("COD").SetAsInteger(8);
  for (const char* n : {"NOM", "TIP", "SUE", "FEC", "BIG", "NOT", "FOTO"}) ins->ParamByName(n).Clear();
  ins->ExecSQL();

  TADQuery* q = NewQuery("QryBiEmple", {"SELECT * FROM BI_EMPLE", "WHERE COD_EMPR = :P_EMPR", "ORDER BY COD_EMPL"});
  q->ParamByName("P_EMPR").SetAsInteger(4465);
  q->Open();
  ASSERT_EQ(q->RecordCount(), 2);
  // TIP_DOCU went in as one character and returns padded to the two of CHAR(2); BIG_NUM is 2 to
  // the 40th, too large for 32 bits. FEC_INGR is missing here because it is compared with a
  // tolerance.
  struct Want {
    const char* field;
    const char* cls;
    std::string text;
  } want[] = {
      {"COD_EMPL", "TIntegerField", "7"},  {"COD_EMPR", "TSmallintField", "4465"},
      {"NOM_EMPL", "TStringField", hostile}, {"TIP_DOCU", "TStringField", "C "},
      {"SUE_BASI", "TFloatField", "1234.5"}, {"BIG_NUM", "TLargeintField", "1099511627776"},
      {"NOTAS", "TMemoField", "l1\r\nl2"},  {"FOTO", "TBlobField", std::string("\x00\xff", 2)},
  };
  for (const auto& w : want) {
    EXPECT_EQ(q->FieldByName(w.field)->ClassName(), w.cls) << w.field;
    EXPECT_EQ(q->FieldByName(w.field)->AsString(), w.text) << w.field;
  }
  EXPECT_EQ(q->FieldByName("NOM_EMPL")->Size, 60);
  // One millionth of a day is about 0.09 seconds, room for rounding in the stored time.
  EXPECT_NEAR(q->FieldByName("FEC_INGR")->AsDateTime(), 45000.75, 1e-6);
  q->Next();
  EXPECT_TRUE(q->FieldByName("NOM_EMPL")->IsNull());
  EXPECT_TRUE(q->FieldByName("FOTO")->IsNull());

  // New lines, new parameters; a name that stays keeps its type and value.
  q->Close();
  q->SQL().Clear();
  q->SQL().Add("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = :P_EMPR AND NOM_EMPL = :P_NOM");
  EXPECT_EQ(q->ParamByName("P_EMPR").AsInteger(), 4465);
  q->ParamByName("P_NOM").SetAsString(hostile);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 1);
  // A parameter never given a value or a type is an error, not a silent null.
  q->Close();
  q->SQL().SetText("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPL = :P_UNSET");
  EXPECT_THROW(q->Open(), rtl::EDatabaseError);
  // After the failed Open, the field of the earlier result can no longer be reached.
  EXPECT_THROW(q->FieldByName("COD_EMPL"), rtl::EDatabaseError);
}

TEST_P(QueryTest, CachedRowsAreAppliedAndTheDatabaseNumbersThem) {
  MakeLog();
  TADQuery* q = CachedLog();
  q->Open();
  EXPECT_TRUE(q->IsEmpty());
  for (int i = 0; i < 3; ++i) {
    q->Append();
    q->FieldByName("COD_EMPR")->SetAsInteger(1);
    q->FieldByName("COD_USUA")->SetAsString("USU" + std::to_string(i));
    q->FieldByName("ACT_HORA")->SetAsDateTime(45000);
    q->FieldByName("TXT_ERRO")->SetAsString("línea " + std::to_string(i));
    q->Post();
  }
  EXPECT_EQ(q->ChangeCount(), 3);
  EXPECT_EQ(Count(), 0);  // nothing sent yet
  EXPECT_EQ(q->ApplyUpdates(-1), 0);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(q->ChangeCount(), 3);  // the change log stays until CommitUpdates
  EXPECT_EQ(q->ApplyUpdates(-1), 0);
  EXPECT_EQ(Count(), 3);  // an applied change is not sent again
  q->CommitUpdates();
  EXPECT_FALSE(q->UpdatesPending());

  // The numbers the database gave are those of the rows.
  TADQuery* check = NewQuery("QryCheck", {"SELECT RMT_ERRO, COD_USUA FROM GN_DLOGE ORDER BY RMT_ERRO"});
  check->Open();
  // The cached rows were appended without a number, so equality shows that applying wrote the
  // generated values back into them.
  for (q->First(); !q->Eof(); q->Next()) {
    ASSERT_TRUE(check->Locate("COD_USUA", q->FieldByName("COD_USUA")->AsString()));
    EXPECT_EQ(check->FieldByName("RMT_ERRO")->AsInteger(), q->FieldByName("RMT_ERRO")->AsInteger());
  }
  q->Edit();
  EXPECT_THROW(q->FieldByName("RMT_ERRO")->SetAsInteger(1), rtl::EDatabaseError);  // read-only
  q->Cancel();
}

TEST_P(QueryTest, RowsOfFieldsMadeFromTheColumnsLeaveDefaultsToTheDatabase) {
  con->ExecSQL("CREATE TABLE T_DEF (ID " + ctx->AutoIncrement + ", EST CHAR(1) DEFAULT 'A' NOT NULL, TXT VARCHAR(9))");
  TADQuery* q = NewQuery("QryDef", {"SELECT ID, EST, TXT FROM T_DEF WHERE 1 = 0"});
  q->CachedUpdates = true;
  q->Open();
  // Nulls are left out of the INSERT; sent explicitly, a null EST would break NOT NULL instead of
  // taking the default 'A'. The second, empty record has no value for any column.
  q->AppendRecord({Variant(), Variant(), "uno"});
  q->AppendRecord({});
  EXPECT_EQ(q->ApplyUpdates(0), 0) << (q->UpdateErrors().empty() ? "" : q->UpdateErrors()[0]);
  TADQuery* all = NewQuery("QryAll", {"SELECT ID, EST, TXT FROM T_DEF ORDER BY ID"});
  all->Open();
  ASSERT_EQ(all->RecordCount(), 2);
  EXPECT_EQ(all->FieldByName("EST")->AsString(), "A");
  EXPECT_EQ(all->FieldByName("TXT")->AsString(), "uno");
  all->Next();
  EXPECT_TRUE(all->FieldByName("TXT")->IsNull());
  EXPECT_GT(all->FieldByName("ID")->AsInteger(), 0);
}

TEST_P(QueryTest, FailedChangesStayInTheLogAndAMaximumErrorCountUndoesTheBatch) {
  MakeLog();
  TADQuery* q = CachedLog();
  q->Open();
  auto add = [&](int emp, const char* usu) {
    q->Append();
    q->FieldByName("COD_EMPR")->SetAsInteger(emp);
    q->FieldByName("COD_USUA")->SetAsString(usu);
    q->Post();
  };
  add(1, "ANA");
  add(1, "ANA");  // breaks the unique key
  add(1, "EVA");
  // The first ANA goes in before the second fails, and is then taken back with the batch.
  EXPECT_EQ(q->ApplyUpdates(0), 1);  // more than none failed: nothing stays
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(q->ChangeCount(), 3);
  ASSERT_EQ(q->UpdateErrors().size(), 1u);

  EXPECT_EQ(q->ApplyUpdates(-1), 1);  // no limit: every change is tried, the good ones go in
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(q->ChangeCount(), 3);
  EXPECT_EQ(q->ApplyUpdates(-1), 1);  // only the failed one is offered again
  EXPECT_EQ(Count(), 2);

  // Once the bad row is put right it goes in too.
  q->Last();
  // The rows stand as ANA, ANA, EVA, so one step back from the last is the failed duplicate.
  q->Prior();
  q->Edit();
  q->FieldByName("COD_USUA")->SetAsString("LUIS");
  q->Post();
  EXPECT_EQ(q->ApplyUpdates(-1), 0);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Count("WHERE RTRIM(COD_USUA) = 'LUIS'"), 1);
}

TEST_P(QueryTest, EditedAndDeletedRowsBecomeUpdatesAndDeletesByKey) {
  MakeLog();
  con->ExecSQL("INSERT INTO GN_DLOGE (COD_EMPR, COD_USUA, TXT_ERRO) VALUES (1, 'ANA', 'a')");
  con->ExecSQL("INSERT INTO GN_DLOGE (COD_EMPR, COD_USUA, TXT_ERRO) VALUES (1, 'EVA', 'e')");
  // Same user under another COD_EMPR: a statement keyed on COD_USUA alone would touch this row
  // too.
  con->ExecSQL("INSERT INTO GN_DLOGE (COD_EMPR, COD_USUA, TXT_ERRO) VALUES (2, 'ANA', 'x')");
  TADQuery* q = CachedLog();
  // Only the text is replaced; the fields declared by CachedLog stay and now receive real rows.
  q->SQL().SetText("SELECT RMT_ERRO, COD_EMPR, COD_USUA, ACT_HORA, TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = :E");
  q->ParamByName("E").SetAsSmallInt(1);
  q->Open();
  ASSERT_EQ(q->RecordCount(), 2);
  ASSERT_TRUE(q->Locate("COD_USUA", "ANA"));
  q->Edit();
  q->FieldByName("TXT_ERRO")->SetAsString("a\r\nmás");
  q->Post();
  ASSERT_TRUE(q->Locate("COD_USUA", "EVA"));
  q->Delete();
  q->Append();  // appended and deleted before applying: nothing to send
  q->FieldByName("COD_EMPR")->SetAsInteger(1);
  q->FieldByName("COD_USUA")->SetAsString("TMP");
  q->Post();
  q->Delete();
  // The edit of ANA and the delete of EVA.
  EXPECT_EQ(q->ChangeCount(), 2);
  EXPECT_EQ(q->ApplyUpdates(), 0);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Count("WHERE RTRIM(COD_USUA) = 'EVA'"), 0);
  TADQuery* check = NewQuery("QryCheck", {"SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 1"});
  check->Open();
  EXPECT_EQ(check->FieldByName("TXT_ERRO")->AsString(), "a\r\nmás");

  // A row that someone else removed in the meantime is an error, not a silent success.
  q->CommitUpdates();
  con->ExecSQL("DELETE FROM GN_DLOGE WHERE COD_EMPR = 1");
  q->First();
  q->Edit();
  q->FieldByName("TXT_ERRO")->SetAsString("late");
  q->Post();
  EXPECT_EQ(q->ApplyUpdates(), 1);
  EXPECT_TRUE(q->UpdatesPending());
}

TEST_P(QueryTest, ARowChangedAgainAfterItsChangeWentInIsSentAgain) {
  MakeLog();
  TADQuery* q = CachedLog();
  q->Open();
  auto add = [&](const char* usu) {
    q->Append();
    q->FieldByName("COD_EMPR")->SetAsInteger(1);
    q->FieldByName("COD_USUA")->SetAsString(usu);
    q->Post();
  };
  add("ANA");
  add("EVA");
  ASSERT_EQ(q->ApplyUpdates(0), 0);
  ASSERT_TRUE(q->Locate("COD_USUA", "EVA"));
  q->Edit();
  q->FieldByName("TXT_ERRO")->SetAsString("otra vez");
  q->Post();
  add("TMP");
  add("LUIS");
  ASSERT_TRUE(q->Locate("COD_USUA", "TMP"));
  q->Delete();  // an insert in the middle of the log, never sent
  // The two inserts already sent still count, as CommitUpdates was not called; with them stand the
  // edit of EVA and the insert of LUIS.
  EXPECT_EQ(q->ChangeCount(), 4);
  EXPECT_EQ(q->ApplyUpdates(0), 0);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Count("WHERE TXT_ERRO = 'otra vez'"), 1);

  ASSERT_TRUE(q->Locate("COD_USUA", "EVA"));
  q->Delete();  // its edit went in: the delete is a change of its own
  ASSERT_TRUE(q->Locate("COD_USUA", "LUIS"));
  q->Edit();
  // COD_USUA is a key field, so the row must be found by the value last sent, LUIS, while LUISA is
  // written.
  q->FieldByName("COD_USUA")->SetAsString("LUISA");
  q->Post();
  // The four from before, the delete of EVA and the edit of LUIS.
  EXPECT_EQ(q->ChangeCount(), 6);
  EXPECT_EQ(q->ApplyUpdates(0), 0);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Count("WHERE RTRIM(COD_USUA) IN ('EVA', 'LUIS')"), 0);
  EXPECT_EQ(Count("WHERE RTRIM(COD_USUA) = 'LUISA'"), 1);
}

TEST_P(QueryTest, TransactionsOfTheConnection) {
  con->ExecSQL("CREATE TABLE T_TX (N INTEGER)");
  con->StartTransaction();
  EXPECT_TRUE(con->InTransaction());
  con->ExecSQL("INSERT INTO T_TX VALUES (1)");
  con->Rollback();
  con->TxIsolation = TIsolationLevel::Serializable;
  con->StartTransaction();
  con->ExecSQL("INSERT INTO T_TX VALUES (:N)", {int64_t{2}});
  // Cached changes inside the caller's transaction go with it.
  TADQuery* q = NewQuery("QryTx", {"SELECT N FROM T_TX WHERE 1 = 0"});
  q->CachedUpdates = true;
  q->Open();
  q->AppendRecord({3});
  EXPECT_EQ(q->ApplyUpdates(), 0);
  EXPECT_TRUE(con->InTransaction());
  con->Commit();
  TADQuery* all = NewQuery("QryAll", {"SELECT N FROM T_TX ORDER BY N"});
  all->Open();
  // The 1 was rolled back; 2 and the cached 3 were committed together.
  EXPECT_EQ(all->RecordCount(), 2);
  EXPECT_EQ(all->FieldByName("N")->AsInteger(), 2);
}

// The generator names the tests after their driver; gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Drivers, QueryTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

TEST(ADConnection, ADriverThisBuildLacksNamesItsDialectAndRefusesToConnect) {
  rtl::TComponent owner;
  for (const char* id : {"MSSQL", "ORA"}) {
    auto* con = owner.Create<TADConnection>(std::string("Db") + id);
    con->Params().Set("SERVER", "srv-nomina");
    con->Params().Set("DATABASE", "ZENVAR");
    con->Params().Set("USER_NAME", "ZENVAR");
    con->Params().Set("PASSWORD", "Zx-9secret");
    con->SetDriverName(id);
    // A driver the build lacks is accepted here, and the refusal comes only on opening.
    EXPECT_EQ(con->DriverName(), id);
    auto* q = owner.Create<TADQuery>(std::string("Qry") + id);
    q->SetConnection(con);
    q->SQL().Add("SELECT 1");
    try {
      q->Open();
      ADD_FAILURE() << id << " connected";
    } catch (const EDbError& e) {
      EXPECT_NE(e.Message.find(id), std::string::npos) << e.Message;
      EXPECT_EQ(e.Message.find("Zx-9secret"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(con->Connected());
    EXPECT_EQ(con->Description().find("Zx-9secret"), std::string::npos);
  }
}

}  // namespace
