// Re-query on changed parameters and the dataset and SQL text helpers.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "platform/forms/Forms.h"
#include "tests/library/LibraryDb.h"

namespace {

using rtl::Variant;
using Values = std::vector<Variant>;

// One query with two parameters, run on each driver. The AfterOpen counter tells a real fetch from
// a mere rewind, which the rows alone could not show.
class ReQuery : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const suitetest::SampleDb& s = suitetest::SharedSampleDb(GetParam());
    if (!s.Available()) GTEST_SKIP() << s.Why;
    libtest::UseDatabase(conn, s);
    q = m.Create<pkg::YQuery>("QryPaises");
    q->SetConnection(&conn);
    q->SQL().Add("SELECT cod_pais, nom_pais FROM gn_paise WHERE cod_pais >= :P_DESDE AND nom_pais <> :P_NOMBRE");
    q->SQL().Add("ORDER BY cod_pais");
    q->AfterOpen = [this](data::TDataSet*) { ++opens; };
  }
  // Reads the current row, which is the first one only just after an opening or a rewind.
  int32_t First() { return q->FieldByName("cod_pais")->AsInteger(); }

  TDtmGnLibre m{nullptr};
  pkg::YDatabase conn;
  pkg::YQuery* q = nullptr;
  int opens = 0;
};

TEST_P(ReQuery, FetchesAgainOnlyWhenAValueChangesOrIsForced) {
  m.ReConsultar(q, Values{Variant(int32_t{1}), Variant("X")});
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(First(), 170);
  // Moves off the first row, so that finding 170 again below proves the rewind.
  q->Next();
  m.ReConsultar(q, Values{Variant(1.0), Variant("X")});  // equal by value: rewound only
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(First(), 170);

  m.ReConsultar(q, Values{Variant(int32_t{1}), Variant("X")}, true);
  EXPECT_EQ(opens, 2);
  m.ReConsultar(q, Values{Variant(int32_t{1}), Variant("x")});  // strings compare exactly
  EXPECT_EQ(opens, 3);
  // An empty list has nothing to compare and still fetches again.
  m.ReConsultar(q, Values{});
  EXPECT_EQ(opens, 4);
  // A null value re-opens and leaves its parameter as it was.
  m.ReConsultar(q, Values{Variant(int32_t{200}), Variant::Null()});
  EXPECT_EQ(opens, 5);
  // The first code from 200 on, so the value beside the null did take effect.
  EXPECT_EQ(First(), 218);
  EXPECT_EQ(q->Params()[1].AsString(), "x");
  // Fewer values than parameters: the rest keep theirs.
  m.ReConsultar(q, Values{Variant(int32_t{800})});
  EXPECT_EQ(First(), 862);
  EXPECT_EQ(opens, 6);
}

TEST_P(ReQuery, AnInputParameterLeftWithoutValueStopsTheCallClosed) {
  try {
    m.ReConsultar(q, Values{Variant(int32_t{1})});
    FAIL() << "the second parameter has no value";
  } catch (const rtl::Exception& e) {
    // The message counts parameters from 1: Params()[1] is number 2.
    EXPECT_EQ(e.Message, "No se ha asignado el parámetro 2 de la consulta QryPaises");
  }
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(q->Params()[0].AsInteger(), 1);  // what was assigned stays
  // A value where the query has no parameter.
  EXPECT_THROW(m.ReConsultar(q, Values{Variant(int32_t{1}), Variant("X"), Variant(int32_t{3})}), rtl::EListError);
  EXPECT_FALSE(q->Active());
  // Opens the query with valid values, so the same surplus value now meets an open query and must
  // leave it open.
  m.ReConsultar(q, Values{Variant(int32_t{1}), Variant("X")});
  EXPECT_THROW(m.ReConsultar(q, Values{Variant(int32_t{1}), Variant("X"), Variant(int32_t{3})}), rtl::EListError);
  EXPECT_TRUE(q->Active());  // found by the comparison, before anything changed
}

