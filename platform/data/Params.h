#pragma once
// Parameters of a query or a provider request.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/Fields.h"

namespace data {

enum TParamType : uint8_t { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

/// A named value with a declared data type. The typed setters set the data
/// type as well as the value, as the original's do.
class TParam {
 public:
  TParam() = default;
  TParam(const std::string& name, TFieldType dataType, TParamType paramType)
      : Name(name), DataType(dataType), ParamType(paramType) {}

  std::string Name;
  TFieldType DataType = ftUnknown;
  TParamType ParamType = ptUnknown;
  int Size = 0;

  /// Null or never given a value.
  bool IsNull() const { return rtl::VarIsClear(value_); }
  /// Whether a value was given since the last Clear.
  bool Bound() const { return bound_; }
  void Clear();

  /// The value as it is (Empty when never set).
  const Variant& Value() const { return value_; }
  Variant AsVariant() const { return value_; }
  /// Keeps the declared data type unless it is unknown, which the value's type then decides.
  void SetValue(const Variant& v);
  void SetAsVariant(const Variant& v) { SetValue(v); }

  void SetAsString(const std::string& v);
  /// Keeps only the low 16 bits, read as a signed number (70000 gives 4464).
  void SetAsSmallInt(int32_t v);
  void SetAsInteger(int32_t v);
  void SetAsLargeInt(int64_t v);
  void SetAsWord(int32_t v);
  void SetAsFloat(double v);
  void SetAsCurrency(double v);
  void SetAsDate(rtl::TDateTime v);
  void SetAsTime(rtl::TDateTime v);
  void SetAsDateTime(rtl::TDateTime v);
  void SetAsBoolean(bool v);
  void SetAsMemo(const std::string& v);
  void SetAsBlob(const std::string& bytes);

  /// Typed reads: a null value gives the type's empty value.
  std::string AsString() const;
  int32_t AsInteger() const;
  int16_t AsSmallInt() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;

 private:
  void Set(TFieldType type, Variant v);
  Variant value_;
  bool bound_ = false;
};

/// The data type that suits a variant type code (varInteger gives ftInteger, ...).
TFieldType VarTypeToDataType(rtl::TVarType vt);

/// An ordered list of parameters, found by name without regard to letter case.
class TParams {
 public:
  explicit TParams(rtl::TComponent* owner = nullptr) : owner_(owner) {}
  TParams(const TParams& other);
  TParams& operator=(const TParams& other);

  int Count() const { return static_cast<int>(list_.size()); }
  /// Raises EListError "List index out of bounds (i)".
  TParam& operator[](int index) const;
  TParam& Items(int index) const { return (*this)[index]; }
  /// Null when absent.
  TParam* FindParam(const std::string& name) const;
  /// Raises EDatabaseError "Owner: Parameter 'NAME' not found".
  TParam& ParamByName(const std::string& name) const;
  TParam& CreateParam(TFieldType dataType, const std::string& name, TParamType paramType);
  void AddParam(const TParam& p);
  void RemoveParam(const std::string& name);
  void Clear() { list_.clear(); }
  /// Values of the parameters that `source` holds under the same names.
  void AssignValues(const TParams& source);

  /// Parameters named `:NAME` in `sql`, in the order they first appear; with
  /// `doCreate` each new name is added (as ftUnknown, ptInput). Quoted
  /// literals, quoted names and `::` are skipped. Returns the text with each
  /// parameter replaced by `?`.
  std::string ParseSQL(const std::string& sql, bool doCreate);

  rtl::TComponent* Owner() const { return owner_; }

 private:
  rtl::TComponent* owner_ = nullptr;
  // Parameters keep their address while the list grows: callers hold TParam&.
  std::vector<std::unique_ptr<TParam>> list_;
};

/// Every parameter occurrence in `sql`, in order of appearance (a name used
/// twice is listed twice), with the rules of TParams::ParseSQL. `outSql`,
/// when given, receives the text with each occurrence replaced by `?`.
std::vector<std::string> SQLParamNames(const std::string& sql, std::string* outSql = nullptr);

/// Index just past the quoted literal or name that opens at sql[i] (a doubled
/// quote stays inside it); sql.size() when nothing closes it.
size_t SQLQuotedEnd(std::string_view sql, size_t i);

}  // namespace data
