#pragma once
// Fields: the typed columns of a dataset's current row, and the definitions
// they are made from.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

namespace data {

using rtl::Variant;

class TDataSet;

/// Field data types, in the original's order.
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo,
  ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection,
  ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

/// The original's type names ("String", "SmallInt", "Memo", ...), used in messages.
std::string FieldTypeName(TFieldType t);
/// Whether values of the two types are of the same kind (text, number,
/// Boolean, date and time, memo, bytes): a column binds only to such a field.
bool SameValueKind(TFieldType a, TFieldType b);
/// The families of types that code treats alike: short text (not memos),
/// whole numbers, other numbers, dates and times.
// Asked for every column each time a dataset opens: inline.
constexpr bool IsTextType(TFieldType t) {
  return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar || t == ftGuid;
}
constexpr bool IsIntegerType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint ||
         t == ftLongWord || t == ftShortint || t == ftByte;
}
constexpr bool IsFloatType(TFieldType t) {
  return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd || t == ftExtended || t == ftSingle;
}
constexpr bool IsDateTimeType(TFieldType t) {
  return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

/// Provider flags: which statements a field takes part in when updates are resolved.
using TProviderFlags = uint8_t;
inline constexpr TProviderFlags pfInUpdate = 1;
inline constexpr TProviderFlags pfInWhere = 2;
inline constexpr TProviderFlags pfInKey = 4;
inline constexpr TProviderFlags pfHidden = 8;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

/// Raises EDatabaseError with `message`, prefixed by "Name: " when the
/// component has a name (as the original's DatabaseError does).
[[noreturn]] void DatabaseError(const std::string& message, const rtl::TComponent* component = nullptr);

/// A column of a dataset. Reading a null value through a typed getter gives
/// the type's empty value (empty text, 0, false, the zero date).
class TField : public rtl::TComponent {
 public:
  explicit TField(rtl::TComponent* owner = nullptr);
  ~TField() override;
  std::string ClassName() const override { return "TField"; }

  // --- description (set before the dataset opens) ---------------------
  std::string FieldName;
  std::string DisplayLabel;
  std::string Origin;
  int Size = 0;
  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  TFieldKind FieldKind = fkData;
  TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
  TAlignment Alignment = taLeftJustify;
  int DisplayWidth = 10;
  /// Look-up fields: the value of LookupResultField in LookupDataSet on the
  /// row whose LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet = nullptr;
  std::string KeyFields;
  std::string LookupKeyFields;
  std::string LookupResultField;

  TFieldType DataType() const { return dataType_; }
  /// DisplayLabel, or FieldName when it has none.
  std::string DisplayName() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
  bool Calculated() const { return FieldKind == fkCalculated || FieldKind == fkInternalCalc; }
  bool Lookup() const { return FieldKind == fkLookup; }

  TDataSet* DataSet() const { return dataSet_; }
  /// Makes this a persistent field of `ds` (appended to its Fields); null detaches.
  void SetDataSet(TDataSet* ds);
  /// Position in the dataset's Fields.
  int Index() const;
  /// Position of the field's value in the dataset's rows (data fields), -1 otherwise.
  int FieldNo() const { return fieldNo_; }

  // --- value ------------------------------------------------------------
  bool IsNull() const;
  void Clear();
  /// The stored value: Null when null, otherwise of the field's own variant type.
  Variant AsVariant() const { return GetAsVariant(); }
  /// Every setter converts the value to the field's type (Coerce) and
  /// stores it; the dataset must be in edit or insert state (calculated
  /// fields also while they are calculated).
  void SetAsVariant(const Variant& v) { SetData(v); }
  Variant Value() const { return GetAsVariant(); }
  void SetValue(const Variant& v) { SetData(v); }
  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& s) { SetData(Variant(s)); }
  int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(int32_t v) { SetData(Variant(v)); }
  int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(int64_t v) { SetData(Variant(v)); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double v) { SetData(Variant(v)); }
  rtl::TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(rtl::TDateTime v) { SetData(Variant::FromDate(v)); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool v) { SetData(Variant(v)); }
  double AsCurrency() const { return GetAsFloat(); }
  void SetAsCurrency(double v) { SetData(Variant(v)); }

  /// The text shown for the value (display format applied).
  std::string DisplayText() const { return GetText(true); }
  /// The text offered for editing.
  std::string Text() const { return GetText(false); }
  void SetText(const std::string& s) { SetData(Variant(s)); }

  // --- used by datasets ------------------------------------------------
  /// Converts `v` to this field's stored form (padding, cutting, range
  /// check); Null or Empty gives Null. Raises EDatabaseError or EConvertError.
  virtual Variant Coerce(const Variant& v) const;
  /// Coerce, taking `v` over when it is in the stored form already.
  virtual Variant CoerceTaking(Variant&& v) const { return Coerce(v); }

 protected:
  TField(rtl::TComponent* owner, TFieldType type, int size);
  virtual Variant GetAsVariant() const;
  virtual std::string GetAsString() const;
  virtual int32_t GetAsInteger() const;
  virtual int64_t GetAsLargeInt() const;
  virtual double GetAsFloat() const;
  virtual rtl::TDateTime GetAsDateTime() const;
  virtual bool GetAsBoolean() const;
  virtual std::string GetText(bool displayText) const;

  /// The raw stored value of the active row (Null when none).
  const Variant& Data() const;
  /// Checks that the dataset may write, converts and stores.
  void SetData(const Variant& v);

  TFieldType dataType_ = ftUnknown;

 private:
  friend class TDataSet;
  TDataSet* dataSet_ = nullptr;
  bool persistent_ = true;  // false for fields the dataset made itself
  int fieldNo_ = -1;        // slot in the row values (data fields)
  int defHint_ = -1;        // where its definition was the last time it was bound
  int calcNo_ = -1;         // slot in the calculated values (calculated and look-up fields)
};

