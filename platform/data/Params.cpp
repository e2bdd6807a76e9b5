/*
 * Holds query parameters as named, typed values and finds their :NAME markers in SQL text. The
 * typed setters go through Set, which fixes data type and value together, while SetValue lets the
 * value choose the type when none is declared. TParams owns its entries through unique_ptr, so
 * copying a list clones them. ParseSQL builds on SQLParamNames, which scans the text once and
 * steps over quoted stretches with SQLQuotedEnd.
 */
#include "platform/data/Params.h"

namespace data {

// --- TParam ---------------------------------------------------------------------

void TParam::Clear() {
  // Name, data type, direction and size survive, so a cleared parameter with a declared type can
  // still be bound, as null.
  value_ = Variant();
  bound_ = false;
}

void TParam::SetValue(const Variant& v) {
  if (ParamType == ptUnknown) ParamType = ptInput;
  // A null value gives ftUnknown here, so the type stays open until a real value comes. ftCursor
  // counts as undeclared too.
  if (DataType == ftUnknown || DataType == ftCursor) DataType = VarTypeToDataType(rtl::VarType(v));
  value_ = v;
  // Null counts as not bound here, whereas Set marks whatever it gets as bound. AssignValues uses
  // the flag to choose between copying and clearing.
  bound_ = !rtl::VarIsClear(v);
}

void TParam::Set(TFieldType type, Variant v) {
  DataType = type;
  if (ParamType == ptUnknown) ParamType = ptInput;
  value_ = std::move(v);
  bound_ = true;
}

void TParam::SetAsString(const std::string& v) { Set(ftString, Variant(v)); }
void TParam::SetAsSmallInt(int32_t v) { Set(ftSmallint, Variant(static_cast<int16_t>(v))); }
void TParam::SetAsInteger(int32_t v) { Set(ftInteger, Variant(v)); }
void TParam::SetAsLargeInt(int64_t v) { Set(ftLargeint, Variant(v)); }
// Keeps the low 16 bits as an unsigned number: 70000 gives 4464 and -1 gives 65535.
void TParam::SetAsWord(int32_t v) { Set(ftWord, Variant(static_cast<uint16_t>(v))); }
void TParam::SetAsFloat(double v) { Set(ftFloat, Variant(v)); }
void TParam::SetAsCurrency(double v) { Set(ftCurrency, Variant(v)); }
void TParam::SetAsDate(rtl::TDateTime v) { Set(ftDate, Variant::FromDate(v)); }
void TParam::SetAsTime(rtl::TDateTime v) { Set(ftTime, Variant::FromDate(v)); }
void TParam::SetAsDateTime(rtl::TDateTime v) { Set(ftDateTime, Variant::FromDate(v)); }
void TParam::SetAsBoolean(bool v) { Set(ftBoolean, Variant(v)); }
void TParam::SetAsMemo(const std::string& v) { Set(ftMemo, Variant(v)); }
void TParam::SetAsBlob(const std::string& bytes) { Set(ftBlob, Variant::FromAnsiString(bytes)); }

std::string TParam::AsString() const { return IsNull() ? std::string() : value_.AsString(); }
int32_t TParam::AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
int16_t TParam::AsSmallInt() const { return IsNull() ? 0 : static_cast<int16_t>(value_.AsInteger()); }
int64_t TParam::AsLargeInt() const { return IsNull() ? 0 : value_.AsInt64(); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : value_.AsDouble(); }
rtl::TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : value_.AsDateTime(); }
bool TParam::AsBoolean() const { return IsNull() ? false : value_.AsBoolean(); }

TFieldType VarTypeToDataType(rtl::TVarType vt) {
  // Flag bits outside varTypeMask are dropped first, so the base type alone decides. Byte and
  // ShortInt widen to ftSmallint, which holds all their values.
  switch (vt & rtl::varTypeMask) {
    case rtl::varSmallint: case rtl::varShortInt: case rtl::varByte: return ftSmallint;
    case rtl::varInteger: return ftInteger;
    case rtl::varWord: return ftWord;
    case rtl::varLongWord: return ftLongWord;
    case rtl::varInt64: case rtl::varUInt64: return ftLargeint;
    case rtl::varSingle: case rtl::varDouble: return ftFloat;
    case rtl::varCurrency: return ftCurrency;
    case rtl::varDate: return ftDateTime;
    case rtl::varBoolean: return ftBoolean;
    case rtl::varOleStr: case rtl::varUString: return ftWideString;
    case rtl::varString: return ftString;
    default: return ftUnknown;
  }
}

// --- TParams ----------------------------------------------------------------------

TParams::TParams(const TParams& other) : owner_(other.owner_) {
  for (const auto& p : other.list_) list_.push_back(std::make_unique<TParam>(*p));
}

