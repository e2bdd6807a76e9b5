/*
 * Checks a button that turns chosen conditions and orderings into WHERE and ORDER BY text within a
 * dataset's stored statement. SetDataset takes the query's current text as the base, ArmarTexto
 * returns a new text built on it, and Click shows the selection dialog, writes the text to the
 * query, fires OnSetupParametros and opens the query. Many tests call ArmarTexto directly; those
 * that click queue the dialog's answer first. A test that changes the command text itself calls
 * SetDataset again, so that the new text becomes the base.
 */
#include "package/TZYDBQbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "package/YClientDataSet.h"
#include "package/YDCOMConnection.h"
#include "platform/data/Fields.h"
#include "platform/forms/Dialogs.h"

using namespace pkg;
using data::ftDate;
using data::ftInteger;
using data::ftString;
using rtl::Variant;

namespace {

constexpr const char* kBase = "SELECT COD_EMPL, IND_ACTI, NOM_EMPL, FEC_INGR, COD_EMPR FROM NM_CENCA";

// A query over an in-process provider with persistent fields, as the report
// form's queries have, and a button set on it.
struct QbeFixture : ::testing::Test {
  std::shared_ptr<data::TInProcessServer> server = std::make_shared<data::TInProcessServer>();
  rtl::TComponent owner;
  YDCOMConnection* con = owner.Create<YDCOMConnection>("DCOMCnction");
  YClientDataSet* q = owner.Create<YClientDataSet>("QryNmCenca");
  TZYDBQbe* qbe = owner.Create<TZYDBQbe>("DBQbe1");
  forms::TScriptedDriver driver;

  QbeFixture() {
    // Gives the same row whatever the statement says, so the tests judge the command text and not
    // the rows.
    server->AddProvider("DtsPNmCenca", [](const data::TProviderRequest&) {
      data::TDataPacket p;
      p.AddColumn("COD_EMPL", ftInteger);
      p.AddColumn("IND_ACTI", ftString, 1);
      p.AddColumn("NOM_EMPL", ftString, 40);
      p.AddColumn("FEC_INGR", ftDate);
      p.AddColumn("COD_EMPR", data::ftSmallint);
      p.AddColumn("act_usua", ftString, 10);
      p.Rows.push_back({Variant(5), Variant("S"), Variant("Ana"), Variant::FromDate(40000),
                        Variant(1), Variant("u")});
      return p;
    });
    data::RegisterLocalServer("{TEST-QBE}", "Test.Qbe", [s = server](const data::TServerAddress&) { return s; });
    con->ServerGUID = "{TEST-QBE}";
    q->SetRemoteServer(con);
    q->ProviderName = "DtsPNmCenca";
    q->SetCommandText(kBase);
    Field<data::TIntegerField>("COD_EMPL");
    Field<data::TStringField>("IND_ACTI");
    Field<data::TStringField>("NOM_EMPL")->DisplayLabel = "Nombre";
    Field<data::TDateField>("FEC_INGR");
    Field<data::TSmallintField>("COD_EMPR");
    Field<data::TStringField>("act_usua");
    auto* calc = Field<data::TStringField>("DtfNmbEmpleado");
    // Calculated, with no column in the provider's packet, so a condition on it could not be run
    // by the server. The tests expect it to be neither offered nor accepted.
    calc->FieldKind = data::fkCalculated;
    qbe->SetDataset(q);
    qbe->FormatoFecha = "dd/mm/yyyy";
  }
  ~QbeFixture() override { data::UnregisterLocalServer("{TEST-QBE}"); }

  template <class F>
  F* Field(const char* name) {
    auto* f = new F(&owner);
    f->FieldName = name;
    f->SetDataSet(q);
    return f;
  }

  // Returns what was added after the stored statement. This fits only while kBase is the base,
  // since it has no WHERE or ordering of its own and additions go at its end.
  std::string Where(const std::vector<TQbeCondicion>& conds, const std::vector<TQbeOrden>& orders = {}) {
    std::string text = qbe->ArmarTexto(conds, orders);
    EXPECT_EQ(text.rfind(kBase, 0), 0u) << text;
    return text.substr(std::string(kBase).size());
  }

  // Answers the selection dialog with these conditions and orderings.
  void Select(std::vector<TQbeCondicion> conds, std::vector<TQbeOrden> orders = {}) {
    // The lists are captured by value because the driver runs this answer later, after Select has
    // returned.
    driver.Then([conds, orders](forms::TDialog& d) {
      auto& dlg = dynamic_cast<TQbeDialog&>(d);
      dlg.Condiciones = conds;
      dlg.Ordenes = orders;
      return forms::mrOk;
    });
  }

