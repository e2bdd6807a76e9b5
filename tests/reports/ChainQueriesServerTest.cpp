// The chain data module against the real application server over the sample
// database, reached through the local bridge with the report form's
// connection: every query opens through its provider, and moving the chain
// query fetches the chain head, the contracts, the assignment and the plant
// position, with the look-up names.
#include <gtest/gtest.h>

#include "package/TZYDBQbe.h"
#include "package/YDCOMConnection.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/SysUtils.h"
#include "reports/DNmTobrel.h"
#include "suite/database/SampleData.h"
#include "suite/server/LocalBridge.h"
#include "tests/suite/SuiteDbFixture.h"

namespace {

using rtl::Variant;
namespace sample = suite::sample;

// What the data module needs of the report form: its name and its
// connection, set up for the bridge as the start-up does.
class TFormaPuente : public forms::TForm {
 public:
  explicit TFormaPuente(rtl::TComponent* owner) : forms::TForm(owner) {
    // No test assigns the connection to a query. The first test checks that each query's
    // RemoteServer is this form's DCOMCnction, so the form and component names set here must stay
    // as the data module expects them.
    SetName("FrmNmTobrel");
    DCOMCnction = Create<pkg::YDCOMConnection>("DCOMCnction");
    DCOMCnction->ServerGUID = DCOMCnction->ServerGuidNet = suite::kBridgeGuid;
    DCOMCnction->ServerName = DCOMCnction->ServerNameNet = suite::kBridgeName;
    DCOMCnction->ServerPublicT = suite::kBridgePublicKeyToken;
  }
  pkg::YDCOMConnection* DCOMCnction;
};

// Each test runs once per driver name, with a server, data module, form and login of its own. The
// sample database is shared between tests, and the SQL the tests send themselves is limited to
// SELECT, so none depends on what another left behind.
class ChainQueriesServer : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const suitetest::SampleDb& s = suitetest::SharedSampleDb(GetParam());
    if (!s.Available()) GTEST_SKIP() << s.Why;
    // This connection goes round the application server, so the expected values do not pass
    // through the providers being tested.
    direct = s.Connect();
    server = suite::TSuiteServer::Create(s.ServerConfig());
    // The classes must be registered before the first AppServer call below, since that call has to
    // find the server by the GUID given to the form.
    suite::RegisterSuiteClasses(server);

    // Made in the host's order: the data module first, then the form.
    dtm = std::make_unique<TDtmNmTobrel>(nullptr);
    form.reset(forms::CreateForm<TFormaPuente>(nullptr));
    Variant params = Variant::ArrayOf({Variant("x"), Variant(std::string(sample::kUserAudit)), Variant("zenvar"),
                                       Variant("A"), Variant(int32_t{1}), Variant("ZNmTobrel"),
                                       Variant("127.0.0.1"), Variant("NET")});
    // The bounds 0 and -1 make an empty array. Both variants are passed to the call to be filled
    // in, and message is read afterwards to explain a refused login.
    Variant result = Variant::CreateArray(0, -1), message("");
    // Any answer but 2 ends SetUp here, and a fatal failure in SetUp keeps the test body from
    // running without a login or a company.
    ASSERT_EQ(form->DCOMCnction->AppServer().Call("ProgramLogin", params, result, message).AsInteger(), 2)
        << rtl::VarToStr(message);
    Variant company = Variant::ArrayOf({Variant(int32_t{sample::kCompanyMain})});
    form->DCOMCnction->AppServer().Call("AsignaEmpresa", company);
    // The application object is shared by the whole process, so TearDown sets Tag back to 0 for
    // the next test.
    forms::Application()->Tag = sample::kCompanyMain;
  }
  // GoogleTest calls this even when SetUp skipped or failed, so dtm and form may still be null
  // here. The data module goes before the form because its queries refer to the form's connection,
  // and the classes are unregistered once both are gone.
  void TearDown() override {
    dtm.reset();
    form.reset();
    suite::UnregisterSuiteClasses();
    forms::Application()->Tag = 0;
  }

  // The chain query on one chain, head row first, as the report run orders it.
  void OpenChain(double chain) {
    // The query is closed before its text changes, and the text is built from base each time, so
    // conditions do not pile up between calls. Chain 1 adds "where (SEC_CADE = 1)". Opening lands
    // on the first row and runs the module's handlers, so on return the dependent queries already
    // belong to that row.
    pkg::YClientDataSet* q = dtm->QryNmCenca;
    q->Close();
    q->SetCommandText(base + " where (SEC_CADE = " + rtl::FloatToStr(chain) + ") order by SEC_CADE asc, SUE_BASI desc ");
    q->Open();
  }

  // A column name cannot be bound as a parameter, so it is joined into the SQL and callers pass
  // literals; the code is bound. The name comes back with its blanks, so callers trim it when
  // comparing with a trimmed field, and an unknown code gives an empty string.
  std::string EmployeeName(double code, const char* column) {
    db::TDbResult r = direct->Execute(std::string("SELECT ") + column + " FROM BI_EMPLE WHERE COD_EMPR = 1 AND COD_EMPL = :E",
                                      {{"E", code}});
    return r.Rows.empty() ? std::string() : r.Rows[0][0].AsText();
  }

  std::unique_ptr<db::TDbConnection> direct;
  std::shared_ptr<suite::TSuiteServer> server;
  std::unique_ptr<TDtmNmTobrel> dtm;
  std::unique_ptr<TFormaPuente> form;
  // Read from a temporary module while the fixture is constructed, before SetUp, so it holds the
  // stored text and not one that a test has already extended.
  std::string base = TDtmNmTobrel(nullptr).QryNmCenca->CommandText();
};

}  // namespace

