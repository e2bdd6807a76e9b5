/*
 * Parses the text of a report expression into a tree of nodes once, then walks that tree at each
 * evaluation, asking a TfrxExprContext for the values of names and dataset fields. Parsing is
 * recursive descent with one method per precedence level, and bad input throws EReportError
 * instead of leaving a partial tree. COUNT calls become nodes that own a counter: evaluation only
 * reads it, and Aggregates() hands out pointers to it for the caller. TfrxTemplate cuts a text
 * into literals and bracketed expressions, and joins them again with values formatted by the
 * caller.
 */
#include "platform/report/Expression.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "platform/rtl/SysUtils.h"

namespace report {

using rtl::Variant;

namespace {

bool IEq(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Booleans count as integral, so True + 1 is 2 in Arith. Code that must keep logic apart from bit
// operations tests varBoolean itself.
bool IsIntegral(const Variant& v) {
  switch (v.VarType()) {
    case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
    case rtl::varWord: case rtl::varLongWord: case rtl::varInt64: case rtl::varBoolean:
      return true;
    default:
      return false;
  }
}

// Null and Empty count as 0 in arithmetic, as the script engine treats a null field.
bool IsNumberLike(const Variant& v) {
  return v.IsNumeric() || v.VarType() == rtl::varDate || v.VarType() == rtl::varBoolean ||
         v.IsNull() || v.IsEmpty();
}

double ToDouble(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return 0.0;
  if (v.VarType() == rtl::varBoolean) return v.AsBoolean() ? 1.0 : 0.0;
  return v.AsDouble();
}

int64_t ToInt64(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return 0;
  if (v.VarType() == rtl::varBoolean) return v.AsBoolean() ? 1 : 0;
  if (IsIntegral(v)) return v.AsInt64();
  // A float is rounded here, so 2.7 DIV 1 is 3, while Arith truncates a numeric string: '2.7' DIV
  // 1 is 2.
  return static_cast<int64_t>(rtl::Round(v.AsDouble()));
}

// A string that reads as a number takes part in arithmetic and comparison as one.
bool StrAsNumber(const Variant& v, double& out) {
  // Returns false for real numbers too, so callers test for those separately. out is written only
  // on success; after a false result it must not be read.
  if (!v.IsStr()) return false;
  long double d;
  if (!rtl::TryStrToFloat(rtl::Trim(v.AsString()), d)) return false;
  out = static_cast<double>(d);
  return true;
}

}  // namespace

bool VariantIsTrue(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return false;
  if (v.VarType() == rtl::varBoolean) return v.AsBoolean();
  // Text is true when it spells "true" in any letter case or reads as a nonzero number: '2' is
  // true, '0' and 'yes' are false.
  if (v.IsStr()) {
    std::string s = v.AsString();
    if (IEq(s, "true")) return true;
    double d;
    return StrAsNumber(v, d) && d != 0.0;
  }
  return ToDouble(v) != 0.0;
}

// ---------------------------------------------------------------------------
struct TfrxExpression::Node {
  enum Kind { Literal, Name, Field, Call, Aggregate, Unary, Binary } kind;
  Variant value;            // Literal
  std::string name;         // Name, Field (dataset), Call (function), Unary/Binary operator
  std::string field;        // Field
  // In source order: one operand for Unary, two for Binary, the arguments for Call. An Aggregate
  // has none, since MakeAggregate moves their content into agg.
  std::vector<std::unique_ptr<Node>> args;
  // Set only for Aggregate. It is a separate heap object, so its address holds when the nodes
  // above it are moved, which the pointers from Aggregates() depend on.
  std::unique_ptr<TfrxAggregate> agg;
  int height = 1;  // of the tree below and with it: evaluating and freeing recurse this deep

  explicit Node(Kind k) : kind(k) {}
};

namespace {

using Node = TfrxExpression::Node;

// Precedence runs from Relational (loosest) through Additive with OR and XOR, then Term with AND,
// to Unary. As in Pascal, comparisons therefore need parentheses beside AND: a = 1 and b = 2 reads
// as (a = (1 and b)) = 2. Each method starts at p_ and leaves it just past what it consumed. s_ is
// only a view, so the text must outlive the parser.
class ExprParser {
 public:
  ExprParser(std::string_view s) : s_(s) {}

