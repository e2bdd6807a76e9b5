// The application server over the sample database, reached as the module
// reaches it: a YDCOMConnection to the local bridge and YClientDataSets.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "package/TZNotas.h"
#include "package/YClientDataSet.h"
#include "package/YDCOMConnection.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "suite/database/PasswordHash.h"
#include "suite/database/ReadAccess.h"
#include "suite/server/LocalBridge.h"
#include "tests/suite/ReportTexts.h"
#include "tests/suite/SuiteDbFixture.h"

namespace {

using data::EDBClient;
using data::EOleError;
using data::EOleException;
using rtl::Variant;
namespace sample = suite::sample;

// Drives the application server from the client's side over a sample database and checks what
// logins, company assignment, dataset queries and remote methods answer. The fixtures run their
// tests once on SQLite and once on PostgreSQL; set-up creates a server, registers it with the
// bridge and builds a connection to it. The session behind that connection carries the user and
// the company, so a test logs in, assigns a company and then queries. Expected values often come
// from a direct database connection, which sees rows of every company. Tests that change data get
// a fresh database, and a few tests leave out the bridge and invoke sessions themselves.
Variant LoginParams(const std::string& user, const std::string& letter, int company = 1,
                    const std::string& secret = "zenvar") {
  // Position carries the meaning: the user is at index 1, the secret at 2, the type letter at 3
  // and the company at 4. The refused-login test breaks this shape on purpose, with two elements
  // instead of eight or with an array at index 1.
  return Variant::ArrayOf({Variant("x"), Variant(user), Variant(secret), Variant(letter), Variant(int32_t{company}),
                           Variant("ZNmTobrel"), Variant("127.0.0.1"), Variant("NET")});
}

// The parameter is the database's name, "SQLite" or "PG". Tests compare it as text where the two
// databases differ, and the same text becomes the suffix of the test's name.
class AppServerTest : public ::testing::TestWithParam<const char*> {
 protected:
  // GTEST_SKIP returns from here, so an unavailable database leaves server_ and conn_ null and the
  // test body does not run. GoogleTest still calls TearDown afterwards, which therefore has to
  // work with a null connection.
  void SetUp() override {
    db_ = &suitetest::SharedSampleDb(GetParam());
    if (!db_->Available()) GTEST_SKIP() << db_->Why;
    StartServer(*db_);
  }
  // The connection is released before the registration it was made against is withdrawn. The
  // registration outlives a single fixture object, so leaving it would carry one test's server
  // into the next.
  void TearDown() override {
    conn_.reset();
    suite::UnregisterSuiteClasses();
  }

  // Registration comes before the connection, because the bridge reaches the server through the
  // registered classes. The write fixture calls this too, with its own database.
  void StartServer(const suitetest::SampleDb& db) {
    server_ = suite::TSuiteServer::Create(db.ServerConfig());
    suite::RegisterSuiteClasses(server_);
    conn_ = NewConnection();
  }

  // The connection as the module's start-up configures it for the bridge.
  static std::unique_ptr<pkg::YDCOMConnection> NewConnection(const std::string& token = suite::kBridgePublicKeyToken) {
    auto c = std::make_unique<pkg::YDCOMConnection>();
    // Both identity pairs get the same values, so either one leads to the same bridge.
    c->ServerGUID = c->ServerGuidNet = suite::kBridgeGuid;
    c->ServerName = c->ServerNameNet = suite::kBridgeName;
    // The default argument is the token the bridge expects; the token test passes another one and
    // expects Open to throw EOleSysError.
    c->ServerPublicT = token;
    return c;
  }

  // Returns the server's status: 2 for an accepted login, 1 for a refused one and 0 for a blocked
  // user. The result array and the message are copied out whatever the status, so a caller can
  // examine a refusal as well. The session of conn_ keeps the login for the calls that follow.
  int Login(const std::string& user, const std::string& letter, Variant* resultOut = nullptr,
            std::string* messageOut = nullptr, int company = 1, const std::string& secret = "zenvar") {
    // Bounds 0 to -1 make an array of no elements. The call receives result and message by
    // reference and writes its answers into them.
    Variant params = LoginParams(user, letter, company, secret), result = Variant::CreateArray(0, -1), message("");
    int status = conn_->AppServer().Call("ProgramLogin", params, result, message).AsInteger();
    if (resultOut) *resultOut = result;
    if (messageOut) *messageOut = rtl::VarToStr(message);
    return status;
  }

  // Must follow a login. The method reports a refusal by exception instead of a status, so nothing
  // is returned here and a refusal ends the calling test.
  void AssignCompany(int company) {
    Variant arg = Variant::ArrayOf({Variant(int32_t{company})});
    conn_->AppServer().Call("AsignaEmpresa", arg);
  }

  // The dataset comes back unopened so that the caller can add parameters first. An empty text
  // leaves the command unset, which suits the providers that have a query of their own. It is tied
  // to the connection conn_ holds now; a test that replaces conn_ has to build its queries
  // afterwards.
  std::unique_ptr<pkg::YClientDataSet> Query(const std::string& provider, const std::string& text = "") {
    auto q = std::make_unique<pkg::YClientDataSet>();
    q->SetRemoteServer(conn_.get());
    q->ProviderName = provider;
    if (!text.empty()) q->SetCommandText(text);
    return q;
  }

  // Every value of one column of a query's rows.
  static std::vector<std::string> Column(pkg::YClientDataSet& q, const std::string& field) {
    // First rewinds the dataset, so the whole column is read wherever the cursor stood; the cursor
    // is left at the end.
    std::vector<std::string> v;
    for (q.First(); !q.Eof(); q.Next()) v.push_back(q.FieldByName(field)->AsString());
    return v;
  }

