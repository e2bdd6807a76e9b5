/*
 * Checks query parameters from three sides: one TParam and its value, the TParams list that holds
 * them, and the parser that finds their names in SQL text. A typed setter fixes data type,
 * direction and value together, while SetValue respects a type that was declared earlier. The list
 * finds parameters by name without regard to case, and ParseSQL fills it from the names that
 * SQLParamNames-style text contains.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/data/Params.h"

using namespace data;
using rtl::Variant;

TEST(Params, TypedSettersSetTheDataTypeAndConvertTheValue) {
  double day = 0;
  // A leap day, serial number 45351. Were the encoding to fail, day would stay 0 and the expected
  // date texts below would not match.
  rtl::TryEncodeDate(2024, 2, 29, day);
  // Each case names a setter and the data type, variant kind and text it must leave behind. The
  // wrapped values come from keeping 16 bits: 70000 - 65536 = 4464, and 40000 - 65536 = -25536
  // because the top bit is then the sign. A date and a date-time share varDate and differ in
  // DataType and text.
  struct Case {
    const char* what;
    std::function<void(TParam&)> set;
    TFieldType type;
    rtl::TVarType vt;
    std::string text;
  } cases[] = {
      {"AsSmallInt keeps the low 16 bits", [](TParam& p) { p.SetAsSmallInt(70000); }, ftSmallint,
       rtl::varSmallint, "4464"},
      {"AsSmallInt of a negative wrap", [](TParam& p) { p.SetAsSmallInt(40000); }, ftSmallint,
       rtl::varSmallint, "-25536"},
      {"AsInteger", [](TParam& p) { p.SetAsInteger(-70000); }, ftInteger, rtl::varInteger, "-70000"},
      {"AsFloat", [](TParam& p) { p.SetAsFloat(2.5); }, ftFloat, rtl::varDouble, "2.5"},
      {"AsString", [](TParam& p) { p.SetAsString("O'Hara"); }, ftString, rtl::varUString, "O'Hara"},
      {"AsDate", [day](TParam& p) { p.SetAsDate(day); }, ftDate, rtl::varDate, "29/02/2024"},
      {"AsDateTime", [day](TParam& p) { p.SetAsDateTime(day + 0.5); }, ftDateTime, rtl::varDate,
       "29/02/2024 12:00:00"},
      {"AsVariant takes the value's type", [](TParam& p) { p.SetAsVariant(Variant(int16_t{3})); },
       ftSmallint, rtl::varSmallint, "3"},
      {"Value of a double", [](TParam& p) { p.SetValue(Variant(1.25)); }, ftFloat, rtl::varDouble, "1.25"},
  };
  for (const auto& c : cases) {
    // Each case starts with type and direction unknown, so what is found afterwards was put there
    // by the setter, ptInput included.
    TParam p("P", ftUnknown, ptUnknown);
    c.set(p);
    EXPECT_EQ(p.DataType, c.type) << c.what;
    EXPECT_EQ(p.ParamType, ptInput) << c.what;
    EXPECT_EQ(p.Value().VarType(), c.vt) << c.what;
    EXPECT_EQ(p.AsString(), c.text) << c.what;
    EXPECT_FALSE(p.IsNull()) << c.what;
  }
  TParam small("P", ftUnknown, ptUnknown);
  // The value is cut when it is set, not when it is turned into text, so the integer reader sees
  // 4464 as well.
  small.SetAsSmallInt(70000);
  EXPECT_EQ(small.AsInteger(), 4464);

  // A declared type stays when a value comes through Value; a typed setter changes it.
  TParam declared("P_COD_EMPR", ftInteger, ptInputOutput);
  // The text "12" is given to a parameter declared as integer; neither its type nor its direction
  // may change.
  declared.SetValue(Variant("12"));
  EXPECT_EQ(declared.DataType, ftInteger);
  EXPECT_EQ(declared.ParamType, ptInputOutput);
  declared.SetAsFloat(1);
  EXPECT_EQ(declared.DataType, ftFloat);

  // Null and cleared parameters read as the type's empty value.
  declared.Clear();
  EXPECT_TRUE(declared.IsNull());
  // Clear also takes back the bound state, which is a separate thing from being null.
  EXPECT_FALSE(declared.Bound());
  EXPECT_EQ(declared.AsString(), "");
  EXPECT_EQ(declared.AsInteger(), 0);
  EXPECT_EQ(declared.AsDateTime(), 0.0);
  declared.SetValue(Variant::Null());
  EXPECT_TRUE(declared.IsNull());
}

TEST(Params, FoundByNameWithoutCaseAndByPosition) {
  rtl::TComponent owner;
  owner.SetName("QryNmCenca");
  TParams ps(&owner);
  ps.CreateParam(ftInteger, "P_COD_EMPR", ptInput);
  ps.CreateParam(ftString, "P_USUARIO", ptOutput);
  // This reference is held while twenty more parameters are added. The list must not move its
  // elements when it grows, or callers that keep a TParam& would be left with a dangling one.
  TParam& first = ps[0];
  for (int i = 0; i < 20; ++i) ps.CreateParam(ftUnknown, "X" + std::to_string(i), ptUnknown);
  EXPECT_EQ(&ps.ParamByName("p_cod_empr"), &first);  // still the same parameter after growth
  EXPECT_EQ(ps.Items(1).ParamType, ptOutput);
  EXPECT_EQ(ps.FindParam("nada"), nullptr);
  try {
    ps.ParamByName("NADA");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    // The message starts with the owner's name and repeats the parameter name as the caller
    // spelled it.
    EXPECT_EQ(e.Message, "QryNmCenca: Parameter 'NADA' not found");
  }
  // There are 2 + 20 = 22 parameters, so 21 is the last valid index and 22 the first refused.
  EXPECT_THROW(ps[22], rtl::EListError);
  EXPECT_THROW(ps[-1], rtl::EListError);

  TParams values;
  values.CreateParam(ftUnknown, "p_usuario", ptInput).SetAsString("ADMIN");
  // Values are matched by name, not position: the single source parameter reaches the second one
  // here, and P_COD_EMPR, which has no counterpart, stays null.
  ps.AssignValues(values);
  EXPECT_EQ(ps.ParamByName("P_USUARIO").AsString(), "ADMIN");
  EXPECT_TRUE(ps.ParamByName("P_COD_EMPR").IsNull());
  ps.RemoveParam("p_usuario");
  EXPECT_EQ(ps.Count(), 21);
}

TEST(Params, NamesAreParsedOutOfTheTextSkippingLiteralsAndCasts) {
  // The names come back once for each occurrence and as spelled, since every occurrence becomes
  // its own question mark in out: ":A ... :a" gives both A and a. A colon followed by a blank, a
  // doubled colon, and colons inside quotes or comments are left in the text.
  struct Case {
    const char* sql;
    std::vector<std::string> names;
    const char* out;
  } cases[] = {
      {"SELECT * FROM NM_CENCA WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL=:P_COD_EMPL",
       {"P_COD_EMPR", "P_COD_EMPL"}, "SELECT * FROM NM_CENCA WHERE COD_EMPR = ? AND COD_EMPL=?"},
      {"WHERE A = ':NO' AND B = 'it''s :NO' AND C = :SI", {"SI"}, "WHERE A = ':NO' AND B = 'it''s :NO' AND C = ?"},
      {"SELECT x::text, \":NO\" FROM t WHERE y = :Y", {"Y"}, "SELECT x::text, \":NO\" FROM t WHERE y = ?"},
      {"WHERE a = :A OR b = :a -- :C\n AND d = :D", {"A", "a", "D"}, "WHERE a = ? OR b = ? -- :C\n AND d = ?"},
      {"WHERE a = :\"Mi Param\"", {"Mi Param"}, "WHERE a = ?"},
      {"WHERE hora = '12:30' AND a = : b", {}, "WHERE hora = '12:30' AND a = : b"},
      {"WHERE s = 'unterminated :X", {}, "WHERE s = 'unterminated :X"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(SQLParamNames(c.sql, &out), c.names) << c.sql;
    EXPECT_EQ(out, c.out) << c.sql;
  }
  // Creating adds each name once, in order of appearance.
  TParams ps;
  // Unlike SQLParamNames, this merges :A and :a into one parameter, which keeps the spelling seen
  // first.
  ps.ParseSQL("WHERE a = :A OR b = :a OR c = :B", true);
  ASSERT_EQ(ps.Count(), 2);
  EXPECT_EQ(ps[0].Name, "A");
  EXPECT_EQ(ps[1].Name, "B");
  EXPECT_EQ(ps[1].ParamType, ptInput);
}
