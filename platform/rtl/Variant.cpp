/*
 * Carries values whose type is chosen at run time: vt_ names the kind, and the payload sits in the
 * union u_, the text s_ or the shared array arr_. VariantAccess does the real work, and the As...
 * methods, AsType and the comparison operators are thin entries to it. Numeric reads go through
 * ToInt or ToFloat, which take text through ParseNumber and end in a cast or overflow error when
 * no value fits. Copies of an array share one ArrayData until one of them is written through the
 * non-const index or ArrayRedim, which first detach it. Null is settled by the comparison
 * operators themselves before Compare is reached.
 */
#include "platform/rtl/Variant.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "platform/rtl/SysUtils.h"

namespace rtl {

// The block that copies of an array Variant share. Low is the index of the first element, so
// Items[i] answers to index Low + i: with Low 1, index 3 is Items[2].
struct Variant::ArrayData {
  int Low = 0;
  std::vector<Variant> Items;
};

namespace {

const char* const kCouldNotConvert = "Could not convert variant of type (%1) into type (%2)";
const char* const kOverflow = "Overflow while converting variant of type (%1) into type (%2)";

// Puts the two type names into an error pattern. The pattern must hold both %1 and %2, as a marker
// that is not found would make replace throw out_of_range instead of the intended error.
std::string Fill(const char* pattern, TVarType from, TVarType to) {
  std::string s = pattern;
  s.replace(s.find("%1"), 2, VarTypeAsText(from));
  s.replace(s.find("%2"), 2, VarTypeAsText(to));
  return s;
}

[[noreturn]] void CastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError(Fill(kCouldNotConvert, from, to));
}

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantOverflowError(Fill(kOverflow, from, to));
}

[[noreturn]] void InvalidArg() { throw EVariantInvalidArgError("Invalid argument"); }

// Integer kinds kept in the 64-bit signed slot (all but UInt64).
bool HeldAsInt64(TVarType vt) {
  switch (vt) {
    case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
      return true;
    // Currency also lives in the i64 slot but scaled by 10,000, so it must stay out of this group:
    // its raw number would otherwise be read as 10,000 times the amount.
    default:
      return false;
  }
}

// The three text kinds all keep their bytes in s_ and differ in the tag alone, so code that reads
// text can treat them alike.
bool IsStrKind(TVarType vt) { return vt == varOleStr || vt == varString || vt == varUString; }

// The original's Boolean texts, read without regard to case.
bool BoolFromText(const std::string& s, bool& out) {
  if (SameText(s, "True")) {
    out = true;
    return true;
  }
  if (SameText(s, "False")) {
    out = false;
    return true;
  }
  return false;
}

// Round half to even, as the original's Round; the caller checks the range.
long double RoundEven(long double v) { return std::nearbyintl(v); }

// Narrows an already rounded float to the integer type T, or raises the overflow error that names
// both types.
template <class T>
T FromWhole(long double r, TVarType from, TVarType to) {
  // The test is written as "not inside" so that NaN, which fails every comparison, also ends in
  // the overflow error. It has to come before the cast, because casting a float that does not fit
  // the integer type is undefined in C++.
  if (!(r >= static_cast<long double>(std::numeric_limits<T>::min()) &&
        r <= static_cast<long double>(std::numeric_limits<T>::max())))
    OverflowError(from, to);
  return static_cast<T>(r);
}

// Currency scaled value divided by 10,000 with halves to even, exact in integers.
int64_t CurrencyToWhole(int64_t scaled) {
  int64_t q = scaled / 10000;
  int64_t r = scaled % 10000;
  // The remainder has the sign of the amount, so at most one of these two lines acts. 2.5 is held
  // as 25000: q is 2, r is 5000, q is even and stays 2. 3.5 gives q 3 and r 5000, and the odd q
  // goes to 4; -3.5 goes to -4 in the same way.
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

}  // namespace

// Conversion and comparison helpers that need the private state.
struct VariantAccess {
  // Reads a string as a number: an integer text first (exact, also 64-bit),
  // then a float with the format settings' decimal separator.
  enum class Parsed { Int, Float, None };
  // Tells the caller which output to read: i for Int, f for Float, neither for None. Trying the
  // integer first matters because a float read would make callers round a value that is already
  // whole.
  static Parsed ParseNumber(const std::string& s, int64_t& i, long double& f) {
    if (TryStrToInt64(s, i)) return Parsed::Int;
    if (TryStrToFloat(s, f, FormatSettings())) return Parsed::Float;
    return Parsed::None;
  }