TEST_P(ReQuery, SetsEachValueByTheParametersDeclaredTypeOrElseByItsOwn) {
  // The declared type wins over the value's own: 70000 does not fit 16 bits and wraps to 70000 -
  // 65536 = 4464.
  q->Params()[0].DataType = data::ftSmallint;
  m.ReConsultar(q, Values{Variant(int32_t{70000}), Variant("X")});
  EXPECT_EQ(q->Params()[0].Value().VarType(), rtl::varSmallint);
  EXPECT_EQ(q->Params()[0].AsInteger(), 4464);
  EXPECT_TRUE(q->IsEmpty());  // no country from 4464 on

  // By the value's own type, for a parameter of no declared type (one
  // that any value's type can stand for).
  q->Close();
  q->SQL().Clear();
  q->SQL().Add("SELECT cod_pais FROM gn_paise WHERE :P_DESDE IS NOT NULL AND nom_pais <> :P_NOMBRE");
  // int16_t and int64_t keep their width, while uint8_t and even uint64_t are stored as
  // varInteger, and a float widens to varDouble.
  struct Case {
    Variant value;
    rtl::TVarType stored;
  } cases[] = {{Variant(int16_t{5}), rtl::varSmallint},  {Variant(uint8_t{5}), rtl::varInteger},
               {Variant(uint64_t{5}), rtl::varInteger},  {Variant(int64_t{5}), rtl::varInt64},
               {Variant(5.0f), rtl::varDouble},          {Variant(true), rtl::varBoolean}};
  for (const Case& c : cases) {
    data::TParam& p = q->Params()[0];
    // Wipes the type and value left by the case before. The query is closed too, since an open one
    // given equal values is only rewound, and 5 recurs in these cases.
    p.DataType = data::ftUnknown;
    p.Clear();
    q->Close();
    m.ReConsultar(q, Values{c.value, Variant("X")});
    EXPECT_EQ(p.Value().VarType(), c.stored) << c.value.AsString();
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReQuery, ::testing::Values("SQLite", "PG"));

TEST(SqlText, SentenciaWhereCutsTheClauseAsWritten) {
  // The clause starts at the first letters WHERE, even inside SOMEWHERE, and ends before ORDER BY.
  // GROUP BY ends it only when no ORDER BY follows, otherwise it stays in the result. Keywords
  // match in either letter case but with exactly one space, so ORDER  BY with two is not seen. A
  // WHERE that comes after ORDER BY gives an empty result.
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"SELECT A FROM T WHERE B = 1", "WHERE B = 1"},
      {"SELECT A FROM T WHERE B = 1 ORDER BY A", "WHERE B = 1 "},
      {"SELECT A, COUNT(*) FROM T WHERE B = 1 GROUP BY A ORDER BY A", "WHERE B = 1 GROUP BY A "},
      {"SELECT A, COUNT(*) FROM T WHERE B = 1 GROUP BY A", "WHERE B = 1 "},
      {"select a from t where b = 1", "where b = 1"},
      {"SELECT A FROM T GROUP BY A ORDER BY A", ""},
      {"SELECT SOMEWHERE FROM T WHERE B = 1", "WHERE FROM T WHERE B = 1"},
      {"SELECT A FROM T WHERE B = 1 ORDER  BY A", "WHERE B = 1 ORDER  BY A"},
      {"SELECT A FROM T ORDER BY A WHERE", ""},
  };
  TDtmGnLibre m(nullptr);
  // No connection is set: the helper needs only the command text.
  pkg::YClientDataSet q;
  for (const Case& c : cases) {
    q.SetCommandText(c.text);
    EXPECT_EQ(m.SentenciaWhere(&q), c.where) << c.text;
  }
}