TParams& TParams::operator=(const TParams& other) {
  if (this == &other) return *this;
  // The owner stays: the list belongs to its dataset, the values are copied.
  std::vector<std::unique_ptr<TParam>> copy;
  // The clones are built aside and moved in last, so an exception while copying leaves the old
  // list whole. References to the old parameters become invalid at the move.
  for (const auto& p : other.list_) copy.push_back(std::make_unique<TParam>(*p));
  list_ = std::move(copy);
  return *this;
}

TParam& TParams::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return *list_[static_cast<size_t>(index)];
}

TParam* TParams::FindParam(const std::string& name) const {
  // When two parameters share a name the first one wins; CreateParam and AddParam do not check for
  // duplicates.
  for (const auto& p : list_)
    if (rtl::SameText(p->Name, name)) return p.get();
  return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) const {
  TParam* p = FindParam(name);
  // DatabaseError throws, which is what makes the dereference below valid.
  if (!p) DatabaseError("Parameter '" + name + "' not found", owner_);
  return *p;
}

TParam& TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType) {
  list_.push_back(std::make_unique<TParam>(name, dataType, paramType));
  return *list_.back();
}

void TParams::AddParam(const TParam& p) { list_.push_back(std::make_unique<TParam>(p)); }

void TParams::RemoveParam(const std::string& name) {
  for (auto it = list_.begin(); it != list_.end(); ++it)
    if (rtl::SameText((*it)->Name, name)) {
      list_.erase(it);
      return;
    }
}

void TParams::AssignValues(const TParams& source) {
  for (const auto& p : list_)
    if (TParam* s = source.FindParam(p->Name)) {
      p->DataType = s->DataType;
      // The type was copied first, so SetValue derives it anew just when the source's own type is
      // unknown or ftCursor. Parameters the source lacks keep their values.
      if (s->Bound()) p->SetValue(s->Value());
      else p->Clear();
    }
}

// --- parsing ---------------------------------------------------------------------

namespace {
bool NameChar(char c) {
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so a name with accented letters is
  // not cut short.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
}  // namespace

size_t SQLQuotedEnd(std::string_view sql, size_t i) {
  const char q = sql[i];
  for (size_t j = i + 1; j < sql.size(); ++j) {
    if (sql[j] != q) continue;
    // For 'it''s' with i = 0, the quotes at 3 and 4 are stepped over as a pair, the one at 6
    // closes the literal, and 7 is returned.
    if (j + 1 < sql.size() && sql[j + 1] == q) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return sql.size();
}

// The text a=:X and b=:x::int yields the names X and x, and the output a=? and b=?::int.
std::vector<std::string> SQLParamNames(const std::string& sql, std::string* outSql) {
  std::vector<std::string> names;
  std::string out;
  out.reserve(sql.size());
  size_t i = 0, n = sql.size();
  while (i < n) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      // A literal or a quoted name runs to its closing quote; doubled quotes stay inside.
      size_t end = SQLQuotedEnd(sql, i);
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // The line break is left for the main loop, and a comment that ends the text runs to n.
      // Colons and quotes inside the comment have no effect.
      size_t j = sql.find('\n', i);
      if (j == std::string::npos) j = n;
      out.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == ':') {
      if (i + 1 < n && sql[i + 1] == ':') {  // a cast (::) is no parameter
        out += "::";
        i += 2;
        continue;
      }
      size_t j = i + 1;
      std::string name;
      if (j < n && sql[j] == '"') {  // :"quoted name"
        size_t k = sql.find('"', j + 1);
        if (k != std::string::npos) {
          name = sql.substr(j + 1, k - j - 1);
          j = k + 1;
        }
      } else {
        while (j < n && NameChar(sql[j])) ++j;
        name = sql.substr(i + 1, j - i - 1);
      }
      // An empty name means a lone colon, an empty quoted name or one that is never closed. The
      // colon is then copied as plain text and the scan goes on at the next character.
      if (!name.empty()) {
        names.push_back(name);
        out += '?';
        i = j;
        continue;
      }
    }
    out += c;
    ++i;
  }
  if (outSql) *outSql = std::move(out);
  return names;
}

// A name written as both :X and :x creates one parameter but leaves two question marks. Existing
// parameters keep their type and value, and those the text no longer names are not removed.
std::string TParams::ParseSQL(const std::string& sql, bool doCreate) {
  std::string out;
  auto names = SQLParamNames(sql, &out);
  if (doCreate)
    for (const auto& name : names)
      if (!FindParam(name)) CreateParam(ftUnknown, name, ptInput);
  return out;
}

}  // namespace data