  // Shared body of the integer conversions. `to` serves the error text, while T sets the range.
  // Empty reads as 0; Null and arrays match no case and reach the cast error at the end.
  template <class T>
  static T ToInt(const Variant& v, TVarType to) {
    const TVarType vt = v.vt_;
    if (vt == varEmpty) return 0;
    // True is all bits set in every integer kind, as in the original.
    if (vt == varBoolean) return static_cast<T>(v.u_.b ? -1 : 0);
    if (HeldAsInt64(vt)) {
      // std::in_range compares by value across signed and unsigned types, so -1 asked for as a
      // Byte raises an overflow instead of wrapping to 255.
      if (!std::in_range<T>(v.u_.i64)) OverflowError(vt, to);
      return static_cast<T>(v.u_.i64);
    }
    switch (vt) {
      case varUInt64:
        if (!std::in_range<T>(v.u_.u64)) OverflowError(vt, to);
        return static_cast<T>(v.u_.u64);
      case varSingle:
        // Fractions round to the nearest whole number with halves to even, before the range test:
        // 2.5 gives 2, 3.5 gives 4, and 255.4 still fits a Byte.
        return FromWhole<T>(RoundEven(v.u_.f), vt, to);
      case varDouble:
      case varDate:
        return FromWhole<T>(RoundEven(v.u_.d), vt, to);
      case varCurrency: {
        // Rounded in integers rather than through ToFloat, so a large amount loses no digits on
        // the way.
        const int64_t w = CurrencyToWhole(v.u_.i64);
        if (!std::in_range<T>(w)) OverflowError(vt, to);
        return static_cast<T>(w);
      }
      case varOleStr:
      case varString:
      case varUString: {
        int64_t i = 0;
        long double f = 0;
        switch (ParseNumber(v.s_, i, f)) {
          case Parsed::Int:
            if (!std::in_range<T>(i)) OverflowError(vt, to);
            return static_cast<T>(i);
          case Parsed::Float:
            return FromWhole<T>(RoundEven(f), vt, to);
          case Parsed::None:
            break;
        }
        // Reached for text that is not a number; it leaves the outer switch and so arrives at the
        // cast error below.
        break;
      }
      default:
        break;
    }
    CastError(vt, to);
  }

  // The value as an extended float; `to` names the target in errors.
  static long double ToFloat(const Variant& v, TVarType to) {
    const TVarType vt = v.vt_;
    if (vt == varEmpty) return 0;
    // True counts as -1 here too, in step with ToInt, so a Boolean gives the same number through
    // either path.
    if (vt == varBoolean) return v.u_.b ? -1 : 0;
    if (HeldAsInt64(vt)) return static_cast<long double>(v.u_.i64);
    switch (vt) {
      case varUInt64: return static_cast<long double>(v.u_.u64);
      case varSingle: return v.u_.f;
      case varDouble:
      case varDate: return v.u_.d;
      case varCurrency: return Currency{v.u_.i64}.ToDouble();
      case varOleStr:
      case varString:
      case varUString: {
        int64_t i = 0;
        long double f = 0;
        switch (ParseNumber(v.s_, i, f)) {
          case Parsed::Int: return static_cast<long double>(i);
          case Parsed::Float: return f;
          case Parsed::None: break;
        }
        break;
      }
      default:
        break;
    }
    CastError(vt, to);
  }

