/*
 * Turns loosely typed variants into the stored form of a column and back into numbers, dates and
 * text. The fields hold no row values of their own: setters pass a variant to the dataset through
 * SetData, getters read it back through Data, and both need SetDataSet to have been called first
 * to reach a real value. Coerce and its moving twin CoerceTaking define the stored form that the
 * typed getters then rely on. The rest builds and looks up the field lists and definitions, with
 * CreateFieldForDef leading from a definition to an unattached field.
 */
#include "platform/data/Fields.h"

#include <cmath>

#include "platform/data/DataSet.h"
#include "platform/data/Text.h"

namespace data {

namespace {

// A static object, so that Data() can hand out a reference to it that stays valid after the call.
const Variant& NullValue() {
  static const Variant null = Variant::Null();
  return null;
}

// Indexed by the numeric value of TFieldType, so the order here must follow the enum entry for
// entry. A new type needs its name at the same position.
const char* const kTypeNames[] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
    "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
    "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
    "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
    "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd", "FixedWideChar", "WideMemo",
    "OraTimeStamp", "OraInterval", "LongWord", "Shortint", "Byte", "Extended", "Connection",
    "Params", "Stream", "TimeStampOffset", "Object", "Single"};

// The money form of the process's settings: "$ 1.234,50" and the like.
std::string CurrencyText(double v, bool display) {
  // Separators, symbol and sign placement come from the process-wide settings, so the same value
  // can read differently once those change.
  const auto& fs = rtl::FormatSettings();
  std::string decimals(fs.CurrencyDecimals, '0');
  std::string mask = display ? "#,##0" : "0";
  if (!decimals.empty()) mask += "." + decimals;
  // Formatted without its sign, because the pattern chosen below puts the minus or the parentheses
  // in place.
  std::string number = rtl::FormatFloat(mask, std::fabs(v));
  // The edit form stops here: no currency symbol and no thousands separators, just a leading minus
  // and the decimals.
  if (!display) return (v < 0 ? "-" : "") + number;
  static const char* const pos[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const neg[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  // A value that rounds to zero shows without a sign.
  bool negative = v < 0 && rtl::FormatFloat(mask, -v) != rtl::FormatFloat(mask, 0.0);
  // The remainder folds a setting past the end of its table back into it: a NegCurrFormat of 17
  // picks entry 1, "-$1".
  std::string pattern = negative ? neg[fs.NegCurrFormat % 16] : pos[fs.CurrencyFormat % 4];
  std::string out;
  // '$' and '1' are placeholders; signs, blanks and parentheses are copied. With the number "5.00"
  // and the symbol "$", pattern 0 for negatives, "($1)", gives "($5.00)".
  for (char c : pattern) {
    if (c == '$') out += fs.CurrencyString;
    else if (c == '1') out += number;
    else out += c;
  }
  return out;
}

}  // namespace

// The cast to size_t and the bound check keep a value beyond the table from reading past it; it is
// named "Unknown".
std::string FieldTypeName(TFieldType t) {
  size_t i = static_cast<size_t>(t);
  return i < std::size(kTypeNames) ? kTypeNames[i] : "Unknown";
}

// Both paths throw, which the [[noreturn]] in the declaration promises. Callers count on this and
// have no return or fallback after the call.
void DatabaseError(const std::string& message, const rtl::TComponent* component) {
  if (component && !component->Name().empty()) throw rtl::EDatabaseError(component->Name() + ": " + message);
  throw rtl::EDatabaseError(message);
}

// --- TField ------------------------------------------------------------------

TField::TField(rtl::TComponent* owner) : TField(owner, ftUnknown, 0) {}

// Only the types listed get their own display width; the others keep the default of 10 until a
// subclass constructor or the caller sets one.
TField::TField(rtl::TComponent* owner, TFieldType type, int size)
    : rtl::TComponent(owner), Size(size), dataType_(type) {
  switch (type) {
    case ftSmallint: case ftWord: DisplayWidth = 6; break;
    case ftInteger: case ftAutoInc: DisplayWidth = 11; break;
    case ftDate: case ftTime: DisplayWidth = 10; break;
    case ftDateTime: DisplayWidth = 18; break;
    default: break;
  }
}

TField::~TField() {
  // The dataset's list holds plain pointers, so the field must leave it before it dies, or the
  // list would point at freed memory.
  if (dataSet_) dataSet_->RemoveField(this);
}

void TField::SetDataSet(TDataSet* ds) {
  // Setting the same dataset again does nothing, so the field keeps its position. Without this it
  // would be removed and appended at the end.
  if (ds == dataSet_) return;
  // The old dataset lets go before the new one takes the field, so it is never listed in both.
  // dataSet_ is not assigned here; that is left to RemoveField and AddField.
  if (dataSet_) dataSet_->RemoveField(this);
  if (ds) ds->AddField(this);
}

int TField::Index() const { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

// The single read path below all typed getters. A field without a dataset reads as null instead of
// raising, unlike SetData. The result is a reference, so use it at once and don't keep it across
// changes to the row.
const Variant& TField::Data() const {
  if (!dataSet_) return NullValue();
  return dataSet_->FieldData(this);
}

// Passes the value on unconverted. Writing without a dataset raises, since there is no row to
// store into.
void TField::SetData(const Variant& v) {
  if (!dataSet_) DatabaseError("Field '" + DisplayName() + "' has no dataset");
  dataSet_->SetFieldData(this, v);
}

bool TField::IsNull() const { return rtl::VarIsClear(Data()); }

// Takes the same route as any other write, so the dataset's rules for storing apply to clearing
// too.
void TField::Clear() { SetData(Variant::Null()); }

Variant TField::Coerce(const Variant& v) const {
  if (rtl::VarIsClear(v)) return Variant::Null();
  return v;
}

Variant TField::GetAsVariant() const {
  const Variant& d = Data();
  // An Empty variant is turned into Null, so callers have one kind of missing value to test for.
  return rtl::VarIsClear(d) ? Variant::Null() : d;
}

std::string TField::GetAsString() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? std::string() : d.AsString();
}

// The base getters test for null first and leave the conversion of other values to the variant.
// Subclasses override those where the text or the rounding must differ.
int32_t TField::GetAsInteger() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0 : d.AsInteger();
}

int64_t TField::GetAsLargeInt() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0 : d.AsInt64();
}