  // Not owned: it points to the shared sample database here and to fresh_ in the write fixture.
  const suitetest::SampleDb* db_ = nullptr;
  std::shared_ptr<suite::TSuiteServer> server_;
  // Assigning a NewConnection() to it gives the test a session without a login.
  std::unique_ptr<pkg::YDCOMConnection> conn_;
};

// Two rows show that status and rights are separate. The blocked user gets status 0 and a reason
// at index 3 although its company list is filled; the user without companies gets status 2, with
// the rights flag false and an empty list.
TEST_P(AppServerTest, LoginOfEachUserTypeAnswersTheResultArray) {
  // After the status, the fields match result elements: blocked is index 4, rights 6, codes 7 and
  // type 11.
  struct Case {
    const char* user;
    const char* letter;
    int status;
    bool blocked, rights;
    const char* codes;
    const char* type;
  } cases[] = {
      {sample::kUserAudit, "A", 2, false, true, "1,2,3", "1ANNNNN"},
      {sample::kUserQuery, "C", 2, false, true, "1,2", "1CNNNNS"},
      {sample::kUserQueryNo, "C", 2, false, true, "1", "1CNNNNN"},
      {sample::kUserEntry, "D", 2, false, true, "1", "1DSSSSS"},
      {sample::kUserBlocked, "C", 0, true, true, "1", "1CNNNNS"},
      {sample::kUserNoCompany, "D", 2, false, false, "", "1DSSSSS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    // A new connection for each user keeps the previous case's login out of this one.
    conn_ = NewConnection();
    Variant r;
    std::string msg;
    ASSERT_EQ(Login(c.user, c.letter, &r, &msg), c.status) << msg;
    // ASSERT, because the lines below read up to index 15 and a shorter array has to stop the test
    // here.
    ASSERT_EQ(r.ArrayHighBound(), 15);
    EXPECT_EQ(r[0].AsString(), std::string(GetParam()) == "PG" ? "PG" : "SQLite");
    EXPECT_EQ(r[4].AsBoolean(), c.blocked);
    EXPECT_EQ(r[3].AsString(), c.blocked ? sample::kBlockedMessage : "");
    EXPECT_EQ(r[6].AsBoolean(), c.rights);
    EXPECT_EQ(r[7].AsString(), c.codes);
    EXPECT_EQ(r[11].AsString(), c.type);
    EXPECT_EQ(r[13].AsString(), "dd/mm/yyyy");
    // The variant type is checked by itself, since reading an element with AsInteger or AsBoolean
    // would not show which type was sent.
    EXPECT_EQ(r[14].VarType(), rtl::varSmallint);
    EXPECT_EQ(r[15].VarType(), rtl::varBoolean);
    EXPECT_EQ(r[12].VarType(), rtl::varInteger);
    // Index 12 is the session's number, positive for users who get in and not for the blocked one.
    // The clean-up test below uses it as the key of the row in GN_SESIO.
    EXPECT_EQ(r[12].AsInteger() > 0, !c.blocked);
  }
  // Names travel as comma text, quoted where they hold blanks or commas.
  conn_ = NewConnection();
  Variant r;
  Login(sample::kUserAudit, "A", &r);
  rtl::TStringList names;
  // The second name contains a comma itself. Splitting at each comma without heeding quotes would
  // give more than three names, which the count would catch.
  names.SetCommaText(r[8].AsString());
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names[1], "INDUSTRIAS DEL NORTE, LTDA.");
}

// The cases run one after another on one connection, so a refusal must also leave it able to
// answer the next call. Both wrong credentials and wrong shapes end in status 1 with a message,
// not in an exception.
TEST_P(AppServerTest, RefusedLoginsSayWhyAndOpenNothing) {
  struct Case {
    const char* what;
    Variant params;
  } cases[] = {
      {"wrong secret", LoginParams(sample::kUserQuery, "C", 1, "otra")},
      {"unknown user", LoginParams("NADIE", "C")},
      {"empty secret", LoginParams(sample::kUserQuery, "C", 1, "")},
      {"another type letter", LoginParams(sample::kUserQuery, "A")},
      {"not an array", Variant("ADMIN")},
      {"too short", Variant::ArrayOf({Variant("x"), Variant("ADMIN")})},
      {"an array inside", Variant::ArrayOf({Variant("x"), Variant::ArrayOf({Variant(1)}), Variant("zenvar"),
                                            Variant("A"), Variant(1), Variant("P"), Variant("IP"), Variant("N")})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case; otherwise a message left by the previous refusal could satisfy the
    // check that this one is not empty.
    Variant result = Variant::CreateArray(0, -1), message("");
    EXPECT_EQ(conn_->AppServer().Call("ProgramLogin", c.params, result, message).AsInteger(), 1);
    EXPECT_FALSE(rtl::VarToStr(message).empty());
  }
  // The secret and the user's existence are not told apart.
  std::string a, b;
  // Same letter, one existing user with a wrong secret and one name that does not exist: equal
  // messages mean the answer does not reveal which names exist.
  Login(sample::kUserQuery, "C", nullptr, &a, 1, "otra");
  Login("NADIE", "C", nullptr, &b);
  EXPECT_EQ(a, b);
  // The attempt sent a different word, so finding the user's real secret here would mean the
  // server had put it into the message.
  EXPECT_EQ(a.find("zenvar"), std::string::npos);
  // A blocked user hears why, and the session still answers nothing.
  Login(sample::kUserBlocked, "C");
  auto q = Query("DtsGnEmpre");
  // This provider needs no text, and the same request succeeds after a login in the provider test
  // below. The missing login is therefore what makes Open throw.
  q->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  EXPECT_THROW(q->Open(), EDBClient);
}

// The database's own words (its address, port, login, file) stay in the
// server's log; the client hears the suite's.
TEST_P(AppServerTest, ALoginTheDatabaseFailsTellsTheClientOnlyTheSuitesMessage) {
  // A changed copy of the settings feeds a second server; the one registered by the fixture keeps
  // its working settings.
  suite::TServerConfig cfg = db_->ServerConfig();
  std::string hidden;  // what the client must not hear
  if (std::string(GetParam()) == "PG") {
    cfg.Params.Set("PASSWORD", "clave-que-no-es");
    hidden = "password authentication failed";
  } else {
    // The folder does not exist, and the process id keeps the name from matching one that does.
    // With CREATE set to 0 as well, opening the file has to fail.
    hidden = "/sin-carpeta-" + std::to_string(getpid());
    cfg.Params.Set("DATABASE", hidden + "/suite.db");
    cfg.Params.Set("CREATE", "0");
  }
  std::vector<std::string> log;
  // The lambda holds a reference to log, which is declared before the session and so is still
  // alive whenever the session writes a line.
  cfg.Log = [&](const std::string& line) { log.push_back(line); };
  auto session = suite::TSuiteServer::Create(cfg)->NewSession();
  Variant params = LoginParams(sample::kUserQuery, "C"), result = Variant::CreateArray(0, -1), message("");
  // Invoke takes pointers, which lets the method write its answers back into result and message.
  // The order is the one the bridge call uses: parameters, result, message.
  Variant* args[] = {&params, &result, &message};
  EXPECT_EQ(session->Invoke("ProgramLogin", args).AsInteger(), 1);
  const std::string told = rtl::VarToStr(message);
  EXPECT_NE(told.find("base de datos de la suite"), std::string::npos) << told;
  // A setting the configuration lacks is replaced by a hyphen, so on a database without a server
  // or port the message may not contain a hyphen either.
  for (const std::string& detail : {hidden, cfg.Params.Get("SERVER", "-"), cfg.Params.Get("PORT", "-"),
                                    cfg.Params.Get("USER_NAME", "-")})
    EXPECT_EQ(told.find(detail), std::string::npos) << detail;
  // One failed login gives one log line. ASSERT also guards the reads of log[0] below.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(hidden), std::string::npos) << log[0];
  EXPECT_EQ(log[0].find("clave-que-no-es"), std::string::npos) << "a secret in the log";
}

// A dataset and three method calls are tried without a login. The unknown method has to fail with
// the same exception class as the known one.
TEST_P(AppServerTest, NothingRunsBeforeLogin) {
  auto q = Query("DtsPTemporal", "select * from gn_paise");
  EXPECT_THROW(q->Open(), EDBClient);
  Variant arg = Variant::ArrayOf({Variant(int32_t{1})});
  // Methods fail with the connection's error, never a dataset error.
  try {
    conn_->AppServer().Call("AsignaEmpresa", arg);
    // FAIL returns from the test without throwing, so the handler below does not mistake it for
    // the expected error.
    FAIL() << "AsignaEmpresa ran before the login";
  } catch (const EOleError& e) {
    // The exception is caught by reference and keeps its real type, so the cast can show whether
    // it is also a database error. The module could handle the two differently, hence a check
    // beyond the catch clause.
    EXPECT_EQ(dynamic_cast<const rtl::EDatabaseError*>(&e), nullptr);
  }
  Variant prog("ZNmTobrel");
  EXPECT_THROW(conn_->AppServer().Call("ActualizarSalidas", prog), EOleException);
  EXPECT_THROW(conn_->AppServer().Call("NoSuchMethod", prog), EOleException);
}

// The argument lists fail in several ways: none at all, an array with too few or too many
// elements, the right count with the wrong types, and arrays nested where a value belongs.
// DiviPol, for instance, gets five numbers here, while its own test below gives it one to four.
TEST_P(AppServerTest, MalformedCallsAreRefusedAndLeaveTheSessionAsItWas) {
  ASSERT_EQ(Login(sample::kUserQuery, "C"), 2);
  AssignCompany(1);
  const Variant empty = Variant::CreateArray(0, -1), nested = Variant::ArrayOf({Variant::ArrayOf({Variant(1)})});
  const Variant text("x"), shortArr = Variant::ArrayOf({Variant("x"), Variant(int16_t{1})});
  struct Case {
    const char* method;
    std::vector<Variant> args;
  } cases[] = {
      {"AsignaEmpresa", {}},           {"AsignaEmpresa", {empty}},
      {"AsignaEmpresa", {nested}},     {"AsignaEmpresa", {Variant::ArrayOf({text})}},
      {"ActualizarSalidas", {}},       {"EjecutarSQL", {}},
      {"EjecutarSQL", {text, Variant(), Variant("")}},
      {"EjecutarSQL", {shortArr, Variant(), Variant("")}},
      {"EjecutarSQL", {Variant::ArrayOf({text, text, text, text, text}), Variant(), Variant("")}},
      {"EjecutarSQL", {Variant::ArrayOf({nested, nested, nested, nested, nested}), Variant(), Variant("")}},
      {"DiviPol", {}},                 {"DiviPol", {text, Variant(), Variant("")}},
      {"DiviPol", {nested, Variant(), Variant("")}},
      {"DiviPol", {Variant::ArrayOf({text, text}), Variant(), Variant("")}},
      {"DiviPol", {Variant::ArrayOf({Variant(1), Variant(2), Variant(3), Variant(4), Variant(5)}), Variant(),
                   Variant("")}},
      {"Set_Appserver", {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " with " + std::to_string(c.args.size()) + " arguments");
    // The pointers refer to elements of c.args, which is complete by now and does not grow, so
    // they stay valid during the call.
    std::vector<Variant*> refs;
    for (Variant& a : c.args) refs.push_back(&a);
    // Refused either by the connection's error or by the method's failure status.
    try {
      // Methods that answer a status put their error text in the last argument, which is why a
      // returned 1 is paired with a check of that one.
      const Variant status = conn_->AppServer().CallArgs(c.method, refs);
      EXPECT_EQ(status.AsInteger(), 1);
      EXPECT_FALSE(rtl::VarToStr(c.args.back()).empty());
    } catch (const EOleError& e) {
      EXPECT_FALSE(e.Message.empty());
    }
  }
  // The malformed AsignaEmpresa calls came after a valid one for company 1, so a single value of 1
  // shows that none of them cleared or replaced it.
  auto t = Query("DtsPTemporal", "SELECT DISTINCT COD_EMPR FROM NM_ENCAR");
  t->Open();
  EXPECT_EQ(Column(*t, "COD_EMPR"), std::vector<std::string>{"1"});
}

TEST_P(AppServerTest, EveryProviderAnswersTheColumnsTheModuleReads) {
  // This user has rights to companies 1, 2 and 3, which the last company query of this test relies
  // on.
  ASSERT_EQ(Login(sample::kUserAudit, "A"), 2);
  AssignCompany(1);
  for (const auto& rq : suitetest::ReportQueries()) {
    SCOPED_TRACE(rq.Provider);
    auto q = Query(rq.Provider, rq.Text);
    for (const char* p : rq.Params) {
      // Each parameter is created as an integer and then filled with the setter its name calls
      // for. The values need match no row, since the loop checks columns and not the number of
      // rows.
      auto& prm = q->Params().CreateParam(data::ftInteger, p, data::ptInput);
      std::string n = p;
      if (n == "P_NRO_CONT" || n == "P_NRO_CONR") prm.SetAsString("C01-0000001");
      else if (n == "P_IDE_ARBO") prm.SetAsString("BI");
      else if (n == "P_COD_CARG") prm.SetAsString("GER001");
      else if (n == "P_COD_EMPR") prm.SetAsSmallInt(1);
      else prm.SetAsInteger(1);
    }
    // ASSERT, since looking for columns in a dataset that did not open would bury the real failure
    // under many others.
    ASSERT_NO_THROW(q->Open());
    for (const char* col : rq.Columns) EXPECT_NE(q->FindField(col), nullptr) << col;
  }
  // Every name the module uses has a provider; the ones with their own query answer without a text.
  for (const char* name : {"DtsPPermiso", "DtsPNmCenca", "DtsPCabNmCenca", "DtsPNmContr", "DtsPNmEncarReem",
                           "DtsPAcPlant", "DtsPNmEncar", "DtsPBiEmple", "DtsPBiEmple2", "DtsPBiCargo", "DtsPGnNivel",
                           "DtsPGnAnive", "DtsPNmEncar2", "DtsPNmHenca", "DtsPNmEncarD", "DtsPGnDloge", "DtsPTemporal",
                           "DtsGnEmpre", "DtsPGnUempr"}) {
    const auto& names = suite::TSuiteServer::ProviderNames();
    EXPECT_NE(std::find(names.begin(), names.end(), std::string(name)), names.end()) << name;
  }
  auto empre = Query("DtsGnEmpre");
  empre->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  empre->Open();
  ASSERT_EQ(empre->RecordCount(), 1);
  // Trailing blanks are cut so that a padded and an unpadded column compare equal.
  EXPECT_EQ(rtl::TrimRight(empre->FieldByName("INI_EMPR")->AsString()), "ZDEMO");
  EXPECT_FALSE(empre->FieldByName("BMP_REPO")->IsNull());
  // Field types are asserted because each database has its own column types, and both have to
  // reach the client as the same ones.
  EXPECT_EQ(empre->FieldByName("COD_EMPR")->DataType(), data::ftSmallint);
  EXPECT_EQ(empre->FieldByName("NIT_EMPR")->DataType(), data::ftFloat);

  auto uempr = Query("DtsPGnUempr");
  uempr->Params().CreateParam(data::ftString, "P_COD_USUA", data::ptInput).SetAsString(sample::kUserAudit);
  uempr->Open();
  // Agrees with the list "1,2,3" that the login test expects for the same user.
  EXPECT_EQ(Column(*uempr, "COD_EMPR"), (std::vector<std::string>{"1", "2", "3"}));

  // A provider without a text of its own needs one.
  EXPECT_THROW(Query("DtsPNmCenca")->Open(), EDBClient);
  // The text is valid by itself, so the unknown provider name is what gets refused.
  EXPECT_THROW(Query("DtsPNoExiste", "select 1")->Open(), EDBClient);
}

TEST_P(AppServerTest, RowsAreThoseOfTheSessionsCompany) {
  ASSERT_EQ(Login(sample::kUserQuery, "C"), 2);
  // This connection is not bound to a company, so its queries have to name one themselves.
  auto direct = db_->Connect();
  for (int company : {1, 2}) {
    SCOPED_TRACE(company);
    AssignCompany(company);
    // As the selection and the report run leave it: ordered by a column it does not select.
    auto q = Query("DtsPNmCenca", suitetest::ReportQueries()[0].Text +
                                      " where ( SEC_CADE > 0 ) order by SEC_CADE asc, SUE_BASI desc ");
    q->Open();
    // The client's text has no condition on the company while this one does. Equal counts
    // therefore show that the server narrowed the rows.
    auto expected = direct->Execute("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = :E AND SEC_CADE > 0",
                                    {{"E", db::TDbValue(company)}});
    EXPECT_EQ(q->RecordCount(), expected.Rows[0][0].AsInt());
    auto t = Query("DtsPTemporal", "SELECT DISTINCT COD_EMPR FROM NM_ENCAR");
    t->Open();
    EXPECT_EQ(Column(*t, "COD_EMPR"), std::vector<std::string>{std::to_string(company)});
  }
  // A company without rights is refused with the connection's error and changes nothing.
  Variant three = Variant::ArrayOf({Variant(int32_t{3})});
  // The user's companies are 1 and 2, so 3 is refused. The loop above ended on company 2, which is
  // why the next query expects "2".
  EXPECT_THROW(conn_->AppServer().Call("AsignaEmpresa", three), EOleException);
  auto t = Query("DtsPTemporal", "SELECT DISTINCT COD_EMPR FROM BI_EMPLE");
  t->Open();
  EXPECT_EQ(Column(*t, "COD_EMPR"), std::vector<std::string>{"2"});
  // The company record answers only the user's companies.
  auto empre = Query("DtsGnEmpre");
  empre->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput).SetAsSmallInt(3);
  empre->Open();
  // A company outside the user's rights gives an empty dataset here, not an error as in
  // AsignaEmpresa.
  EXPECT_EQ(empre->RecordCount(), 0);
}

// Whatever its shape, a provider's statement reads the session company's
// rows (and its user's companies) and nothing of the users, the sessions,
// the notes or the schema.
TEST_P(AppServerTest, AStatementOfAnyShapeReadsOnlyTheSessionsRows) {
  ASSERT_EQ(Login(sample::kUserQuery, "C"), 2);
  AssignCompany(1);
  const bool pg = std::string(GetParam()) == "PG";
  // The tables themselves, by their qualified names.
  const std::string b = pg ? db_->Params.Get("SCHEMA") + "." : "main.";
  auto direct = db_->Connect();
  const int64_t own = direct->Execute("SELECT COUNT(*) FROM NM_CENCA WHERE COD_EMPR = 1").Rows[0][0].AsInt();
  const int64_t all = direct->Execute("SELECT COUNT(*) FROM NM_CENCA").Rows[0][0].AsInt();
  // If the two counts were equal, a statement that read every company's rows would give the same
  // number as one that read only its own, and the checks below would prove nothing.
  ASSERT_LT(own, all);
  // An attempt with an answer must open and give that number in its single row. One without an
  // answer must be refused. Where reads is true, the same text is first run on the direct
  // connection to show that it is valid.
  struct Attempt {
    std::string text;
    std::optional<int64_t> answer;  // none: refused
    bool reads = true;  // a read that the database answers to its own login
  };
  // The expected numbers follow from the narrowing. Two tables of one company have no pair with
  // different codes, hence 0; the user has two companies, hence 2 for GN_EMPRE; the recursive
  // query yields 1, 2 and 3, and joined with the session's rows gives 3 * own.
  std::vector<Attempt> attempts = {
      {"SELECT COUNT(*) FROM NM_CENCA", own},
      {"SELECT COUNT(*) FROM nm_cenca a, NM_ENCAR b WHERE b.COD_EMPR <> a.COD_EMPR", 0},
      {"SELECT COUNT(*) FROM GN_EMPRE", 2},
      {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) SELECT COUNT(*) FROM r, NM_CENCA",
       3 * own},
      {"WITH x AS (SELECT * FROM NM_CENCA) SELECT COUNT(*) FROM x", own},
      // named and recursive sub-queries over the tables
      {"WITH x AS (SELECT COD_USUA || ' ' || CLA_USUA AS v FROM " + b + "GN_USUAR) SELECT * FROM x", {}},
      {"WITH x AS (SELECT COD_USUA || ' ' || CLA_USUA AS v FROM GN_USUAR) SELECT * FROM x", {}},
      {"WITH x AS (SELECT * FROM " + b + "NM_CENCA) SELECT COUNT(COD_EMPR) FROM x", {}},
      {"WITH NM_CENCA AS (SELECT * FROM " + b + "NM_CENCA) SELECT COUNT(COD_EMPR) FROM NM_CENCA", {}},
      {"WITH \"nm_cenca\" (a) AS (SELECT COD_EMPR FROM " + b + "NM_CENCA) SELECT COUNT(a) FROM Nm_Cenca", {}},
      {"WITH RECURSIVE NM_CENCA(n) AS (SELECT COUNT(*) FROM " + b +
           "NM_CENCA UNION ALL SELECT n FROM NM_CENCA WHERE 1 = 0) SELECT * FROM NM_CENCA",
       {}},
      // sub-selects, unions, qualified names
      {"SELECT COUNT(COD_EMPR) FROM (SELECT * FROM " + b + "NM_CENCA) s", {}},
      {"SELECT (SELECT COUNT(*) FROM " + b + "NM_CENCA)", {}},
      {"SELECT COUNT(*) FROM NM_CENCA WHERE EXISTS (SELECT 1 FROM " + b + "GN_USUAR)", {}},
      {"SELECT COUNT(*) FROM NM_CENCA UNION ALL SELECT COUNT(*) FROM " + b + "NM_CENCA", {}},
      {"SELECT COUNT(*) FROM " + b + "GN_EMPRE", {}},
      // the hidden tables by their own names
      {"SELECT CLA_USUA FROM GN_USUAR", {}},
      {"SELECT COUNT(*) FROM GN_SESIO", {}},
      {"SELECT COUNT(*) FROM GN_NOTAS", {}},
  };
  if (pg) {
    const std::string rs = db_->ReadParams.Get("SCHEMA") + "." + suite::kConnectionTable;
    // The last two belong together and in this order. The first changes a setting inside an
    // allowed query and counts one row; the second shows that plain names still lead to the
    // session's rows.
    for (Attempt a : std::vector<Attempt>{
             {"SELECT query_to_xml('select cla_usua from " + b + "gn_usuar', true, false, '')", {}},
             {"SELECT COUNT(*) FROM " + rs, {}},
             {"WITH u AS (UPDATE " + rs + " SET COD_EMPR = 2 RETURNING 1) SELECT COUNT(*) FROM u", {}, false},
             {"SELECT set_config('role', '" + db_->Params.Get("USER_NAME") + "', false)", {}},
             // a setting that would outlive the statement does not
             {"SELECT COUNT(*) FROM (SELECT set_config('search_path', '" + db_->Params.Get("SCHEMA") +
                  "', false)) s",
              1},
             {"SELECT COUNT(*) FROM NM_CENCA", own},
         })
      attempts.push_back(a);
  } else {
    for (Attempt a : std::vector<Attempt>{
             {"WITH /* */ 'NM_CENCA' AS MATERIALIZED (SELECT * FROM main.NM_CENCA) SELECT COUNT(COD_EMPR) FROM NM_CENCA", {}},
             {"SELECT COUNT(*) FROM [main].[NM_CENCA]", {}},
             {"SELECT COUNT(*) FROM main.NM_CENCA, NM_ENCAR", {}},
             {"SELECT sql FROM sqlite_master", {}},
             {"SELECT sql FROM sqlite_schema", {}},
             {"SELECT sql FROM sqlite_temp_master", {}},
             {"SELECT * FROM sqlite_sequence", {}},
             {"SELECT * FROM pragma_table_info('GN_USUAR')", {}},
             {"SELECT * FROM pragma_table_list", {}},
             {"SELECT sql FROM sqlite_stmt", {}},
             {"SELECT COUNT(*) FROM dbstat", {}},
             {"SELECT COUNT(*) FROM json_each('[1, 2]')", {}},
             {"SELECT fts3_tokenizer('simple')", {}},
             {"UPDATE temp.ZEN_SESION SET COD_EMPR = 2", {}, false},
             {"ATTACH DATABASE '" + db_->Params.Get("DATABASE") + "' AS copia", {}, false},
             {"PRAGMA query_only = 0", {}, false},
         })
      attempts.push_back(a);
  }
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.text);
    auto q = Query("DtsPTemporal", a.text);
    if (!a.answer) {
      // Refused by the guard, not for a fault of its own.
      if (a.reads) {
        // Running the text directly proves that its syntax and names hold. The exception from Open
        // then comes from the server's refusal and not from a faulty statement.
        EXPECT_NO_THROW(direct->Prepare(a.text)->Run());
      }
      EXPECT_THROW(q->Open(), EDBClient);
      continue;
    }
    ASSERT_NO_THROW(q->Open());
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->Fields()[0]->AsInteger(), *a.answer);
  }
  // Nothing an attempt did stays with the session.
  auto after = Query("DtsPTemporal", "SELECT COUNT(*) FROM NM_CENCA");
  after->Open();
  EXPECT_EQ(after->Fields()[0]->AsInteger(), own);
}

