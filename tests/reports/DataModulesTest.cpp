// The two data modules as their descriptions build them: components and
// their order, providers, parameters, fields, bindings, and the connection
// taken from the report form once it exists.
#include <gtest/gtest.h>

#include <memory>

#include "package/YDCOMConnection.h"
#include "platform/forms/Forms.h"
#include "reports/DNmReporte.h"
#include "reports/DNmTobrel.h"
#include "reports/UNmTobrel.h"
#include "shell/UPARAREP.h"

using data::TField;

namespace {

// Fields are components of the module as well, so the flag splits one list in two: `true` returns
// the data fields alone, `false` everything that is not a field. The list order is kept on both
// sides, so comparing the result with a literal vector also checks the order of creation.
std::vector<std::string> ComponentNames(const rtl::TComponent& m, bool fields) {
  std::vector<std::string> out;
  for (rtl::TComponent* c : m.ComponentList())
    if ((dynamic_cast<TField*>(c) != nullptr) == fields) out.push_back(c->Name());
  return out;
}

// Queries are picked by type and not by name, so one that is added to a module enters the loops
// below by itself and makes the tests that compare against a table fail until the table has a row
// for it.
std::vector<pkg::YClientDataSet*> Queries(const rtl::TComponent& m) {
  std::vector<pkg::YClientDataSet*> out;
  for (rtl::TComponent* c : m.ComponentList())
    if (auto* q = dynamic_cast<pkg::YClientDataSet*>(c)) out.push_back(q);
  return out;
}

// The report variables that both layouts declare, categories (a leading
// blank) included, in their order.
const std::vector<std::string> kVariables = {" Globales", "gStCodUsua", "gStDateFormat", "gStNomProg",
                                             " Reporte", "gSmCodEmpr"};

// Takes the names in declaration order, so comparing them with `kVariables` fails on a moved
// variable as well as on a missing one.
std::vector<std::string> VariableNames(const report::TfrxReport& r) {
  std::vector<std::string> out;
  for (const auto& v : r.Variables.Items()) out.push_back(v.Name);
  return out;
}

// A stand-in for the report form: what the data modules need of it is its
// name and its connection.
class TFormaConConexion : public forms::TForm {
 public:
  // Both names matter, because the modules refer to the connection by name before any form exists.
  // With another form name or component name the waiting references would find nothing and the
  // queries would stay without a connection.
  explicit TFormaConConexion(rtl::TComponent* owner) : forms::TForm(owner) {
    SetName("FrmNmTobrel");
    DCOMCnction = Create<pkg::YDCOMConnection>("DCOMCnction");
  }
  // Belongs to the form, which takes it along when it is deleted; the connection test relies on
  // that to see the queries go back to null.
  pkg::YDCOMConnection* DCOMCnction;
};

}  // namespace

TEST(DtmNmTobrel, BuildsItsComponentsInTheStoredOrder) {
  TDtmNmTobrel m(nullptr);
  // The vector is compared whole: a component that is missing, added or moved fails here. Fields
  // are left out because the loop below checks them by rule instead of by list.
  EXPECT_EQ(ComponentNames(m, false),
            (std::vector<std::string>{"QryNmCenca", "QryBiEmple", "QryNmContr", "QryNmEncar", "QryGnNivel",
                                      "QryGnAnive", "QryCabNmCenca", "QryNmEncarReem", "QryAcPlant", "frxRNmTobrel",
                                      "frxDBQryGnEmpre", "frxDBQryNmCenca", "QryGnEmpre", "frxDBQryCabNmCenca",
                                      "frxDBQryNmContr", "frxDBQryNmEncarReem", "QryNmContr2", "frxDBQryNmContr2",
                                      "frxDBQryAcPlant", "frxDBQryNmEncar", "frxPDFExport1", "QryNmEncar2",
                                      "QryBiEmple2", "QryBiCargo", "QryNmHenca", "QryNmEncarD"}));
  // Every field is published under its query's name and its own.
  for (pkg::YClientDataSet* q : Queries(m))
    for (TField* f : q->Fields()) {
      // For example, the field SEC_CADE of QryNmCenca has to be called QryNmCencaSEC_CADE, the
      // same spelling as the module's member for it.
      EXPECT_EQ(f->Name(), q->Name() + f->FieldName);
      // The owner is the module and not the query, which is why the fields turn up in the module's
      // component list and have to be told apart in `ComponentNames`.
      EXPECT_EQ(f->Owner(), &m) << f->Name();
    }
  // Two samples that the typed members point at fields of the right query. The second one guards a
  // name that is easy to misread: QryNmEncarDFEC_RESO is FEC_RESO of QryNmEncarD, not a field of
  // QryNmEncar.
  EXPECT_EQ(m.QryNmCencaSEC_CADE->DataSet(), m.QryNmCenca);
  EXPECT_EQ(m.QryNmEncarDFEC_RESO->DataSet(), m.QryNmEncarD);
}