double TField::GetAsFloat() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0.0 : d.AsDouble();
}

rtl::TDateTime TField::GetAsDateTime() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0.0 : d.AsDateTime();
}

bool TField::GetAsBoolean() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? false : d.AsBoolean();
}

std::string TField::GetText(bool) const { return GetAsString(); }

// --- strings ------------------------------------------------------------------

void TStringField::SetFixedChar(bool v) {
  // Only the fixed or variable half of the type changes; a wide field stays wide and a narrow one
  // narrow.
  if (dataType_ == ftWideString || dataType_ == ftFixedWideChar)
    dataType_ = v ? ftFixedWideChar : ftWideString;
  else
    dataType_ = v ? ftFixedChar : ftString;
}

Variant TStringField::Coerce(const Variant& v) const {
  if (rtl::VarIsClear(v)) return Variant::Null();
  // A text that fits as it is (the usual column value) is taken as it is.
  if (const std::string* t = v.StrPtr(); t && v.VarType() == rtl::varUString) {
    // Counting bytes is enough here, as a text never has more characters than bytes. Fixed-width
    // fields are left out because a short text still needs its blanks. A Size of 0 or less means
    // no limit and no padding.
    if (Size <= 0 || (t->size() < static_cast<size_t>(Size) && !FixedChar())) return v;
    // At exactly Size bytes a pure ASCII text also has Size characters, so it needs neither
    // cutting nor padding, even in a fixed-width field. One byte with the top bit set means fewer
    // characters than bytes, and the slow path must count them.
    if (t->size() == static_cast<size_t>(Size)) {
      unsigned char high = 0;  // a byte of a character past ASCII
      for (char c : *t) high |= static_cast<unsigned char>(c);
      if (!(high & 0x80)) return v;
    }
  }
  std::string s = v.AsString();
  // Cut first, then pad, both in characters. In a fixed-width field of Size 3, "abcd" becomes
  // "abc" and "a" becomes "a" with two blanks.
  if (Size > 0) s = text::CutChars(s, Size);
  if (FixedChar() && Size > 0) s = text::PadChars(s, Size);
  return Variant(std::move(s));
}

