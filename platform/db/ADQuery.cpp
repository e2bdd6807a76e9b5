/*
 * Runs a query's SQL through its connection and keeps the fetched rows editable, sending the edits
 * back later as generated statements. Opening matches the parameters to the text, runs it, turns
 * the result into fields and records, and snapshots each row in original_. Posts and deletes then
 * go to log_, with pending_ pointing at the entry of a row that still waits. ApplyUpdates writes
 * the waiting entries as one batch and refreshes the snapshots once it has held. Connection and
 * query hold pointers to each other, so each has to unhook itself when it goes.
 */
#include "platform/db/ADQuery.h"

#include <algorithm>
#include <utility>

namespace db {

using data::TField;
using data::TFieldType;
using rtl::Variant;

// --- conversions ------------------------------------------------------------------

data::TFieldType FieldTypeOf(TDbFieldType t) {
  switch (t) {
    case TDbFieldType::SmallInt: return data::ftSmallint;
    case TDbFieldType::Integer: return data::ftInteger;
    case TDbFieldType::LargeInt: return data::ftLargeint;
    case TDbFieldType::Float: return data::ftFloat;
    case TDbFieldType::DateTime: return data::ftDateTime;
    case TDbFieldType::FixedChar: return data::ftFixedChar;
    case TDbFieldType::String: return data::ftString;
    case TDbFieldType::Memo: return data::ftMemo;
    case TDbFieldType::Blob: return data::ftBlob;
    case TDbFieldType::Boolean: return data::ftBoolean;
    default: return data::ftString;  // a column of nulls only: nothing tells its type
  }
}

TDbValue ToDbValue(const Variant& v, TFieldType type) {
  if (rtl::VarIsClear(v)) return {};
  // An undeclared parameter takes its type from the value, so an integer variant is sent as a
  // number and not as text.
  if (type == data::ftUnknown) type = data::VarTypeToDataType(v.VarType());
  switch (type) {
    case data::ftSmallint: case data::ftInteger: case data::ftWord: case data::ftAutoInc:
    case data::ftLargeint: case data::ftShortint: case data::ftByte: case data::ftLongWord:
      return v.AsInt64();
    case data::ftFloat: case data::ftCurrency: case data::ftBCD: case data::ftFMTBcd:
    case data::ftSingle: case data::ftExtended:
      return v.AsDouble();
    case data::ftDate: case data::ftTime: case data::ftDateTime: case data::ftTimeStamp:
      return TDbDateTime{v.AsDateTime()};
    case data::ftBoolean: return v.AsBoolean();
    case data::ftBlob: case data::ftGraphic: case data::ftTypedBinary: case data::ftBytes:
    case data::ftVarBytes:
      return TDbBlob{v.AsString()};
    default: return v.AsString();
  }
}

Variant ToVariant(const TDbValue& v, TDbFieldType type) {
  if (v.IsNull()) return Variant::Null();
  switch (type) {
    case TDbFieldType::SmallInt: return Variant(static_cast<int16_t>(v.AsInt()));
    case TDbFieldType::Integer: return Variant(static_cast<int32_t>(v.AsInt()));
    case TDbFieldType::LargeInt: return Variant(v.AsInt());
    case TDbFieldType::Float: return Variant(v.AsFloat());
    case TDbFieldType::DateTime: return Variant::FromDate(v.AsDateTime().Days);
    case TDbFieldType::Boolean: return Variant(v.AsBool());
    case TDbFieldType::Blob: return Variant::FromAnsiString(v.AsBlob());
    default: return Variant(v.AsText());
  }
}

Variant ToVariant(TDbValue&& v, TDbFieldType type) {
  switch (type) {
    case TDbFieldType::Unknown:
    case TDbFieldType::FixedChar:
    case TDbFieldType::String:
    case TDbFieldType::Memo:
      // Text is moved out of the value instead of copied, which leaves v spent. Nulls and the
      // other types go through the const overload below.
      if (!v.IsNull()) return Variant(v.TakeText());
      break;
    default: break;
  }
  return ToVariant(std::as_const(v), type);
}

// --- fields -------------------------------------------------------------------------

TADAutoIncField::TADAutoIncField(rtl::TComponent* owner) : data::TAutoIncField(owner) {
  ReadOnly = true;
}

namespace {
// An auto-increment field that is not a TADAutoIncField counts as generated; a TADAutoIncField
// decides through Generated().
bool GeneratedByDatabase(const TField* f) {
  if (f->DataType() != data::ftAutoInc) return false;
  auto* ad = dynamic_cast<const TADAutoIncField*>(f);
  return !ad || ad->Generated();
}
}  // namespace

// --- the query ----------------------------------------------------------------------

TADQuery::TADQuery(rtl::TComponent* owner) : data::TDataSet(owner) {}

TADQuery::~TADQuery() {
  if (connection_) {
    connection_->DetachQuery(this);
    RemoveFreeNotification(connection_);
  }
}

void TADQuery::SetConnection(TADConnection* c) {
  if (c == connection_) return;
  // Closes while the old connection is still set, so no rows or logged changes carry over to the
  // new one.
  Close();
  if (connection_) {
    connection_->DetachQuery(this);
    RemoveFreeNotification(connection_);
  }
  connection_ = c;
  if (c) {
    c->AttachQuery(this);
    FreeNotification(c);
  }
}

void TADQuery::ConnectionGone(TADConnection* c) {
  if (c != connection_) return;
  // The connection calls this from its destructor before dropping the driver connection, so the
  // query still closes against a live one. The pointer is cleared last.
  Close();
  RemoveFreeNotification(c);
  connection_ = nullptr;
}

void TADQuery::Notification(rtl::TComponent* c, rtl::TOperation op) {
  data::TDataSet::Notification(c, op);
  if (op == rtl::TOperation::opRemove && c == connection_) connection_ = nullptr;
}

TDbConnection& TADQuery::Db() {
  if (!connection_) data::DatabaseError("No connection for the query", this);
  return connection_->Connection();
}

void TADQuery::SyncParams() {
  std::string text = sql_.Text();
  // parsed_ tells a first call with empty text from an unchanged text, since parsedText_ starts
  // out empty as well.
  if (parsed_ && text == parsedText_) return;
  // Values set before the text changed survive for names that are still in it. The list is rebuilt
  // from copies, so a TParam reference taken earlier must not be used after the text changes.
  data::TParams old(params_);
  params_.Clear();
  for (const std::string& name : ParseSqlParams(text).Names) {
    if (params_.FindParam(name)) continue;
    if (const data::TParam* o = old.FindParam(name)) params_.AddParam(*o);
    else params_.CreateParam(data::ftUnknown, name, data::ptInput);
  }
  parsedText_ = std::move(text);
  parsed_ = true;
}

data::TParams& TADQuery::Params() {
  SyncParams();
  return params_;
}

std::vector<std::pair<std::string, TDbValue>> TADQuery::BoundValues(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, TDbValue>> out;
  for (const std::string& n : names) {
    const data::TParam& p = params_.ParamByName(n);
    // An explicit Null passes and is sent as null. Just a parameter that was never given a value
    // or a type is refused.
    if (p.DataType == data::ftUnknown && rtl::VarIsEmpty(p.Value()))
      data::DatabaseError("Parameter '" + n + "' has no value and no data type", this);
    out.emplace_back(n, ToDbValue(p.Value(), p.DataType));
  }
  return out;
}

TDbResult TADQuery::Run(const std::string& sql, bool /*rows*/) {
  auto st = Db().Prepare(sql);
  // The names come from the prepared statement and are looked up in params_, so SyncParams must
  // have run on the same text before.
  for (auto& [name, value] : BoundValues(st->ParamNames())) st->Bind(name, std::move(value));
  try {
    return st->Run();
  } catch (const rtl::Exception& e) {
    // The database's message may quote a value; the password never leaves.
    std::string msg = HideSecret(e.Message, connection_->Params().Get("PASSWORD"));
    // A message without the password is rethrown as it was, which keeps the exception's own class;
    // a changed one goes out as EDbError.
    if (msg == e.Message) throw;
    throw EDbError(msg);
  }
}

void TADQuery::ExecSQL() {
  SyncParams();
  if (rtl::Trim(parsedText_).empty()) data::DatabaseError("The SQL text is empty", this);
  rowsAffected_ = Run(parsedText_, false).RowsAffected;
}

void TADQuery::InternalOpen() {
  SyncParams();
  if (rtl::Trim(parsedText_).empty()) data::DatabaseError("The SQL text is empty", this);
  TDbResult res = Run(parsedText_, true);
  // A result without columns is an error, but a SELECT that finds no rows still has columns and
  // opens empty.
  if (res.Columns.empty()) data::DatabaseError("The statement returns no rows", this);
  FieldDefs().Clear();
  for (const TDbColumn& c : res.Columns) {
    TFieldType t = FieldTypeOf(c.Type);
    int size = c.Size;
    if (c.Type == TDbFieldType::Unknown) size = 255;
    FieldDefs().Add(c.Name, t, size);
  }
  const std::vector<TField*>& byDef = BindFields();
  std::vector<data::TRecordData> rows;
  rows.reserve(res.Rows.size());
  for (const TDbRow& src : res.Rows) {
    data::TRecordData r = NewRow();
    // byDef runs parallel to the result columns and may hold null for a column without a field.
    // The value is stored at FieldNo, which need not equal the column's position.
    for (size_t i = 0; i < byDef.size() && i < src.size(); ++i)
      if (TField* f = byDef[i])
        r.Values[static_cast<size_t>(f->FieldNo())] = f->Coerce(ToVariant(src[i], res.Columns[i].Type));
    rows.push_back(std::move(r));
  }
  ReplaceRows(std::move(rows));
  ClearLog();
  original_.clear();
  // The snapshot is taken from the stored rows, after Coerce, so later comparisons see both sides
  // in the field's own type.
  for (const auto& r : Rows()) original_[r.Id] = r.Values;
}

void TADQuery::InternalClose() {
  ClearLog();
  original_.clear();
  // The messages of the last ApplyUpdates go too, so they must be read before the query closes.
  updateErrors_.clear();
}

// --- the change log -------------------------------------------------------------------

// Bulk appends and edits of a cached query (an error log of many thousand
// rows) must not cost a pass over the log or the rows for each row.

TADQuery::Change* TADQuery::FindChange(uint64_t row) {
  // pending_ holds iterators into log_, so log_ must be a container whose iterators survive
  // additions and the removal of other entries.
  auto it = pending_.find(row);
  return it == pending_.end() ? nullptr : &*it->second;
}

void TADQuery::AddChange(Change c) {
  const uint64_t row = c.Row;
  log_.push_back(std::move(c));
  pending_[row] = std::prev(log_.end());
}

void TADQuery::ClearLog() {
  log_.clear();
  pending_.clear();
}

const data::TRecordData* TADQuery::RowById(uint64_t id) const {
  int r = RowIndexOfId(id);
  return r < 0 ? nullptr : &Rows()[static_cast<size_t>(r)];
}

void TADQuery::InternalAfterPost(const data::TRecordData& row, bool inserted) {
  if (inserted) {
    // An insert has no original values. Later edits of the row add nothing, because ApplyOne reads
    // the row as it stands when the changes are applied.
    AddChange({Kind::Insert, row.Id, {}});
  } else if (!FindChange(row.Id)) {
    // Logged at the first edit alone, so Original keeps the values last known to be in the
    // database however often the row is edited.
    AddChange({Kind::Modify, row.Id, original_[row.Id]});
  }
}

void TADQuery::InternalBeforeDelete(const data::TRecordData& row) {
  if (auto it = pending_.find(row.Id); it != pending_.end()) {
    if (it->second->What == Kind::Insert) {
      // Never sent: the insert and the delete cancel out.
      log_.erase(it->second);
      pending_.erase(it);
      return;
    }
    // An edited row that is then deleted needs one DELETE. Its Original stays as it was, so the
    // WHERE clause still matches the stored row.
    it->second->What = Kind::Delete;
    return;
  }
  AddChange({Kind::Delete, row.Id, original_[row.Id]});
}

std::string TADQuery::TableName() const {
  if (!UpdateTableName.empty()) return UpdateTableName;
  const std::string text = parsedText_;
  // The search runs on the upper-case copy and the name is cut from the original text, so both
  // must have the same byte offsets.
  std::string upper = rtl::UpperCase(text);
  for (size_t p = upper.find("FROM"); p != std::string::npos; p = upper.find("FROM", p + 4)) {
    // FROM must stand as a word of its own. In "select DATE_FROM from dbo.Orders o" the first hit
    // follows an underscore and is passed over; the second gives dbo.Orders.
    bool before = p == 0 || !(std::isalnum(static_cast<unsigned char>(upper[p - 1])) || upper[p - 1] == '_');
    size_t q = p + 4;
    if (!before || q >= upper.size() || !std::isspace(static_cast<unsigned char>(upper[q]))) continue;
    while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
    size_t e = q;
    while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_' ||
                               text[e] == '.' || text[e] == '"'))
      ++e;
    if (e > q) return text.substr(q, e - q);
  }
  data::DatabaseError("Cannot tell which table the changes go to", this);
}

