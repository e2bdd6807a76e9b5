/*
 * Checks how dataset fields convert, store and show values, on datasets built in memory with no
 * server behind them. A value goes in through SetValue or AppendRecord, is converted to the
 * field's own type, and comes out through the typed readers or, for showing, through DisplayText
 * and Text. The last test compares the two conversion paths, Coerce and CoerceTaking, which must
 * agree on result and on failure. Each test builds its own owner and dataset, so no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/ClientDataSet.h"

using namespace data;
using rtl::Variant;

namespace {

// A dataset with ten fields of different types, standing on a freshly appended record. The owner
// must stay declared before ds, because members are initialised in declaration order and the
// initialiser of ds calls the owner.
struct Row {
  rtl::TComponent owner;
  TClientDataSet* ds = owner.Create<TClientDataSet>("CdsRow");
  Row() {
    ds->FieldDefs().Add("S", ftString, 5);
    ds->FieldDefs().Add("FC", ftFixedChar, 4);
    ds->FieldDefs().Add("SI", ftSmallint);
    ds->FieldDefs().Add("I", ftInteger);
    ds->FieldDefs().Add("F", ftFloat);
    ds->FieldDefs().Add("DT", ftDateTime);
    ds->FieldDefs().Add("B", ftBoolean);
    ds->FieldDefs().Add("L", ftLargeint);
    ds->FieldDefs().Add("M", ftMemo);
    ds->FieldDefs().Add("BL", ftBlob);
    ds->CreateDataSet();
    // The appended record has had no field set, which is what the null test reads; the conversion
    // test writes into the same pending record.
    ds->Append();
  }
};

}  // namespace

TEST(Fields, NullReadsAsTheTypesEmptyValue) {
  Row r;
  for (TField* f : r.ds->Fields()) {
    EXPECT_TRUE(f->IsNull()) << f->FieldName;
    EXPECT_EQ(f->AsString(), "") << f->FieldName;
    EXPECT_TRUE(rtl::VarIsNull(f->AsVariant())) << f->FieldName;
  }
  // A null number reads as zero, so a caller has to ask IsNull to tell it from a stored 0.
  for (const char* n : {"SI", "I", "F", "L"}) {
    EXPECT_EQ(r.ds->FieldByName(n)->AsInteger(), 0) << n;
    EXPECT_EQ(r.ds->FieldByName(n)->AsFloat(), 0.0) << n;
  }
  EXPECT_EQ(r.ds->FieldByName("DT")->AsDateTime(), 0.0);
  EXPECT_FALSE(r.ds->FieldByName("B")->AsBoolean());
  // The case of the text tells the two states apart: lower case while the blob is null, capitals
  // once it holds something.
  EXPECT_EQ(r.ds->FieldByName("BL")->DisplayText(), "(blob)");
  r.ds->FieldByName("BL")->SetAsString("x");
  EXPECT_EQ(r.ds->FieldByName("BL")->DisplayText(), "(BLOB)");
  EXPECT_EQ(r.ds->FieldByName("M")->DisplayText(), "(memo)");
}

TEST(Fields, ValuesAreConvertedToTheFieldsTypeWhenSet) {
  Row r;
  // Returns the field it has set, so that one expectation can store a value and read it back
  // converted.
  auto set = [&](const char* field, const Variant& v) {
    TField* f = r.ds->FieldByName(field);
    f->SetValue(v);
    return f;
  };
  EXPECT_EQ(set("S", Variant("abcdefg"))->AsString(), "abcde");  // cut to Size
  EXPECT_EQ(set("FC", Variant("ab"))->AsString(), "ab  ");       // blank-padded
  EXPECT_EQ(set("SI", Variant("12"))->AsInteger(), 12);
  EXPECT_EQ(set("I", Variant(7.0))->AsInteger(), 7);
  EXPECT_EQ(set("F", Variant("2.5"))->AsFloat(), 2.5);
  // 2 to the 40th does not fit in 32 bits, so the full text shows that no step narrowed the
  // number.
  EXPECT_EQ(set("L", Variant(int64_t{1} << 40))->AsString(), "1099511627776");
  EXPECT_EQ(set("B", Variant(1))->AsString(), "True");
  EXPECT_EQ(set("DT", Variant::FromDate(45000.25))->AsVariant().VarType(), rtl::varDate);
  EXPECT_THROW(set("SI", Variant(70000)), rtl::EDatabaseError);  // a field, unlike a parameter, checks the range
  // The message is compared too, so the exception is caught by hand; FAIL ends the test if nothing
  // is thrown.
  try {
    set("I", Variant("doce"));
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message, "'doce' is not a valid integer value for field 'I'");
  }
  set("S", Variant::Null());
  EXPECT_TRUE(r.ds->FieldByName("S")->IsNull());
  r.ds->FieldByName("I")->Clear();
  EXPECT_TRUE(r.ds->FieldByName("I")->IsNull());
}

TEST(Fields, DisplayTextFollowsTheDisplayFormatAndTheCurrencyFlag) {
  rtl::TComponent owner;
  auto* ds = owner.Create<TClientDataSet>("CdsMoney");
  // The fields are created before CreateDataSet and no FieldDefs are given, so the dataset takes
  // its columns from them. AppendRecord then fills them in this order: VAL, CNT, FEC.
  auto* amount = NewField<TFloatField>(&owner, "CdsMoneyVAL", ds, "VAL");
  auto* count = NewField<TIntegerField>(&owner, "CdsMoneyCNT", ds, "CNT");
  auto* when = NewField<TDateTimeField>(&owner, "CdsMoneyFEC", ds, "FEC");
  ds->CreateDataSet();
  ds->AppendRecord({1234.5, 7, Variant::FromDate(45000.5)});
  // The setups run in order on the same three fields and their changes add up. That is why the
  // currency case first empties the DisplayFormat left by the case before it; it then expects
  // 1,234.50 with the currency string in front.
  struct Case {
    TField* field;
    std::function<void()> setup;
    std::string display;
  } cases[] = {
      {amount, [] {}, "1234.5"},
      {amount, [&] { amount->DisplayFormat = "#,##0.00"; }, "1,234.50"},
      {amount, [&] { amount->DisplayFormat = ""; amount->Currency = true; },
       rtl::FormatFloat("#,##0.00", 1234.5).insert(0, rtl::FormatSettings().CurrencyString)},
      {count, [&] { count->DisplayFormat = "000"; }, "007"},
      {when, [&] { when->DisplayFormat = "yyyy-mm-dd hh:nn"; }, "2023-03-15 12:00"},
  };
  for (auto& c : cases) {
    c.setup();
    EXPECT_EQ(c.field->DisplayText(), c.display) << c.field->FieldName;
  }
  EXPECT_EQ(amount->AsString(), "1234.5");  // the format is for showing only
  // With DisplayFormat still "000" the value 7 is shown as 007, while Text follows EditFormat and
  // gives 7.
  count->EditFormat = "0";
  EXPECT_EQ(count->Text(), "7");  // editing uses its own format when there is one
}

// A value taken over as it is (a data packet's, when a dataset loads it)
// must be stored exactly as the ordinary conversion would store it.
TEST(Fields, TakingAValueOverStoresWhatConvertingItWould) {
  rtl::TComponent owner;
  auto* ds = owner.Create<TClientDataSet>("CdsTaking");
  ds->FieldDefs().Add("S", ftString, 5);
  ds->FieldDefs().Add("FC", ftFixedChar, 4);
  ds->FieldDefs().Add("F", ftFloat);
  ds->FieldDefs().Add("DT", ftDateTime);
  ds->FieldDefs().Add("D", ftDate);
  // A string field declared with size 0, to compare both paths where there is no positive length
  // to cut to.
  ds->FieldDefs().Add("SZ", ftString, 0);
  ds->CreateDataSet();
  // Lengths lie below, at and above the sizes 4 and 5. The accented texts have more bytes than
  // characters in UTF-8 ("ñandú" is 5 characters in 7 bytes), so a path that measured length in
  // another way than Coerce would be noticed.
  const std::vector<Variant> values = {
      Variant("abc"), Variant("abcde"), Variant("abcdef"), Variant("ñandú"), Variant("ñandúes"), Variant("ab"),
      Variant("abcd"), Variant("ñañá"), Variant(""), Variant(2.5), Variant(int32_t{7}), Variant::FromDate(45000.75),
      Variant::FromAnsiString("abc"), Variant::Null(), Variant(), Variant("2.5"), Variant(true)};
  for (TField* f : ds->Fields())
    for (const Variant& v : values) {
      SCOPED_TRACE(f->FieldName + " <- " + (rtl::VarIsClear(v) ? std::string("(clear)") : v.AsString()));
      Variant converted, taken;
      bool convertFails = false, takeFails = false;
      try {
        converted = f->Coerce(v);
      } catch (const rtl::Exception&) {
        convertFails = true;
      }
      try {
        // A copy is handed over, because CoerceTaking may consume its argument and v is still
        // needed for the remaining fields.
        taken = f->CoerceTaking(Variant(v));
      } catch (const rtl::Exception&) {
        takeFails = true;
      }
      // Both paths must refuse the same values; which exception each one throws is not compared.
      ASSERT_EQ(takeFails, convertFails);
      if (convertFails) continue;
      // The kind is checked apart from the value, so an equal number held as another type still
      // fails.
      EXPECT_EQ(taken.VarType(), converted.VarType());
      EXPECT_TRUE(rtl::VarIsClear(converted) ? rtl::VarIsClear(taken) : taken == converted);
    }
}