  std::unique_ptr<Node> Parse() {
    auto n = Relational();
    Skip();
    // A complete expression followed by more text, such as "a b", is an error rather than silently
    // cut short. The message quotes at most 12 bytes of the rest.
    if (p_ < s_.size()) Fail("unexpected '" + std::string(s_.substr(p_, 12)) + "'");
    return n;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EReportError("expression '" + std::string(s_) + "': " + what);
  }
  void Skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
      ++p_;
  }
  // Moves past blanks but not past op itself; the caller advances p_ once it accepts the operator.
  bool Peek(std::string_view op) {
    Skip();
    return s_.substr(p_, op.size()) == op;
  }
  // Bytes from 0x80 up count as letters, so UTF-8 names are read without decoding them. Digits and
  // '#' may follow but not start a name.
  static bool IdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  static bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9') || c == '#'; }
  // A keyword operator (MOD, AND, ...) at the current position, as a whole word.
  bool PeekWord(std::string_view w) {
    Skip();
    if (p_ + w.size() > s_.size() || !IEq(s_.substr(p_, w.size()), w)) return false;
    // Without the check of the next character, a name such as "android" would begin with the
    // operator AND. A parenthesis may follow directly, as in or(x).
    return p_ + w.size() == s_.size() || !IdentChar(s_[p_ + w.size()]);
  }
  std::string Ident() {
    Skip();
    size_t b = p_;
    if (p_ >= s_.size() || !IdentStart(s_[p_])) Fail("a name expected");
    while (p_ < s_.size() && IdentChar(s_[p_])) ++p_;
    return std::string(s_.substr(b, p_ - b));
  }
  std::string Quoted(char q) {
    // Expects p_ on the opening quote. A doubled quote inside stands for one, so 'it''s' yields
    // it's.
    ++p_;  // opening quote
    std::string out;
    for (;;) {
      if (p_ >= s_.size()) Fail(std::string("unterminated ") + (q == '\'' ? "string" : "field name"));
      if (s_[p_] == q) {
        if (p_ + 1 < s_.size() && s_[p_ + 1] == q) { out += q; p_ += 2; continue; }
        ++p_;
        return out;
      }
      out += s_[p_++];
    }
  }
  // Far deeper than any layout writes; deep enough input would otherwise
  // overflow the stack while it is read, evaluated or freed.
  static constexpr int kMaxDepth = 256;
  // Counts the live recursive calls of Relational and Unary, the two methods through which every
  // nested construct passes. If the constructor throws, the destructor does not run and depth_
  // stays raised, which does not matter because the error ends the parse.
  struct Nesting {
    explicit Nesting(ExprParser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.Fail("the expression is nested too deep");
    }
    ~Nesting() { --p_.depth_; }
    ExprParser& p_;
  };
  // Nesting alone is not enough: a chain like 1+1+1 is built in a loop, without recursion, yet
  // each operator makes the tree one level taller. A leaf has height 1, so a flat chain may hold
  // 255 operators and the 256th fails.
  std::unique_ptr<Node> Adopt(std::unique_ptr<Node> n, std::unique_ptr<Node> child) {
    n->height = std::max(n->height, child->height + 1);
    if (n->height > kMaxDepth) Fail("the expression is nested too deep");
    n->args.push_back(std::move(child));
    return n;
  }
  std::unique_ptr<Node> Bin(std::string op, std::unique_ptr<Node> a, std::unique_ptr<Node> b) {
    auto n = std::make_unique<Node>(Node::Binary);
    n->name = std::move(op);
    n = Adopt(std::move(n), std::move(a));
    return Adopt(std::move(n), std::move(b));
  }

