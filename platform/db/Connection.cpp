/*
 * Turns SQL text with named parameters into prepared driver statements, and keeps recently used
 * ones for another run. ParseSqlParams splits the text into marked text, distinct names and
 * occurrences; the TDbStatement constructor has the driver's placeholders written in and prepares
 * the result. Bind fills one value slot for each distinct name, and the run methods spread the
 * slots over the placeholders through DriverValues. A statement points back at its connection, so
 * it must not outlive it.
 */
#include "platform/db/Connection.h"

#include "platform/data/Params.h"
#include "platform/rtl/SysUtils.h"

namespace db {

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The marker stands where a placeholder goes; it cannot occur in SQL text
// because the parser copies every other byte unchanged and escapes this one.
constexpr char kMarker = '\x01';

}  // namespace

TSqlParams ParseSqlParams(std::string_view sql) {
  TSqlParams out;
  out.Text.reserve(sql.size());
  size_t i = 0, n = sql.size();
  // Quoted text and comments pass this check too, so a marker byte in the input raises EDbError
  // and DriverText cannot take it for a parameter.
  auto copyUntil = [&](size_t end) {
    for (; i < end && i < n; ++i) {
      if (sql[i] == kMarker) throw EDbError("Invalid character in SQL text");
      out.Text += sql[i];
    }
  };
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"') {  // literal or quoted name
      copyUntil(data::SQLQuotedEnd(sql, i));
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      // The newline is left for the next turn; a comment without one runs to the end of the text.
      copyUntil(j == std::string_view::npos ? n : j);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      copyUntil(j == std::string_view::npos ? n : j + 2);
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      // Both colons go at once: taken singly, the second one of "x::int" would start a parameter
      // named int.
      copyUntil(i + 2);
    } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
      size_t j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      std::string_view name = sql.substr(i + 1, j - i - 1);
      int index = -1;
      // Names that differ only in case share a slot: "a = :Id or b = :ID" gives Names {Id} and
      // Occurrences {0, 0}.
      for (size_t k = 0; k < out.Names.size(); ++k)
        if (rtl::SameText(out.Names[k], name)) index = static_cast<int>(k);
      if (index < 0) {
        index = static_cast<int>(out.Names.size());
        out.Names.emplace_back(name);
      }
      out.Occurrences.push_back(index);
      out.Text += kMarker;
      i = j;
    } else {
      // A colon before a digit or a space also ends up here and stays text, as in "[1:2]".
      copyUntil(i + 1);
    }
  }
  return out;
}

std::string TSqlParams::DriverText(const IDriverConnection& conn) const {
  std::string s;
  s.reserve(Text.size() + Occurrences.size() * 3);
  size_t occ = 0;
  for (char c : Text) {
    // Placeholders are numbered from 1 by occurrence, not by name: a text with :Id twice asks the
    // driver for numbers 1 and 2.
    if (c == kMarker)
      s += conn.Placeholder(static_cast<int>(++occ));
    else
      s += c;
  }
  return s;
}

// The size of values_ comes from the member parsed_, as the argument has been moved from by then;
// this relies on parsed_ being declared before values_.
TDbStatement::TDbStatement(TDbConnection& conn, TSqlParams parsed, TSqlOrigin origin)
    : conn_(&conn), parsed_(std::move(parsed)), values_(parsed_.Names.size()) {
  const std::string text = parsed_.DriverText(conn_->Driver());
  stmt_ = origin == TSqlOrigin::Client ? conn_->Driver().PrepareClient(text) : conn_->Driver().Prepare(text);
}

int TDbStatement::ParamIndex(std::string_view name) const {
  for (size_t k = 0; k < parsed_.Names.size(); ++k)
    if (rtl::SameText(parsed_.Names[k], name)) return static_cast<int>(k);
  return -1;
}

void TDbStatement::Bind(std::string_view name, TDbValue value) {
  int k = ParamIndex(name);
  if (k < 0) throw EDbError("Parameter '" + std::string(name) + "' not found");
  values_[static_cast<size_t>(k)] = std::move(value);
}