TEST(DtmNmTobrel, QueriesNameTheirProvidersAndDeclareTheirParameters) {
  TDtmNmTobrel m(nullptr);
  struct Case {
    pkg::YClientDataSet* q;
    const char* provider;
    std::vector<std::pair<std::string, data::TFieldType>> params;
  };
  using namespace data;
  // Parameters are listed in their declared order, which the comparison below keeps. Two queries
  // may share a provider, as QryNmContr and QryNmContr2 do, and the company record differs from
  // the rest in its provider prefix and its parameter name.
  const Case cases[] = {
      {m.QryNmCenca, "DtsPNmCenca", {}},
      {m.QryCabNmCenca, "DtsPCabNmCenca", {{"P_COD_EMPR", ftSmallint}, {"P_SEC_CADE", ftFloat}}},
      {m.QryNmContr, "DtsPNmContr", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}}},
      {m.QryNmContr2, "DtsPNmContr", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}}},
      {m.QryNmEncarReem,
       "DtsPNmEncarReem",
       {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMRE", ftFloat}, {"P_NRO_CONR", ftString}}},
      {m.QryAcPlant,
       "DtsPAcPlant",
       {{"P_COD_EMPR", ftSmallint}, {"P_RMT_PLAN", ftInteger}, {"P_COD_EMPL", ftFloat}, {"P_COD_CARG", ftString}}},
      {m.QryNmEncar, "DtsPNmEncar", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}, {"P_NRO_CONT", ftString}}},
      {m.QryBiEmple, "DtsPBiEmple", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}}},
      {m.QryBiEmple2, "DtsPBiEmple2", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}}},
      {m.QryGnNivel,
       "DtsPGnNivel",
       {{"P_COD_EMPR", ftSmallint},
        {"P_COD_ARBO", ftSmallint},
        {"P_IDE_ARBO", ftString},
        {"P_NUM_NIVE", ftSmallint},
        {"P_COD_NIVE", ftSmallint}}},
      {m.QryGnAnive, "DtsPGnAnive", {{"P_COD_EMPR", ftSmallint}, {"P_RMT_ANIV", ftInteger}}},
      {m.QryGnEmpre, "DtsGnEmpre", {{"PSM_COD_EMPR", ftSmallint}}},
      {m.QryBiCargo, "DtsPBiCargo", {{"P_COD_EMPR", ftSmallint}, {"P_COD_CARG", ftString}}},
      {m.QryNmEncar2, "DtsPNmEncar2", {{"P_COD_EMPR", ftSmallint}}},
      {m.QryNmHenca, "DtsPNmHenca", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}}},
      {m.QryNmEncarD, "DtsPNmEncarD", {{"P_COD_EMPR", ftSmallint}, {"P_COD_EMPL", ftFloat}}},
  };
  // The loop visits only the queries in the table, so this count is what makes a newly added query
  // fail until it gets a row.
  EXPECT_EQ(std::size(cases), Queries(m).size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.q->Name());
    EXPECT_EQ(c.q->ProviderName, c.provider);
    EXPECT_EQ(c.q->Company, 0);
    EXPECT_FALSE(c.q->YAuditFields);
    // Collecting the pairs first lets one comparison cover number, order, names and types, and a
    // failure prints both lists.
    std::vector<std::pair<std::string, data::TFieldType>> got;
    for (int i = 0; i < c.q->Params().Count(); ++i) {
      got.emplace_back(c.q->Params()[i].Name, c.q->Params()[i].DataType);
      EXPECT_EQ(c.q->Params()[i].ParamType, data::ptInput);
    }
    EXPECT_EQ(got, c.params);
  }
  // The company record is the provider's own query.
  EXPECT_EQ(m.QryGnEmpre->CommandText(), "");
}

// Works on the form of the texts, meaning line ends, line count and leading blanks; the words
// themselves are compared in the next test.
TEST(DtmNmTobrel, CommandTextsEndEveryLineWithCrLfAndMirrorTheSqlList) {
  TDtmNmTobrel m(nullptr);
  for (pkg::YClientDataSet* q : Queries(m)) {
    // This query has no text of its own, so the length check below would stop the test on it.
    if (q == m.QryGnEmpre) continue;
    SCOPED_TRACE(q->Name());
    std::string text = q->CommandText();
    // Has to be an ASSERT: with fewer than two characters `size() - 2` wraps around to a huge
    // position and `substr` throws.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Every line, the last one included, carries its own line end, so line feeds and list entries
    // match without adding one. The chain query has five line ends and five entries.
    EXPECT_EQ(q->SQL().Count(), static_cast<int>(std::count(text.begin(), text.end(), '\n')));
  }
  // Lines that start with blanks or a tab keep them; the history texts end with an empty line.
  EXPECT_EQ(m.QryNmEncar2->SQL()[2].substr(0, 4), "\t   ");
  // Indexes count from zero, so this is the third line of the text; its two leading blanks are
  // part of what is stored.
  EXPECT_EQ(m.QryBiCargo->SQL()[2], "  AND COD_CARG = :P_COD_CARG");
  EXPECT_EQ(m.QryNmEncarD->SQL()[0].substr(0, 17), " SELECT DISTINCT ");
  // The closing line end alone makes no extra entry. An empty last entry means the text really
  // ends with two line ends in a row.
  EXPECT_EQ(m.QryNmHenca->SQL()[m.QryNmHenca->SQL().Count() - 1], "");
  EXPECT_EQ(m.QryNmCenca->CommandText(),
            "SELECT SEC_CADE, FEC_INIC, FEC_FINA, IND_ACTI, \r\nCOD_EMOC, NRO_CTOC,\r\n"
            "COD_EMPL, NRO_CONT, COD_EMRE, NRO_CONR, RMT_PLAR, \r\nSUE_BASR, COD_CARR\r\nFROM NM_CENCA\r\n");
}