/// Text of variable width up to Size characters; longer text is cut.
class TStringField : public TField {
 public:
  explicit TStringField(rtl::TComponent* owner = nullptr) : TField(owner, ftString, 20) {}
  std::string ClassName() const override { return "TStringField"; }
  /// Fixed width: values are blank-padded to Size characters.
  bool FixedChar() const { return dataType_ == ftFixedChar || dataType_ == ftFixedWideChar; }
  void SetFixedChar(bool v);
  Variant Coerce(const Variant& v) const override;
  Variant CoerceTaking(Variant&& v) const override;

 protected:
  TStringField(rtl::TComponent* owner, TFieldType type, int size) : TField(owner, type, size) {}
  std::string GetAsString() const override;
  int32_t GetAsInteger() const override;
  double GetAsFloat() const override;
  rtl::TDateTime GetAsDateTime() const override;
  bool GetAsBoolean() const override;
};

class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(rtl::TComponent* owner = nullptr) : TStringField(owner, ftWideString, 20) {}
  std::string ClassName() const override { return "TWideStringField"; }
};

/// Fields with a number value; DisplayFormat and EditFormat are FormatFloat masks.
class TNumericField : public TField {
 public:
  std::string ClassName() const override { return "TNumericField"; }
  std::string DisplayFormat;
  std::string EditFormat;

 protected:
  TNumericField(rtl::TComponent* owner, TFieldType type) : TField(owner, type, 0) {
    Alignment = taRightJustify;
  }
  /// DisplayFormat for showing; EditFormat, when there is one, for editing.
  const std::string& TextFormat(bool displayText) const {
    return (displayText || EditFormat.empty()) ? DisplayFormat : EditFormat;
  }
  /// Whole numbers: the mask when there is one, else the digits.
  std::string GetText(bool displayText) const override;
};

/// 32-bit integers; TSmallintField and TWordField narrow the range.
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(rtl::TComponent* owner = nullptr) : TIntegerField(owner, ftInteger) {}
  std::string ClassName() const override { return "TIntegerField"; }
  /// When either is non-zero, values outside MinValue..MaxValue are refused.
  int32_t MinValue = 0;
  int32_t MaxValue = 0;
  Variant Coerce(const Variant& v) const override;

 protected:
  TIntegerField(rtl::TComponent* owner, TFieldType type);
  int64_t MinRange() const;
  int64_t MaxRange() const;
  Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  int32_t GetAsInteger() const override;
  int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(rtl::TComponent* owner = nullptr) : TIntegerField(owner, ftSmallint) {}
  std::string ClassName() const override { return "TSmallintField"; }
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(rtl::TComponent* owner = nullptr) : TIntegerField(owner, ftWord) {}
  std::string ClassName() const override { return "TWordField"; }
};

/// Integer numbered by the dataset when a row is posted without a value.
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(rtl::TComponent* owner = nullptr) : TIntegerField(owner, ftAutoInc) {}
  std::string ClassName() const override { return "TAutoIncField"; }
};

class TLargeintField : public TNumericField {
 public:
  explicit TLargeintField(rtl::TComponent* owner = nullptr) : TNumericField(owner, ftLargeint) {
    DisplayWidth = 15;
  }
  std::string ClassName() const override { return "TLargeintField"; }
  Variant Coerce(const Variant& v) const override;

 protected:
  Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  int32_t GetAsInteger() const override;
  int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
};

/// Double-precision numbers. Currency shows them as money when there is no DisplayFormat.
class TFloatField : public TNumericField {
 public:
  explicit TFloatField(rtl::TComponent* owner = nullptr) : TNumericField(owner, ftFloat) {}
  std::string ClassName() const override { return "TFloatField"; }
  bool Currency = false;
  Variant Coerce(const Variant& v) const override;
  Variant CoerceTaking(Variant&& v) const override;

 protected:
  TFloatField(rtl::TComponent* owner, TFieldType type) : TNumericField(owner, type) {}
  Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  int32_t GetAsInteger() const override;
  int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
  std::string GetText(bool displayText) const override;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(rtl::TComponent* owner = nullptr) : TFloatField(owner, ftCurrency) {
    Currency = true;
  }
  std::string ClassName() const override { return "TCurrencyField"; }
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(rtl::TComponent* owner = nullptr) : TField(owner, ftBoolean, 0) {
    DisplayWidth = 5;
  }
  std::string ClassName() const override { return "TBooleanField"; }
  /// "True text;False text", as the original's DisplayValues.
  std::string DisplayValues;
  Variant Coerce(const Variant& v) const override;