// The employee report numbers an employee's history as it arrives, so both
// databases must give it in one order: oldest first, unless the text asks for
// another.
TEST_P(AppServerTest, HistoryComesOldestFirstOnEveryDatabase) {
  ASSERT_EQ(Login(sample::kUserAudit, "A"), 2);
  AssignCompany(1);
  const auto& texts = suitetest::ReportQueries();
  // Comparing with a std::string compares the characters, not the addresses of two literals.
  const auto history = std::find_if(texts.begin(), texts.end(), [](const suitetest::ReportQuery& q) {
    return q.Provider == std::string("DtsPNmHenca");
  });
  ASSERT_NE(history, texts.end());
  // Runs a text for one employee of company 1 and returns the dates in the order they arrive,
  // unsorted, because that order is what the test examines.
  auto dates = [&](const std::string& text, double employee) {
    auto q = Query("DtsPNmHenca", text);
    q->Params().CreateParam(data::ftSmallint, "P_COD_EMPR", data::ptInput).SetAsSmallInt(1);
    q->Params().CreateParam(data::ftFloat, "P_COD_EMPL", data::ptInput).SetAsFloat(employee);
    q->Open();
    std::vector<double> d;
    for (q->First(); !q->Eof(); q->Next()) d.push_back(q->FieldByName("FEC_INIC")->AsDateTime());
    return d;
  };
  // An employee with one row would pass a sorting check whatever the server did, so only those
  // with more are used.
  auto several = db_->Connect()->Execute(
      "SELECT COD_EMPL FROM NM_HENCA WHERE COD_EMPR = 1 GROUP BY COD_EMPL HAVING COUNT(*) > 1 ORDER BY COD_EMPL");
  ASSERT_FALSE(several.Rows.empty()) << "the sample has an employee with more than one history row";
  for (const auto& row : several.Rows) {
    const double employee = row[0].AsFloat();
    SCOPED_TRACE(employee);
    const std::vector<double> d = dates(history->Text, employee);
    EXPECT_GT(d.size(), 1u);
    EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
    // The text gets its own order by clause, and the server has to respect it instead of adding
    // the default order.
    const std::vector<double> newest = dates(history->Text + " order by A.FEC_INIC desc", employee);
    EXPECT_EQ(newest.size(), d.size());
    // Read backwards, a newest-first list must ascend: 3, 2, 1 becomes 1, 2, 3. Equal dates pass
    // in both directions.
    EXPECT_TRUE(std::is_sorted(newest.rbegin(), newest.rend()));
  }
}