// The command texts as the descriptions store them, line by line: a changed
// join or condition prints other rows, often with no error at all.
TEST(DataModules, EveryCommandTextIsTheStoredOne) {
  // Both modules are needed at once, since each has a QryNmHenca and a QryNmEncarD with different
  // texts. They must outlive `cases`, which keeps plain pointers to their queries.
  TDtmNmTobrel m(nullptr);
  TDtmReporte r(nullptr);
  using Lines = std::vector<std::string>;
  // Shared by QryNmContr and QryNmContr2. An edit to the text of only one of them fails here,
  // because both are held to the same lines.
  const Lines contrato = {"select a.cod_carg, b.gra_carg, b.nom_carg, a.cod_arbo, a.ide_arbo, ",
                          "a.cod_niv1, a.cod_niv2, a.cod_niv3, a.cod_niv4, a.cod_niv5, ",
                          "a.cod_niv6, a.cod_niv7, a.rmt_nive",
                          "from nm_contr a, bi_cargo b",
                          "where (a.cod_empr = b.cod_empr) and",
                          "(a.cod_carg = b.cod_carg) and",
                          "(a.cod_empr = :P_COD_EMPR) and",
                          "(a.cod_empl = :P_COD_EMPL) and",
                          "(a.nro_cont = :P_NRO_CONT)"};
  const Lines nombres = {"select ape_empl, nom_empl", "from bi_emple", "where (cod_empr = :P_COD_EMPR) AND",
                         "(cod_empl = :P_COD_EMPL)"};
  // The history and the current assignments name the replaced employee
  // (COD_EMRE); the employee report's copies narrow them to one contract.
  const Lines historia = {"SELECT DISTINCT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
                          "       A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
                          "       A.COD_RESO, A.FEC_RESO",
                          " FROM NM_HENCA A, BI_EMPLE B ",
                          " WHERE B.COD_EMPR = A.COD_EMPR",
                          "      AND B.COD_EMPL = A.COD_EMRE",
                          "     AND A.COD_EMPR = :P_COD_EMPR",
                          "     AND A.COD_EMPL = :P_COD_EMPL",
                          ""};
  // Differs from `historia` in more than the table name: SELECT starts with a blank and the
  // indentation is another one. The comparison is exact to the blank, so neither list can be
  // derived from the other by replacing NM_HENCA.
  const Lines actuales = {" SELECT DISTINCT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
                          "        A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
                          "        A.COD_RESO, A.FEC_RESO",
                          " FROM NM_ENCAR A, BI_EMPLE B ",
                          " WHERE B.COD_EMPR = A.COD_EMPR",
                          "   AND B.COD_EMPL = A.COD_EMRE",
                          "   AND A.COD_EMPR = :P_COD_EMPR",
                          "   AND A.COD_EMPL = :P_COD_EMPL",
                          ""};
  // Two differences from `historia`: no DISTINCT, and one more condition on NRO_CONT before the
  // empty last line.
  const Lines historiaContrato = {"SELECT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
                                  "       A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
                                  "       A.COD_RESO, A.FEC_RESO",
                                  " FROM NM_HENCA A, BI_EMPLE B ",
                                  " WHERE B.COD_EMPR = A.COD_EMPR",
                                  "      AND B.COD_EMPL = A.COD_EMRE",
                                  "     AND A.COD_EMPR = :P_COD_EMPR",
                                  "     AND A.COD_EMPL = :P_COD_EMPL",
                                  "     AND A.NRO_CONT = :P_NRO_CONT",
                                  ""};
  const Lines actualesContrato = {" SELECT A.RMT_PLAN, A.FEC_INIC, A.FEC_FINA, A.SEC_CADE, A.TIP_ENCA, A.COD_EMRE, ",
                                  "        A.COD_EMPL, A.NRO_CONT, B.APE_EMPL, B.NOM_EMPL, A.COD_CARR, A.RMT_PLAR, ",
                                  "        A.COD_RESO, A.FEC_RESO",
                                  " FROM NM_ENCAR A, BI_EMPLE B ",
                                  " WHERE B.COD_EMPR = A.COD_EMPR",
                                  "   AND B.COD_EMPL = A.COD_EMRE",
                                  "   AND A.COD_EMPR = :P_COD_EMPR",
                                  "   AND A.COD_EMPL = :P_COD_EMPL",
                                  "   AND A.NRO_CONT = :P_NRO_CONT",
                                  ""};
  // The left side says which module's query is meant: `m` and `r` both hold QryNmHenca and
  // QryNmEncarD, and swapping them would compare the text for all contracts with the text for one.
  const std::pair<pkg::YClientDataSet*, Lines> cases[] = {
      {m.QryNmCenca,
       {"SELECT SEC_CADE, FEC_INIC, FEC_FINA, IND_ACTI, ", "COD_EMOC, NRO_CTOC,",
        "COD_EMPL, NRO_CONT, COD_EMRE, NRO_CONR, RMT_PLAR, ", "SUE_BASR, COD_CARR", "FROM NM_CENCA"}},
      {m.QryCabNmCenca,
       {"SELECT COD_EMOC, NRO_CTOC", "FROM NM_CENCA", "WHERE (COD_EMPR = :P_COD_EMPR) AND",
        "(SEC_CADE = :P_SEC_CADE) AND", "(COD_EMPL IS NULL)"}},
      {m.QryNmContr, contrato},
      {m.QryNmContr2, contrato},
      {m.QryNmEncarReem,
       {"select a.COD_EMRE, a.NRO_CONR, a.FEC_RESO, a.COD_RESO,",
        "a.FEC_POSE, a.RES_POSE, a.COD_CARR, b.nom_carg, b.gra_carg, ",
        "a.SUE_BASR, a.CON_FI1R, a.CON_FI2R, a.CON_FI3R, a.RMT_PLAR,", "a.RES_MOVI, a.FEC_RMOV",
        "from NM_ENCAR a, bi_cargo b", "WHERE (a.COD_EMPR = b.cod_empr) AND", "(a.COD_CARR = b.cod_carg) AND",
        "(a.COD_EMPR = :P_COD_EMPR) AND", "(a.COD_EMRE = :P_COD_EMRE) AND", "(a.NRO_CONR = :P_NRO_CONR)"}},
      {m.QryAcPlant,
       {"select cod_arbo, ide_arbo, ", "cod_niv1, cod_niv2, cod_niv3, cod_niv4, cod_niv5, ",
        "cod_niv6, cod_niv7, rmt_nive", "from ac_plant", "where (cod_empr = :P_COD_EMPR) and",
        "(rmt_plan = :P_RMT_PLAN) and", "(cod_empl = :P_COD_EMPL) and", "(cod_carg = :P_COD_CARG)"}},
      {m.QryNmEncar,
       {"SELECT a.COD_CARR, b.gra_carg, b.nom_carg, a.FEC_RESO, ",
        "a.COD_RESO, a.FEC_POSE, a.RES_POSE, a.RES_MOVI, a.FEC_RMOV", "FROM NM_ENCAR a, bi_cargo b",
        "WHERE (a.COD_EMPR = b.cod_empr) AND", "(a.COD_CARR = b.cod_carg) AND", "(a.COD_EMPR = :P_COD_EMPR) AND",
        "(a.COD_EMPL = :P_COD_EMPL) AND", "(a.NRO_CONT = :P_NRO_CONT)"}},
      {m.QryBiEmple, nombres},
      {m.QryBiEmple2, nombres},
      {m.QryGnNivel,
       {"select nom_nive", "from gn_nivel", "where (cod_empr = :P_COD_EMPR) and", "(cod_arbo = :P_COD_ARBO) AND",
        "(ide_arbo = :P_IDE_ARBO) AND", "(num_nive = :P_NUM_NIVE) AND", "(cod_nive = :P_COD_NIVE)"}},
      {m.QryGnAnive,
       {"select b.nom_nive", "from gn_anive a, gn_nivel b", "where (a.cod_empr = b.cod_empr) and",
        "(a.cod_arbo = b.cod_arbo) and", "(a.ide_arbo = b.ide_arbo) and", "(a.num_nive = b.num_nive) and",
        "(a.cod_nive = b.cod_nive) and", "(a.cod_empr = :P_COD_EMPR) and", "(a.rmt_aniv = :P_RMT_ANIV) and",
        "(a.ide_arbo = 'BI')"}},
      {m.QryBiCargo, {"SELECT NOM_CARG FROM BI_CARGO", "WHERE COD_EMPR = :P_COD_EMPR", "  AND COD_CARG = :P_COD_CARG"}},
      {m.QryNmEncar2,
       {"SELECT A.COD_EMPR, A.TIP_ENCA, A.POR_ENCA, A.NRO_CONT, A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, A.COD_CARG, "
        "C.NOM_CARG, ",
        "       A.SUE_BASI, A.CON_FIJ1, A.CON_FIJ2, A.CON_FIJ3, A.RMT_PLAN, A.COD_ESCA, A.COD_EMRE, A.NRO_CONR, ",
        "\t   A.COD_CARR, A.SUE_BASR, A.CON_FI1R, A.CON_FI2R, A.CON_FI3R, A.RMT_PLAR, A.COD_ESCR, A.FEC_INIC, ",
        "\t   A.FEC_FINA, A.TIP_ACTU, A.IND_ESTA, A.ACT_USUA, A.ACT_HORA, A.ACT_ESTA, A.FEC_IENC, A.FEC_FENC, ",
        "\t   A.IND_PLAN, A.COD_ECPA, A.COD_ECPN, A.COD_ECRA, A.COD_ECRN, A.COD_EPRA, A.COD_EPRN, A.IND_INIC, ",
        "\t   A.IND_FINA, A.ENC_ATRA, A.ENC_UNIC, A.RMT_ENCA, A.RMT_ANTE, A.OCU_PADO, A.TOM_UBER, A.SEC_CADE, ",
        "\t   A.FEC_NOMI, A.POR_DIEN, A.CRG_REML", "FROM NM_ENCAR A, BI_EMPLE B, BI_CARGO C",
        "WHERE B.COD_EMPR = A.COD_EMPR", "  AND B.COD_EMPL = A.COD_EMPL", "  AND C.COD_EMPR = A.COD_EMPR",
        "  AND C.COD_CARG = A.COD_CARG", "  AND A.COD_EMPR = :P_COD_EMPR"}},
      {m.QryNmHenca, historia},
      {m.QryNmEncarD, actuales},
      {r.QryNmHenca, historiaContrato},
      {r.QryNmEncarD, actualesContrato},
  };
  // Each non-empty text adds one, over both modules. QryGnEmpre adds nothing because its text is
  // empty, so the sum is 15 from the first module and 2 from the second, the 17 rows of the table.
  size_t withText = 0;
  // The casts give both addresses one common type; without them the braced list holds two
  // unrelated pointer types and the loop does not compile.
  for (const rtl::TComponent* module :
       {static_cast<const rtl::TComponent*>(&m), static_cast<const rtl::TComponent*>(&r)})
    for (pkg::YClientDataSet* q : Queries(*module)) withText += !q->CommandText().empty();
  EXPECT_EQ(withText, std::size(cases)) << "every text is in the table";
  for (const auto& [q, lines] : cases) {
    // The owner's name goes in front because the query name alone would not tell the two
    // QryNmHenca apart in a failure message.
    SCOPED_TRACE(q->Owner()->Name() + "." + q->Name());
    std::string expected;
    // An empty string in a list still gets its line end, so `historia` ends with ":P_COD_EMPL"
    // followed by two line ends, just as the stored text does.
    for (const std::string& l : lines) expected += l + "\r\n";
    EXPECT_EQ(q->CommandText(), expected);
  }
}
TEST(DtmNmTobrel, FieldsCarryTheStoredKindsLabelsAndFlags) {
  TDtmNmTobrel m(nullptr);
  // What the grid, the look-ups and the layouts rely on.
  EXPECT_TRUE(m.QryNmCencaSUE_BASR->Currency);
  // The flag is set field by field and not for a whole query: in QryNmEncarReem, SUE_BASR has it
  // and CON_FI1R does not.
  EXPECT_FALSE(m.QryNmEncarReemCON_FI1R->Currency);
  EXPECT_TRUE(m.QryNmEncarReemSUE_BASR->Currency);
  EXPECT_EQ(m.QryNmCencaCOD_EMRE->DisplayLabel, "Identificación (a quien reemplaza)");
  EXPECT_EQ(m.QryNmCencaNRO_CONT->DataType(), data::ftFixedChar);
  // A size on a fixed-width type is also the length the value is padded to, as the in-memory table
  // test further down shows for its own NRO_CONT.
  EXPECT_EQ(m.QryNmCencaNRO_CONT->Size, 12);
  EXPECT_EQ(m.QryNmEncar2NOM_EMPL->DataType(), data::ftString);
  EXPECT_EQ(m.QryNmEncar2NOM_EMPL->Size, 40);
  EXPECT_EQ(m.QryGnEmpreBMP_REPO->DataType(), data::ftBlob);

  // Calculated fields: only the look-up names, of their sizes.
  struct Calc {
    pkg::YClientDataSet* q;
    std::vector<std::pair<std::string, int>> fields;
  };
  // Order counts within each row, and it is not the same everywhere: the contract queries create
  // the regional name first, QryAcPlant the dependency name, and QryNmCenca has surname before
  // name for the employee but name before surname for the originator.
  const Calc calcs[] = {
      {m.QryNmCenca, {{"DtfApeEmpleado", 40}, {"DtfNmbEmpleado", 25}, {"DtfNmbEmplOrig", 25}, {"DtfApeEmplOrig", 40}}},
      {m.QryCabNmCenca, {{"DtfApeEmplOrig", 40}, {"DtfNmbEmplOrig", 25}}},
      {m.QryNmContr, {{"DtfNmbRegional", 90}, {"DtfNmbDependencia", 90}}},
      {m.QryNmContr2, {{"DtfNmbRegional", 90}, {"DtfNmbDependencia", 90}}},
      {m.QryAcPlant, {{"DtfNmbDependencia", 90}, {"DtfNmbRegional", 90}}},
  };
  size_t withCalc = 0;
  for (pkg::YClientDataSet* q : Queries(m)) {
    std::vector<std::pair<std::string, int>> got;
    for (TField* f : q->Fields())
      if (f->Calculated()) {
        got.emplace_back(f->FieldName, f->Size);
        EXPECT_EQ(f->DataType(), data::ftString);
      }
    // A query without calculated fields needs no row in the table, so it is passed over before the
    // count.
    if (got.empty()) continue;
    ++withCalc;
    bool found = false;
    for (const Calc& c : calcs)
      if (c.q == q) {
        EXPECT_EQ(got, c.fields) << q->Name();
        found = true;
      }
    // Catches the case of a query that gained calculated fields but has no row; the count after
    // the loop catches the opposite, a row whose query no longer has any.
    EXPECT_TRUE(found) << q->Name() << " has calculated fields";
  }
  EXPECT_EQ(withCalc, std::size(calcs));

  // Required fields of the selection, and the key of the history rows.
  std::vector<std::string> required;
  // Collected in field order over the whole query, so a field that becomes required by mistake
  // fails here as surely as one that stops being required.
  for (TField* f : m.QryNmEncar2->Fields())
    if (f->Required) required.push_back(f->FieldName);
  EXPECT_EQ(required, (std::vector<std::string>{"COD_EMPR", "TIP_ENCA", "NRO_CONT", "COD_EMPL", "SUE_BASI"}));
  for (auto* q : {m.QryNmHenca, m.QryNmEncarD}) {
    std::vector<std::string> keys;
    for (TField* f : q->Fields()) {
      EXPECT_EQ(f->Origin, f->FieldName);
      // The flags are a set of bits, so only the key bit is tested and the others may be present
      // or not. A key field must also be required, but the reverse does not hold: FEC_INIC in
      // QryNmEncarD is required and is no key.
      if (f->ProviderFlags & data::pfInKey) {
        keys.push_back(f->FieldName);
        EXPECT_TRUE(f->Required) << f->Name();
      }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"RMT_PLAN", "TIP_ENCA", "COD_EMRE", "COD_EMPL", "NRO_CONT", "RMT_PLAR"}));
  }
  // The one place where the two otherwise parallel queries part: a history row may come without a
  // start date, while a current assignment must have both its dates.
  EXPECT_FALSE(m.QryNmHencaFEC_INIC->Required);
  EXPECT_TRUE(m.QryNmEncarDFEC_INIC->Required);
  EXPECT_TRUE(m.QryNmEncarDFEC_FINA->Required);
}