void TADQuery::ApplyOne(Change& c, int64_t& newId) {
  const std::string table = TableName();
  const data::TRecordData* row = c.What == Kind::Delete ? nullptr : RowById(c.Row);
  // original_[id] yields an empty record for an id without a snapshot. The width check turns that
  // into an error before Original is indexed by FieldNo below.
  if ((c.What != Kind::Delete && !row) ||
      (c.What != Kind::Insert && c.Original.size() != static_cast<size_t>(RowWidth())))
    data::DatabaseError("The change log of the query does not match its rows", this);
  std::vector<TField*> fields;
  for (TField* f : Fields())
    if (f->FieldKind == data::fkData && f->FieldNo() >= 0) fields.push_back(f);
  std::vector<std::pair<std::string, TDbValue>> values;
  // Names follow the number of values so far, so SET and WHERE share one sequence: UPDATE t SET
  // NAME = :P1 WHERE ID = :P2.
  auto param = [&](const Variant& v, TField* f) {
    std::string name = "P" + std::to_string(values.size() + 1);
    values.emplace_back(name, ToDbValue(v, f->DataType()));
    return ":" + name;
  };
  auto current = [&](TField* f) { return row->Values[static_cast<size_t>(f->FieldNo())]; };
  auto where = [&]() {
    // The key fields find the row; without any, every field in where does.
    bool keyed = std::any_of(fields.begin(), fields.end(),
                             [](TField* f) { return (f->ProviderFlags & data::pfInKey) != 0; });
    std::string w;
    for (TField* f : fields) {
      // The original values are compared, not the current ones, so a row whose key was edited is
      // still found under its old key.
      if (!(f->ProviderFlags & (keyed ? data::pfInKey : data::pfInWhere))) continue;
      if (f->DataType() == data::ftMemo || f->DataType() == data::ftBlob) continue;  // not comparable everywhere
      const Variant& o = c.Original[static_cast<size_t>(f->FieldNo())];
      w += w.empty() ? " WHERE " : " AND ";
      // A comparison with = NULL is never true in SQL, so a null original needs IS NULL and takes
      // no parameter.
      if (rtl::VarIsClear(o)) {
        w += f->FieldName + " IS NULL";
      } else if (f->DataType() == data::ftFixedChar) {
        // Blank-padded values compare without their padding: not every
        // database stores the blanks.
        w += "RTRIM(" + f->FieldName + ") = " + param(Variant(rtl::TrimRight(o.AsString())), f);
      } else {
        w += f->FieldName + " = " + param(o, f);
      }
    }
    // Raises rather than send an UPDATE or DELETE without a WHERE clause, which would hit the
    // whole table.
    if (w.empty()) data::DatabaseError("No field tells which row of " + table + " to change", this);
    return w;
  };

  std::string sql;
  if (c.What == Kind::Insert) {
    std::string cols, vals;
    // A field without a value is left out, so that the database's default
    // (or its own numbering) applies, the same on every database.
    for (TField* f : fields) {
      if (!(f->ProviderFlags & data::pfInUpdate) || GeneratedByDatabase(f) || rtl::VarIsClear(current(f)))
        continue;
      cols += (cols.empty() ? "" : ", ") + f->FieldName;
      vals += (vals.empty() ? "" : ", ") + param(current(f), f);
    }
    sql = cols.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                       : "INSERT INTO " + table + " (" + cols + ") VALUES (" + vals + ")";
  } else if (c.What == Kind::Modify) {
    std::string set;
    for (TField* f : fields) {
      if (!(f->ProviderFlags & data::pfInUpdate) || GeneratedByDatabase(f)) continue;
      const Variant& now = current(f);
      const Variant& was = c.Original[static_cast<size_t>(f->FieldNo())];
      // Skips a field when both sides are null or both hold equal values. A change from null to a
      // value, or back, is written.
      if (rtl::VarIsClear(now) == rtl::VarIsClear(was) && (rtl::VarIsClear(now) || now == was)) continue;
      set += (set.empty() ? "" : ", ") + f->FieldName + " = " + param(now, f);
    }
    // An edit that was undone by hand sends no statement, yet ApplyUpdates still counts the change
    // as done.
    if (set.empty()) return;  // nothing changed
    sql = "UPDATE " + table + " SET " + set;
    // Built after the SET list, so its parameters take the numbers that follow.
    sql += where();
  } else {
    sql = "DELETE FROM " + table + where();
  }
  TDbResult r = Db().Execute(sql, values);
  if (c.What != Kind::Insert && r.RowsAffected == 0)
    throw EDbError("The row to change in " + table + " was not found: it was changed or deleted by another user");
  // The new number is asked for just when a field waits for it. Otherwise newId stays 0, which
  // ApplyUpdates reads as nothing to store.
  if (c.What == Kind::Insert &&
      std::any_of(fields.begin(), fields.end(), [](TField* f) { return GeneratedByDatabase(f); }))
    newId = Db().LastInsertId();
}