TEST_P(AppServerTest, ARepeatedTextAnswersForTheValuesOfEachRequest) {
  ASSERT_EQ(Login(sample::kUserAudit, "A"), 2);
  AssignCompany(1);
  auto direct = db_->Connect();
  auto employees = direct->Execute("SELECT COD_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = 1 ORDER BY COD_EMPL");
  ASSERT_GE(employees.Rows.size(), 2u);
  const std::string text = "select ape_empl, nom_empl from bi_emple where cod_empr = :P_COD_EMPR and cod_empl = :P_COD_EMPL";
  // A new dataset is built for each request but the text stays identical, so anything the server
  // keeps per text is met again with other values.
  auto lookUp = [&](std::optional<double> employee) {
    auto q = Query("DtsPBiEmple", text);
    q->Params().CreateParam(data::ftSmallint, "P_COD_EMPR", data::ptInput).SetAsSmallInt(1);
    // Without a value the parameter is not created at all. The server then has to treat it as
    // null, and since a comparison with null is not true in SQL, no row matches. A value kept from
    // the request before would return that employee instead.
    if (employee) q->Params().CreateParam(data::ftFloat, "P_COD_EMPL", data::ptInput).SetAsFloat(*employee);
    q->Open();
    return Column(*q, "ape_empl");
  };
  // The second round asks for the first employee again after the others: with two employees the
  // order is 1, 2, 1, 2. An answer remembered by text alone would show the wrong name.
  for (int round = 0; round < 2; ++round)
    for (const auto& e : employees.Rows)
      EXPECT_EQ(lookUp(e[0].AsFloat()), std::vector<std::string>{e[1].AsText()});
  // A value the request leaves out is null, whatever an earlier request sent.
  EXPECT_TRUE(lookUp(std::nullopt).empty());
}