  // Brings a value to the scaled form, in which 1.5 is 15000. Integers take the exact path with a
  // checked multiplication; floats, UInt64 and text go through double precision and are rounded to
  // four decimals, so 1.23456 becomes 12345.6 and then 12346, that is 1.2346.
  static Currency ToCurrency(const Variant& v) {
    const TVarType vt = v.vt_;
    if (vt == varCurrency) return Currency{v.u_.i64};
    if (HeldAsInt64(vt)) {
      int64_t out = 0;
      if (__builtin_mul_overflow(v.u_.i64, int64_t{10000}, &out)) OverflowError(vt, varCurrency);
      return Currency{out};
    }
    // Scaled in double precision, so 0.00005 is an exact half and goes to even (0).
    const double x = static_cast<double>(ToFloat(v, varCurrency));
    // Rounding comes before the range test so that the number tested is the one stored. The test
    // below is negated, which sends NaN to the overflow error as well.
    const long double r = RoundEven(static_cast<long double>(x * 10000.0));
    // 2^63 is exact in an extended float; anything at or past it does not fit.
    if (!(r > -9223372036854775808.0L - 1.0L && r < 9223372036854775808.0L))
      OverflowError(vt, varCurrency);
    return Currency{static_cast<int64_t>(r)};
  }

  // Callers deal with Null and arrays first or get a cast error from ToFloat. Any number other
  // than 0 is True.
  static bool ToBoolean(const Variant& v) {
    const TVarType vt = v.vt_;
    if (vt == varBoolean) return v.u_.b;
    if (IsStrKind(vt)) {
      bool b = false;
      // The words True and False are tried first; other text must read as a number, so "0" is
      // False, "2" is True and "yes" raises a cast error.
      if (BoolFromText(v.s_, b)) return b;
      long double f = 0;
      if (TryStrToFloat(v.s_, f, FormatSettings())) return f != 0;
      CastError(vt, varBoolean);
    }
    // Currency and UInt64 are tested on their stored integers, as being zero needs neither scaling
    // nor a float.
    if (vt == varCurrency) return v.u_.i64 != 0;
    if (vt == varUInt64) return v.u_.u64 != 0;
    return ToFloat(v, varBoolean) != 0;
  }

  // Floats and dates take the process's format settings, so the same value can give different text
  // after those settings change. Empty gives an empty text, but Null and arrays raise a cast
  // error.
  static std::string ToText(const Variant& v, TVarType to) {
    const TVarType vt = v.vt_;
    if (IsStrKind(vt)) return v.s_;
    if (HeldAsInt64(vt)) return std::to_string(v.u_.i64);
    switch (vt) {
      case varEmpty: return std::string();
      case varBoolean: return v.u_.b ? "True" : "False";
      case varUInt64: return std::to_string(v.u_.u64);
      case varSingle: return FloatToStr(v.u_.f);
      case varDouble: return FloatToStr(v.u_.d);
      case varCurrency: return FloatToStr(Currency{v.u_.i64}.ToDouble());
      case varDate: return DateTimeToStr(v.u_.d);
      default: break;
    }
    CastError(vt, to);
  }

  static double ToDateTime(const Variant& v) {
    // Text must read as a date or time; it is not tried as a plain number afterwards. Other kinds
    // are taken as a day count from 30 December 1899, so 1.5 is noon on 31 December 1899.
    if (IsStrKind(v.vt_)) {
      TDateTime dt = 0;
      if (TryStrToDateTime(v.s_, dt)) return dt;
      CastError(v.vt_, varDate);
    }
    const long double x = ToFloat(v, varDate);
    if (std::isfinite(x) && std::fabs(x) > DBL_MAX) OverflowError(v.vt_, varDate);
    return static_cast<double>(x);
  }

