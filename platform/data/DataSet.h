#pragma once
// Datasets: rows seen through a cursor and a set of fields, with the events
// that code hangs its behaviour on; data sources and links for the controls.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/data/Fields.h"

namespace data {

enum TDataSetState : uint8_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

/// What a dataset tells its data sources.
enum TDataEvent : uint8_t {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode
};

using TDataSetNotifyEvent = std::function<void(TDataSet* dataSet)>;

/// Options of Locate.
using TLocateOptions = uint8_t;
inline constexpr TLocateOptions loCaseInsensitive = 1;
inline constexpr TLocateOptions loPartialKey = 2;

/// A saved position; valid while its row exists.
struct TBookmark {
  uint64_t Id = 0;  // 0: no row
  explicit operator bool() const { return Id != 0; }
  friend bool operator==(TBookmark, TBookmark) = default;
};

class TDataSource;

/// One row of a dataset: the values of its data fields by FieldNo.
struct TRecordData {
  uint64_t Id = 0;
  std::vector<Variant> Values;
};

/// Rows in memory, a cursor over them (filtered or not), fields, states and
/// events. Descendants fill the rows in InternalOpen.
class TDataSet : public rtl::TComponent {
 public:
  explicit TDataSet(rtl::TComponent* owner = nullptr);
  ~TDataSet() override;
  std::string ClassName() const override { return "TDataSet"; }

  // --- open and close -----------------------------------------------------
  /// BeforeOpen, open, AfterOpen, then AfterScroll when there are rows. An
  /// AfterOpen handler may close, change and re-open the same dataset.
  void Open() { SetActive(true); }
  /// BeforeClose, close (pending edits are dropped), AfterClose.
  void Close() { SetActive(false); }
  bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
  void SetActive(bool value);
  TDataSetState State() const { return state_; }

  // --- the cursor -----------------------------------------------------------
  /// BeforeScroll, move, AfterScroll (also on an empty dataset, as the original).
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  /// Moves up to `distance` rows; AfterScroll follows unless already at the
  /// end it moves towards. Returns the rows moved.
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const;
  /// 1-based position among the visible rows, 0 when there is none or in insert state.
  int RecNo() const;
  void SetRecNo(int recNo);
  /// Rows that the filter lets through.
  int RecordCount() const;

  // --- fields ---------------------------------------------------------------
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  const TFieldDefs& FieldDefs() const { return fieldDefs_; }
  int FieldCount() const { return fields_.Count(); }
  /// Raises EDatabaseError "Name: Field 'X' not found".
  TField* FieldByName(const std::string& name) const { return fields_.FieldByName(name); }
  TField* FindField(const std::string& name) const { return fields_.FindField(name); }
  /// Several fields named "A;B;C" (FieldByName for each).
  std::vector<TField*> GetFieldList(const std::string& fieldNames) const;
  /// Value of one field, or of several ("A;B") as a variant array.
  Variant FieldValues(const std::string& fieldNames) const;
  void SetFieldValues(const std::string& fieldName, const Variant& v);
  /// Whether the dataset creates its fields from FieldDefs at open (no persistent fields).
  bool DefaultFields() const { return defaultFields_; }

  // --- editing --------------------------------------------------------------
  void Append();
  void Insert();
  void Edit();
  /// Checks required fields ("Field 'X' must have a value"), then stores the row.
  void Post();
  void Cancel();
  void Delete();
  /// Appends a row with the given values for the first fields, and posts it.
  void AppendRecord(std::initializer_list<Variant> values);
  /// Posts a pending edit or insert.
  void CheckBrowseMode();
  bool Modified() const { return modified_; }
  bool CanModify() const { return !ReadOnly; }
  bool ReadOnly = false;
  bool AutoCalcFields = true;

