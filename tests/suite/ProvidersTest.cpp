// What the providers bind and answer: request parameters become values of
// their declared type (or, undeclared, of their own kind), and rows keep
// typed columns, a column the database does not type taking the kind of the
// values it holds.
#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "suite/server/Providers.h"
#include "tests/support/TempDir.h"

namespace {

using data::TRequestParam;
using rtl::Variant;

class Providers : public ::testing::Test {
 protected:
  Providers() : db("SQLite", {{"DATABASE", dir.file("p.db")}}) {}
  // The storage class SQLite gives the bound value.
  std::string BoundAs(const TRequestParam& p) {
    db::TDbResult r = db.Execute("SELECT typeof(:P)", {{"P", suite::ToDbValue(p)}});
    return r.Rows.at(0).at(0).AsText();
  }
  zentest::TempDir dir;
  db::TDbConnection db;
};

TEST_F(Providers, ParametersBindAsTheirDeclaredTypeOrTheirOwnKind) {
  struct Case {
    data::TFieldType type;
    Variant value;
    const char* bound;
  };
  const Case cases[] = {
      {data::ftInteger, Variant("42"), "integer"},
      {data::ftSmallint, Variant(2.0), "integer"},
      {data::ftFloat, Variant(int32_t{3}), "real"},
      {data::ftString, Variant(int32_t{7}), "text"},
      {data::ftBoolean, Variant(true), "integer"},
      {data::ftBlob, Variant::FromAnsiString("ab"), "blob"},
      {data::ftInteger, Variant::Null(), "null"},
      {data::ftString, Variant(), "null"},
      {data::ftUnknown, Variant(int32_t{5}), "integer"},
      {data::ftUnknown, Variant(int16_t{5}), "integer"},
      {data::ftUnknown, Variant(2.5), "real"},
      {data::ftUnknown, Variant("x"), "text"},
      {data::ftUnknown, Variant(true), "integer"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BoundAs({"P", c.type, data::ptInput, c.value}), c.bound)
        << data::FieldTypeName(c.type) << " " << rtl::VarToStr(c.value);
  // A date binds as the same value, declared or not.
  const Variant day = Variant::FromDate(45000.5);
  EXPECT_EQ(BoundAs({"P", data::ftDateTime, data::ptInput, day}),
            BoundAs({"P", data::ftUnknown, data::ptInput, day}));
}

TEST_F(Providers, ParameterThatCannotBeBoundIsTheRequestsError) {
  try {
    suite::ToDbValue({"P_COD", data::ftInteger, data::ptInput, Variant("x")});
    FAIL() << "a text that is no number bound as an integer";
  } catch (const data::EDBClient& e) {
    EXPECT_NE(e.Message.find("El parámetro P_COD no tiene un valor válido"), std::string::npos) << e.Message;
  }
  Variant array = Variant::ArrayOf({Variant(int32_t{1})});
  EXPECT_THROW(suite::ToDbValue({"P", data::ftUnknown, data::ptInput, array}), data::EDBClient);
}

TEST_F(Providers, ColumnsKeepTheirTypeAndUntypedOnesTheKindOfTheirValues) {
  db.ExecuteDirect("CREATE TABLE T (S SMALLINT, I INTEGER, C CHAR(4), V VARCHAR(12), D TIMESTAMP)");
  db.Execute("INSERT INTO T VALUES (1, 2, 'ab', 'cd', :D)", {{"D", db::TDbDateTime{45000.5}}});
  const data::TDataPacket typed = suite::ToPacket(db.Execute("SELECT S, I, C, V, D FROM T"));
  ASSERT_EQ(typed.Columns.size(), 5u);
  EXPECT_EQ(typed.Columns[0].DataType, data::ftSmallint);
  EXPECT_EQ(typed.Rows[0][0].VarType(), rtl::varSmallint);
  EXPECT_EQ(typed.Columns[1].DataType, data::ftInteger);
  EXPECT_EQ(typed.Rows[0][1].VarType(), rtl::varInteger);
  EXPECT_EQ(typed.Columns[2].DataType, data::ftFixedChar);
  EXPECT_EQ(typed.Columns[2].Size, 4);
  EXPECT_EQ(typed.Columns[3].DataType, data::ftString);
  EXPECT_EQ(typed.Columns[3].Size, 12);
  EXPECT_EQ(typed.Columns[4].DataType, data::ftDateTime);
  EXPECT_EQ(typed.Rows[0][4].VarType(), rtl::varDate);
  EXPECT_DOUBLE_EQ(typed.Rows[0][4].AsDouble(), 45000.5);

  // A column the driver cannot type (an expression of a server database):
  // the first value that is not null decides; a column of nulls is text.
  db::TDbResult r;
  for (const char* name : {"N", "F", "T", "Z"}) r.Columns.push_back({name, db::TDbFieldType::Unknown, 0});
  r.Rows.push_back({db::TDbValue(), db::TDbValue(1.5), db::TDbValue(std::string("x")), db::TDbValue()});
  r.Rows.push_back({db::TDbValue(int64_t{7}), db::TDbValue(2.0), db::TDbValue(std::string("y")), db::TDbValue()});
  const data::TDataPacket untyped = suite::ToPacket(std::move(r));
  ASSERT_EQ(untyped.Columns.size(), 4u);
  EXPECT_EQ(untyped.Columns[0].DataType, data::ftLargeint);
  EXPECT_TRUE(untyped.Rows[0][0].IsNull());
  EXPECT_EQ(untyped.Rows[1][0].VarType(), rtl::varInt64);
  EXPECT_EQ(untyped.Rows[1][0].AsInt64(), 7);
  EXPECT_EQ(untyped.Columns[1].DataType, data::ftFloat);
  EXPECT_EQ(untyped.Rows[1][1].VarType(), rtl::varDouble);
  EXPECT_EQ(untyped.Columns[2].DataType, data::ftString);
  EXPECT_EQ(untyped.Columns[2].Size, 255);
  EXPECT_EQ(untyped.Rows[0][2].AsString(), "x");
  EXPECT_EQ(untyped.Columns[3].DataType, data::ftString);
  EXPECT_TRUE(untyped.Rows[1][3].IsNull());
}

}  // namespace

// A provider that gives its rows an order adds it only to a text that asks
// for none: the words ORDER and BY, whole, in any case, blanks between them.
TEST(ProviderStatement, AddsTheProvidersOrderOnlyToATextWithoutOne) {
  const suite::TProviderDef* history = suite::FindProvider("DtsPNmHenca");
  ASSERT_NE(history, nullptr);
  ASSERT_FALSE(history->RowOrder.empty());
  struct Case {
    const char* text;
    bool hasOrder;
  } cases[] = {
      {"SELECT A FROM T", false},
      {"SELECT A FROM T order by A", true},
      {"SELECT A FROM T ORDER BY A", true},
      {"SELECT A FROM T Order\r\n\tBy A", true},
      {"SELECT A FROM T ORDER BY", true},
      {"SELECT A FROM T ORDERBY A", false},
      {"SELECT BORDER BY FROM T", false},
      {"SELECT A FROM T WHERE B = 'X' ORDER BYE", false},
      {"SELECT ORDER_BY FROM T", false},
      {"SELECT ORDER FROM T", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    data::TProviderRequest r;
    r.CommandText = c.text;
    const std::string sql = suite::ProviderStatement(*history, r);
    EXPECT_EQ(sql, c.hasOrder ? std::string(c.text) : std::string(c.text) + " ORDER BY " + history->RowOrder);
  }
}