  // --- comparison ------------------------------------------------------------
  // -1, 0, 1 for two values that are neither Null nor arrays.
  static int Compare(const Variant& a0, const Variant& b0) {
    // Arrays have no order and no equality here, so they raise even against Empty.
    if (a0.IsArray() || b0.IsArray()) throw EVariantInvalidOpError("Invalid variant operation");
    if (a0.IsEmpty() && b0.IsEmpty()) return 0;
    // Empty takes the other side's kind: '' against a text, 0 against the rest.
    static const Variant zero = int32_t{0};
    // Static, so that the references below can bind to them for the whole comparison. An Empty
    // against True therefore compares 0 with -1 and comes out greater.
    static const Variant blank = std::string();
    const Variant& a = a0.IsEmpty() ? (b0.IsStr() ? blank : zero) : a0;
    const Variant& b = b0.IsEmpty() ? (a0.IsStr() ? blank : zero) : b0;

    if (a.IsStr() && b.IsStr()) {
      // Two texts compare byte by byte and with regard to case, so "B" is below "a" and "10" is
      // below "9". The result of compare can be any int and is brought down to -1, 0 or 1.
      const int c = a.s_.compare(b.s_);
      return (c > 0) - (c < 0);
    }
    if (a.IsStr() || b.IsStr()) {
      // With one text, the other side's kind decides how the text is read, so "10" against 9
      // compares as numbers and is greater. Text that cannot be read that way raises a cast error,
      // which means that even a test for equality can throw.
      const Variant& str = a.IsStr() ? a : b;
      const Variant& other = a.IsStr() ? b : a;
      long double sv = 0;
      long double ov = 0;
      if (other.vt_ == varBoolean) {
        sv = ToBoolean(str);
        ov = other.u_.b;
      } else if (other.vt_ == varDate) {
        sv = ToDateTime(str);
        ov = other.u_.d;
      } else {
        sv = ToFloat(str, varDouble);
        ov = ToFloat(other, varDouble);
      }
      // Puts the two numbers back in the order of the arguments; without this the sign would turn
      // round whenever the text stands on the right.
      const long double x = a.IsStr() ? sv : ov;
      const long double y = a.IsStr() ? ov : sv;
      return (x > y) - (x < y);
    }
    // Two Booleans order False before True; against a number True is -1.
    if (a.vt_ == varBoolean && b.vt_ == varBoolean) return (a.u_.b > b.u_.b) - (a.u_.b < b.u_.b);
    // Both are scaled alike, so the stored integers compare exactly, without the trip through
    // double that ToFloat makes.
    if (a.vt_ == varCurrency && b.vt_ == varCurrency)
      return (a.u_.i64 > b.u_.i64) - (a.u_.i64 < b.u_.i64);
    // An extended float holds every 64-bit integer exactly.
    const long double x = ToFloat(a, varDouble);
    const long double y = ToFloat(b, varDouble);
    return (x > y) - (x < y);
  }

  // Magnitude with the loose Null rule: Null equals Null and is below anything else.
  static int Order(const Variant& a, const Variant& b) {
    // Null must be settled here because Compare would fail on it with a cast error. This also lets
    // Null order below an array without raising.
    if (a.IsNull() || b.IsNull()) {
      if (a.IsNull() && b.IsNull()) return 0;
      return a.IsNull() ? -1 : 1;
    }
    return Compare(a, b);
  }

  // --- arrays ------------------------------------------------------------------
  static bool Holds(const Variant::ArrayData& d, const Variant* p) {
    // Tells whether p is an element of this array or of one nested in it at any depth. Both
    // assignment operators ask this to keep an array from becoming its own owner, which would form
    // a shared_ptr cycle that is never freed.
    if (d.Items.empty()) return false;
    // The function objects give a total order over pointers, whereas the built-in < on pointers
    // into different arrays has no specified result, and p often lies outside this block.
    std::less_equal<const Variant*> le;
    std::less<const Variant*> lt;
    if (le(d.Items.data(), p) && lt(p, d.Items.data() + d.Items.size())) return true;
    for (const Variant& e : d.Items)
      if (e.arr_ && Holds(*e.arr_, p)) return true;
    return false;
  }

  static std::shared_ptr<Variant::ArrayData> DeepCopy(const Variant::ArrayData& d) {
    // This copy still shares the nested arrays with the source; the loop then gives each nested
    // array a block of its own, down to the innermost.
    auto copy = std::make_shared<Variant::ArrayData>(d);
    for (Variant& e : copy->Items)
      if (e.arr_) e.arr_ = DeepCopy(*e.arr_);
    return copy;
  }

  static void Unshare(Variant& v) {
    // Must run before any change to the block, or the change would show in the other copies. It
    // copies one level: nested arrays stay shared and are detached when they are themselves
    // written through the non-const index.
    if (v.arr_ && v.arr_.use_count() > 1) v.arr_ = std::make_shared<Variant::ArrayData>(*v.arr_);
  }

  static size_t Slot(const Variant& v, int index) {
    if (!v.arr_) InvalidArg();
    // Subtracted in 64 bits, since an index and a low bound of opposite sign can differ by more
    // than an int holds.
    const int64_t off = static_cast<int64_t>(index) - v.arr_->Low;
    if (off < 0 || off >= static_cast<int64_t>(v.arr_->Items.size()))
      throw EVariantBadIndexError("Variant or safe array index out of bounds");
    return static_cast<size_t>(off);
  }
};