  std::unique_ptr<Node> Relational() {
    Nesting nesting(*this);
    auto a = Additive();
    for (;;) {
      std::string op;
      // Two-character operators must be tried before their one-character prefixes, or a<=b would
      // be read as a < followed by a stray '='.
      if (Peek("<>")) op = "<>";
      else if (Peek("<=")) op = "<=";
      else if (Peek(">=")) op = ">=";
      else if (Peek("=")) op = "=";
      else if (Peek("<")) op = "<";
      else if (Peek(">")) op = ">";
      else return a;
      p_ += op.size();
      a = Bin(op, std::move(a), Additive());
    }
  }
  std::unique_ptr<Node> Additive() {
    auto a = Term();
    for (;;) {
      std::string op;
      if (Peek("+")) { op = "+"; p_ += 1; }
      else if (Peek("-")) { op = "-"; p_ += 1; }
      else if (PeekWord("or")) { op = "OR"; p_ += 2; }
      else if (PeekWord("xor")) { op = "XOR"; p_ += 3; }
      else return a;
      // Wrapping the tree built so far as the left operand makes operators of one level group from
      // the left: 10 - 3 - 2 is (10 - 3) - 2, or 5.
      a = Bin(op, std::move(a), Term());
    }
  }
  std::unique_ptr<Node> Term() {
    auto a = Unary();
    for (;;) {
      std::string op;
      if (Peek("*")) { op = "*"; p_ += 1; }
      else if (Peek("/")) { op = "/"; p_ += 1; }
      else if (PeekWord("mod")) { op = "MOD"; p_ += 3; }
      else if (PeekWord("div")) { op = "DIV"; p_ += 3; }
      else if (PeekWord("and")) { op = "AND"; p_ += 3; }
      else return a;
      a = Bin(op, std::move(a), Unary());
    }
  }
  // Prefix operators bind tighter than every binary one: not a = b means (not a) = b. A unary plus
  // adds no node, so for a run of them only the Nesting guard bounds the recursion.
  std::unique_ptr<Node> Unary() {
    Nesting nesting(*this);
    std::string op;
    if (PeekWord("not")) { op = "NOT"; p_ += 3; }
    else if (Peek("-")) { op = "-"; p_ += 1; }
    else if (Peek("+")) { p_ += 1; return Unary(); }
    else return Primary();
    auto n = std::make_unique<Node>(Node::Unary);
    n->name = op;
    return Adopt(std::move(n), Unary());
  }
  // Name, Dataset."field", or a function call, after its first name was read.
  std::unique_ptr<Node> NameRef(std::string id, bool allowCall) {
    Skip();
    if (p_ < s_.size() && s_[p_] == '.') {
      ++p_;
      Skip();
      auto n = std::make_unique<Node>(Node::Field);
      n->name = std::move(id);
      if (p_ < s_.size() && s_[p_] == '"') n->field = Quoted('"');
      else n->field = Ident();
      if (n->field.empty()) Fail("empty field name after '" + n->name + ".'");
      return n;
    }
    // Primary passes allowCall as false for the <name> form, so <f(x)> stops at the parenthesis
    // with the error that '>' was expected.
    if (allowCall && p_ < s_.size() && s_[p_] == '(') {
      ++p_;
      auto n = std::make_unique<Node>(Node::Call);
      n->name = std::move(id);
      if (!Peek(")")) {
        for (;;) {
          n = Adopt(std::move(n), Relational());
          if (Peek(",")) { ++p_; continue; }
          break;
        }
      }
      if (!Peek(")")) Fail("')' expected after the arguments of " + n->name);
      ++p_;
      // COUNT is recognised while parsing, in any letter case, so its argument is never evaluated
      // as a value.
      if (IEq(n->name, "count")) return MakeAggregate(std::move(n));
      return n;
    }
    // Tested after the dot and call forms, so true and false are literals only when they stand
    // alone.
    if (IEq(id, "true") || IEq(id, "false")) {
      auto n = std::make_unique<Node>(Node::Literal);
      n->value = Variant(IEq(id, "true"));
      return n;
    }
    auto n = std::make_unique<Node>(Node::Name);
    n->name = std::move(id);
    return n;
  }
  std::unique_ptr<Node> MakeAggregate(std::unique_ptr<Node> call) {
    // The band must be a bare name, since only its spelling is kept. The flags must be a literal
    // that fits 32 bits; -1 is refused because it parses as a Unary node.
    if (call->args.empty() || call->args.size() > 2 || call->args[0]->kind != Node::Name)
      Fail("COUNT takes a data band's name and optional flags");
    auto n = std::make_unique<Node>(Node::Aggregate);
    n->agg = std::make_unique<TfrxAggregate>();
    n->agg->Function = "COUNT";
    n->agg->BandName = call->args[0]->name;
    if (call->args.size() == 2) {
      if (call->args[1]->kind != Node::Literal || call->args[1]->value.VarType() != rtl::varInteger)
        Fail("the flags of COUNT must be a whole number");
      n->agg->Flags = call->args[1]->value.AsInteger();
    }
    return n;
  }
  std::unique_ptr<Node> Primary() {
    Skip();
    if (p_ >= s_.size()) Fail("unexpected end");
    char c = s_[p_];
    if (c == '(') {
      ++p_;
      auto n = Relational();
      if (!Peek(")")) Fail("')' expected");
      ++p_;
      return n;
    }
    if (c == '\'') {
      auto n = std::make_unique<Node>(Node::Literal);
      n->value = Variant(Quoted('\''));
      return n;
    }
    // At the start of an operand '<' opens a bracketed name, as in <Set."field">; after an operand
    // Relational takes it as less-than. Position alone separates the two.
    if (c == '<') {
      ++p_;
      std::string id = Ident();
      auto n = NameRef(std::move(id), false);
      if (!Peek(">")) Fail("'>' expected to close '<" + n->name + "'");
      ++p_;
      return n;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      size_t b = p_;
      while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
      bool isFloat = false;
      // The dot belongs to the number only when a digit follows. So .5 is a float, while "1."
      // leaves its dot behind to be reported as unexpected.
      if (p_ < s_.size() && s_[p_] == '.' && p_ + 1 < s_.size() && s_[p_ + 1] >= '0' && s_[p_ + 1] <= '9') {
        isFloat = true;
        ++p_;
        while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
      }
      if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
        // Looks ahead with q and moves p_ only once an exponent digit is found: 1E3 is the float
        // 1000, but in "2e" the letter stays unread.
        size_t q = p_ + 1;
        if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
        if (q < s_.size() && s_[q] >= '0' && s_[q] <= '9') {
          isFloat = true;
          p_ = q;
          while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
        }
      }
      const std::string num(s_.substr(b, p_ - b));
      if (num.empty()) Fail("unexpected '.'");
      auto n = std::make_unique<Node>(Node::Literal);
      if (isFloat) {
        errno = 0;
        const double v = std::strtod(num.c_str(), nullptr);
        // A value too small for a double is 0; one too large is no number.
        if (errno == ERANGE && std::isinf(v)) Fail("the number " + num + " is too large");
        n->value = Variant(v);
      } else {
        int64_t v = 0;
        if (std::from_chars(num.data(), num.data() + num.size(), v).ec != std::errc())
          Fail("the number " + num + " is too large");
        // Integers take the narrowest of the two types: 2147483647 is held in 32 bits, 2147483648
        // in 64.
        if (v >= INT32_MIN && v <= INT32_MAX) n->value = Variant(static_cast<int32_t>(v));
        else n->value = Variant(v);
      }
      return n;
    }
    if (IdentStart(c)) return NameRef(Ident(), true);
    Fail(std::string("unexpected '") + c + "'");
  }