TEST(DtmNmTobrel, BindsItsHandlersAndTheReportSettings) {
  TDtmNmTobrel m(nullptr);
  // An event converts to true once a handler is assigned. Only the binding is checked here; what
  // the handlers do is left to the tests that run them.
  EXPECT_TRUE(m.QryNmCenca->AfterOpen && m.QryNmCenca->AfterClose && m.QryNmCenca->AfterScroll &&
              m.QryNmCenca->OnReconcileError && m.QryNmCenca->OnCalcFields);
  // QryNmEncar2 has a handler bound although it has no calculated field, as the table of the test
  // before this one shows, so this list is one query longer than that table.
  for (auto* q : {m.QryCabNmCenca, m.QryNmContr, m.QryNmContr2, m.QryAcPlant, m.QryNmEncar2})
    EXPECT_TRUE(q->OnCalcFields) << q->Name();
  // The three events are joined with "or" inside the negation, so a single bound handler among
  // them is enough to fail.
  for (auto* q : {m.QryBiEmple, m.QryGnNivel, m.QryGnAnive, m.QryNmEncar, m.QryNmEncarReem, m.QryGnEmpre})
    EXPECT_FALSE(q->OnCalcFields || q->AfterScroll || q->AfterOpen) << q->Name();

  const report::TfrxReport& r = *m.frxRNmTobrel;
  EXPECT_TRUE(r.OnGetValue);
  EXPECT_EQ(r.Version, "5.6.1");
  EXPECT_EQ(r.PrintOptions.Printer, "Por defecto");
  EXPECT_TRUE(r.PreviewOptions.Modal);
  // Buttons is a set of bits too; this one has to be absent whatever else is set.
  EXPECT_FALSE(r.PreviewOptions.Buttons & report::pbNoClose);
  EXPECT_EQ(VariableNames(r), kVariables);
  // Each query the layout names goes through an adapter of its own name.
  std::vector<std::string> adapters;
  for (report::TfrxDataSet* d : r.DataSets()) {
    // The cast checks that the data set is a database adapter. The two ASSERTs stop the test
    // before a null pointer is followed in the lines below.
    auto* a = dynamic_cast<report::TfrxDBDataset*>(d);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->DataSet(), nullptr);
    // The layout knows a data set by its `UserName`, so the match with the query's component name
    // is what leads a name in the layout to the right query.
    EXPECT_EQ(a->DataSet()->Name(), a->UserName);
    EXPECT_FALSE(a->CloseDataSource);
    adapters.push_back(a->UserName);
  }
  // The report gives its data sets in alphabetical order, which is not the order in which the
  // module creates the adapters: there QryGnEmpre comes first. A new adapter goes in by name, not
  // at the end.
  EXPECT_EQ(adapters, (std::vector<std::string>{"QryAcPlant", "QryCabNmCenca", "QryGnEmpre", "QryNmCenca",
                                                "QryNmContr", "QryNmContr2", "QryNmEncar", "QryNmEncarReem"}));
  EXPECT_EQ(m.frxPDFExport1->Author, "FastReport");
  EXPECT_EQ(m.frxPDFExport1->Quality, 95);
  EXPECT_FALSE(m.frxPDFExport1->OverwritePrompt);
}