Variant TStringField::CoerceTaking(Variant&& v) const {
  // As Coerce takes a text that fits as it is, without copying it.
  if (const std::string* t = v.StrPtr(); t && v.VarType() == rtl::varUString) {
    const size_t size = Size > 0 ? static_cast<size_t>(Size) : 0;
    // A text of no more bytes than the size has no more characters either.
    if (size == 0 || (t->size() <= size && !FixedChar())) return std::move(v);
    // Only a fixed-width field gets here with a text of exactly this length, since the test above
    // already took the variable-width case.
    if (t->size() == size) {
      unsigned char high = 0;  // a byte of a character past ASCII
      for (char c : *t) high |= static_cast<unsigned char>(c);
      if (!(high & 0x80)) return std::move(v);
    }
  }
  // Nothing has been moved out of v on this path, so Coerce still sees the whole value and makes
  // its own copy.
  return Coerce(v);
}

std::string TStringField::GetAsString() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? std::string() : d.AsString();
}

// Only null reads as 0; other text must parse as a number. Trim drops the blanks that padding adds
// to fixed-width values.
int32_t TStringField::GetAsInteger() const {
  if (IsNull()) return 0;
  return rtl::StrToInt(rtl::Trim(GetAsString()));
}

double TStringField::GetAsFloat() const {
  if (IsNull()) return 0.0;
  return static_cast<double>(rtl::StrToFloat(rtl::Trim(GetAsString())));
}

rtl::TDateTime TStringField::GetAsDateTime() const {
  if (IsNull()) return 0.0;
  return rtl::StrToDateTime(rtl::Trim(GetAsString()));
}

// Decides by the first character alone, so "Yes", "y" and "true" all read as true. An empty text
// that is not null has no such letter and raises, as does "1".
bool TStringField::GetAsBoolean() const {
  if (IsNull()) return false;
  std::string s = GetAsString();
  char c = s.empty() ? ' ' : s[0];
  if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
  if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return false;
  DatabaseError("'" + s + "' is not a valid boolean value for field '" + DisplayName() + "'");
}

// --- integers -----------------------------------------------------------------

std::string TNumericField::GetText(bool displayText) const {
  // Null shows as empty text even when a mask is set, so it can't be mistaken for a formatted 0.
  if (IsNull()) return {};
  const std::string& fmt = TextFormat(displayText);
  if (fmt.empty()) return GetAsString();
  return rtl::FormatFloat(fmt, static_cast<long double>(GetAsLargeInt()));
}

TIntegerField::TIntegerField(rtl::TComponent* owner, TFieldType type) : TNumericField(owner, type) {
  DisplayWidth = (type == ftSmallint || type == ftWord) ? 6 : 11;
}

// Limits follow dataType_, not the class. Auto-increment fields fall under the default and get the
// full 32-bit range.
int64_t TIntegerField::MinRange() const {
  switch (dataType_) {
    case ftSmallint: return -32768;
    case ftWord: return 0;
    default: return INT32_MIN;
  }
}

int64_t TIntegerField::MaxRange() const {
  switch (dataType_) {
    case ftSmallint: return 32767;
    case ftWord: return 65535;
    default: return INT32_MAX;
  }
}