  std::string_view s_;
  size_t p_ = 0;
  int depth_ = 0;
};

// Compares as numbers when both sides read as numbers and at least one is not a string; otherwise
// as text. So '10' < 9 is false, but '10' < '9' is true because the text is ordered character by
// character. Null equals 0.
Variant Compare(const std::string& op, const Variant& a, const Variant& b) {
  int cmp;
  double da, db;
  bool na = IsNumberLike(a), nb = IsNumberLike(b);
  if ((na || StrAsNumber(a, da)) && (nb || StrAsNumber(b, db)) && (na || nb)) {
    if (na) da = ToDouble(a);
    if (nb) db = ToDouble(b);
    cmp = da < db ? -1 : (da > db ? 1 : 0);
  } else {
    std::string sa = rtl::VarToStr(a), sb = rtl::VarToStr(b);
    cmp = sa.compare(sb);
    cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
  }
  if (op == "=") return Variant(cmp == 0);
  if (op == "<>") return Variant(cmp != 0);
  if (op == "<") return Variant(cmp < 0);
  if (op == ">") return Variant(cmp > 0);
  if (op == "<=") return Variant(cmp <= 0);
  return Variant(cmp >= 0);
}

Variant Arith(const std::string& op, const Variant& a, const Variant& b) {
  // One Boolean operand makes the operation logical; otherwise it works on bits. 6 AND 3 is 2,
  // while 6 AND True is True.
  if (op == "AND" || op == "OR" || op == "XOR") {
    if (a.VarType() == rtl::varBoolean || b.VarType() == rtl::varBoolean) {
      bool x = VariantIsTrue(a), y = VariantIsTrue(b);
      return Variant(op == "AND" ? (x && y) : op == "OR" ? (x || y) : (x != y));
    }
    int64_t x = ToInt64(a), y = ToInt64(b);
    return Variant(op == "AND" ? (x & y) : op == "OR" ? (x | y) : (x ^ y));
  }
  // Must come before the numeric conversions: with + a single string operand is enough to join, so
  // '1' + 2 is '12', while '3' * 2 is 6.
  if (op == "+" && (a.IsStr() || b.IsStr())) return Variant(rtl::VarToStr(a) + rtl::VarToStr(b));
  double da, db;
  if (a.IsStr() && !StrAsNumber(a, da))
    throw EReportError("'" + a.AsString() + "' is not a number for '" + op + "'");
  if (b.IsStr() && !StrAsNumber(b, db))
    throw EReportError("'" + b.AsString() + "' is not a number for '" + op + "'");
  // Null and Empty count as integer zeros, so Null + 1 stays an integer. A numeric string does
  // not, and sends +, - and * down the float path.
  bool ints = (IsIntegral(a) || a.IsNull() || a.IsEmpty()) && (IsIntegral(b) || b.IsNull() || b.IsEmpty());
  if (op == "MOD" || op == "DIV") {
    int64_t x = a.IsStr() ? rtl::Trunc(da) : ToInt64(a);
    int64_t y = b.IsStr() ? rtl::Trunc(db) : ToInt64(b);
    if (y == 0) throw rtl::EDivByZero("Division by zero");
    // The one quotient no 64-bit integer holds.
    if (y == -1 && x == INT64_MIN) return op == "MOD" ? Variant(int32_t{0}) : Variant(-static_cast<double>(x));
    return Variant(op == "MOD" ? x % y : x / y);
  }
  // Division with / skips the integer path and yields a float: 7 / 2 is 3.5, where 7 DIV 2 is 3.
  if (ints && op != "/") {
    int64_t x = ToInt64(a), y = ToInt64(b), r;
    const bool over = op == "+" ? __builtin_add_overflow(x, y, &r)
                      : op == "-" ? __builtin_sub_overflow(x, y, &r)
                                  : __builtin_mul_overflow(x, y, &r);
    if (!over) {
      if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int32_t>(r));
      return Variant(r);
    }
    // Past the 64-bit integers the result is a float, as the script engine's is.
  }
  // da and db hold values only for string operands, which is why each use repeats the IsStr()
  // test.
  double x = a.IsStr() ? da : ToDouble(a), y = b.IsStr() ? db : ToDouble(b);
  if (op == "+") return Variant(x + y);
  if (op == "-") return Variant(x - y);
  if (op == "*") return Variant(x * y);
  if (y == 0) throw rtl::EZeroDivide("Floating point division by zero");
  return Variant(x / y);
}