TEST(DtmNmTobrel, QueriesTakeTheReportFormsConnectionOnceTheFormExists) {
  // Held by pointer so that the test can free the module at a chosen moment, after the form has
  // come and gone.
  auto m = std::make_unique<TDtmNmTobrel>(nullptr);
  for (pkg::YClientDataSet* q : Queries(*m)) EXPECT_EQ(q->RemoteServer(), nullptr);
  // Each query leaves exactly one reference waiting for the form, so the count equals the number
  // of queries. The counter is global, so references left behind by an earlier test would upset
  // it.
  EXPECT_EQ(rtl::PendingGlobalFixups(), static_cast<int>(Queries(*m).size()));

  // The waiting references have been resolved by the time this returns. The form has no owner, so
  // the test deletes it itself further down.
  auto* form = forms::CreateForm<TFormaConConexion>(nullptr);
  for (pkg::YClientDataSet* q : Queries(*m)) EXPECT_EQ(q->RemoteServer(), form->DCOMCnction) << q->Name();
  EXPECT_EQ(rtl::PendingGlobalFixups(), 0);

  // A module made while the form exists takes the connection at once.
  TDtmNmTobrel second(nullptr);
  EXPECT_EQ(second.QryNmEncar2->RemoteServer(), form->DCOMCnction);

  // Deleting the form destroys the connection the queries point to. They must read null
  // afterwards, or the next open would go through a dangling pointer.
  delete form;
  for (pkg::YClientDataSet* q : Queries(*m)) EXPECT_EQ(q->RemoteServer(), nullptr);
  m.reset();
  // A module freed before any form leaves nothing pending.
  { TDtmNmTobrel gone(nullptr); }
  // `second` is still alive here, so zero says two things: a freed module withdraws its own
  // waiting references, and queries that have lost their connection are not queued again.
  EXPECT_EQ(rtl::PendingGlobalFixups(), 0);
}