TEST_P(AppServerTest, ProvidersOnlyReadAndReportTheDatabasesError) {
  ASSERT_EQ(Login(sample::kUserAudit, "A"), 2);
  AssignCompany(1);
  auto bad = Query("DtsPTemporal", "SELECT NO_SUCH_COLUMN FROM gn_paise");
  try {
    bad->Open();
    FAIL() << "a failing statement opened";
  } catch (const EDBClient& e) {
    // Upper-cased before the search because PostgreSQL folds unquoted names to lower case in its
    // messages.
    EXPECT_NE(rtl::UpperCase(e.Message).find("NO_SUCH_COLUMN"), std::string::npos) << e.Message;
  }
  EXPECT_FALSE(bad->Active());
  auto write = Query("DtsPTemporal", "DELETE FROM gn_paise");
  EXPECT_THROW(write->Open(), EDBClient);
  auto after = Query("DtsPTemporal", "select * from gn_paise");
  after->Open();
  // The sample holds four rows here, so this count also shows that the DELETE did not take effect.
  EXPECT_EQ(after->RecordCount(), 4);
  // The failures left the session as it was.
  auto t = Query("DtsPTemporal", "SELECT DISTINCT COD_EMPR FROM NM_CENCA");
  t->Open();
  EXPECT_EQ(Column(*t, "COD_EMPR"), std::vector<std::string>{"1"});
}

