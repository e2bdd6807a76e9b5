/*
 * Parses report expressions and bracketed templates and checks what they give, or how they fail.
 * Construction parses the text and raises EReportError on bad syntax; Evaluate and Expand then ask
 * a context for names and fields, so parsing needs no data. Ctx plays that context here and
 * answers from two maps the test fills. The larger tests are tables of cases, and a new case is
 * normally just a new row.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/report/Expression.h"

using namespace report;
using rtl::Variant;

namespace {

// An absent name throws instead of giving null, so a mistyped name in a case shows up as an error
// and not as an empty value.
struct Ctx : TfrxExprContext {
  std::map<std::string, Variant> names;
  std::map<std::string, Variant> fields;  // "DS.FIELD"
  Variant GetIdent(const std::string& n) override {
    auto it = names.find(n);
    if (it == names.end()) throw EReportError("unknown variable '" + n + "'");
    return it->second;
  }
  Variant GetField(const std::string& d, const std::string& f) override {
    // The key is both parts joined by a dot, without the quotes the expression has: Cds."NAME"
    // arrives as Cds and NAME and finds "Cds.NAME".
    auto it = fields.find(d + "." + f);
    if (it == fields.end()) throw EReportError("no field " + f);
    return it->second;
  }
};

// A null prints as a marker so that it cannot pass for an empty string.
std::string Text(const Variant& v) { return v.IsNull() ? "<null>" : rtl::VarToStr(v); }

}  // namespace

TEST(Expression, EvaluatesTheLayoutsExpressions) {
  Ctx c;
  // LINE is 3, so LINE MOD 2 is 1: the test for <>0 gives True and the one for =0 gives False. The
  // name must resolve alike with and without angle brackets.
  c.names = {{"LINE", Variant(int32_t(3))}, {"gStCodUsua", Variant("ADMIN")}, {"PAGE#", Variant(int32_t(2))}};
  c.fields = {{"QryNmCenca.COD_EMPL", Variant::Null()},
              {"QryNmCenca.SEC_CADE", Variant(17.0)},
              {"Cds.COD_EMPL", Variant(52.0)},
              {"Cds.NAME", Variant("Peña")}};
  struct Case {
    const char* expr;
    const char* result;
  } cases[] = {
      {"(<LINE> MOD 2)<>0", "True"},
      {"(LINE mod 2) = 0", "False"},
      {"floattostr(<QryNmCenca.\"COD_EMPL\">) = '0'", "True"},  // a null reads as 0
      {"floattostr(<Cds.\"COD_EMPL\">) = '0'", "False"},
      {"floattostr(<Cds.\"COD_EMPL\">)", "52"},
      {"QryNmCenca.\"SEC_CADE\"", "17"},
      {"QryNmCenca.\"SEC_CADE\" + 1", "18"},
      {"Cds.\"NAME\" + ' ' + gStCodUsua", "Peña ADMIN"},
      {"gStCodUsua", "ADMIN"},
      {"PAGE# * 10 + 1", "21"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 div 2", "3"},
      {"7 / 2", "3.5"},
      {"-LINE + 1", "-2"},
      {"1 < 2", "True"},
      {"2 >= 3", "False"},
      {"'abc' < 'abd'", "True"},
      {"'10' = 10", "True"},
      {"not (1 = 2) and (2 = 2)", "True"},
      {"(1 = 2) or (2 = 2)", "True"},
      {"'it''s'", "it's"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expr);
    EXPECT_EQ(Text(TfrxExpression(k.expr).Evaluate(c)), k.result);
  }
}

TEST(Expression, RefusesMalformedExpressions) {
  std::vector<std::string> bad = {"", "1 +", "(1 + 2", "'open", "<LINE", "Ds.", "floattostr(1,", "1 2",
                                  "COUNT()", "@", ".", "1 + .", "99999999999999999999", "1e999",
                                  "COUNT(M, 99999999999)", "COUNT(M, 1.5)"};
  // Nesting that would otherwise take the stack: brackets, signs, a long chain.
  bad.push_back(std::string(100000, '(') + "1" + std::string(100000, ')'));
  bad.push_back(std::string(100000, '-') + "1");
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  bad.push_back(chain);
  for (const std::string& b : bad) {
    SCOPED_TRACE(b.substr(0, 40));
    try {
      // The constructor alone has to refuse the text; nothing is evaluated here.
      TfrxExpression e(b);
      ADD_FAILURE() << "accepted";
    } catch (const EReportError& e) {
      // rfind from position 0 can match only at the start, so this is a prefix test. The printed
      // message is cut because some of these expressions are over 100000 characters long.
      EXPECT_EQ(e.Message.rfind("expression '", 0), 0u) << e.Message.substr(0, 200);
    }
  }
}

// Overflow must give a double and not wrap: 2^63 - 1 plus 1 is 2^63. The lowest integer div -1 has
// that same quotient, which no int64 can hold, and its mod is 0. The literal 1e-400 underflows to
// 0, whereas 1e999 is refused as malformed.
TEST(Expression, IntegersPastSixtyFourBitsBecomeFloats) {
  Ctx c;
  struct Case {
    const char* expr;
    double result;
  } cases[] = {
      {"9223372036854775807 + 1", 9223372036854775808.0},
      {"-9223372036854775807 - 2", -9223372036854775809.0},
      {"4294967296 * 4294967296", 18446744073709551616.0},
      {"-(-9223372036854775807 - 1)", 9223372036854775808.0},
      {"(-9223372036854775807 - 1) div -1", 9223372036854775808.0},
      {"(-9223372036854775807 - 1) mod -1", 0},
      {"1e-400", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expr);
    EXPECT_EQ(TfrxExpression(k.expr).Evaluate(c).AsDouble(), k.result);
  }
  // The sum is exactly 2^63 - 1, the largest int64, so it must stay an integer.
  EXPECT_EQ(TfrxExpression("9223372036854775806 + 1").Evaluate(c).VarType(), rtl::varInt64);
}

TEST(Expression, RunTimeFaultsNameTheExpression) {
  Ctx c;
  struct Case {
    const char* expr;
    const char* message;
  } cases[] = {
      {"nosuch", "unknown variable 'nosuch'"},
      {"nosuch(1)", "unknown function nosuch"},
      {"'abc' * 2", "is not a number"},
      {"floattostr(1, 2)", "takes 1 argument"},
  };
  for (const auto& k : cases) {
    try {
      // Parsing and evaluating both sit inside the try, so the fault may come from either step.
      TfrxExpression(k.expr).Evaluate(c);
      ADD_FAILURE() << k.expr;
    } catch (const EReportError& e) {
      EXPECT_NE(e.Message.find(k.message), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(k.expr), std::string::npos) << e.Message;
    }
  }
  // Division by zero keeps its own exception type.
  EXPECT_THROW(TfrxExpression("1 mod 0").Evaluate(c), rtl::EDivByZero);
}

TEST(Expression, CountIsAnAggregateTheEngineFills) {
  TfrxExpression e("COUNT(MasterData1, 0) + 1");
  auto aggs = e.Aggregates();
  ASSERT_EQ(aggs.size(), 1u);
  EXPECT_EQ(aggs[0]->BandName, "MasterData1");
  EXPECT_EQ(aggs[0]->Flags, 0);
  // The count is written through the pointer after parsing, and Evaluate must see it: 41 + 1 gives
  // 42.
  aggs[0]->Count = 41;
  Ctx c;
  EXPECT_EQ(Text(e.Evaluate(c)), "42");
}

TEST(Template, CutsTextIntoLiteralsAndExpressions) {
  Ctx c;
  c.names = {{"PAGE#", Variant(int32_t(4))}};
  c.fields = {{"Q.A", Variant("x]y")}, {"Q.B", Variant("b")}};
  auto fmt = [](const Variant& v) { return rtl::VarToStr(v); };
  EXPECT_EQ(TfrxTemplate("Página: [PAGE#]").Expand(c, fmt), "Página: 4");
  // The bracket inside the value x]y is plain output: expanded values are not scanned again.
  EXPECT_EQ(TfrxTemplate("[Q.\"A\"] [Q.\"B\"]").Expand(c, fmt), "x]y b");
  // A bracket inside a quoted string does not end the expression, so this is b followed by a]b.
  EXPECT_EQ(TfrxTemplate("[Q.\"B\"]['a]b']").Expand(c, fmt), "ba]b");
  EXPECT_FALSE(TfrxTemplate("no brackets").HasExpressions());
  EXPECT_THROW(TfrxTemplate("open [PAGE#"), EReportError);
}