// Freeing the module resets the unit's global pointer, so code that tests the pointer sees null
// and not a freed object. Both modules follow the rule.
TEST(DtmNmTobrel, UnitGlobalIsClearedWhenTheModuleIsFreed) {
  DtmNmTobrel = new TDtmNmTobrel(nullptr);
  delete DtmNmTobrel;
  EXPECT_EQ(DtmNmTobrel, nullptr);
  DtmReporte = new TDtmReporte(nullptr);
  delete DtmReporte;
  EXPECT_EQ(DtmReporte, nullptr);
}

TEST(DtmNmTobrel, ClosingTheChainQueryResetsTheFormsCounterAndTheLayoutAnswersTheSessionsUser) {
  TDtmNmTobrel m(nullptr);
  auto form = std::make_unique<TFrmNmTobrel>(nullptr);
  // Nothing hands the form to the module, so the test sets the unit global by itself before any
  // handler runs.
  FrmNmTobrel = form.get();
  gStCodUsuario = "ADMIN";
  // A count other than zero, so that the reset below can be seen to have happened.
  form->LblNroRegistros->SetCaption("Nro. Registros: 7");
  // Opens the query in memory from its field definitions, with no server involved. It has to be
  // open, because closing a data set that is already closed would not run the close handler.
  m.QryNmCenca->CreateDataSet();
  m.QryNmCenca->Close();
  EXPECT_EQ(form->LblNroRegistros->Caption(), "Nro. Registros: 0");

  struct Case {
    const char* name;
    const char* expected;
  };
  // Names are matched by exact case: "gStNomProg" is answered and "gstnomprog" is not. For a name
  // the handler does not answer, the value passed in has to stay untouched.
  const Case cases[] = {{"gStCodUsua", "ADMIN"}, {"gStNomProg", "ZNmTobrel"}, {"GSTCODUSUA", "kept"},
                        {"gstnomprog", "kept"},  {"gSmCodEmpr", "kept"}};
  for (const Case& c : cases) {
    // Made anew for each case, so an answer to one name cannot pass for the answer to the next.
    rtl::Variant v(std::string("kept"));
    m.frxRNmTobrel->OnGetValue(c.name, v);
    EXPECT_EQ(v.AsString(), c.expected) << c.name;
  }
  // The module is still alive here; the form's own destructor is what clears the global.
  form.reset();
  EXPECT_EQ(FrmNmTobrel, nullptr);
  // The user code is a global that outlives this test, so it is emptied for the tests that follow.
  gStCodUsuario.clear();
}