// --- Currency --------------------------------------------------------------------
Currency Currency::FromDouble(double v) { return VariantAccess::ToCurrency(Variant(v)); }

// --- construction --------------------------------------------------------------------
Variant Variant::FromOleStr(const std::string& utf8) {
  // Built as ordinary text and then retagged; the bytes are not converted.
  Variant v(utf8);
  v.vt_ = varOleStr;
  return v;
}

Variant Variant::FromAnsiString(const std::string& s) {
  Variant v(s);
  v.vt_ = varString;
  return v;
}

Variant Variant::CreateArray(int lowBound, int highBound) {
  // Counted in 64 bits because the span of two ints can overflow an int. Bounds 1 and 3 give 3
  // elements, 3 and 2 give an empty array, and 3 and 1 give -1 and raise.
  const int64_t count = static_cast<int64_t>(highBound) - lowBound + 1;
  if (count < 0) throw EVariantArrayCreateError("Error creating variant or safe array");
  Variant v;
  v.vt_ = varArray | varVariant;
  v.arr_ = std::make_shared<ArrayData>();
  v.arr_->Low = lowBound;
  v.arr_->Items.resize(static_cast<size_t>(count));
  return v;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> values) {
  return ArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

Variant Variant::ArrayOf(std::span<const Variant> values) {
  Variant v;
  v.vt_ = varArray | varVariant;
  v.arr_ = std::make_shared<ArrayData>();
  // The low bound stays at 0. Elements are copied as Variants, so arrays among them are shared
  // with the originals until written.
  v.arr_->Items.assign(values.begin(), values.end());
  return v;
}

// Memberwise copying shares the array block, which makes copying an array cheap; Unshare keeps the
// copies apart on writing.
Variant::Variant(const Variant&) = default;


Variant& Variant::operator=(const Variant& o) {
  if (this == &o) return *this;
  // Storing an array inside itself takes a snapshot, so no array owns itself.
  std::shared_ptr<ArrayData> arr =
      o.arr_ && VariantAccess::Holds(*o.arr_, this) ? VariantAccess::DeepCopy(*o.arr_) : o.arr_;
  // The steps that can run out of memory, this copy and the array snapshot above, come before the
  // first change to *this, so a failure leaves the target as it was.
  std::string s = o.s_;
  vt_ = o.vt_;
  u_ = o.u_;
  s_ = std::move(s);
  arr_.swap(arr);  // the old array goes last: `o` may live inside it
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  if (this == &o) return *this;
  if (o.arr_ && VariantAccess::Holds(*o.arr_, this)) {
    // Moving an array into one of its own elements: take a snapshot and leave
    // the source as it is. Only running out of memory can make the copy fail,
    // and that ends the process anyway.
    std::shared_ptr<ArrayData> arr = VariantAccess::DeepCopy(*o.arr_);
    vt_ = o.vt_;
    u_ = o.u_;
    s_.clear();
    arr_.swap(arr);
    return *this;
  }
  vt_ = o.vt_;
  u_ = o.u_;
  s_ = std::move(o.s_);
  // Held until the function returns: freeing the old array at once could destroy `o` before its
  // array is taken and its fields are reset below.
  std::shared_ptr<ArrayData> old = std::move(arr_);  // `o` may live inside it
  arr_ = std::move(o.arr_);
  // Leaves the source a proper Empty; its tag would otherwise still announce a text or array that
  // has moved away.
  o.vt_ = varEmpty;
  o.u_.i64 = 0;
  o.s_.clear();
  return *this;
}


void Variant::Release() noexcept {
  vt_ = varEmpty;
  u_.i64 = 0;
  s_.clear();
  arr_.reset();
}

// --- type --------------------------------------------------------------------------
bool Variant::IsStr() const { return IsStrKind(vt_); }

bool Variant::IsNumeric() const {
  return HeldAsInt64(vt_) || vt_ == varUInt64 || vt_ == varSingle || vt_ == varDouble ||
         vt_ == varCurrency;
}

bool Variant::IsOrdinal() const {
  return HeldAsInt64(vt_) || vt_ == varUInt64 || vt_ == varBoolean;
}

// --- conversions ---------------------------------------------------------------------
int16_t Variant::AsSmallInt() const { return VariantAccess::ToInt<int16_t>(*this, varSmallint); }
int32_t Variant::AsInteger() const { return VariantAccess::ToInt<int32_t>(*this, varInteger); }
int8_t Variant::AsShortInt() const { return VariantAccess::ToInt<int8_t>(*this, varShortInt); }
uint8_t Variant::AsByte() const { return VariantAccess::ToInt<uint8_t>(*this, varByte); }
uint16_t Variant::AsWord() const { return VariantAccess::ToInt<uint16_t>(*this, varWord); }
uint32_t Variant::AsLongWord() const { return VariantAccess::ToInt<uint32_t>(*this, varLongWord); }
int64_t Variant::AsInt64() const { return VariantAccess::ToInt<int64_t>(*this, varInt64); }
uint64_t Variant::AsUInt64() const { return VariantAccess::ToInt<uint64_t>(*this, varUInt64); }

float Variant::AsSingle() const {
  const long double x = VariantAccess::ToFloat(*this, varSingle);
  // Only finite values are range-checked, so infinity and NaN pass through as they are. 1e39 is
  // finite but above the largest float, about 3.4e38, and raises.
  if (std::isfinite(x) && std::fabs(x) > FLT_MAX) OverflowError(vt_, varSingle);
  return static_cast<float>(x);
}

double Variant::AsDouble() const {
  const long double x = VariantAccess::ToFloat(*this, varDouble);
  // An extended float can hold numbers such as 1e400 that a double cannot, so the range is checked
  // before narrowing.
  if (std::isfinite(x) && std::fabs(x) > DBL_MAX) OverflowError(vt_, varDouble);
  return static_cast<double>(x);
}

Currency Variant::AsCurrency() const { return VariantAccess::ToCurrency(*this); }
double Variant::AsDateTime() const { return VariantAccess::ToDateTime(*this); }
bool Variant::AsBoolean() const {
  // Stops Null and arrays before any reading, while Empty counts as False.
  if (vt_ == varNull || IsArray()) CastError(vt_, varBoolean);
  if (vt_ == varEmpty) return false;
  return VariantAccess::ToBoolean(*this);
}
std::string Variant::AsString() const { return VariantAccess::ToText(*this, varUString); }

Variant Variant::AsType(TVarType vt) const {
  // The result is a copy with the requested tag. Empty and Null as targets drop the value, and
  // they are handled before the array test, so an array can be turned into either; for other kinds
  // an array raises.
  if (vt == vt_) return *this;
  switch (vt) {
    case varEmpty: return Variant();
    case varNull: return Null();
    case varVariant: return *this;
    default: break;
  }
  if (IsArray()) CastError(vt_, vt);
  switch (vt) {
    case varSmallint: return Variant(AsSmallInt());
    case varInteger: return Variant(AsInteger());
    case varShortInt: return Variant(AsShortInt());
    case varByte: return Variant(AsByte());
    case varWord: return Variant(AsWord());
    case varLongWord: return Variant(AsLongWord());
    case varInt64: return Variant(AsInt64());
    case varUInt64: return Variant(AsUInt64());
    case varSingle: return Variant(AsSingle());
    case varDouble: return Variant(AsDouble());
    case varCurrency: return Variant(AsCurrency());
    case varDate: return FromDate(AsDateTime());
    case varBoolean: return Variant(AsBoolean());
    // Calls ToText directly instead of AsString so that an error names the text kind asked for.
    case varOleStr: return FromOleStr(VariantAccess::ToText(*this, varOleStr));
    case varString: return FromAnsiString(VariantAccess::ToText(*this, varString));
    case varUString: return Variant(VariantAccess::ToText(*this, varUString));
    default: CastError(vt_, vt);
  }
}

// --- arrays --------------------------------------------------------------------------
int Variant::ArrayLowBound() const {
  if (!arr_) InvalidArg();
  return arr_->Low;
}

int Variant::ArrayHighBound() const {
  if (!arr_) InvalidArg();
  // An empty array answers one below its low bound, so a loop from low to high bound runs zero
  // times.
  return static_cast<int>(arr_->Low + static_cast<int64_t>(arr_->Items.size()) - 1);
}

const Variant& Variant::operator[](int index) const {
  const size_t slot = VariantAccess::Slot(*this, index);
  return arr_->Items[slot];
}

Variant& Variant::operator[](int index) {
  // The index is checked first, so a bad one raises without copying the block. A position is kept
  // rather than a pointer, because Unshare may replace the block. The returned reference is lost
  // when the array is resized or freed.
  const size_t slot = VariantAccess::Slot(*this, index);
  VariantAccess::Unshare(*this);
  return arr_->Items[slot];
}

void Variant::ArrayRedim(int highBound) {
  if (!arr_) InvalidArg();
  // The low bound stays fixed and the upper end moves. Elements past the new end are dropped and
  // added ones are Empty; a high bound one below the low bound empties the array.
  const int64_t count = static_cast<int64_t>(highBound) - arr_->Low + 1;
  if (count < 0) throw EVariantArrayCreateError("Error creating variant or safe array");
  VariantAccess::Unshare(*this);
  arr_->Items.resize(static_cast<size_t>(count));
}

// --- comparison ------------------------------------------------------------------------
bool operator==(const Variant& a, const Variant& b) {
  // Null equals Null alone, and neither that nor a mismatch raises. Other pairs go to Compare,
  // which can.
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  return VariantAccess::Compare(a, b) == 0;
}

bool operator<(const Variant& a, const Variant& b) { return VariantAccess::Order(a, b) < 0; }
bool operator<=(const Variant& a, const Variant& b) { return VariantAccess::Order(a, b) <= 0; }

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  // Empty and Null only tell whether both sides are the same kind of nothing.
  if (a.IsEmpty()) return b.IsEmpty() ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
  if (a.IsNull()) return b.IsNull() ? TVariantRelationship::vrEqual : TVariantRelationship::vrNotEqual;
  if (b.IsEmpty() || b.IsNull()) return TVariantRelationship::vrNotEqual;
  // Both sides hold a value by now, yet arrays and text that does not convert to the other side's
  // kind still raise here.
  const int c = VariantAccess::Compare(a, b);
  if (c == 0) return TVariantRelationship::vrEqual;
  return c < 0 ? TVariantRelationship::vrLessThan : TVariantRelationship::vrGreaterThan;
}