  // --- searching and filtering ----------------------------------------------
  /// Moves to the first visible row whose `keyFields` ("A;B") equal
  /// `keyValues` (a single value, or an array for several fields).
  bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options = 0);
  /// The `resultFields` of the first matching row, without moving; Null when none.
  Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                 const std::string& resultFields);
  const std::string& Filter() const { return filter_; }
  /// A comparison expression: `cod_pais > 0`, `A = 'x' and (B <> 2 or C >= 1.5)`.
  /// An invalid expression raises EDatabaseError when the filter is applied.
  void SetFilter(const std::string& expression);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool value);

  // --- bookmarks --------------------------------------------------------------
  TBookmark GetBookmark() const;
  TBookmark Bookmark() const { return GetBookmark(); }
  /// Raises EDatabaseError "Record not found" when the row is gone.
  void GotoBookmark(const TBookmark& b);
  void SetBookmark(const TBookmark& b) { GotoBookmark(b); }
  void FreeBookmark(TBookmark& b) { b = TBookmark{}; }
  bool BookmarkValid(const TBookmark& b) const;
  /// Order of two bookmarks among the rows: -1, 0, 1.
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // --- controls -------------------------------------------------------------
  /// Nested: the controls hear of changes again after as many EnableControls.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  /// Runs `fn` with row `recNo` (1-based, visible rows) as the active row,
  /// without moving the cursor or firing events: for grids and reports that
  /// show rows other than the current one. Calculated fields are computed.
  void ShowRecord(int recNo, const std::function<void()>& fn);

  // --- events -----------------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord;
  /// For every row that is read: the calculated fields are cleared first, and
  /// the handler may open and close other datasets.
  TDataSetNotifyEvent OnCalcFields;

  // --- used by fields and data sources --------------------------------------
  const Variant& FieldData(const TField* f) const;
  void SetFieldData(TField* f, const Variant& v);
  void DataEvent(TDataEvent event, TField* field = nullptr);
  void AddDataSource(TDataSource* ds);
  void RemoveDataSource(TDataSource* ds);
  void AddField(TField* f);
  void RemoveField(TField* f);

 protected:
  /// Makes the rows and, when DefaultFields(), FieldDefs: override to load
  /// data. Runs between BeforeOpen and AfterOpen.
  virtual void InternalOpen() {}
  virtual void InternalClose() {}
  /// After a row was stored (inserted or changed), before the cursor settles.
  virtual void InternalAfterPost(const TRecordData& /*row*/, bool /*inserted*/) {}
  virtual void InternalBeforeDelete(const TRecordData& /*row*/) {}

  /// A deque, so that rows come and go at either end without moving the rest.
  using TRows = std::deque<TRecordData>;
  /// The rows, in order, for descendants that load or save them. The caller
  /// may change them, so the dataset forgets where each row and counter was.
  TRows& Rows() {
    RowsChanged();
    return rows_;
  }
  const TRows& Rows() const { return rows_; }
  /// A new row with Null values for every data field.
  TRecordData NewRow();
  /// Replaces the rows of an open dataset and goes to the first (no events).
  void ReplaceRows(std::vector<TRecordData> rows);
  /// Number of values each row holds (data fields).
  int RowWidth() const { return rowWidth_; }
  /// Lays out the fields for `FieldDefs()` (makes default fields, or checks
  /// that every persistent data field has a definition of its kind of value:
  /// "Field 'X' not found", "Type mismatch for field 'X', ..."). Open calls
  /// it after InternalOpen unless InternalOpen did. Returns, per definition,
  /// the field that holds its values (null when none does).
  const std::vector<TField*>& BindFields();
  const std::vector<TField*>& DefFields() const { return defFields_; }
  /// Rebuilds the visible rows and puts the cursor on the first.
  void Resync();
  /// Index in Rows() of the row with this id, -1 when it is gone; through
  /// the id index, so that descendants keeping state per row need no scan.
  int RowIndexOfId(uint64_t id) const;

 public:
  struct FilterNode;  // a parsed filter expression (internal)

 private:
  friend class TField;
  struct KeyIndex;  // the first visible row of each key

  void OpenCursor();
  void CloseCursor();
  void DoEvent(const TDataSetNotifyEvent& e) { if (e) e(this); }
  void CheckActive() const;
  void SetState(TDataSetState s);
  /// Insert and Append: a new row to go in at the cursor, or after the last.
  void StartInsert(bool atEnd);
  const TRecordData* ActiveRow() const;
  void CalculateFields();
  void RebuildView();
  const FilterNode& FilterTree();
  bool EvalFilter(const FilterNode& n, const TRecordData& row) const;
  int ViewIndexOfId(uint64_t id) const;
  /// Visible rows, and the row index behind a visible position.
  int ViewCount() const { return viewAll_ ? static_cast<int>(rows_.size()) : static_cast<int>(view_.size()); }
  size_t RowAt(int pos) const {
    return viewAll_ ? static_cast<size_t>(pos) : static_cast<size_t>(view_[static_cast<size_t>(pos)] + viewBias_);
  }
  /// The first entry of view_ for row `r` or a later one.
  std::deque<int64_t>::iterator ViewLowerBound(size_t r);
  /// Moves the rows of the entries from `at` on by `delta`.
  void ShiftView(std::deque<int64_t>::iterator at, int delta);
  /// Position among the visible rows of row `r`, -1 when filtered out.
  int ViewPosOfRow(size_t r) const;
  /// Keeps the view, the id index and the counters in step with one change
  /// of rows_, so that a post or a delete costs no pass over every row.
  void RowInserted(size_t r);
  void RowChanged(size_t r, const TRecordData& before);
  void RowDeleting(size_t r);
  /// The rows changed in a way the caches cannot follow.
  void RowsChanged();
  int32_t NextAutoInc(const TField* f);
  void Moved(int pos);
  void DestroyDefaultFields();
  int FindRow(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
  /// FindRow through a key index: -2 when no index can answer.
  int FindIndexed(const std::vector<TField*>& keys, const std::vector<Variant>& values);
  void ForgetKeyIndexes();
  bool MatchRow(const TRecordData& row, const std::vector<TField*>& keys,
                const std::vector<Variant>& values, TLocateOptions options) const;

  TDataSetState state_ = dsInactive;
  TFields fields_;
  TFieldDefs fieldDefs_;
  bool defaultFields_ = true;
  bool bound_ = false;
  std::vector<TField*> defFields_;
  int rowWidth_ = 0;
  int calcWidth_ = 0;

  TRows rows_;
  // The visible rows when filtered: entry + viewBias_ is the index into rows_.
  // The bias lets a shift move whichever side of the change is shorter.
  std::deque<int64_t> view_;
  int64_t viewBias_ = 0;
  bool viewAll_ = true;     // no filter: every row is visible, view_ unused
  // Row index by id. An entry is trusted only when the row there has that id;
  // when fresh, every row has its entry and a miss means the row is gone.
  mutable std::unordered_map<uint64_t, size_t> rowOfId_;
  mutable bool rowOfIdFresh_ = false;
  // Next auto-increment value by FieldNo, for the fields it is known for.
  std::unordered_map<int, int32_t> nextAutoInc_;
  // Exact-match indexes for Locate and Lookup, built for keys searched twice
  // with no change between, kept up by appends and dropped by other changes.
  std::vector<std::shared_ptr<KeyIndex>> keyIndexes_;
  std::vector<std::vector<int>> scannedKeys_;  // FieldNos of searches made without one
  int cur_ = -1;           // position in view_
  bool bof_ = true;
  bool eof_ = true;
  uint64_t nextId_ = 1;

  TRecordData edit_;  // the row being edited or inserted
  int insertAt_ = 0;  // view position the inserted row takes
  bool modified_ = false;
  std::vector<Variant> calc_;
  const TRecordData* shown_ = nullptr;    // ShowRecord's row
  const TRecordData* calcRow_ = nullptr;  // the row being calculated

  std::string filter_;
  bool filtered_ = false;
  std::shared_ptr<FilterNode> filterTree_;

  int disableCount_ = 0;
  TDataSetState disableState_ = dsInactive;
  std::vector<TDataSource*> sources_;
};