// Input of every kind is first widened to 64 bits, so the range check sees the true value.
// Narrowing first would let 70000 slip into a Word field as 4464.
Variant TIntegerField::Coerce(const Variant& v) const {
  if (rtl::VarIsClear(v)) return Variant::Null();
  int64_t n = 0;
  if (v.IsStr()) {
    std::string s = v.AsString();
    // Tested before Trim: a text without characters clears the field, while one of blanks goes on
    // to the parser.
    if (s.empty()) return Variant::Null();
    if (!rtl::TryStrToInt64(rtl::Trim(s), n))
      DatabaseError("'" + s + "' is not a valid integer value for field '" + DisplayName() + "'");
  } else if (rtl::VarType(v) == rtl::varDouble || rtl::VarType(v) == rtl::varSingle ||
             rtl::VarType(v) == rtl::varCurrency || rtl::VarType(v) == rtl::varDate) {
    double d = v.AsDouble();
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused too. The bound lies just under 2^63, about 9.223e18, so the rounded value fits
    // int64_t.
    if (!(std::fabs(d) < 9.2e18))
      DatabaseError(text::FormatG(d) + " is not a valid value for field '" + DisplayName() + "'");
    n = rtl::Round(d);
  } else {
    n = v.AsInt64();
  }
  int64_t lo = MinRange(), hi = MaxRange();
  // The field's own limits replace those of the type as a pair. Setting one brings the other into
  // force even at 0: MinValue -5 with MaxValue left at 0 allows -5 to 0.
  if (MinValue != 0 || MaxValue != 0) lo = MinValue, hi = MaxValue;
  if (n < lo || n > hi)
    DatabaseError(std::to_string(n) + " is not a valid value for field '" + DisplayName() +
                  "'. The allowed range is " + std::to_string(lo) + " to " + std::to_string(hi));
  // The stored variant has the width of the column type, so equal columns hold equal kinds of
  // variant.
  switch (dataType_) {
    case ftSmallint: return Variant(static_cast<int16_t>(n));
    case ftWord: return Variant(static_cast<uint16_t>(n));
    default: return Variant(static_cast<int32_t>(n));
  }
}

// Gives a 32-bit variant whatever the stored width: a Smallint 5 is kept as int16_t but comes back
// as int32_t.
Variant TIntegerField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(GetAsInteger());
}

std::string TIntegerField::GetAsString() const {
  return IsNull() ? std::string() : std::to_string(GetAsInteger());
}

int32_t TIntegerField::GetAsInteger() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0 : d.AsInteger();
}

int64_t TIntegerField::GetAsLargeInt() const { return GetAsInteger(); }

double TIntegerField::GetAsFloat() const { return GetAsInteger(); }

// --- large integers --------------------------------------------------------------

Variant TLargeintField::Coerce(const Variant& v) const {
  // Works as in TIntegerField but without a range check afterwards, as every int64_t is a legal
  // value here.
  if (rtl::VarIsClear(v)) return Variant::Null();
  if (v.IsStr()) {
    std::string s = v.AsString();
    if (s.empty()) return Variant::Null();
    int64_t n = 0;
    if (!rtl::TryStrToInt64(rtl::Trim(s), n))
      DatabaseError("'" + s + "' is not a valid integer value for field '" + DisplayName() + "'");
    return Variant(n);
  }
  auto vt = rtl::VarType(v);
  if (vt == rtl::varDouble || vt == rtl::varSingle || vt == rtl::varCurrency || vt == rtl::varDate) {
    double d = v.AsDouble();
    // Keeps NaN, infinities and doubles too large for int64_t away from the rounding.
    if (!(std::fabs(d) < 9.2e18))
      DatabaseError(text::FormatG(d) + " is not a valid value for field '" + DisplayName() + "'");
    return Variant(static_cast<int64_t>(rtl::Round(d)));
  }
  return Variant(v.AsInt64());
}

Variant TLargeintField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(GetAsLargeInt());
}

std::string TLargeintField::GetAsString() const {
  return IsNull() ? std::string() : std::to_string(GetAsLargeInt());
}

int32_t TLargeintField::GetAsInteger() const { return static_cast<int32_t>(GetAsLargeInt()); }

int64_t TLargeintField::GetAsLargeInt() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0 : d.AsInt64();
}

double TLargeintField::GetAsFloat() const { return static_cast<double>(GetAsLargeInt()); }