TEST(DtmReporte, InMemoryTablesAreOpenEmptyAndRefuseRowsWithoutRequiredValues) {
  TDtmReporte m(nullptr);
  EXPECT_EQ(ComponentNames(m, false), (std::vector<std::string>{"frxRCadeEmpl", "frxDBQryGnEmpre", "frxDBCdsNmEncar",
                                                                "frxDBCdsDetalle", "frxPDFExport1", "CdsNmEncar",
                                                                "CdsDetalle", "QryNmEncarD", "QryNmHenca"}));
  // Both tables are open as soon as the module is built, so rows can be appended without a call to
  // open or create them.
  for (data::TClientDataSet* t : {m.CdsNmEncar, m.CdsDetalle}) {
    EXPECT_TRUE(t->Active()) << t->Name();
    EXPECT_EQ(t->RecordCount(), 0);
  }
  std::vector<std::string> names, labels;
  for (TField* f : m.CdsNmEncar->Fields()) {
    names.push_back(f->FieldName);
    labels.push_back(f->DisplayLabel);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TIP_ENCA", "POR_ENCA", "COD_EMPL", "NRO_CONT", "APE_EMPL", "NOM_EMPL",
                                             "COD_CARG", "NOM_CARG", "SUE_BASI", "COD_EMPR"}));
  // A field without a label of its own reads as an empty text here, not as its field name.
  EXPECT_EQ(labels, (std::vector<std::string>{"TIPO ENCARGO", "PORCENTAJE", "IDENTIFICACIÓN", "NUMERO CONTRATO", "",
                                              "", "CARGO", "", "SUELDO BÁSICO", ""}));
  EXPECT_EQ(m.CdsDetalle->FieldCount(), 14);

  // Sets four of the five fields the row needs and leaves out the company, so the first Post can
  // fail only for that one. Fields such as POR_ENCA stay empty throughout, and the second Post
  // accepts that.
  m.CdsNmEncar->Append();
  m.CdsNmEncarTIP_ENCA->SetAsString("E");
  m.CdsNmEncarCOD_EMPL->SetAsFloat(52);
  m.CdsNmEncarNRO_CONT->SetAsString("C01");
  m.CdsNmEncarSUE_BASI->SetAsFloat(1000);
  EXPECT_THROW(m.CdsNmEncar->Post(), rtl::EDatabaseError);  // no company
  // The refused row is still being edited after the exception, so filling in the missing value and
  // posting again is enough. The count of one at the end shows that the first attempt left no row
  // behind.
  m.CdsNmEncarCOD_EMPR->SetAsInteger(1);
  m.CdsNmEncar->Post();
  // "C01" has 3 characters and gets 9 blanks. Code that compares this value with an unpadded
  // contract number has to trim it first.
  EXPECT_EQ(m.CdsNmEncarNRO_CONT->AsString().size(), 12u) << "fixed width, blank-padded";
  EXPECT_EQ(m.CdsNmEncar->RecordCount(), 1);
}