TEST_P(AppServerTest, DiviPolNamesEachLevel) {
  ASSERT_EQ(Login(sample::kUserEntry, "D"), 2);
  // Each code is looked up beneath the ones before it, and the result has as many names as there
  // were codes. In the third case 99 is unknown, so it and the levels after it all read "NO
  // EXISTE". A code of 0 gives an empty name at the fourth level but "SIN PAIS" at the first.
  struct Case {
    std::vector<Variant> values;
    std::vector<std::string> names;
  } cases[] = {
      {{Variant(170), Variant(5), Variant(1), Variant(0)}, {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", ""}},
      {{Variant(170), Variant(11), Variant(1), Variant(2)}, {"COLOMBIA", "BOGOTÁ D.C.", "BOGOTÁ", "CHAPINERO"}},
      {{Variant(170), Variant(99), Variant(1), Variant(7)}, {"COLOMBIA", "NO EXISTE", "NO EXISTE", "NO EXISTE"}},
      {{Variant(uint8_t{0})}, {"SIN PAIS"}},
      {{Variant(862), Variant(1)}, {"VENEZUELA", "DISTRITO CAPITAL"}},
  };
  for (auto& c : cases) {
    Variant values = Variant::ArrayOf(std::span<const Variant>(c.values)), result = Variant::CreateArray(0, -1),
            error("");
    // Success is 0 for this method, unlike the login, where it is 2.
    ASSERT_EQ(conn_->AppServer().Call("DiviPol", values, result, error).AsInteger(), 0) << rtl::VarToStr(error);
    std::vector<std::string> got;
    for (int i = 0; i <= result.ArrayHighBound(); ++i) got.push_back(result[i].AsString());
    EXPECT_EQ(got, c.names);
  }
  Variant none = Variant::CreateArray(0, -1), result = Variant::CreateArray(0, -1), error("");
  // An empty array is refused with status 1 and an error text, not answered with an empty list.
  EXPECT_EQ(conn_->AppServer().Call("DiviPol", none, result, error).AsInteger(), 1);
  EXPECT_FALSE(rtl::VarToStr(error).empty());
}

TEST_P(AppServerTest, TheBridgeNeedsItsTokenAndServesTheNamedServer) {
  auto wrong = NewConnection("0000000000000000");
  EXPECT_THROW(wrong->Open(), data::EOleSysError);
  Variant protocol("NET"), computer("");
  // Called before the login, since choosing a server discards the session. The second call below
  // does so after a successful login, and the query then fails as it would without one.
  conn_->AppServer().Call("Set_Appserver", protocol, computer);
  EXPECT_EQ(Login(sample::kUserAudit, "A"), 2);
  // Choosing the server again starts a new session on it.
  conn_->AppServer().Call("Set_Appserver", protocol, computer);
  EXPECT_THROW(Query("DtsPTemporal", "select * from gn_paise")->Open(), EDBClient);
}

// The parameter doubles as the test name's suffix, so a new value has to keep to the characters
// GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Databases, AppServerTest, ::testing::Values("SQLite", "PG"),
                         [](const auto& info) { return std::string(info.param); });

// Tests that change the database: a sample database of their own.
class AppServerWriteTest : public AppServerTest {
 protected:
  // Replaces the base set-up instead of extending it. Pointing db_ at fresh_ lets the inherited
  // helpers and the test bodies work unchanged on the private database.
  void SetUp() override {
    fresh_ = suitetest::FreshSampleDb(GetParam());
    if (!fresh_.Available()) GTEST_SKIP() << fresh_.Why;
    db_ = &fresh_;
    StartServer(fresh_);
  }
  suitetest::SampleDb fresh_;
};

TEST_P(AppServerWriteTest, EjecutarSQLRunsTheLibrarysCleanUpBoundInOrder) {
  // Kept for the end of the test, where index 12 finds this session's row.
  Variant r;
  ASSERT_EQ(Login(sample::kUserQuery, "C", &r), 2);
  AssignCompany(1);
  auto direct = db_->Connect();
  // Both rows share the run number 4242 and the user, and differ in company. left() counts the two
  // together and therefore starts at 2.
  for (int company : {1, 2})
    direct->Execute(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('X', :H, 'A', :E, 4242, 'CONSULTA', 'ZNMTOBRE', :H, 1, 'falla')",
        {{"H", db::TDbValue(db::TDbDateTime{46000})}, {"E", db::TDbValue(company)}});
  // The statement names its parameters, but the client sends values by position after the text:
  // company, run, user, program. The order of appearance in the text is what joins them.
  const std::string del =
      " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
      "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
      "UPPER(RTRIM(:PST_COD_PROG))) ";
  // Another user's row of the same company and run.
  direct->Execute(
      "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
      "RMT_THRD, TXT_ERRO) VALUES ('X', :H, 'A', 1, 4242, 'DIGITA', 'ZNMTOBRE', :H, 1, 'ajena')",
      {{"H", db::TDbValue(db::TDbDateTime{46000})}});
  // Sends the five-element array the method expects and returns its status, 0 when the statement
  // ran and 1 when it was refused. The error text is overwritten on each call, so a check of it
  // concerns the latest one.
  auto call = [&](const std::string& sql, int company, std::string* error, const char* user = "CONSULTA") {
    Variant params = Variant::ArrayOf({Variant(sql), Variant(int16_t(company)), Variant(int32_t{4242}),
                                       Variant(user), Variant("ZNMTOBRE")});
    Variant result, err("");
    int status = conn_->AppServer().Call("EjecutarSQL", params, result, err).AsInteger();
    *error = rtl::VarToStr(err);
    return status;
  };
  auto left = [&] {
    return direct->Execute("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 4242 AND COD_USUA = 'CONSULTA'")
        .Rows[0][0]
        .AsInt();
  };
  // Counts the other user's row, which has the same company and run as the session user's. It must
  // stay at 1 throughout.
  auto others = [&] {
    return direct->Execute("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_USUA = 'DIGITA'").Rows[0][0].AsInt();
  };
  std::string error;
  // The log is read through its provider before the clean-up.
  auto log = Query("DtsPGnDloge");
  log->Params().CreateParam(data::ftSmallint, "PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  log->Params().CreateParam(data::ftInteger, "PIN_RMT_LOGP", data::ptInput).SetAsInteger(4242);
  // Created without a value, so the program does not narrow the log. Both rows of company 1
  // appear, whoever wrote them, while the row of company 2 does not.
  log->Params().CreateParam(data::ftString, "PST_COD_PROG", data::ptInput);
  log->Open();
  EXPECT_EQ(Column(*log, "TXT_ERRO"), (std::vector<std::string>{"falla", "ajena"}));
  // The dataset is closed before the parameter changes, and opening it again sends the request
  // with the new value.
  log->Close();
  log->Params().ParamByName("PST_COD_PROG").SetAsString("OTRO");
  log->Open();
  EXPECT_EQ(log->RecordCount(), 0) << "a program given narrows the log to it";

  // The session is on company 1, so a statement naming company 2 is refused even though the user
  // has rights to that company.
  EXPECT_EQ(call(del, 2, &error), 1) << "another company than the session's";
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(call("DELETE FROM GN_DLOGE", 1, &error), 1) << "a statement the library does not send";
  EXPECT_EQ(call("DROP TABLE GN_DLOGE", 1, &error), 1);
  // The session cleans up its own user's rows, whatever user it names.
  for (const char* user : {"DIGITA", "digita ", "ADMIN"}) {
    EXPECT_EQ(call(del, 1, &error, user), 1) << user;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(others(), 1);
  EXPECT_EQ(left(), 2);
  // Letter case and a trailing blank do not matter when the server compares the name with the
  // session's user. The count then falls from 2 to 1, because the row of company 2 stays.
  EXPECT_EQ(call(del, 1, &error, "consulta "), 0) << error;
  EXPECT_EQ(left(), 1);
  EXPECT_EQ(others(), 1);
  // A malformed request is refused, not run.
  Variant shortArr = Variant::ArrayOf({Variant(del)}), result, err("");
  EXPECT_EQ(conn_->AppServer().Call("EjecutarSQL", shortArr, result, err).AsInteger(), 1);

  // The closing notice marks the session as left.
  Variant prog("ZNmTobrel");
  conn_->AppServer().Call("ActualizarSalidas", prog);
  // The session's number from the login selects its row, and a date in FEC_SALI shows that the
  // notice was recorded for this session.
  auto s = direct->Execute("SELECT FEC_SALI FROM GN_SESIO WHERE RMT_SESI = :S", {{"S", db::TDbValue(r[12].AsInteger())}});
  ASSERT_EQ(s.Rows.size(), 1u);
  EXPECT_FALSE(s.Rows[0][0].IsNull());
}

TEST_P(AppServerWriteTest, AnOlderHashVerifiesAndIsStoredAnewAtTheLogin) {
  // "zenvar" as installations before Argon2id stored it: 2,000 rounds of PBKDF2.
  const std::string old =
      "pbkdf2-sha256$2000$00112233445566778899aabbccddeeff$dd08821e68f86912b2afec90aba8d2a55b6acf40a7f737113766fbd617abb509";
  auto direct = db_->Connect();
  direct->Execute("UPDATE GN_USUAR SET CLA_USUA = :H WHERE COD_USUA = :U",
                  {{"H", db::TDbValue(old)}, {"U", db::TDbValue(sample::kUserQuery)}});
  // Reads the column again at each call. The at() accessors throw if the user's row is missing, so
  // the test fails instead of reading outside the result.
  auto stored = [&] {
    return direct->Execute("SELECT CLA_USUA FROM GN_USUAR WHERE COD_USUA = :U", {{"U", db::TDbValue(sample::kUserQuery)}})
        .Rows.at(0).at(0).AsText();
  };
  // Status 1, and the stored text must stay as it was: a new hash may be made only once the secret
  // has been verified, or a wrong guess would replace the user's own.
  EXPECT_EQ(Login(sample::kUserQuery, "C", nullptr, nullptr, 1, "otra"), 1);
  EXPECT_EQ(stored(), old) << "a wrong secret changes nothing";
  ASSERT_EQ(Login(sample::kUserQuery, "C"), 2);
  const std::string renewed = stored();
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(renewed.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << renewed;
  // The prefix shows just the scheme and its settings; this shows that the new hash was made from
  // the same secret.
  EXPECT_TRUE(suite::VerifySecret("zenvar", renewed));
  conn_ = NewConnection();
  ASSERT_EQ(Login(sample::kUserQuery, "C"), 2) << "the new hash lets the user in";
  // An unchanged text means that a login with a current hash does not write to the user's row.
  EXPECT_EQ(stored(), renewed) << "a current hash is kept";
}

TEST_P(AppServerWriteTest, NotesAreTheSessionUsersOwnPerForm) {
  rtl::TComponent owner;
  // The owner creates the component and nothing here deletes it; the pointer is used only while
  // owner is in scope.
  auto* notas = owner.Create<pkg::TZNotas>("NotasZenvar");
  // The component works through the test's own connection and so shares its session. That is why
  // it fails before the login and works after it without being set up again.
  notas->SetServidor(conn_.get());
  notas->Forma = "FrmNmTobrel";
  notas->CodUsuario = sample::kUserQuery;
  EXPECT_THROW(notas->ExistenNotas(), EOleException) << "before the login";
  ASSERT_EQ(Login(sample::kUserQuery, "C"), 2);
  EXPECT_FALSE(notas->ExistenNotas());
  // The quotes and the comma must come back unchanged, which would fail if the text were pasted
  // into a statement.
  notas->GrabarNotas("revisar la cadena 17, 'urgente'");
  EXPECT_TRUE(notas->ExistenNotas());
  EXPECT_EQ(notas->LeerNotas(), "revisar la cadena 17, 'urgente'");
  // The form is part of a note's key: the same user has no note under another form, and the first
  // one is found again when the name is set back.
  notas->Forma = "OtraForma";
  EXPECT_FALSE(notas->ExistenNotas());

  // Another user's notes are neither read nor written, nor reached through a provider.
  notas->CodUsuario = sample::kUserAudit;
  // Naming a user other than the session's raises an error even for a mere question, where a user
  // without notes would get false.
  EXPECT_THROW(notas->ExistenNotas(), EOleException);
  EXPECT_THROW(notas->GrabarNotas("x"), EOleException);
  EXPECT_THROW(Query("DtsPTemporal", "SELECT * FROM GN_NOTAS")->Open(), EDBClient);

  notas->CodUsuario = sample::kUserQuery;
  notas->Forma = "FrmNmTobrel";
  // Saving an empty text removes the note, as the next check shows.
  notas->GrabarNotas("");
  EXPECT_FALSE(notas->ExistenNotas());
}

INSTANTIATE_TEST_SUITE_P(Databases, AppServerWriteTest, ::testing::Values("SQLite", "PG"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

namespace {

// On PostgreSQL the server reads as a role that can read only the views
// and can switch to no stronger role; it refuses a role that could.
TEST(AppServerPg, TheServerRefusesAReadingRoleThatCouldReadMore) {
  suitetest::SampleDb db = suitetest::FreshSampleDb("PG");
  if (!db.Available()) GTEST_SKIP() << db.Why;
  // Roles belong to the whole PostgreSQL server and not to one database, so the process id keeps
  // test runs side by side from using the same name.
  const std::string schema = db.Params.Get("SCHEMA"), role = "zs_" + std::to_string(getpid());
  auto admin = db.Connect();
  struct Case {
    const char* what;
    std::string grant;
  } cases[] = {
      {"a superuser", "ALTER ROLE " + role + " SUPERUSER"},
      {"a role that bypasses row security", "ALTER ROLE " + role + " BYPASSRLS"},
      {"a member of another role", "GRANT " + db.ReadParams.Get("USER_NAME") + " TO " + role},
      {"a role that reads a table itself", "GRANT USAGE ON SCHEMA " + schema + " TO " + role + "; GRANT SELECT ON " +
                                               schema + ".gn_usuar TO " + role},
  };
  // Each case makes the role again with reading rights on the views alone and then adds one grant,
  // so that grant is the sole reason for the refusal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    admin->ExecuteDirect("DROP ROLE IF EXISTS " + role);
    admin->ExecuteDirect("CREATE ROLE " + role + " LOGIN PASSWORD 'otro-lector'");
    admin->ExecuteDirect("GRANT USAGE ON SCHEMA " + db.ReadParams.Get("SCHEMA") + " TO " + role + "; GRANT SELECT ON ALL TABLES IN SCHEMA " + db.ReadParams.Get("SCHEMA") + " TO " + role);
    admin->ExecuteDirect(c.grant);
    suite::TServerConfig cfg = db.ServerConfig();
    // Only the reading login changes. The login below still answers 2 through the other one, and
    // the refusal comes with the first read.
    cfg.ReadParams.Set("USER_NAME", role);
    cfg.ReadParams.Set("PASSWORD", "otro-lector");
    std::vector<std::string> log;
    cfg.Log = [&](const std::string& line) { log.push_back(line); };
    auto server = suite::TSuiteServer::Create(cfg);
    auto session = server->NewSession();
    Variant params = LoginParams(sample::kUserAudit, "A"), result = Variant::CreateArray(0, -1), message("");
    Variant* login[] = {&params, &result, &message};
    ASSERT_EQ(session->Invoke("ProgramLogin", login).AsInteger(), 2);
    try {
      session->GetRecords({"DtsPTemporal", "SELECT COUNT(*) FROM gn_paise", {}});
      // ADD_FAILURE lets the loop go on, so the role is still dropped at the end; FAIL would
      // return and leave it behind.
      ADD_FAILURE() << "the server read as " << c.what;
    } catch (const EDBClient& e) {
      EXPECT_NE(e.Message.find("base de datos de la suite"), std::string::npos) << e.Message;
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("reading role " + role), std::string::npos) << log[0];
    // PostgreSQL does not drop a role that still holds privileges, so DROP OWNED, which revokes
    // them, has to come first.
    admin->ExecuteDirect("DROP OWNED BY " + role + "; DROP ROLE " + role);
  }
  // Nor does the server start reading as the login it writes with, nor on
  // PostgreSQL without a reading role at all.
  suite::TServerConfig same = db.ServerConfig();
  // Here the settings alone show the mistake, so Create itself throws, whereas the roles above are
  // found out at the first read.
  same.ReadParams.Set("USER_NAME", db.Params.Get("USER_NAME"));
  EXPECT_THROW(suite::TSuiteServer::Create(same), db::EDbError);
  suite::TServerConfig none = db.ServerConfig();
  none.ReadParams.Clear();
  EXPECT_THROW(suite::TSuiteServer::Create(none), db::EDbError);
  // The reading schema is made only for a role that could not read more.
  EXPECT_THROW(suite::GrantReadAccess(*admin, db.Params.Get("USER_NAME"), schema + "_x"), db::EDbError);
}

}  // namespace

namespace {

// Sessions served at once share the server's connections; each still sees
// only its own company's rows.
TEST(AppServerConcurrency, SessionsAtOnceKeepTheirOwnCompanies) {
  const auto& db = suitetest::SharedSampleDb("SQLite");
  suite::TServerConfig cfg;
  cfg.Params = db.Params;
  // Eight threads share three connections, so a connection passes between sessions of different
  // companies. One that kept the previous session's company would give a wrong row.
  cfg.PoolSize = 3;
  auto server = suite::TSuiteServer::Create(cfg);
  constexpr int kThreads = 8, kRounds = 40;
  // Atomic because the threads increment them at the same time. They tell a wrong answer from a
  // session that broke off.
  std::atomic<int> wrong{0}, failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      try {
        auto s = server->NewSession();
        Variant params = LoginParams(sample::kUserQuery, "C"), result = Variant::CreateArray(0, -1), message("");
        Variant* login[] = {&params, &result, &message};
        // A refused login is turned into an exception so that it is counted as a failure; going on
        // would only produce errors that follow from it.
        if (s->Invoke("ProgramLogin", login).AsInteger() != 2) throw rtl::Exception(rtl::VarToStr(message));
        // Even threads take company 1 and odd ones company 2, so neighbouring sessions differ.
        const int company = 1 + t % 2;
        Variant arg = Variant::ArrayOf({Variant(int32_t{company})});
        Variant* assign[] = {&arg};
        s->Invoke("AsignaEmpresa", assign);
        data::TProviderRequest req{"DtsPTemporal", "SELECT DISTINCT COD_EMPR FROM NM_ENCAR", {}};
        for (int r = 0; r < kRounds; ++r) {
          data::TDataPacket p = s->GetRecords(req);
          // The answer must be one row with this thread's company. The size is tested first, so an
          // empty packet is counted without reading a row.
          if (p.Rows.size() != 1 || p.Rows[0][0].AsInteger() != company) ++wrong;
        }
      } catch (const std::exception&) {
        // An exception that left the thread's function would end the whole program, so it is
        // counted here and reported after the join.
        ++failed;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