class TDataLink;

/// Connects data-aware controls to a dataset; cleared when the dataset goes.
class TDataSource : public rtl::TComponent {
 public:
  explicit TDataSource(rtl::TComponent* owner = nullptr) : rtl::TComponent(owner) {}
  ~TDataSource() override;
  std::string ClassName() const override { return "TDataSource"; }

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* ds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  TDataSetState State() const;
  bool AutoEdit = true;

  /// A row or a field changed (field null: the whole row or the dataset).
  std::function<void(TObject* sender, TField* field)> OnDataChange;
  rtl::TNotifyEvent OnStateChange;
  rtl::TNotifyEvent OnUpdateData;

  void Notification(rtl::TComponent* c, rtl::TOperation op) override;

  // --- used by datasets and links -------------------------------------------
  void DataEvent(TDataEvent event, TField* field);
  void AddLink(TDataLink* l);
  void RemoveLink(TDataLink* l);

 private:
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  TDataSetState lastState_ = dsInactive;
  std::vector<TDataLink*> links_;
};

/// The link a control keeps to a data source; override what it reacts to.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* s);
  TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  bool Active() const;

  virtual void ActiveChanged() {}
  virtual void DataSetChanged() {}
  virtual void DataSetScrolled() {}
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
};

}  // namespace data