// --- floats ------------------------------------------------------------------

Variant TFloatField::Coerce(const Variant& v) const {
  // Whatever comes in, the stored form is a double, including values that arrive as currency or
  // integer variants.
  if (rtl::VarIsClear(v)) return Variant::Null();
  if (v.IsStr()) {
    std::string s = v.AsString();
    if (s.empty()) return Variant::Null();
    double d = 0;
    if (!rtl::TryStrToFloat(rtl::Trim(s), d))
      DatabaseError("'" + s + "' is not a valid floating point value for field '" + DisplayName() + "'");
    return Variant(d);
  }
  return Variant(v.AsDouble());
}

Variant TFloatField::CoerceTaking(Variant&& v) const {
  // A double is already the stored form and can be moved; other kinds, text among them, need the
  // conversion.
  if (v.VarType() == rtl::varDouble) return std::move(v);
  return Coerce(v);
}

Variant TFloatField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(GetAsFloat());
}

std::string TFloatField::GetAsString() const {
  return IsNull() ? std::string() : rtl::FloatToStr(GetAsFloat());
}

int32_t TFloatField::GetAsInteger() const {
  // Rounds rather than cuts off: 2.7 reads as 3.
  return static_cast<int32_t>(rtl::Round(GetAsFloat()));
}

int64_t TFloatField::GetAsLargeInt() const { return rtl::Round(GetAsFloat()); }

double TFloatField::GetAsFloat() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0.0 : d.AsDouble();
}

std::string TFloatField::GetText(bool displayText) const {
  if (IsNull()) return {};
  double v = GetAsFloat();
  // A mask wins over Currency, and plain digits come last. TextFormat falls back to DisplayFormat
  // for editing when EditFormat is empty.
  const std::string& fmt = TextFormat(displayText);
  if (!fmt.empty()) return rtl::FormatFloat(fmt, v);
  if (Currency) return CurrencyText(v, displayText);
  return rtl::FloatToStr(v);
}

// --- Boolean --------------------------------------------------------------------

namespace {
// "Yes;No" gives "Yes" and "No". Without a semicolon the whole text stands for true and the text
// for false is empty.
void BoolTexts(const std::string& displayValues, std::string& t, std::string& f) {
  if (displayValues.empty()) {
    t = "True";
    f = "False";
    return;
  }
  auto semi = displayValues.find(';');
  t = displayValues.substr(0, semi);
  f = semi == std::string::npos ? std::string() : displayValues.substr(semi + 1);
}
}  // namespace

Variant TBooleanField::Coerce(const Variant& v) const {
  if (rtl::VarIsClear(v)) return Variant::Null();
  if (v.IsStr()) {
    std::string s = v.AsString();
    if (s.empty()) return Variant::Null();
    std::string t, f;
    BoolTexts(DisplayValues, t, f);
    // A leading part of either text will do, as the original accepts "T" or "F".
    auto starts = [&](const std::string& whole) {
      // An empty whole must not match, or a missing text for false would be compared as if it were
      // one. Input longer than the whole text fails too, so "Yess" is no match for "Yes".
      return !whole.empty() && s.size() <= whole.size() &&
             rtl::SameText(whole.substr(0, s.size()), s);
    };
    // True is tried first, so an ambiguous start counts as true: with "Ja;Jein", "J" gives true
    // and "Je" gives false.
    if (starts(t)) return Variant(true);
    if (starts(f)) return Variant(false);
    DatabaseError("'" + s + "' is not a valid boolean value for field '" + DisplayName() + "'");
  }
  return Variant(v.AsBoolean());
}

Variant TBooleanField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant(GetAsBoolean());
}

bool TBooleanField::GetAsBoolean() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? false : d.AsBoolean();
}

std::string TBooleanField::GetAsString() const {
  if (IsNull()) return {};
  std::string t, f;
  BoolTexts(DisplayValues, t, f);
  return GetAsBoolean() ? t : f;
}

std::string TBooleanField::GetText(bool) const { return GetAsString(); }

