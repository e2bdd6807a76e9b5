#pragma once
// Expressions of layouts: the parts of a memo text in square brackets, group
// conditions and highlight conditions.
//
//   QryNmCenca."SEC_CADE"        a field of a report dataset (by its user name)
//   <QryNmCenca."COD_EMPL">      the same, in the angle-bracket form of conditions
//   gStCodUsua, <LINE>, PAGE#    report variables and built-in names
//   COUNT(MasterData1, 0)        aggregates over a data band
//   floattostr(x) = '0'          functions, comparison, arithmetic, MOD, DIV, AND, OR, NOT
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/Xml.h"
#include "platform/rtl/Variant.h"

namespace report {

/// What an expression asks of the report while it is evaluated.
class TfrxExprContext {
 public:
  virtual ~TfrxExprContext() = default;
  /// A bare name: a built-in (PAGE#, DATE, TIME, LINE) or a report variable.
  virtual rtl::Variant GetIdent(const std::string& name) = 0;
  /// A field of the report dataset whose user name is `dataSet`.
  virtual rtl::Variant GetField(const std::string& dataSet, const std::string& field) = 0;
};

/// An aggregate call found in an expression; the engine counts into it.
struct TfrxAggregate {
  std::string Function;  ///< upper case: COUNT
  std::string BandName;
  int Flags = 0;         ///< 1 also invisible bands, 2 running (never reset)
  int64_t Count = 0;
  const void* Band = nullptr;  ///< resolved by the engine
};

class TfrxExpression {
 public:
  struct Node;
  /// Parses `text`; raises EReportError naming the expression and the fault.
  explicit TfrxExpression(std::string_view text);
  ~TfrxExpression();
  TfrxExpression(TfrxExpression&&) noexcept;
  TfrxExpression& operator=(TfrxExpression&&) noexcept;

  rtl::Variant Evaluate(TfrxExprContext& ctx) const;
  const std::string& Text() const { return text_; }
  /// The aggregate calls inside, for the engine to resolve and count.
  std::vector<TfrxAggregate*> Aggregates() const;

 private:
  std::string text_;
  std::unique_ptr<Node> root_;
};

/// A memo text cut into literal runs and bracketed expressions.
class TfrxTemplate {
 public:
  /// Raises EReportError for an unclosed '[' or a bad expression.
  explicit TfrxTemplate(std::string_view text);
  struct Part {
    std::string Literal;
    std::unique_ptr<TfrxExpression> Expr;  ///< null for a literal run
  };
  const std::vector<Part>& Parts() const { return parts_; }
  bool HasExpressions() const { return hasExpr_; }
  const std::string& Text() const { return text_; }
  /// Expands the text; `format` turns each expression's value into text.
  std::string Expand(TfrxExprContext& ctx,
                     const std::function<std::string(const rtl::Variant&)>& format) const;

 private:
  std::string text_;
  std::vector<Part> parts_;
  bool hasExpr_ = false;
};

/// True when the value counts as true in a condition (Null and Empty are false).
bool VariantIsTrue(const rtl::Variant& v);

}  // namespace report