int TADQuery::ApplyUpdates(int maxErrors) {
  CheckBrowseMode();
  updateErrors_.clear();
  // Plain pointers into log_, so the log must not change until the loop over done has finished.
  std::vector<Change*> pending;
  for (Change& c : log_)
    if (!c.Applied) pending.push_back(&c);
  if (pending.empty()) return 0;

  TDbConnection& d = Db();
  // One batch: it commits as a whole, or is undone as a whole when too many
  // changes fail. Each change has a savepoint of its own, so that a failing
  // one leaves the batch usable (a failed statement spoils a PostgreSQL
  // transaction until it is rolled back).
  const bool own = !d.InTransaction();
  if (own) d.StartTransaction(connection_->Isolation());
  else d.ExecuteDirect("SAVEPOINT zen_apply");
  int errors = 0;
  std::vector<std::pair<Change*, int64_t>> done;
  try {
    for (Change* c : pending) {
      d.ExecuteDirect("SAVEPOINT zen_change");
      try {
        int64_t id = 0;
        ApplyOne(*c, id);
        d.ExecuteDirect("RELEASE SAVEPOINT zen_change");
        done.emplace_back(c, id);
      } catch (const rtl::Exception& e) {
        d.ExecuteDirect("ROLLBACK TO SAVEPOINT zen_change");
        d.ExecuteDirect("RELEASE SAVEPOINT zen_change");
        ++errors;
        updateErrors_.push_back(HideSecret(e.Message, connection_->Params().Get("PASSWORD")));
        // A negative maxErrors sets no limit. With 0 the first failure ends the batch; with 1 one
        // failure is tolerated and the second ends it.
        if (maxErrors >= 0 && errors > maxErrors) break;
      }
    }
    // Too many failures undo the changes that worked as well. Returning before the marking below
    // leaves the whole batch pending for another try.
    if (maxErrors >= 0 && errors > maxErrors) {
      if (own) d.Rollback();
      else {
        d.ExecuteDirect("ROLLBACK TO SAVEPOINT zen_apply");
        d.ExecuteDirect("RELEASE SAVEPOINT zen_apply");
      }
      return errors;
    }
    // Tolerated failures do not stop the commit. Their entries are not in done, so they stay
    // pending and are sent again by the next call.
    if (own) d.Commit();
    else d.ExecuteDirect("RELEASE SAVEPOINT zen_apply");
  } catch (...) {
    // Reached by errors outside a single change, such as a failing commit or savepoint. A
    // transaction begun here must not stay open.
    if (own && d.InTransaction()) d.Rollback();
    throw;
  }

  // Only now is it sure that the changes are in the database.
  std::vector<TField*> generated;
  for (TField* f : Fields())
    if (f->FieldNo() >= 0 && GeneratedByDatabase(f)) generated.push_back(f);
  TRows* rows = nullptr;  // asked for only when a row changes: asking drops the dataset's caches
  for (auto& [c, id] : done) {
    c->Applied = true;
    // The entry stays in log_ with Applied set, but a later edit of the row finds nothing pending
    // and logs a new change.
    pending_.erase(c->Row);
    if (c->What == Kind::Delete) {
      original_.erase(c->Row);
      continue;
    }
    int at = RowIndexOfId(c->Row);
    if (at < 0) continue;
    if (!rows) rows = &Rows();
    data::TRecordData& r = (*rows)[static_cast<size_t>(at)];
    // id is nonzero just after an insert with a generated field, so updated rows keep their
    // number.
    if (id != 0)
      for (TField* f : generated) r.Values[static_cast<size_t>(f->FieldNo())] = Variant(static_cast<int32_t>(id));
    // The next edit compares against these values, and its WHERE clause must match what the
    // database now holds.
    original_[r.Id] = r.Values;
  }
  DataEvent(data::deDataSetChange);
  return errors;
}

// Sends nothing: it forgets the log, including entries not yet applied, and takes the rows as they
// stand for the new originals.
void TADQuery::CommitUpdates() {
  ClearLog();
  original_.clear();
  for (const auto& r : Rows()) original_[r.Id] = r.Values;
}

}  // namespace db