// --- dates and times -----------------------------------------------------------

TDateTimeField::TDateTimeField(rtl::TComponent* owner, TFieldType type) : TField(owner, type, 0) {}

// The whole part of the number counts days and the fraction is the time of day. From 45000.75 a
// date field stores 45000 and a time field 0.75. The absolute value matters for days before the
// zero date: -1.25 gives 0.25, not a negative time.
Variant TDateTimeField::Coerce(const Variant& v) const {
  if (rtl::VarIsClear(v)) return Variant::Null();
  double d = 0;
  if (v.IsStr()) {
    std::string s = v.AsString();
    if (s.empty()) return Variant::Null();
    d = rtl::StrToDateTime(rtl::Trim(s));
  } else {
    d = v.AsDateTime();
  }
  // A date keeps whole days, a time the time of day only, as the original stores them.
  if (dataType_ == ftDate) d = std::trunc(d);
  else if (dataType_ == ftTime) d = std::fabs(d - std::trunc(d));
  return Variant::FromDate(d);
}

Variant TDateTimeField::CoerceTaking(Variant&& v) const {
  // Only a full date and time can be taken over as it is. Date and time fields must go through
  // Coerce even for a date variant, to drop the part they don't keep.
  if (v.VarType() == rtl::varDate && dataType_ == ftDateTime) return std::move(v);
  return Coerce(v);
}

Variant TDateTimeField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant::FromDate(GetAsDateTime());
}

rtl::TDateTime TDateTimeField::GetAsDateTime() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? 0.0 : d.AsDateTime();
}

double TDateTimeField::GetAsFloat() const { return GetAsDateTime(); }

// Uses the editing text, so DisplayFormat never affects AsString and a change of display mask
// can't alter text that code reads.
std::string TDateTimeField::GetAsString() const { return GetText(false); }

std::string TDateTimeField::GetText(bool displayText) const {
  if (IsNull()) return {};
  double d = GetAsDateTime();
  if (displayText && !DisplayFormat.empty()) return rtl::FormatDateTime(DisplayFormat, d);
  const auto& fs = rtl::FormatSettings();
  // Without a mask the settings of the process decide, with a form for each type, so a date field
  // shows no time and a time field no date.
  switch (dataType_) {
    case ftDate: return rtl::FormatDateTime(fs.ShortDateFormat, d);
    case ftTime: return rtl::FormatDateTime(fs.LongTimeFormat, d);
    default: return rtl::DateTimeToStr(d);
  }
}

// --- blobs and memos ---------------------------------------------------------------

Variant TBlobField::Coerce(const Variant& v) const {
  if (rtl::VarIsClear(v)) return Variant::Null();
  std::string s = v.AsString();
  // Memo kinds are stored as text, the rest as an ANSI string variant that carries raw bytes. Size
  // plays no part, so nothing is cut.
  bool memo = dataType_ == ftMemo || dataType_ == ftWideMemo || dataType_ == ftFmtMemo;
  return memo ? Variant(std::move(s)) : Variant::FromAnsiString(s);
}

std::string TBlobField::GetAsString() const {
  const Variant& d = Data();
  return rtl::VarIsClear(d) ? std::string() : d.AsString();
}

// For display only the type name is shown, never the content. A graphic field gives "(GRAPHIC)"
// with a value and "(graphic)" when null.
std::string TBlobField::GetText(bool displayText) const {
  if (!displayText) return GetAsString();
  std::string name = rtl::UpperCase(FieldTypeName(dataType_));
  return "(" + (IsNull() ? rtl::LowerCase(name) : name) + ")";
}

// --- TFields ----------------------------------------------------------------------

TField* TFields::operator[](int index) const {
  // Negative indexes must be caught before the cast to size_t, which would turn -1 into a huge
  // position.
  if (index < 0 || index >= Count())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return list_[static_cast<size_t>(index)];
}