 protected:
  Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  bool GetAsBoolean() const override;
  std::string GetText(bool displayText) const override;
};

/// Date and time; DisplayFormat is a FormatDateTime mask.
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(rtl::TComponent* owner = nullptr) : TDateTimeField(owner, ftDateTime) {}
  std::string ClassName() const override { return "TDateTimeField"; }
  std::string DisplayFormat;
  Variant Coerce(const Variant& v) const override;
  Variant CoerceTaking(Variant&& v) const override;

 protected:
  TDateTimeField(rtl::TComponent* owner, TFieldType type);
  Variant GetAsVariant() const override;
  std::string GetAsString() const override;
  double GetAsFloat() const override;
  rtl::TDateTime GetAsDateTime() const override;
  std::string GetText(bool displayText) const override;
};

/// The date part only.
class TDateField : public TDateTimeField {
 public:
  explicit TDateField(rtl::TComponent* owner = nullptr) : TDateTimeField(owner, ftDate) {}
  std::string ClassName() const override { return "TDateField"; }
};

/// The time of day only.
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(rtl::TComponent* owner = nullptr) : TDateTimeField(owner, ftTime) {}
  std::string ClassName() const override { return "TTimeField"; }
};

/// Bytes of any length (pictures, documents). AsString gives the bytes;
/// DisplayText is "(BLOB)" ("(blob)" when null), as grids show it.
class TBlobField : public TField {
 public:
  explicit TBlobField(rtl::TComponent* owner = nullptr) : TBlobField(owner, ftBlob) {}
  std::string ClassName() const override { return "TBlobField"; }
  Variant Coerce(const Variant& v) const override;
  /// The bytes of the value ("" when null).
  std::string AsBytes() const { return GetAsString(); }
  void SetAsBytes(const std::string& bytes) { SetData(Variant::FromAnsiString(bytes)); }

 protected:
  TBlobField(rtl::TComponent* owner, TFieldType type) : TField(owner, type, 0) {}
  std::string GetAsString() const override;
  std::string GetText(bool displayText) const override;
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(rtl::TComponent* owner = nullptr) : TBlobField(owner, ftGraphic) {}
  std::string ClassName() const override { return "TGraphicField"; }
};

/// Text of any length; AsString gives the text, DisplayText "(MEMO)".
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(rtl::TComponent* owner = nullptr) : TBlobField(owner, ftMemo) {}
  std::string ClassName() const override { return "TMemoField"; }

 protected:
  TMemoField(rtl::TComponent* owner, TFieldType type) : TBlobField(owner, type) {}
};

class TWideMemoField : public TMemoField {
 public:
  explicit TWideMemoField(rtl::TComponent* owner = nullptr) : TMemoField(owner, ftWideMemo) {}
  std::string ClassName() const override { return "TWideMemoField"; }
};

/// Creates a field of `ds` of class F owned by `owner` (a data module or the
/// dataset itself), with its component name, column name and size, in one call.
template <class F>
F* NewField(rtl::TComponent* owner, const std::string& componentName, TDataSet* ds,
            const std::string& fieldName, int size = -1, TFieldKind kind = fkData) {
  F* f = componentName.empty() ? new F(owner) : owner->Create<F>(componentName);
  f->FieldName = fieldName;
  if (size >= 0) f->Size = size;
  f->FieldKind = kind;
  f->SetDataSet(ds);
  return f;
}

/// The fields of a dataset, in order.
class TFields {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  /// Raises EListError "List index out of bounds (i)".
  TField* operator[](int index) const;
  TField* Fields(int index) const { return (*this)[index]; }
  /// Without regard to letter case; null when absent.
  TField* FindField(const std::string& name) const;
  /// Raises EDatabaseError "DataSetName: Field 'NAME' not found".
  TField* FieldByName(const std::string& name) const;
  int IndexOf(const TField* f) const;
  const std::vector<TField*>& List() const { return list_; }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }

 private:
  friend class TDataSet;
  friend class TField;
  TDataSet* owner_ = nullptr;
  std::vector<TField*> list_;
};

/// The definition of a column: what a field is made from.
struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
  bool ReadOnly = false;
  int Precision = 0;
};

class TFieldDefs {
 public:
  int Count() const { return static_cast<int>(list_.size()); }
  const TFieldDef& operator[](int index) const;
  TFieldDef& operator[](int index);
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  void Clear() { list_.clear(); }
  /// Without regard to letter case; -1 when absent.
  int IndexOf(const std::string& name) const;
  const TFieldDef* Find(const std::string& name) const;
  const std::vector<TFieldDef>& List() const { return list_; }

 private:
  std::vector<TFieldDef> list_;
};

/// Makes a field of the class that suits `def` (TStringField for ftString, ...), owned by `owner`.
TField* CreateFieldForDef(const TFieldDef& def, rtl::TComponent* owner);

}  // namespace data