TEST(SqlText, VerOrdenReplacesOrRemovesTheOrderingAndRunsAgain) {
  const suitetest::SampleDb& s = suitetest::SharedSampleDb("SQLite");
  pkg::YDatabase conn;
  libtest::UseDatabase(conn, s);
  TDtmGnLibre m(nullptr);
  pkg::YQuery q;
  q.SetConnection(&conn);
  q.SQL().Add("SELECT cod_pais, nom_pais FROM gn_paise");
  q.SQL().Add("order by cod_pais");
  // The query has not been opened yet; VerOrden opens it itself.
  m.VerOrden(&q, "nom_pais DESC");
  // The old ordering is found in lower case and cut, but the line break before it stays, hence the
  // blank line.
  EXPECT_EQ(q.SQL().Text(), "SELECT cod_pais, nom_pais FROM gn_paise\r\n\r\n ORDER BY nom_pais DESC\r\n");
  EXPECT_EQ(q.FieldByName("nom_pais")->AsString(), "VENEZUELA");
  // A blank list removes the ordering, and the query still runs again.
  m.VerOrden(&q, "   ");
  EXPECT_EQ(q.SQL().Text(), "SELECT cod_pais, nom_pais FROM gn_paise\r\n\r\n \r\n");
  EXPECT_TRUE(q.Active());
  m.VerOrden(&q, "cod_pais");
  EXPECT_EQ(q.FieldByName("cod_pais")->AsInteger(), 0);
  // A well-formed name of an unknown column fails only after the query was closed, unlike the
  // malformed lists below, which are refused before anything is touched.
  EXPECT_THROW(m.VerOrden(&q, "no_existe"), rtl::EDatabaseError);
  EXPECT_FALSE(q.Active());

  // The list stands in the statement's text: columns (or their numbers) and
  // a direction each, nothing else; a refused list leaves the query as it was.
  m.VerOrden(&q, "gn_paise.nom_pais desc ,  1");
  // Spaces around the comma, a table prefix, a lower-case direction and a column number are all
  // accepted.
  EXPECT_EQ(q.FieldByName("nom_pais")->AsString(), "VENEZUELA");
  const std::string before = q.SQL().Text();
  // Each refusal must leave the query open with its text unchanged, so every entry starts from the
  // same state.
  for (const char* bad : {"nom_pais; DELETE FROM gn_paise", "nom_pais -- x", "(SELECT 1)", "nom_pais DESC DESC",
                          "nom_pais,", "'a'", "nom pais"}) {
    EXPECT_THROW(m.VerOrden(&q, bad), rtl::EDatabaseError) << bad;
    EXPECT_TRUE(q.Active()) << bad;
    EXPECT_EQ(q.SQL().Text(), before) << bad;
  }
}

TEST(DatasetHelpers, BuscarDatasetLooksInTheApplicationsNamesake) {
  TDtmGnLibre m(nullptr);
  // An owner without an underscore: the same dataset, no look-up.
  rtl::TComponent plain;
  plain.SetName("DtmPlano");
  auto* alone = plain.Create<data::TClientDataSet>("QryUno");
  EXPECT_EQ(m.BuscarDataset(alone), alone);

  // Owned by the application and named like the separate owner below, so a match can only come
  // from the look-up by owner name.
  auto* inApp = forms::Application()->Create<rtl::TComponent>("DtmCopia_1");
  auto* there = inApp->Create<data::TClientDataSet>("QryUno");
  inApp->Create<rtl::TComponent>("QryNoDataset");
  rtl::TComponent other;
  other.SetName("DtmCopia_1");
  // The dataset's name is matched without regard to letter case.
  EXPECT_EQ(m.BuscarDataset(other.Create<data::TClientDataSet>("qryuno")), there);
  EXPECT_EQ(m.BuscarDataset(there), there);
  EXPECT_EQ(m.BuscarDataset(other.Create<data::TClientDataSet>("QryOtro")), nullptr);
  // A component with the right name that is no dataset raises an error, whereas a missing name
  // gives null.
  EXPECT_THROW(m.BuscarDataset(other.Create<data::TClientDataSet>("QryNoDataset")), rtl::EInvalidCast);
  rtl::TComponent orphan;
  orphan.SetName("Sin_Aplicacion");
  // The owner has an underscore in its name but no namesake in the application, which also gives
  // null.
  EXPECT_EQ(m.BuscarDataset(orphan.Create<data::TClientDataSet>("QryUno")), nullptr);
  // The application outlives this test, so the component is removed to keep it out of later
  // look-ups.
  delete inApp;
}

TEST(DatasetHelpers, NumeroColumnaFindsTheFirstColumnOfTheFieldExactly) {
  TDtmGnLibre m(nullptr);
  forms::TDBGrid grid(nullptr);
  // NOM_EMPL stands at positions 1 and 3, counted from zero; the first one must be returned.
  for (const char* f : {"COD_EMPL", "NOM_EMPL", "APE_EMPL", "NOM_EMPL"}) grid.Columns().Add()->SetFieldName(f);
  EXPECT_EQ(m.NumeroColumna(&grid, "APE_EMPL"), 2);
  EXPECT_EQ(m.NumeroColumna(&grid, "NOM_EMPL"), 1);
  // Letter case counts here, and a field without a column raises an error instead of giving a
  // special number.
  EXPECT_THROW(m.NumeroColumna(&grid, "ape_empl"), rtl::EListError);
}

}  // namespace