TField* TFields::FindField(const std::string& name) const {
  // A linear search in field order; if two fields share a name, the first one is returned.
  for (TField* f : list_)
    if (rtl::SameText(f->FieldName, name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  // Passing the dataset lets the message start with its name, when it has one.
  if (!f) DatabaseError("Field '" + name + "' not found", owner_);
  return f;
}

int TFields::IndexOf(const TField* f) const {
  for (size_t i = 0; i < list_.size(); ++i)
    if (list_[i] == f) return static_cast<int>(i);
  return -1;
}

// --- field definitions -------------------------------------------------------------

const TFieldDef& TFieldDefs::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return list_[static_cast<size_t>(index)];
}

TFieldDef& TFieldDefs::operator[](int index) {
  // Reuses the bounds check of the const version. Casting const away is legal because this object
  // was not const to begin with.
  return const_cast<TFieldDef&>(static_cast<const TFieldDefs&>(*this)[index]);
}


TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  // Names are compared without regard to case, so "Id" and "ID" clash.
  if (IndexOf(name) >= 0) DatabaseError("Duplicate field name '" + name + "'");
  TFieldDef d;
  d.Name = name;
  d.DataType = type;
  d.Size = size;
  d.Required = required;
  list_.push_back(d);
  // The reference points into the vector: a later Add may move the elements and Clear destroys
  // them, so finish with it before either. Pointers from Find have the same limit.
  return list_.back();
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < list_.size(); ++i)
    if (rtl::SameText(list_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TFieldDef* TFieldDefs::Find(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &list_[static_cast<size_t>(i)];
}

// The field's own type can differ from the definition's where several types share a class: ftGuid
// becomes a string field and ftTimeStamp a date-time field. The result belongs to no dataset yet;
// the caller must attach it.
TField* CreateFieldForDef(const TFieldDef& def, rtl::TComponent* owner) {
  TField* f = nullptr;
  switch (def.DataType) {
    case ftString: case ftGuid: f = new TStringField(owner); break;
    case ftFixedChar: {
      auto* s = new TStringField(owner);
      // Called through the derived pointer because TField has no such method. It turns the
      // ftString set by the constructor into ftFixedChar.
      s->SetFixedChar(true);
      f = s;
      break;
    }
    case ftWideString: f = new TWideStringField(owner); break;
    case ftFixedWideChar: {
      auto* s = new TWideStringField(owner);
      s->SetFixedChar(true);
      f = s;
      break;
    }
    case ftSmallint: case ftShortint: case ftByte: f = new TSmallintField(owner); break;
    case ftInteger: case ftLongWord: f = new TIntegerField(owner); break;
    case ftWord: f = new TWordField(owner); break;
    case ftAutoInc: f = new TAutoIncField(owner); break;
    case ftLargeint: f = new TLargeintField(owner); break;
    case ftBoolean: f = new TBooleanField(owner); break;
    case ftFloat: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
      f = new TFloatField(owner);
      break;
    case ftCurrency: f = new TCurrencyField(owner); break;
    case ftDate: f = new TDateField(owner); break;
    case ftTime: f = new TTimeField(owner); break;
    case ftDateTime: case ftTimeStamp: f = new TDateTimeField(owner); break;
    case ftMemo: case ftFmtMemo: f = new TMemoField(owner); break;
    case ftWideMemo: f = new TWideMemoField(owner); break;
    case ftGraphic: f = new TGraphicField(owner); break;
    case ftBlob: case ftBytes: case ftVarBytes: case ftTypedBinary: case ftOraBlob: case ftOraClob:
      f = new TBlobField(owner);
      break;
    default:
      // Raises before any field has been created, so nothing is left behind.
      DatabaseError("Field '" + def.Name + "' is of an unknown type");
  }
  f->FieldName = def.Name;
  // Only text columns take their size, and with it their display width, from the definition. Other
  // fields keep what their constructors set, even when def.Size is not 0.
  if (IsTextType(def.DataType)) {
    f->Size = def.Size;
    f->DisplayWidth = def.Size;
  }
  f->Required = def.Required;
  f->ReadOnly = def.ReadOnly;
  return f;
}

}  // namespace data
