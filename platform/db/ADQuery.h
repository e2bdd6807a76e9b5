#pragma once
// A query on a database connection: SQL lines with named parameters (bound
// as driver parameters, never spliced), Open for rows with typed fields,
// ExecSQL for statements without rows, and cached updates: rows changed in
// memory and applied later as generated statements.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/db/ADConnection.h"
#include "platform/rtl/Classes.h"

namespace db {

using rtl::Variant;

enum TAutoRefresh : uint8_t { arNone, arAutoInc, arDefault };

/// An auto-increment column: numbered in memory (seed, step) while rows are
/// cached, and given the database's number once an insert is applied, unless
/// the value is no longer generated or not the database's own.
class TADAutoIncField : public data::TAutoIncField {
 public:
  explicit TADAutoIncField(rtl::TComponent* owner = nullptr);
  std::string ClassName() const override { return "TADAutoIncField"; }
  int32_t AutoIncrementSeed = 1;
  int32_t AutoIncrementStep = 1;
  TAutoRefresh AutoGenerateValue = arAutoInc;
  /// The database numbers the column: inserts leave it out and read it back.
  bool ServerAutoIncrement = true;
  bool Generated() const { return AutoGenerateValue == arAutoInc && ServerAutoIncrement; }
};

class TADQuery : public data::TDataSet {
 public:
  explicit TADQuery(rtl::TComponent* owner = nullptr);
  ~TADQuery() override;
  std::string ClassName() const override { return "TADQuery"; }

  TADConnection* Connection() const { return connection_; }
  void SetConnection(TADConnection* c);

  /// The statement as lines; the parameters follow the text.
  rtl::TStringList& SQL() { return sql_; }
  const rtl::TStringList& SQL() const { return sql_; }
  /// The parameters named in the text (":NAME"), in order of first
  /// appearance; a parameter keeps its type and value while its name stays.
  data::TParams& Params();
  int ParamsCount() { return Params().Count(); }
  data::TParam& ParamByName(const std::string& name) { return Params().ParamByName(name); }
  data::TParam* FindParam(const std::string& name) { return Params().FindParam(name); }

  /// Runs a statement without rows. Raises the database's error.
  void ExecSQL();
  /// Rows changed by the last ExecSQL.
  int64_t RowsAffected() const { return rowsAffected_; }

  // --- cached updates ---------------------------------------------------------
  /// Changes stay in memory (the change log) until ApplyUpdates. Rows
  /// posted without it are kept in the change log all the same: only
  /// ApplyUpdates ever writes to the database.
  bool CachedUpdates = false;
  /// The table the generated statements write; empty: the first table after FROM.
  std::string UpdateTableName;
  /// Sends every change not yet applied, each as its own statement, in the
  /// order made. Stops once more than `maxErrors` fail (-1: no limit), and
  /// then undoes the whole batch. Returns the number that failed. The change
  /// log is kept: CommitUpdates clears it. A change that went in is not sent
  /// again by a later ApplyUpdates.
  int ApplyUpdates(int maxErrors = -1);
  /// Forgets the change log: the rows as they are become the original ones.
  void CommitUpdates();
  /// Changes in the log (applied or not) since the last CommitUpdates.
  int ChangeCount() const { return static_cast<int>(log_.size()); }
  bool UpdatesPending() const { return !log_.empty(); }
  /// The database's message for each change that failed in the last ApplyUpdates.
  const std::vector<std::string>& UpdateErrors() const { return updateErrors_; }

  // --- used by the connection ----------------------------------------------
  void ConnectionGone(TADConnection* c);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void InternalAfterPost(const data::TRecordData& row, bool inserted) override;
  void InternalBeforeDelete(const data::TRecordData& row) override;
  void Notification(rtl::TComponent* c, rtl::TOperation op) override;

  /// Runs `sql` with the query's parameters; what descendants log.
  virtual TDbResult Run(const std::string& sql, bool rows);
  /// The statement's parameter values as the driver gets them.
  std::vector<std::pair<std::string, TDbValue>> BoundValues(const std::vector<std::string>& names);
  TDbConnection& Db();

 private:
  enum class Kind : uint8_t { Insert, Modify, Delete };
  struct Change {
    Kind What;
    uint64_t Row;
    std::vector<Variant> Original;  // modify, delete: the values the database holds
    bool Applied = false;
  };
  void SyncParams();
  std::string TableName() const;
  void ApplyOne(Change& c, int64_t& newId);
  Change* FindChange(uint64_t row);
  void AddChange(Change c);
  void ClearLog();
  const data::TRecordData* RowById(uint64_t id) const;

  TADConnection* connection_ = nullptr;
  rtl::TStringList sql_;
  std::string parsedText_;
  bool parsed_ = false;
  data::TParams params_{this};
  int64_t rowsAffected_ = 0;
  // In the order made; a list, so that a change leaves from the middle
  // without moving the rest and pointers to changes stay valid.
  std::list<Change> log_;
  // The change not yet applied of each row (a row has at most one).
  std::unordered_map<uint64_t, std::list<Change>::iterator> pending_;
  std::map<uint64_t, std::vector<Variant>> original_;  // row id -> values the database holds
  std::vector<std::string> updateErrors_;
};

/// The data type of a field for a column the driver reports.
data::TFieldType FieldTypeOf(TDbFieldType t);
/// A parameter or field value as the driver takes it.
TDbValue ToDbValue(const Variant& v, data::TFieldType type);
/// A driver value as a Variant of the type's kind.
Variant ToVariant(const TDbValue& v, TDbFieldType type);
/// The same, moving a text out of `v`.
Variant ToVariant(TDbValue&& v, TDbFieldType type);

}  // namespace db