Variant CallFunction(const std::string& name, const std::vector<Variant>& args) {
  auto need = [&](size_t n) {
    if (args.size() != n)
      throw EReportError(name + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
  };
  if (IEq(name, "floattostr")) {
    need(1);
    return Variant(rtl::FloatToStr(static_cast<long double>(ToDouble(args[0]))));
  }
  // Reached at evaluation, not while parsing: an expression with an unknown function can be
  // constructed and fails when its value is asked for.
  throw EReportError("unknown function " + name);
}

Variant Eval(const Node& n, TfrxExprContext& ctx) {
  switch (n.kind) {
    case Node::Literal: return n.value;
    case Node::Name: return ctx.GetIdent(n.name);
    case Node::Field: return ctx.GetField(n.name, n.field);
    case Node::Aggregate: return Variant(static_cast<int32_t>(n.agg->Count));
    case Node::Call: {
      std::vector<Variant> args;
      args.reserve(n.args.size());
      for (const auto& a : n.args) args.push_back(Eval(*a, ctx));
      return CallFunction(n.name, args);
    }
    case Node::Unary: {
      Variant v = Eval(*n.args[0], ctx);
      if (n.name == "NOT") {
        // Integers are inverted bit by bit, so NOT 5 is -6. Booleans must be kept out, since ~1 is
        // -2, which would count as true again.
        if (IsIntegral(v) && v.VarType() != rtl::varBoolean) return Variant(~ToInt64(v));
        return Variant(!VariantIsTrue(v));
      }
      if (IsIntegral(v) || v.IsNull() || v.IsEmpty()) {
        const int64_t x = ToInt64(v);
        // Negating the smallest 64-bit integer overflows, which is undefined in C++, so the result
        // becomes a float.
        if (x == INT64_MIN) return Variant(-static_cast<double>(x));
        return Variant(-x);
      }
      double d;
      if (v.IsStr() && !StrAsNumber(v, d)) throw EReportError("'" + v.AsString() + "' is not a number");
      return Variant(v.IsStr() ? -d : -ToDouble(v));
    }
    case Node::Binary: {
      // Both operands are evaluated before the operator is looked at, so AND and OR do not
      // short-circuit: (x <> 0) and (1 / x > 2) still throws when x is 0.
      Variant a = Eval(*n.args[0], ctx);
      Variant b = Eval(*n.args[1], ctx);
      const std::string& op = n.name;
      if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=")
        return Compare(op, a, b);
      return Arith(op, a, b);
    }
  }
  return Variant();
}

void CollectAggregates(Node& n, std::vector<TfrxAggregate*>& out) {
  if (n.agg) out.push_back(n.agg.get());
  for (auto& a : n.args) CollectAggregates(*a, out);
}

}  // namespace