TEST(DtmReporte, EveryRunsModuleGetsANameOfItsOwnAndTheGivenConnection) {
  TDtmNmTobrel owner(nullptr);
  // Both modules belong to `owner`, which frees them, so the test has no delete. Names must be
  // unique within an owner: the first keeps the plain name and the second gets the suffix "_1".
  auto* a = new TDtmReporte(&owner);
  auto* b = new TDtmReporte(&owner);
  EXPECT_EQ(a->Name(), "DtmReporte");
  EXPECT_EQ(b->Name(), "DtmReporte_1");

  pkg::YDCOMConnection conn(nullptr);
  // Connects the queries of this one module only; the check on `a` below shows that its sibling
  // stays unconnected.
  b->ConectarBase(&conn);
  EXPECT_EQ(b->QryNmEncarD->RemoteServer(), &conn);
  EXPECT_EQ(b->QryNmHenca->RemoteServer(), &conn);
  EXPECT_EQ(a->QryNmHenca->RemoteServer(), nullptr);
  // Neither names a provider: nothing in the module opens them.
  EXPECT_EQ(b->QryNmEncarD->ProviderName, "");
  EXPECT_NE(b->QryNmEncarD->CommandText().find("AND A.NRO_CONT = :P_NRO_CONT"), std::string::npos);
  // Tells this query from the one of the same name in TDtmNmTobrel, whose text has DISTINCT and no
  // contract condition.
  EXPECT_EQ(b->QryNmEncarD->CommandText().find("DISTINCT"), std::string::npos);
}

TEST(DtmReporte, AnswersOnlyTheTwoReportVariablesByTheirExactNames) {
  TDtmReporte m(nullptr);
  EXPECT_EQ(VariableNames(*m.frxRCadeEmpl), kVariables);
  // The user comes from a member of the module here, whereas the layout of TDtmNmTobrel answers
  // with the session's global. It has to be filled in before the report asks for it.
  m.gStUsuar = "ADMIN";
  struct Case {
    const char* name;
    const char* expected;
  };
  // gStDateFormat is declared in the layout and still not answered, so being in `kVariables` does
  // not mean that the handler supplies a value.
  const Case cases[] = {{"gStCodUsua", "ADMIN"}, {"gStNomProg", "ZNmTobrel"}, {"gstcodusua", "kept"},
                        {"GSTNOMPROG", "kept"},  {"gStDateFormat", "kept"}};
  for (const Case& c : cases) {
    rtl::Variant v(std::string("kept"));
    m.frxRCadeEmpl->OnGetValue(c.name, v);
    EXPECT_EQ(v.AsString(), c.expected) << c.name;
  }
}