// --- free functions --------------------------------------------------------------------
std::string VarToStr(const Variant& v) { return VarIsClear(v) ? std::string() : v.AsString(); }

// Gives def for what VarIsClear reports; anything else is converted by AsString, with its errors.
std::string VarToStrDef(const Variant& v, const std::string& def) {
  return VarIsClear(v) ? def : v.AsString();
}

Variant VarAsType(const Variant& v, TVarType vt) { return v.AsType(vt); }
Variant VarArrayCreate(int lowBound, int highBound) { return Variant::CreateArray(lowBound, highBound); }
Variant VarArrayOf(std::initializer_list<Variant> values) { return Variant::ArrayOf(values); }

std::string VarTypeAsText(TVarType vt) {
  static const char* const kNames[] = {"Empty", "Null", "Smallint", "Integer", "Single", "Double",
                                       "Currency", "Date", "OleStr", "Dispatch", "Error", "Boolean",
                                       "Variant", "Unknown", "Decimal", "$000F", "ShortInt", "Byte",
                                       "Word", "LongWord", "Int64", "UInt64"};
  // The array and by-reference flags are taken off first, so the remaining code can index the
  // table, whose entries follow the type codes from 0 up to varUInt64. Reordering the names would
  // mislabel types in the error texts.
  const TVarType base = vt & varTypeMask;
  std::string name;
  if (base <= varUInt64) {
    name = kNames[base];
  } else if (base == varString) {
    name = "String";
  } else if (base == varAny) {
    name = "Any";
  } else if (base == varUString) {
    name = "UnicodeString";
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    name = "$";
    // Writes an unnamed code as four hex digits, highest first, so 0x0123 becomes "$0123".
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(base >> shift) & 0xF];
  }
  // ByRef is added last and so stands in front: a reference to an array of Variants reads "ByRef
  // Array Variant".
  if (vt & varArray) name = "Array " + name;
  if (vt & varByRef) name = "ByRef " + name;
  return name;
}

}  // namespace rtl