// The parser views the caller's text only during construction. The nodes own their strings, and
// text_ is kept for error messages.
TfrxExpression::TfrxExpression(std::string_view text) : text_(text) {
  root_ = ExprParser(text).Parse();
}
// Defaulted here, where Node is a complete type, because destroying the tree needs its full
// definition.
TfrxExpression::~TfrxExpression() = default;
TfrxExpression::TfrxExpression(TfrxExpression&&) noexcept = default;
TfrxExpression& TfrxExpression::operator=(TfrxExpression&&) noexcept = default;

Variant TfrxExpression::Evaluate(TfrxExprContext& ctx) const {
  try {
    return Eval(*root_, ctx);
  } catch (const EReportError& e) {
    // A context may evaluate another expression while it looks up a name. An error from there
    // already quotes the text that failed and passes unchanged, so the prefix is not added twice.
    if (e.Message.rfind("expression '", 0) == 0) throw;
    throw EReportError("expression '" + text_ + "': " + e.Message);
  }
}

// Lists one pointer per COUNT, in source order. The tree keeps ownership, so the pointers must not
// be used after it is destroyed.
std::vector<TfrxAggregate*> TfrxExpression::Aggregates() const {
  std::vector<TfrxAggregate*> out;
  CollectAggregates(*root_, out);
  return out;
}

// ---------------------------------------------------------------------------
TfrxTemplate::TfrxTemplate(std::string_view text) : text_(text) {
  // Literal text collects in lit until a bracket opens: "Total [Count(B)] rows" becomes a literal,
  // an expression and a literal. A ']' outside brackets is ordinary text.
  std::string lit;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '[') { lit += c; ++i; continue; }
    // Find the closing bracket, skipping quoted parts and nested brackets.
    size_t j = i + 1;
    int depth = 1;
    // Holds the open quote character, or 0 outside quotes. Brackets inside quotes do not count, so
    // ['[' + x] closes at the last bracket. A doubled quote closes and reopens at once, with the
    // same effect.
    char quote = 0;
    for (; j < text.size(); ++j) {
      char d = text[j];
      if (quote) { if (d == quote) quote = 0; continue; }
      if (d == '\'' || d == '"') quote = d;
      else if (d == '[') ++depth;
      else if (d == ']' && --depth == 0) break;
    }
    // An unterminated quote also ends here, because it hides the closing bracket from the scan.
    if (j >= text.size())
      throw EReportError("unclosed '[' in text '" + std::string(text) + "'");
    // A null Expr marks a literal part. The clear() is needed because a moved-from string has no
    // specified content.
    if (!lit.empty()) { parts_.push_back(Part{std::move(lit), nullptr}); lit.clear(); }
    parts_.push_back(Part{{}, std::make_unique<TfrxExpression>(text.substr(i + 1, j - i - 1))});
    hasExpr_ = true;
    i = j + 1;
  }
  if (!lit.empty()) parts_.push_back(Part{std::move(lit), nullptr});
}

// Only expression values pass through format; literals are copied as they are. Parsing was done in
// the constructor, so one template can be expanded repeatedly, with the context supplying current
// values.
std::string TfrxTemplate::Expand(TfrxExprContext& ctx,
                                 const std::function<std::string(const rtl::Variant&)>& format) const {
  std::string out;
  for (const auto& p : parts_) {
    if (p.Expr) out += format(p.Expr->Evaluate(ctx));
    else out += p.Literal;
  }
  return out;
}

}  // namespace report