  std::vector<std::string> Offered() {
    std::vector<std::string> names;
    for (const TQbeCampo& c : qbe->CamposOfrecidos()) names.push_back(c.Nombre);
    return names;
  }
};

using Op = TQbeOperador;

TEST_F(QbeFixture, ConfirmedSelectionWritesConditionsFiresSetupAndOpens) {
  std::vector<std::string> log;
  std::string textAtSetup;
  // Notes the query's state and text on entry, to prove the order: text written, then setup, then
  // open. A handler that fills parameters needs the new text in place and the query still closed.
  qbe->OnSetupParametros = [&] {
    log.push_back(std::string("setup ") + (q->Active() ? "open" : "closed"));
    textAtSetup = q->CommandText();
  };
  q->AfterOpen = [&](data::TDataSet*) { log.push_back("open"); };
  // The name is matched in any case but written as the field has it, so ind_acti comes out as
  // IND_ACTI. The field's type decides the quoting: 5 stays bare and S becomes 'S'.
  Select({{"COD_EMPL", Op::Igual, "5"}, {"ind_acti", Op::Igual, "S"}});
  qbe->Click();

  EXPECT_EQ(log, (std::vector<std::string>{"setup closed", "open"}));
  EXPECT_EQ(textAtSetup, std::string(kBase) + " where (COD_EMPL = 5) AND (IND_ACTI = 'S')");
  ASSERT_FALSE(server->Requests.empty());
  EXPECT_EQ(server->Requests.back().CommandText,
            std::string(kBase) + " where (COD_EMPL = 5) AND (IND_ACTI = 'S')");
  ASSERT_EQ(driver.History().size(), 1u);
  EXPECT_EQ(driver.History()[0].kind, "QbeSelection");

  // The next selection starts again from the stored text, and the dialog
  // opens with the last confirmed selection.
  driver.Then([&](forms::TDialog& d) {
    auto& dlg = dynamic_cast<TQbeDialog&>(d);
    EXPECT_EQ(dlg.Condiciones.size(), 2u);
    dlg.Condiciones = {{"NOM_EMPL", Op::Como, "A%"}};
    // The flag means ascending, so false gives desc and true gives asc.
    dlg.Ordenes = {{"NOM_EMPL", false}, {"COD_EMPL", true}};
    return forms::mrOk;
  });
  qbe->Click();
  EXPECT_EQ(q->CommandText(), std::string(kBase) + " where (NOM_EMPL LIKE 'A%') order by NOM_EMPL desc, COD_EMPL asc");
}

TEST_F(QbeFixture, ATypedSelectionFillsTheDialogLineByLine) {
  TQbeDialog dlg;
  // A line is a condition or, when it starts with ORDER in either case, an ordering that is
  // ascending unless it says desc. The date 1/2/2021 is read by FormatoFecha, day first, and comes
  // out as 2021-02-01.
  for (const char* line : {"COD_EMPL >= 5", "nom_empl LIKE O'B%", "IND_ACTI IS NOT NULL", "FEC_INGR = 1/2/2021",
                           "ORDER NOM_EMPL desc", "order COD_EMPL"})
    EXPECT_TRUE(dlg.Enter(line)) << line;
  // Refused are an empty line, a name without operator, an unknown operator and an unknown
  // direction. The exact text expected below also shows that none of them left a partial entry
  // behind.
  for (const char* line : {"", "COD_EMPL", "COD_EMPL ~ 5", "ORDER COD_EMPL sideways"})
    EXPECT_FALSE(dlg.Enter(line)) << line;
  EXPECT_EQ(qbe->ArmarTexto(dlg.Condiciones, dlg.Ordenes),
            std::string(kBase) +
                " where (COD_EMPL >= 5) AND (NOM_EMPL LIKE 'O''B%') AND (IND_ACTI IS NOT NULL) AND"
                " (FEC_INGR = '2021-02-01 00:00:00') order by NOM_EMPL desc, COD_EMPL asc");
  EXPECT_TRUE(dlg.Enter("clear"));
  EXPECT_TRUE(dlg.Condiciones.empty());
  EXPECT_TRUE(dlg.Ordenes.empty());
}

TEST_F(QbeFixture, ValuesBecomeCheckedTypedLiterals) {
  // Values are read by the field's type and written anew, not pasted in: " 12 " becomes 12, and a
  // date without a time gets midnight. Quotes are doubled, so "x') OR (1=1" stays inside one
  // string literal. EsNulo ignores its value.
  struct Case {
    TQbeCondicion cond;
    const char* want;  // the text after the stored one; null: refused
  } cases[] = {
      {{"COD_EMPL", Op::MayorIgual, " 12 "}, " where (COD_EMPL >= 12)"},
      {{"NOM_EMPL", Op::Igual, "O'Brien"}, " where (NOM_EMPL = 'O''Brien')"},
      {{"NOM_EMPL", Op::Igual, "x') OR (1=1"}, " where (NOM_EMPL = 'x'') OR (1=1')"},
      {{"FEC_INGR", Op::Menor, "31/12/2020"}, " where (FEC_INGR < '2020-12-31 00:00:00')"},
      {{"FEC_INGR", Op::Igual, "1/2/2021 13:05"}, " where (FEC_INGR = '2021-02-01 13:05:00')"},
      {{"IND_ACTI", Op::EsNulo, "ignored"}, " where (IND_ACTI IS NULL)"},
      {{"COD_EMPL", Op::Igual, "5 OR 1=1"}, nullptr},
      {{"COD_EMPL", Op::Igual, ""}, nullptr},
      {{"COD_EMPL", Op::Como, "5%"}, nullptr},
      {{"FEC_INGR", Op::Igual, "2020-13-45"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cond.Campo + " " + c.cond.Valor);
    // A value that does not fit must throw and not be dropped, as a missing condition would widen
    // the result. "5 OR 1=1" is no integer, an empty value is no integer either, and LIKE is
    // refused for an integer field.
    if (c.want) EXPECT_EQ(Where({c.cond}), c.want);
    else EXPECT_THROW(qbe->ArmarTexto({c.cond}, {}), rtl::EConvertError);
  }
}

TEST_F(QbeFixture, RefusedValueShowsAnErrorAndLeavesTheQueryAlone) {
  // Opened beforehand so that the test can tell whether a refused value closes the query.
  q->Open();
  bool setup = false;
  qbe->OnSetupParametros = [&] { setup = true; };
  Select({{"COD_EMPL", Op::Igual, "cinco"}});
  qbe->Click();
  EXPECT_FALSE(setup);
  EXPECT_EQ(q->CommandText(), kBase);
  EXPECT_TRUE(q->Active());
  // Two entries: the selection dialog, then the message box, whose text must name the field at
  // fault.
  ASSERT_EQ(driver.History().size(), 2u);
  EXPECT_EQ(driver.History()[1].kind, "MessageDlg");
  EXPECT_NE(driver.Transcript().find("COD_EMPL"), std::string::npos);

  driver.ThenResult(forms::mrCancel);  // a cancelled dialog changes nothing either
  qbe->Click();
  EXPECT_FALSE(setup);
}

TEST_F(QbeFixture, OnlyTheDatasetsOwnFieldsLessTheExcludedOnesAreOffered) {
  EXPECT_EQ(Offered(), (std::vector<std::string>{"COD_EMPL", "IND_ACTI", "NOM_EMPL", "FEC_INGR", "COD_EMPR"}));
  // Exclusion ignores case, so this takes out COD_EMPR.
  qbe->ExcluirCampos().Add("cod_empr");
  qbe->Inicializar(true);  // audit users also see the audit fields
  EXPECT_EQ(Offered(), (std::vector<std::string>{"COD_EMPL", "IND_ACTI", "NOM_EMPL", "FEC_INGR", "act_usua"}));

  // Names go into the statement without quotes, so they must be checked against the fields on
  // offer. An excluded, a calculated and an unknown name are refused just like a piece of SQL, in
  // conditions and in orderings.
  for (const char* name : {"COD_EMPR", "DtfNmbEmpleado", "NO_SUCH", "1=1) OR (1"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(qbe->ArmarTexto({{name, Op::Igual, "1"}}, {}), rtl::EInvalidOperation);
    EXPECT_THROW(qbe->ArmarTexto({}, {{name, true}}), rtl::EInvalidOperation);
  }
  // The statement gets the field's origin when it has one, in capitals when asked.
  q->FieldByName("NOM_EMPL")->Origin = "e.nom_empl";
  // Capitals apply to the origin as a whole, qualifier included: e.nom_empl becomes E.NOM_EMPL.
  qbe->CamposEnMayusculas = true;
  EXPECT_EQ(Where({{"NOM_EMPL", Op::Distinto, "x"}}), " where (E.NOM_EMPL <> 'x')");
}

TEST_F(QbeFixture, JoinedColumnsKeepTheQualifierOfTheSelectList) {
  // As the employee selection's text: one column name in several tables.
  q->SetCommandText(
      "SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL nombre, A.IND_ACTI AS IND_ACTI, (A.X + 1) FEC_INGR, COD_EMPR\r\n"
      "FROM NM_ENCAR A, BI_EMPLE B\r\nWHERE B.COD_EMPL = A.COD_EMPL");
  qbe->SetDataset(q);
  // COD_EMPL and IND_ACTI take "A." from the select list; a bare COD_EMPL would be ambiguous, as
  // both tables have it. FEC_INGR names an expression and COD_EMPR is listed bare, so neither gets
  // a qualifier. The ordering on NOM_EMPL, whose column is renamed nombre, stays unqualified too.
  const std::string text = qbe->ArmarTexto(
      {{"COD_EMPL", Op::Igual, "5"}, {"IND_ACTI", Op::Igual, "S"}, {"FEC_INGR", Op::EsNulo, ""},
       {"COD_EMPR", Op::Igual, "1"}},
      {{"NOM_EMPL", true}});
  EXPECT_EQ(text.substr(text.find("WHERE")),
            "WHERE B.COD_EMPL = A.COD_EMPL AND (A.COD_EMPL = 5) AND (A.IND_ACTI = 'S') AND (FEC_INGR IS NULL) AND "
            "(COD_EMPR = 1) order by NOM_EMPL asc");
  // Without a select list to read, the names stay as the fields give them.
  for (const char* odd : {"", "SELECT", "select , , from", "EXEC algo"}) {
    // Texts that are empty, cut short or no SELECT at all must not make the reading of the list
    // fail. The text built from them is not checked.
    q->SetCommandText(odd);
    qbe->SetDataset(q);
    EXPECT_NO_THROW(qbe->ArmarTexto({{"COD_EMPL", Op::Igual, "5"}}, {})) << odd;
  }
}

TEST_F(QbeFixture, StoredWhereAndOrderingAndTheExtraCondition) {
  q->SetCommandText("select * from NM_CENCA c WHERE c.COD_EMPR = :P order by SEC_CADE");
  qbe->SetDataset(q);
  // Conditions go between the stored WHERE and its ORDER BY, joined with AND. The chosen ordering
  // comes first and the stored SEC_CADE follows, so it still settles ties.
  EXPECT_EQ(qbe->ArmarTexto({{"COD_EMPL", Op::Igual, "5"}}, {{"NOM_EMPL", true}}),
            "select * from NM_CENCA c WHERE c.COD_EMPR = :P AND (COD_EMPL = 5) order by NOM_EMPL asc, SEC_CADE");

  // A sub-query's WHERE and ordering are not the statement's.
  q->SetCommandText("SELECT * FROM (SELECT * FROM NM_CENCA WHERE IND_ACTI = 'S' ORDER BY SEC_CADE) c");
  qbe->SetDataset(q);
  // The new where lands after the closing parenthesis and the alias c. Placed by the first WHERE
  // found, it would have filtered inside the sub-query.
  EXPECT_EQ(qbe->ArmarTexto({{"COD_EMPL", Op::Igual, "5"}}, {}),
            "SELECT * FROM (SELECT * FROM NM_CENCA WHERE IND_ACTI = 'S' ORDER BY SEC_CADE) c where (COD_EMPL = 5)");

  q->SetCommandText("select * from NM_CENCA c WHERE c.COD_EMPR = :P order by SEC_CADE");
  qbe->SetDataset(q);
  // The extra condition only stands for an empty selection and by itself
  // leaves the command text as it is.
  qbe->Zquery(" AND 1=0 ");
  EXPECT_EQ(q->CommandText(), "select * from NM_CENCA c WHERE c.COD_EMPR = :P order by SEC_CADE");
  EXPECT_EQ(qbe->ArmarTexto({}, {}),
            "select * from NM_CENCA c WHERE c.COD_EMPR = :P AND (1=0) order by SEC_CADE");
  EXPECT_EQ(qbe->ArmarTexto({{"COD_EMPL", Op::Igual, "5"}}, {}),
            "select * from NM_CENCA c WHERE c.COD_EMPR = :P AND (COD_EMPL = 5) order by SEC_CADE");
}

}  // namespace