TEST_P(ChainQueriesServer, EveryQueryOpensThroughItsProviderWithItsStoredFields) {
  // Values of a real link, set with the types the module's handlers use.
  db::TDbResult link = direct->Execute(
      "SELECT COD_EMPL, NRO_CONT, COD_EMRE, NRO_CONR, RMT_PLAR, COD_CARR FROM NM_CENCA WHERE COD_EMPR = 1 AND "
      "SEC_CADE = 1 AND COD_EMPL IS NOT NULL ORDER BY RMT_CENC");
  ASSERT_FALSE(link.Rows.empty());
  const db::TDbRow& l = link.Rows[0];
  int opened = 0;
  // The queries are found by type among the module's components, so a new one is opened here
  // without further work, but the count expected after the loop must then be raised.
  for (rtl::TComponent* c : dtm->ComponentList()) {
    auto* q = dynamic_cast<pkg::YClientDataSet*>(c);
    if (!q) continue;
    SCOPED_TRACE(q->Name());
    ASSERT_EQ(q->RemoteServer(), form->DCOMCnction);
    // Parameters are filled by name, with the type each name calls for. A name not listed falls to
    // the last branch and gets the text of COD_CARR, so a new numeric parameter needs a branch of
    // its own. Four names share RMT_PLAR: the loop asks that a query opens, not that it finds
    // rows.
    for (int i = 0; i < q->Params().Count(); ++i) {
      data::TParam& p = q->Params()[i];
      if (p.Name == "P_COD_EMPR") p.SetAsInteger(1);
      else if (p.Name == "PSM_COD_EMPR" || p.Name == "P_NUM_NIVE") p.SetAsSmallInt(1);
      else if (p.Name == "P_COD_EMPL") p.SetAsFloat(l[0].AsFloat());
      else if (p.Name == "P_NRO_CONT") p.SetAsString(l[1].AsText());
      else if (p.Name == "P_COD_EMRE") p.SetAsFloat(l[2].AsFloat());
      else if (p.Name == "P_NRO_CONR") p.SetAsString(l[3].AsText());
      else if (p.Name == "P_RMT_PLAN" || p.Name == "P_RMT_ANIV" || p.Name == "P_COD_ARBO" || p.Name == "P_COD_NIVE")
        p.SetAsInteger(static_cast<int32_t>(l[4].AsInt()));
      else if (p.Name == "P_SEC_CADE") p.SetAsFloat(1);
      else p.SetAsString(rtl::TrimRight(l[5].AsText()));
    }
    // The chain query's handlers open the dependent queries as well.
    ASSERT_NO_THROW(q->Open());
    ++opened;
    // The two sides must differ, which means that FieldNo is negative exactly for calculated
    // fields. A calculated field at -1 gives true against false and passes; a stored field left at
    // -1, not matched to a column of the provider, gives true against true and fails.
    for (data::TField* f : q->Fields()) EXPECT_NE(f->FieldNo() < 0, !f->Calculated()) << f->Name();
  }
  EXPECT_EQ(opened, 16);
  // The company record heads both reports.
  EXPECT_EQ(dtm->QryGnEmpre->RecordCount(), 1);
  EXPECT_FALSE(dtm->QryGnEmpreBMP_REPO->IsNull());
  // The selection of the employee presentation is the company's.
  db::TDbResult n = direct->Execute(
      "SELECT COUNT(*) FROM NM_ENCAR A, BI_EMPLE B, BI_CARGO C WHERE B.COD_EMPR = A.COD_EMPR AND "
      "B.COD_EMPL = A.COD_EMPL AND C.COD_EMPR = A.COD_EMPR AND C.COD_CARG = A.COD_CARG AND A.COD_EMPR = 1");
  // The inner joins leave out assignments whose employee or post has no record, so the query must
  // leave them out too.
  EXPECT_EQ(dtm->QryNmEncar2->RecordCount(), n.Rows[0][0].AsInt());
}