void TDbStatement::Bind(size_t index, TDbValue value) {
  if (index >= values_.size())
    throw EDbError("Parameter index " + std::to_string(index) + " out of range");
  values_[index] = std::move(value);
}

void TDbStatement::ClearBindings() {
  for (TDbValue& v : values_) v = TDbValue();
}

std::vector<TDbValue> TDbStatement::DriverValues() const {
  // Every occurrence is a placeholder of its own, so that the database types
  // each one by its own place in the statement.
  std::vector<TDbValue> v;
  v.reserve(parsed_.Occurrences.size());
  // With Occurrences {0, 1, 0} and the values A and B, the driver gets A, B, A.
  for (int k : parsed_.Occurrences) v.push_back(values_[static_cast<size_t>(k)]);
  return v;
}

TDbResult TDbStatement::Run() {
  TDbResult r;
  stmt_->Run(DriverValues(), r);
  return r;
}

TDbResult TDbStatement::RunReadOnly() {
  TDbResult r;
  conn_->Driver().RunReadOnly(*stmt_, DriverValues(), r);
  return r;
}

TDbVariantRows TDbStatement::RunReadOnlyVariants() {
  TDbVariantRows r;
  conn_->Driver().RunReadOnlyVariants(*stmt_, DriverValues(), r);
  return r;
}

TDbConnection::TDbConnection(const std::string& driverId, const TDbParams& params)
    : driverId_(driverId), drv_(OpenDriver(driverId, params)) {}

TDbConnection::~TDbConnection() {
  // The kept statements go before the driver connection they were prepared on.
  for (auto& m : keptByText_) m.clear();
  kept_.clear();
}

TDbStatement& TDbConnection::Kept(std::string_view sql, TSqlOrigin origin) {
  auto& byText = keptByText_[origin == TSqlOrigin::Client ? 1 : 0];
  if (auto it = byText.find(sql); it != byText.end()) {
    // Splicing relinks the entry without moving it, so the iterator and the text view held in the
    // map stay valid.
    kept_.splice(kept_.begin(), kept_, it->second);
    TDbStatement& st = *it->second->Statement;
    st.ClearBindings();
    return st;
  }
  // Preparing comes before the eviction, so a text that fails to prepare leaves the kept
  // statements as they were.
  std::unique_ptr<TDbStatement> st = Prepare(sql, origin);
  if (kept_.size() >= KeptStatements) {
    const KeptEntry& last = kept_.back();
    // The map key is a view into the entry's Text, so it has to go before the list entry that owns
    // the characters. Both origins share the one limit, so the entry dropped may belong to the
    // other map.
    keptByText_[last.Origin == TSqlOrigin::Client ? 1 : 0].erase(last.Text);
    kept_.pop_back();
  }
  kept_.push_front({origin, std::string(sql), std::move(st)});
  // The key must view the entry's own copy of the text, since the caller's may be gone after this
  // call.
  byText.emplace(kept_.front().Text, kept_.begin());
  return *kept_.front().Statement;
}

std::unique_ptr<TDbStatement> TDbConnection::Prepare(std::string_view sql, TSqlOrigin origin) {
  return std::unique_ptr<TDbStatement>(new TDbStatement(*this, ParseSqlParams(sql), origin));
}

TDbResult TDbConnection::Execute(std::string_view sql,
                                 const std::vector<std::pair<std::string, TDbValue>>& params) {
  auto st = Prepare(sql);
  // A name missing from the text raises EDbError; a parameter missing from `params` runs as Null.
  for (const auto& [name, value] : params) st->Bind(name, value);
  return st->Run();
}

TDbResult TDbConnection::ExecutePositional(std::string_view sql, const std::vector<TDbValue>& values) {
  auto st = Prepare(sql);
  // The count is of distinct names: ":A, :B, :A" takes two values.
  if (values.size() != st->ParamNames().size())
    throw EDbError("The statement has " + std::to_string(st->ParamNames().size()) + " parameters, " +
                   std::to_string(values.size()) + " values were given");
  for (size_t k = 0; k < values.size(); ++k) st->Bind(k, values[k]);
  return st->Run();
}

}  // namespace db
