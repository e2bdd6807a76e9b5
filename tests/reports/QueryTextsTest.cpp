// Every command text the data modules send runs on the suite database of each
// driver, with the parameters the module declares, and answers a column of
// the right kind and width for every persistent field.
#include <gtest/gtest.h>

#include <map>

#include "platform/db/Connection.h"
#include "reports/DNmReporte.h"
#include "reports/DNmTobrel.h"
#include "tests/suite/SuiteDbFixture.h"

namespace {

data::TFieldType FieldTypeOf(db::TDbFieldType t) {
  using T = db::TDbFieldType;
  switch (t) {
    case T::SmallInt: return data::ftSmallint;
    case T::Integer: return data::ftInteger;
    case T::LargeInt: return data::ftLargeint;
    case T::Float: return data::ftFloat;
    case T::DateTime: return data::ftDateTime;
    case T::FixedChar: return data::ftFixedChar;
    case T::String: return data::ftString;
    case T::Memo: return data::ftMemo;
    case T::Blob: return data::ftBlob;
    case T::Boolean: return data::ftBoolean;
    case T::Unknown: break;
  }
  return data::ftUnknown;
}

class QueryTexts : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const suitetest::SampleDb& s = suitetest::SharedSampleDb(GetParam());
    if (!s.Available()) GTEST_SKIP() << s.Why;
    conn = s.Connect();
  }

  // Parameter values of one real link of a chain and of its member's contract,
  // so that the texts find rows.
  std::map<std::string, db::TDbValue> LinkValues() {
    db::TDbResult link = conn->Execute(
        "SELECT SEC_CADE, COD_EMPL, NRO_CONT, COD_EMRE, NRO_CONR, RMT_PLAR, COD_CARR FROM NM_CENCA "
        "WHERE COD_EMPR = 1 AND COD_EMPL IS NOT NULL ORDER BY SEC_CADE, RMT_CENC");
    EXPECT_FALSE(link.Rows.empty());
    const db::TDbRow& l = link.Rows.at(0);
    db::TDbResult contr = conn->Execute(
        "SELECT COD_ARBO, IDE_ARBO, COD_NIV1, RMT_NIVE FROM NM_CONTR WHERE COD_EMPR = 1 AND COD_EMPL = :E AND "
        "NRO_CONT = :C",
        {{"E", l[1]}, {"C", l[2]}});
    EXPECT_EQ(contr.Rows.size(), 1u);
    const db::TDbRow& c = contr.Rows.at(0);
    return {{"P_COD_EMPR", 1},        {"P_SEC_CADE", l[0]}, {"P_COD_EMPL", l[1]}, {"P_NRO_CONT", l[2]},
            {"P_COD_EMRE", l[3]},     {"P_NRO_CONR", l[4]}, {"P_RMT_PLAN", l[5]}, {"P_COD_CARG", l[6]},
            {"P_COD_ARBO", c[0]},     {"P_IDE_ARBO", c[1]}, {"P_NUM_NIVE", 1},    {"P_COD_NIVE", c[2]},
            {"P_RMT_ANIV", c[3]}};
  }

  std::unique_ptr<db::TDbConnection> conn;
};

}  // namespace

TEST_P(QueryTexts, EveryTextRunsAndAnswersEachPersistentField) {
  TDtmNmTobrel chain(nullptr);
  TDtmReporte employee(nullptr);
  std::map<std::string, db::TDbValue> values = LinkValues();
  std::vector<std::string> empty;
  int run = 0;
  for (rtl::TComponent* module : {static_cast<rtl::TComponent*>(&chain), static_cast<rtl::TComponent*>(&employee)})
    for (rtl::TComponent* c : module->ComponentList()) {
      auto* q = dynamic_cast<pkg::YClientDataSet*>(c);
      if (!q || q->CommandText().empty()) continue;
      SCOPED_TRACE(module->Name() + "." + q->Name());
      auto st = conn->Prepare(q->CommandText());
      std::vector<std::string> declared;
      for (int i = 0; i < q->Params().Count(); ++i) declared.push_back(q->Params()[i].Name);
      ASSERT_EQ(st->ParamNames(), declared);
      for (const std::string& name : declared) st->Bind(name, values.at(name));
      // The plant position looked up is the replaced employee's.
      if (q->Name() == "QryAcPlant") st->Bind("P_COD_EMPL", values.at("P_COD_EMRE"));
      db::TDbResult r;
      ASSERT_NO_THROW(r = st->RunReadOnly()) << q->CommandText();
      ++run;
      if (r.Rows.empty()) empty.push_back(q->Name());
      for (data::TField* f : q->Fields()) {
        if (f->Calculated()) continue;
        int col = r.ColumnIndex(f->FieldName);
        ASSERT_GE(col, 0) << f->FieldName;
        const db::TDbColumn& column = r.Columns[static_cast<size_t>(col)];
        data::TFieldType type = FieldTypeOf(column.Type);
        EXPECT_TRUE(data::SameValueKind(f->DataType(), type))
            << f->FieldName << ": field " << data::FieldTypeName(f->DataType()) << ", column "
            << data::FieldTypeName(type);
        if (f->DataType() == data::ftString || f->DataType() == data::ftFixedChar) {
          EXPECT_LE(column.Size, f->Size) << f->FieldName << " would be cut";
        }
      }
    }
  EXPECT_EQ(run, 17);
  // Only the assignments that replace the link's replaced employee, the
  // employee report's one-contract texts and the histories may come back empty.
  for (const std::string& name : empty)
    EXPECT_TRUE(name == "QryNmEncarReem" || name == "QryNmHenca" || name == "QryNmEncarD" || name == "QryBiCargo")
        << name << " found nothing";
}

INSTANTIATE_TEST_SUITE_P(Drivers, QueryTexts, ::testing::Values("SQLite", "PG"));