TEST_P(ChainQueriesServer, HeadRowFetchesTheHeadsContractAndNoMemberOfItsOwn) {
  OpenChain(1);
  // The checks below hold just for a head row, which is the row without COD_EMPL. OpenChain's
  // descending SUE_BASI is what should bring it first.
  ASSERT_TRUE(dtm->QryNmCencaCOD_EMPL->IsNull()) << "the head row comes first";
  double origin = dtm->QryNmCencaCOD_EMOC->AsFloat();
  EXPECT_EQ(dtm->QryCabNmCenca->RecordCount(), 1);
  EXPECT_EQ(dtm->QryCabNmCencaCOD_EMOC->AsFloat(), origin);
  EXPECT_EQ(dtm->QryNmContr->RecordCount(), 1) << "the head's contract is still fetched";
  EXPECT_TRUE(dtm->QryNmContr2->IsEmpty());
  EXPECT_TRUE(dtm->QryNmEncar->IsEmpty());
  // Member names stay empty; the originator's are looked up, trimmed.
  EXPECT_EQ(dtm->QryNmCencaDtfNmbEmpleado->AsString(), "");
  EXPECT_EQ(dtm->QryNmCencaDtfApeEmpleado->AsString(), "");
  EXPECT_EQ(dtm->QryNmCencaDtfApeEmplOrig->AsString(), rtl::Trim(EmployeeName(origin, "APE_EMPL")));
  EXPECT_EQ(dtm->QryCabNmCencaDtfNmbEmplOrig->AsString(), rtl::Trim(EmployeeName(origin, "NOM_EMPL")));
}

TEST_P(ChainQueriesServer, EachLinkFetchesItsMembersContractAssignmentAndThePlantItFills) {
  // A chain whose member has names typed with blanks around them.
  db::TDbResult pick = direct->Execute(
      "SELECT C.SEC_CADE, C.COD_EMPL FROM NM_CENCA C, BI_EMPLE E WHERE C.COD_EMPR = 1 AND E.COD_EMPR = 1 AND "
      "E.COD_EMPL = C.COD_EMPL AND E.APE_EMPL LIKE ' %' ORDER BY C.SEC_CADE");
  ASSERT_FALSE(pick.Rows.empty());
  // A surname with a leading blank is chosen because trimming makes no visible difference on other
  // names.
  double chain = pick.Rows[0][0].AsFloat(), member = pick.Rows[0][1].AsFloat();
  OpenChain(chain);
  int links = 0;
  // Each move of the cursor makes the module fetch the dependent queries again, so the checks
  // inside the loop are about the current link. The head row has no member and is passed over.
  for (dtm->QryNmCenca->First(); !dtm->QryNmCenca->Eof(); dtm->QryNmCenca->Next()) {
    if (dtm->QryNmCencaCOD_EMPL->IsNull()) continue;
    ++links;
    double code = dtm->QryNmCencaCOD_EMPL->AsFloat();
    SCOPED_TRACE(code);
    EXPECT_EQ(dtm->QryNmContr2->RecordCount(), 1);
    EXPECT_EQ(dtm->QryNmEncar->RecordCount(), 1);
    EXPECT_EQ(dtm->QryAcPlant->RecordCount(), 1) << "the replaced employee's plant position";
    EXPECT_EQ(dtm->QryNmCencaDtfApeEmpleado->AsString(), rtl::Trim(EmployeeName(code, "APE_EMPL")));
    EXPECT_EQ(dtm->QryNmCencaDtfNmbEmpleado->AsString(), rtl::Trim(EmployeeName(code, "NOM_EMPL")));
    if (code == member) {
      // The raw name starts with a blank and the field must not. This also proves that the
      // comparison with Trim above had something to trim for this member.
      EXPECT_NE(EmployeeName(code, "APE_EMPL")[0], dtm->QryNmCencaDtfApeEmpleado->AsString()[0]);
    }
    // Level names are copied as read, blanks and all.
    db::TDbResult lv = direct->Execute(
        "SELECT N.NOM_NIVE FROM NM_CONTR K, GN_NIVEL N WHERE K.COD_EMPR = 1 AND K.COD_EMPL = :E AND "
        "N.COD_EMPR = 1 AND N.COD_ARBO = K.COD_ARBO AND N.IDE_ARBO = K.IDE_ARBO AND N.NUM_NIVE = 1 AND "
        "N.COD_NIVE = K.COD_NIV1",
        {{"E", code}});
    ASSERT_EQ(lv.Rows.size(), 1u);
    EXPECT_EQ(dtm->QryNmContr2DtfNmbRegional->AsString(), lv.Rows[0][0].AsText());
    // The stored name is padded to 90 characters, so trimming it on the way would fail here.
    EXPECT_EQ(dtm->QryNmContr2DtfNmbRegional->AsString().size(), 90u);
    // A result of 0 from rfind with position 0 means the text starts with the prefix. As the right
    // side is trimmed first, something must follow the blank after DEPENDENCIA.
    EXPECT_EQ(rtl::TrimRight(dtm->QryNmContr2DtfNmbDependencia->AsString()).rfind("DEPENDENCIA ", 0), 0u);
    EXPECT_EQ(rtl::TrimRight(dtm->QryAcPlantDtfNmbDependencia->AsString()).rfind("DEPENDENCIA ", 0), 0u);
  }
  // Without this, a chain with no links would pass with the loop checking nothing; two links also
  // prove that the dependent queries follow the cursor.
  EXPECT_GE(links, 2);
}

