#pragma once
// The runtime's tagged value. Keeps the original type codes because callers
// decide on them (VarType() & varTypeMask), and converts and compares with the
// original platform's rules.
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace rtl {

using TVarType = uint16_t;

// Variant type codes, as the original platform numbers them.
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varDispatch = 0x0009;
inline constexpr TVarType varError = 0x000A;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varUnknown = 0x000D;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varUInt64 = 0x0015;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varAny = 0x0101;
inline constexpr TVarType varUString = 0x0102;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varByRef = 0x4000;

/// The original's Currency: a 64-bit integer scaled by 10,000.
struct Currency {
  int64_t Scaled = 0;
  static Currency FromDouble(double v);  // rounds half to even at the 4th decimal
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  friend bool operator==(Currency, Currency) = default;
};

/// Result of VarCompareValue.
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class Variant;
using OleVariant = Variant;

class Variant {
 public:
  // --- construction ------------------------------------------------------
  Variant() = default;                      ///< Empty (varEmpty)
  // The scalar constructors, the move and the destructor are inline: data
  // packets and datasets make and move Variants by the million.
  Variant(int16_t v) : vt_(varSmallint) { u_.i64 = v; }       ///< varSmallint
  Variant(int32_t v) : vt_(varInteger) { u_.i64 = v; }        ///< varInteger
  Variant(int8_t v) : vt_(varShortInt) { u_.i64 = v; }        ///< varShortInt
  Variant(uint8_t v) : vt_(varByte) { u_.i64 = v; }           ///< varByte
  Variant(uint16_t v) : vt_(varWord) { u_.i64 = v; }          ///< varWord
  Variant(uint32_t v) : vt_(varLongWord) { u_.i64 = v; }      ///< varLongWord
  Variant(int64_t v) : vt_(varInt64) { u_.i64 = v; }          ///< varInt64
  Variant(uint64_t v) : vt_(varUInt64) { u_.u64 = v; }        ///< varUInt64
  // int64_t is `long` here; `long long` is a type of its own and maps onto it.
  Variant(long long v) : Variant(static_cast<int64_t>(v)) {}
  Variant(unsigned long long v) : Variant(static_cast<uint64_t>(v)) {}
  Variant(float v) : vt_(varSingle) { u_.f = v; }             ///< varSingle
  Variant(double v) : vt_(varDouble) { u_.d = v; }            ///< varDouble
  /// varDouble (as the original stores Extended)
  Variant(long double v) : vt_(varDouble) { u_.d = static_cast<double>(v); }
  Variant(Currency v) : vt_(varCurrency) { u_.i64 = v.Scaled; }  ///< varCurrency
  Variant(bool v) : vt_(varBoolean) { u_.b = v; }             ///< varBoolean
  /// varUString (the default string kind)
  Variant(const std::string& v) : vt_(varUString), s_(v) {}
  Variant(std::string&& v) : vt_(varUString), s_(std::move(v)) {}  ///< varUString
  Variant(const char* v) : vt_(varUString), s_(v ? v : "") {}       ///< varUString
  /// varUString of one character, as a Char is stored
  Variant(char c) : vt_(varUString), s_(1, c) {}

  static Variant Null() {  ///< varNull
    Variant v;
    v.vt_ = varNull;
    return v;
  }
  static Variant FromDate(double dateTime) {  ///< varDate
    Variant v(dateTime);
    v.vt_ = varDate;
    return v;
  }
  static Variant FromOleStr(const std::string& utf8);  ///< varOleStr (WideString)
  static Variant FromAnsiString(const std::string& s); ///< varString (AnsiString)
  /// A one-dimensional array of Variant elements (varArray | varVariant), all Empty.
  static Variant CreateArray(int lowBound, int highBound);
  /// VarArrayOf: an array with bounds 0..n-1 holding the given values.
  static Variant ArrayOf(std::initializer_list<Variant> values);
  static Variant ArrayOf(std::span<const Variant> values);

  Variant(const Variant&);
  Variant(Variant&& o) noexcept : vt_(o.vt_), u_(o.u_), s_(std::move(o.s_)), arr_(std::move(o.arr_)) {
    o.vt_ = varEmpty;
    o.u_.i64 = 0;
    o.s_.clear();
  }
  Variant& operator=(const Variant&);
  Variant& operator=(Variant&&) noexcept;
  ~Variant() = default;

  // --- type --------------------------------------------------------------
  TVarType VarType() const { return vt_; }
  bool IsEmpty() const { return vt_ == varEmpty; }
  bool IsNull() const { return vt_ == varNull; }
  bool IsArray() const { return (vt_ & varArray) != 0; }
  bool IsStr() const;      ///< varOleStr, varString, varUString
  bool IsNumeric() const;  ///< integer kinds, floats, currency (not date, not Boolean)
  bool IsOrdinal() const;  ///< integer kinds and Boolean

  // --- conversions (the original's rules and EVariantTypeCastError) ------
  int16_t AsSmallInt() const;
  int32_t AsInteger() const;
  int8_t AsShortInt() const;
  uint8_t AsByte() const;
  uint16_t AsWord() const;
  uint32_t AsLongWord() const;
  int64_t AsInt64() const;
  uint64_t AsUInt64() const;
  float AsSingle() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  double AsDateTime() const;  ///< strings are read with the process's date format
  bool AsBoolean() const;     ///< "True"/"False" texts and numbers (non-zero is true)
  /// Text form (VarToStr rules for scalars); Null raises, as a string cast does.
  std::string AsString() const;
  /// The text of a string kind, without a copy; null for every other kind.
  const std::string* StrPtr() const { return IsStr() ? &s_ : nullptr; }

  /// VarAsType: this value converted to the type code `vt` (varArray not allowed).
  Variant AsType(TVarType vt) const;

  // --- arrays ------------------------------------------------------------
  int ArrayLowBound() const;   ///< raises EVariantInvalidArgError when not an array
  int ArrayHighBound() const;
  int ArrayLength() const { return ArrayHighBound() - ArrayLowBound() + 1; }
  /// Element access; an index outside the bounds raises EVariantBadIndexError.
  const Variant& operator[](int index) const;
  Variant& operator[](int index);  ///< copy-on-write: the array is unshared first
  /// VarArrayRedim: new high bound, keeping the elements that still fit.
  void ArrayRedim(int highBound);

  // --- comparison ----------------------------------------------------------
  /// Variant equality as `=` in the original (may raise EVariantTypeCastError
  /// for a non-numeric string against a number).
  friend bool operator==(const Variant& a, const Variant& b);
  friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
  friend bool operator<(const Variant& a, const Variant& b);
  friend bool operator>(const Variant& a, const Variant& b) { return b < a; }
  friend bool operator<=(const Variant& a, const Variant& b);
  friend bool operator>=(const Variant& a, const Variant& b) { return b <= a; }

 private:
  struct ArrayData;
  friend struct VariantAccess;
  void Release() noexcept;

  TVarType vt_ = varEmpty;
  union {
    int64_t i64;
    uint64_t u64;
    double d;
    float f;
    bool b;
  } u_{0};
  std::string s_;                     // string kinds, UTF-8
  std::shared_ptr<ArrayData> arr_;    // array kinds; shared until written
};

// --- the runtime's free functions --------------------------------------
inline TVarType VarType(const Variant& v) { return v.VarType(); }
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsArray(const Variant& v) { return v.IsArray(); }
inline bool VarIsStr(const Variant& v) { return v.IsStr(); }
inline bool VarIsNumeric(const Variant& v) { return v.IsNumeric(); }
/// Empty or Null.
inline bool VarIsClear(const Variant& v) { return v.IsEmpty() || v.IsNull(); }
/// Text of a value; Null and Empty give "" (NullAsStringValue).
std::string VarToStr(const Variant& v);
/// VarToStrDef: `def` for Null or Empty.
std::string VarToStrDef(const Variant& v, const std::string& def);
Variant VarAsType(const Variant& v, TVarType vt);
Variant VarArrayCreate(int lowBound, int highBound);  ///< of varVariant
Variant VarArrayOf(std::initializer_list<Variant> values);
inline int VarArrayLowBound(const Variant& v, int /*dim*/ = 1) { return v.ArrayLowBound(); }
inline int VarArrayHighBound(const Variant& v, int /*dim*/ = 1) { return v.ArrayHighBound(); }
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
/// The original's type names used in conversion messages ("UnicodeString", "Integer", ...).
std::string VarTypeAsText(TVarType vt);

}  // namespace rtl
