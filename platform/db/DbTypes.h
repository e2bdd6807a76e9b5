#pragma once
// Values, column types and result sets of the direct database access. These
// are the drivers' own types: the dataset layer converts them to Variants and
// fields.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace db {

/// A date and time as the runtime keeps it: days from 30 December 1899.
struct TDbDateTime {
  double Days = 0;
  friend bool operator==(TDbDateTime, TDbDateTime) = default;
};

/// Raw bytes of a large object.
struct TDbBlob {
  std::string Bytes;
  friend bool operator==(const TDbBlob&, const TDbBlob&) = default;
};

/// One value going to or coming from a driver.
class TDbValue {
 public:
  enum class Kind : uint8_t { Null, Int, Float, Text, DateTime, Blob, Bool };

  TDbValue() = default;
  TDbValue(std::nullptr_t) {}
  TDbValue(int v) : v_(int64_t{v}) {}
  TDbValue(int64_t v) : v_(v) {}
  TDbValue(double v) : v_(v) {}
  TDbValue(bool v) : v_(v) {}
  TDbValue(const char* v) : v_(std::string(v)) {}
  TDbValue(std::string v) : v_(std::move(v)) {}
  TDbValue(std::string_view v) : v_(std::string(v)) {}
  TDbValue(TDbDateTime v) : v_(v) {}
  TDbValue(TDbBlob v) : v_(std::move(v)) {}

  Kind GetKind() const { return static_cast<Kind>(v_.index()); }
  bool IsNull() const { return GetKind() == Kind::Null; }

  /// Typed reads; a value of another kind converts where that is plain
  /// (numbers to each other, numbers and dates to text), else EDatabaseError.
  int64_t AsInt() const;
  double AsFloat() const;
  std::string AsText() const;
  TDbDateTime AsDateTime() const;
  const std::string& AsBlob() const;  ///< the bytes of a Blob or the text of a Text
  /// AsText, moving the text of a Text value out (the value keeps an empty text).
  std::string TakeText();
  bool AsBool() const;

  friend bool operator==(const TDbValue&, const TDbValue&) = default;

 private:
  std::variant<std::monostate, int64_t, double, std::string, TDbDateTime, TDbBlob, bool> v_;
};

/// Column types as the drivers report them.
enum class TDbFieldType : uint8_t {
  Unknown,
  SmallInt,   ///< 16-bit
  Integer,    ///< 32-bit
  LargeInt,   ///< 64-bit (counts, computed integers)
  Float,      ///< double precision
  DateTime,
  FixedChar,  ///< blank-padded text of Size characters
  String,     ///< text of up to Size characters
  Memo,       ///< long text
  Blob,       ///< bytes
  Boolean,
};

const char* FieldTypeName(TDbFieldType t);

struct TDbColumn {
  std::string Name;
  TDbFieldType Type = TDbFieldType::Unknown;
  int Size = 0;  ///< characters of FixedChar and String; 0 otherwise
  friend bool operator==(const TDbColumn&, const TDbColumn&) = default;
};

using TDbRow = std::vector<TDbValue>;

/// What a statement gives back: typed columns and every row (drivers read
/// the whole answer), or the number of rows a change touched.
struct TDbResult {
  std::vector<TDbColumn> Columns;
  std::vector<TDbRow> Rows;
  int64_t RowsAffected = 0;

  /// Index of a column by name, without regard to letter case; -1 when absent.
  int ColumnIndex(std::string_view name) const;
};

/// Errors of the database and of the drivers.
using rtl::EDatabaseError;
RTL_DECLARE_EXCEPTION(EDbError, EDatabaseError);

// --- date-time text, the form both drivers store and read ----------------
/// "YYYY-MM-DD HH:MM:SS" with ".mmm" when the milliseconds are not zero.
std::string DateTimeToIso(TDbDateTime dt);
/// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fraction]]" (a "T" may stand for
/// the blank); false on anything else.
bool IsoToDateTime(std::string_view text, TDbDateTime& out);

}  // namespace db