TEST_P(ChainQueriesServer, ChainWithoutAHeadRowLooksForEmployeeZero) {
  db::TDbResult last = direct->Execute("SELECT MAX(SEC_CADE) FROM NM_CENCA WHERE COD_EMPR = 1");
  OpenChain(last.Rows[0][0].AsFloat());
  ASSERT_FALSE(dtm->QryNmCenca->IsEmpty());
  // The test relies on the last chain of the sample data having no head row. If the data changes,
  // this check tells it apart from a fault in the look-ups below.
  EXPECT_FALSE(dtm->QryNmCencaCOD_EMPL->IsNull()) << "no head row in this chain";
  EXPECT_TRUE(dtm->QryCabNmCenca->IsEmpty());
  EXPECT_TRUE(dtm->QryNmContr->IsEmpty());
  EXPECT_TRUE(dtm->QryNmEncarReem->IsEmpty());
  EXPECT_EQ(dtm->QryNmContr2->RecordCount(), 1);
  // The links still name their originator.
  EXPECT_NE(dtm->QryNmCencaDtfApeEmplOrig->AsString(), "");
}

// GoogleTest combines tests and parameters when it starts, so the test defined after this line
// runs for both drivers too. A driver whose database is not available is skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Drivers, ChainQueriesServer, ::testing::Values("SQLite", "PG"));

TEST_P(ChainQueriesServer, SelectionButtonsCanSelectAndOrderOnEveryFieldTheyOffer) {
  for (pkg::YClientDataSet* q : {dtm->QryNmCenca, dtm->QryNmEncar2}) {
    SCOPED_TRACE(q->Name());
    pkg::TZYDBQbe qbe(nullptr);
    qbe.SetDataset(q);
    qbe.Inicializar(true);
    // Set before the first Aplicar so that the company is there when the query runs. The lambda
    // holds q by reference, which stays valid because qbe is destroyed within the same turn of the
    // loop. The parameter is looked up each time, and a query without it is left alone.
    qbe.OnSetupParametros = [&] {
      if (data::TParam* p = q->Params().FindParam("P_COD_EMPR")) p->SetAsSmallInt(sample::kCompanyMain);
    };
    qbe.Aplicar({}, {});
    ASSERT_FALSE(q->IsEmpty());
    // The values are copied out first because each Aplicar below runs the query again and replaces
    // the row they come from. A null is kept as an empty string.
    std::vector<std::pair<std::string, std::string>> firstRow;
    for (const pkg::TQbeCampo& c : qbe.CamposOfrecidos())
      firstRow.push_back({c.Nombre, q->FieldByName(c.Nombre)->IsNull() ? "" : q->FieldByName(c.Nombre)->AsString()});
    EXPECT_GT(firstRow.size(), 5u);
    for (const auto& [name, value] : firstRow) {
      SCOPED_TRACE(name + " = " + value);
      EXPECT_NO_THROW(qbe.Aplicar({{name, pkg::TQbeOperador::NoEsNulo, ""}}, {{name, false}})) << q->CommandText();
      // A null or empty value gives nothing to compare for equality, so such a field is tested
      // just with the not-null condition and the ordering.
      if (value.empty()) continue;
      EXPECT_NO_THROW(qbe.Aplicar({{name, pkg::TQbeOperador::Igual, value}}, {})) << q->CommandText();
      // The value was read from a row of the unfiltered selection, so at least that row must come
      // back. An empty result means the field's text form does not survive the trip into a
      // condition, as could happen with a date or a decimal.
      EXPECT_FALSE(q->IsEmpty()) << q->CommandText();
    }
  }
}
