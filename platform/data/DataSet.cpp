/*
 * Keeps records in memory behind a cursor that is opened, moved, searched, filtered and edited,
 * and tells attached sources and links what changed. Opening loads the rows, binds fields to value
 * slots, builds the list of visible rows and puts the cursor on the first. An edit works on a copy
 * of the record, which Post writes back to the row store. Cursor positions count visible rows,
 * while the id map, filtered view, key indexes and auto-increment counters refer to stored rows,
 * so a change of rows must go through the matching RowInserted, RowChanged, RowDeleting or
 * RowsChanged step. Changes travel from dataset to source to link.
 */
#include "platform/data/DataSet.h"

#include <algorithm>
#include <cmath>

#include "platform/data/Text.h"

namespace data {

namespace {

// Callers return a const reference to a value, so the null they hand out has to outlive the call;
// the static gives it that life.
const Variant& NullValue() {
  static const Variant null = Variant::Null();
  return null;
}

bool Editing(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// Columns bind to fields that hold the same kind of value.
int Family(TFieldType t) {
  // The numbers have no order and serve just to be compared with each other. Integers and floats
  // share 2, so an integer column can bind to a float field, while plain text (1) and memos (5)
  // stay apart.
  if (IsTextType(t)) return 1;
  if (IsIntegerType(t) || IsFloatType(t)) return 2;
  if (IsDateTimeType(t)) return 4;
  switch (t) {
    case ftBoolean: return 3;
    case ftMemo: case ftWideMemo: case ftFmtMemo: return 5;
    case ftBlob: case ftGraphic: case ftTypedBinary: case ftBytes: case ftVarBytes: case ftOraBlob:
    case ftOraClob: return 6;
    // Kind 0 matches nothing, not even itself: SameValueKind refuses to bind such a column and
    // FindIndexed declines to index it.
    default: return 0;
  }
}

// Splits a semicolon list, trims each name and drops empty ones: "A; B;;C" gives A, B and C. After
// a trailing semicolon start equals the size, which substr still accepts, and the empty rest is
// dropped.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t semi = names.find(';', start);
    std::string part = rtl::Trim(names.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
    if (!part.empty()) out.push_back(part);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  return out;
}

// Compares two stored values of a field's kind: <0, 0, >0.
int CompareStored(TFieldType type, const Variant& a, const Variant& b) {
  switch (Family(type)) {
    // Text, memos and blobs order by their bytes, without regard to language rules; upper and
    // lower case differ here.
    case 1: case 5: case 6: {
      std::string x = a.AsString(), y = b.AsString();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: {
      // False sorts before true.
      bool x = a.AsBoolean(), y = b.AsBoolean();
      return x == y ? 0 : (x ? 1 : -1);
    }
    // Numbers and dates compare as doubles. A NaN is neither less nor greater than anything, so it
    // comes out as 0, equal to whatever it is compared with; AppendKey has to allow for that.
    default: {
      double x = a.AsDouble(), y = b.AsDouble();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
}

// Appends what identifies a value for an exact match of its kind, so that two
// values CompareStored calls equal get the same text. False when there is no
// such text (not a number: it compares equal to anything).
bool AppendKey(std::string& out, int family, const Variant& v) {
  if (rtl::VarIsClear(v)) {
    out += 'N';
    return true;
  }
  switch (family) {
    case 1: case 5: case 6: {
      std::string text = v.AsString();
      // The length goes in front of the text so that keys of several fields cannot run together:
      // without it "ab" + "c" and "a" + "bc" would both read "abc" and count as the same key.
      auto n = static_cast<uint32_t>(text.size());
      out += 'S';
      out.append(reinterpret_cast<const char*>(&n), sizeof n);
      out += text;
      return true;
    }
    case 3:
      out += v.AsBoolean() ? 'T' : 'F';
      return true;
    default: {
      double d = v.AsDouble();
      if (std::isnan(d)) return false;
      // The key holds the raw bytes of the double, and -0 and 0 differ in their sign bit although
      // CompareStored calls them equal.
      if (d == 0) d = 0;  // -0 matches 0
      out += 'D';
      out.append(reinterpret_cast<const char*>(&d), sizeof d);
      return true;
    }
  }
}

// Below this many rows a search reads them all rather than build an index.
constexpr int kIndexFrom = 32;
// Key indexes a dataset keeps at most (a few look-ups and a Locate or two).
constexpr size_t kKeyIndexes = 4;

}  // namespace

bool SameValueKind(TFieldType a, TFieldType b) { return Family(a) != 0 && Family(a) == Family(b); }

// --- filter expressions ---------------------------------------------------------

struct TDataSet::FilterNode {
  // Or and And nodes have two kids, Not has one, and Compare has none and uses the operator and
  // operands below.
  enum Kind { Or, And, Not, Compare } kind = Compare;
  std::vector<std::shared_ptr<FilterNode>> kids;
  enum Op { Eq, Ne, Lt, Gt, Le, Ge } op = Eq;
  // Null when that side is a literal. These are plain pointers into the dataset's field list, so
  // the tree must be dropped before the fields are; CloseCursor keeps that order.
  TField* leftField = nullptr;
  TField* rightField = nullptr;
  Variant left, right;  // literals (coerced to the field's type when compared with one)
};

namespace {

// A recursive descent parser with one method for each level of binding: or is loosest, then and,
// then not, then a bracketed expression or a comparison. "A=1 or B=2 and C=3" becomes Or(A=1,
// And(B=2, C=3)). The position i_ is shared by the methods and moves forward as text is consumed.
class FilterParser {
 public:
  FilterParser(const std::string& text, const TDataSet* ds) : s_(text), ds_(ds) {}

  std::shared_ptr<TDataSet::FilterNode> Parse() {
    auto n = ParseOr();
    Skip();
    // Text left after a complete expression is an error, so "A=1 B=2" is refused rather than cut
    // short after the first comparison.
    if (i_ < s_.size()) Fail("unexpected '" + s_.substr(i_) + "'");
    return n;
  }

 private:
  using Node = TDataSet::FilterNode;

  [[noreturn]] void Fail(const std::string& why) {
    DatabaseError("Invalid filter expression \"" + s_ + "\": " + why, ds_);
  }
  void Skip() {
    while (i_ < s_.size() && static_cast<unsigned char>(s_[i_]) <= ' ') ++i_;
  }
  // Consumes the keyword, in any letter case, when it stands at the current position, and
  // otherwise leaves the position after the blanks. The keyword must end there: in "order" the
  // letter after "or" is alphanumeric, so the test fails and the text can still be read as a name.
  bool Word(const char* w) {
    Skip();
    size_t n = std::char_traits<char>::length(w);
    if (i_ + n > s_.size() || !rtl::SameText(s_.substr(i_, n), w)) return false;
    if (i_ + n < s_.size()) {
      char c = s_[i_ + n];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') return false;
    }
    i_ += n;
    return true;
  }
  std::shared_ptr<Node> ParseOr() {
    auto left = ParseAnd();
    while (Word("or")) {
      auto n = std::make_shared<Node>();
      n->kind = Node::Or;
      // The finished left side becomes the first kid of the new node, so a chain groups from the
      // left: "a or b or c" is Or(Or(a, b), c).
      n->kids = {left, ParseAnd()};
      left = n;
    }
    return left;
  }
  std::shared_ptr<Node> ParseAnd() {
    auto left = ParseNot();
    while (Word("and")) {
      auto n = std::make_shared<Node>();
      n->kind = Node::And;
      n->kids = {left, ParseNot()};
      left = n;
    }
    return left;
  }
  std::shared_ptr<Node> ParseNot() {
    if (Word("not")) {
      auto n = std::make_shared<Node>();
      n->kind = Node::Not;
      // Calling itself allows "not not A=1". As this level lies below and, "not A=1 and B=2"
      // negates the first comparison alone.
      n->kids = {ParseNot()};
      return n;
    }
    Skip();
    if (i_ < s_.size() && s_[i_] == '(') {
      ++i_;
      // Inside brackets parsing starts again at the loosest level, which is what lets "(A=1 or
      // B=2) and C=3" group against the normal binding.
      auto n = ParseOr();
      Skip();
      if (i_ >= s_.size() || s_[i_] != ')') Fail("')' expected");
      ++i_;
      return n;
    }
    return ParseCompare();
  }
  // Reads one side of a comparison and fills exactly one of the two outputs: field for a name,
  // literal for quoted text, a number or the word null. A null field pointer afterwards means that
  // the side is a literal.
  void Operand(TField*& field, Variant& literal) {
    Skip();
    if (i_ >= s_.size()) Fail("operand expected");
    char c = s_[i_];
    if (c == '\'' || c == '"') {
      std::string v;
      ++i_;
      while (true) {
        if (i_ >= s_.size()) Fail("unterminated text");
        if (s_[i_] == c) {
          // A doubled quote stands for one quote character of the same kind: 'O''Brien' gives
          // O'Brien. A quote of the other kind needs no doubling.
          if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
            v += c;
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        v += s_[i_++];
      }
      literal = Variant(v);
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      size_t j = i_ + 1;
      while (j < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[j])) || s_[j] == '.' ||
                               s_[j] == 'e' || s_[j] == 'E'))
        ++j;
      double d = 0;
      if (!text::ParseDouble(s_.substr(i_, j - i_), d)) Fail("bad number '" + s_.substr(i_, j - i_) + "'");
      std::string t = s_.substr(i_, j - i_);
      i_ = j;
      // A number without point or exponent that fits 32 bits becomes an integer, and others stay
      // double: 12 is an integer, while 12.0 and 3000000000 are doubles.
      if (t.find_first_of(".eE") == std::string::npos && std::fabs(d) < 2147483648.0)
        literal = Variant(static_cast<int32_t>(d));
      else
        literal = Variant(d);
      return;
    }
    std::string name;
    // Brackets take everything up to the next ']' as the name, so a field whose name holds blanks
    // or punctuation can be written.
    if (c == '[') {
      size_t k = s_.find(']', i_);
      if (k == std::string::npos) Fail("']' expected");
      name = s_.substr(i_ + 1, k - i_ - 1);
      i_ = k + 1;
    } else {
      size_t j = i_;
      // Bytes from 0x80 up count as part of a name, so names with multi-byte characters work
      // without brackets.
      while (j < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '_' ||
                               static_cast<unsigned char>(s_[j]) >= 0x80))
        ++j;
      if (j == i_) Fail("unexpected '" + s_.substr(i_) + "'");
      name = s_.substr(i_, j - i_);
      i_ = j;
    }
    if (rtl::SameText(name, "null")) {
      literal = Variant::Null();
      return;
    }
    field = ds_->FieldByName(name);
    if (field->FieldKind != fkData && field->FieldKind != fkInternalCalc)
      Fail("field '" + name + "' is calculated");
  }
  std::shared_ptr<Node> ParseCompare() {
    auto n = std::make_shared<Node>();
    Operand(n->leftField, n->left);
    Skip();
    // The two-character operators are tried first; otherwise "<=" would be taken as "<" and leave
    // "=" to be misread as the next operand. At the end of the text substr gives an empty string
    // and the last branch reports the error.
    auto two = s_.substr(i_, 2);
    if (two == "<>" || two == "!=") n->op = Node::Ne, i_ += 2;
    else if (two == "<=") n->op = Node::Le, i_ += 2;
    else if (two == ">=") n->op = Node::Ge, i_ += 2;
    else if (!two.empty() && two[0] == '=') n->op = Node::Eq, i_ += 1;
    else if (!two.empty() && two[0] == '<') n->op = Node::Lt, i_ += 1;
    else if (!two.empty() && two[0] == '>') n->op = Node::Gt, i_ += 1;
    else Fail("comparison expected");
    Operand(n->rightField, n->right);
    // A literal compared with a field takes the field's type once, here.
    if (n->leftField && !n->rightField) n->right = n->leftField->Coerce(n->right);
    if (n->rightField && !n->leftField) n->left = n->rightField->Coerce(n->left);
    return n;
  }

  std::string s_;
  const TDataSet* ds_;
  size_t i_ = 0;
};

}  // namespace

// --- TDataSet ----------------------------------------------------------------------

TDataSet::TDataSet(rtl::TComponent* owner) : rtl::TComponent(owner) { fields_.owner_ = this; }

// The state is set directly rather than through SetState, so closing during destruction sends no
// state event.
TDataSet::~TDataSet() {
  if (state_ != dsInactive) {
    state_ = dsInactive;
    CloseCursor();
  }
  // SetDataSet(nullptr) makes the source call back RemoveDataSource, which changes sources_, so
  // the loop runs over a copy.
  for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->SetDataSet(nullptr);
  // Fields still in the list after CloseCursor are persistent ones. They are detached here, not
  // deleted, so they are left without a pointer to a dead dataset.
  for (TField* f : fields_.list_) f->dataSet_ = nullptr;
  fields_.list_.clear();
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError("Cannot perform this operation on a closed dataset", this);
}

// Changes state and tells the sources; setting the same state again does nothing. A change also
// clears modified_, so code that enters an editing state starts with nothing to post.
void TDataSet::SetState(TDataSetState s) {
  if (state_ == s) return;
  state_ = s;
  modified_ = false;
  DataEvent(deUpdateState);
}

// Opens or closes the dataset; asking for the state it already has does nothing, and a close
// requested while it is still opening is ignored. Closing does not post a pending edit by itself.
void TDataSet::SetActive(bool value) {
  if (value) {
    if (state_ != dsInactive) return;
    DoEvent(BeforeOpen);
    state_ = dsOpening;
    try {
      OpenCursor();
    } catch (...) {
      // A failed open is rolled back through the same cleanup as a normal close, so half-loaded
      // rows and default fields do not remain, and the caller still gets the exception.
      state_ = dsInactive;
      CloseCursor();
      throw;
    }
    state_ = dsInactive;
    SetState(dsBrowse);
    CalculateFields();
    DoEvent(AfterOpen);
    // The handler may have closed and re-opened the dataset: look again.
    if (Active() && !IsEmpty()) DoEvent(AfterScroll);
  } else {
    if (state_ == dsInactive || state_ == dsOpening) return;
    DoEvent(BeforeClose);
    // The sources hear of the closing while rows and fields still exist; CloseCursor then discards
    // them.
    SetState(dsInactive);
    CloseCursor();
    DoEvent(AfterClose);
  }
}

void TDataSet::OpenCursor() {
  // InternalOpen may call BindFields itself, for instance to place values while it loads. bound_
  // tells whether it did, so binding is not done twice.
  bound_ = false;
  InternalOpen();
  if (!bound_) BindFields();
  // A filter tree kept from before may point to fields of an earlier opening, so it is dropped and
  // parsed again on need. The view comes after binding because evaluating a filter reads values
  // through each field's slot number.
  filterTree_.reset();
  RebuildView();
  cur_ = ViewCount() == 0 ? -1 : 0;
  bof_ = true;
  eof_ = ViewCount() == 0;
}

void TDataSet::CloseCursor() {
  InternalClose();
  rows_.clear();
  view_.clear();
  viewBias_ = 0;
  viewAll_ = true;
  RowsChanged();
  cur_ = -1;
  bof_ = eof_ = true;
  calc_.clear();
  // The tree goes before the default fields its nodes may point to are deleted.
  filterTree_.reset();
  DestroyDefaultFields();
  defFields_.clear();
}

void TDataSet::DestroyDefaultFields() {
  // A query of persistent fields only (the usual one) is closed and opened
  // again for every look-up: nothing to let go then.
  if (std::all_of(fields_.list_.begin(), fields_.list_.end(), [](const TField* f) { return f->persistent_; })) {
    // Slot numbers are valid for one opening only; -1 makes FieldData answer null until the next
    // BindFields.
    for (TField* f : fields_.list_) f->fieldNo_ = f->calcNo_ = -1;
    return;
  }
  std::vector<TField*> gone;
  std::vector<TField*> keep;
  for (TField* f : fields_.list_) (f->persistent_ ? keep : gone).push_back(f);
  // The list is cut down to the persistent fields first, so it holds no deleted field at any time
  // during the loop below.
  fields_.list_ = keep;
  for (TField* f : keep) f->fieldNo_ = f->calcNo_ = -1;
  for (TField* f : gone) {
    f->dataSet_ = nullptr;
    delete f;
  }
}

// Gives each field its place in the values of a row and returns, for each field definition, the
// field bound to it or null. With at least one persistent field, definitions that have no field
// stay null and are not shown; with none, a default field is created for each definition. The
// result lets a loader map its columns to fields.
const std::vector<TField*>& TDataSet::BindFields() {
  bound_ = true;
  bool persistent = false;
  for (TField* f : fields_.list_) persistent = persistent || f->persistent_;
  defaultFields_ = !persistent;
  // Sized by definition, not by field, so a column number leads straight to its field.
  defFields_.assign(static_cast<size_t>(fieldDefs_.Count()), nullptr);
  if (defaultFields_) {
    DestroyDefaultFields();
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
      TField* f = CreateFieldForDef(fieldDefs_[i], this);
      f->persistent_ = false;
      f->dataSet_ = this;
      fields_.list_.push_back(f);
    }
  }
  // Data fields and the other kinds are numbered separately: data values live in the row, the rest
  // in calc_. For fields data, calculated, data the slots are fieldNo_ 0, calcNo_ 0, fieldNo_ 1. A
  // field has just one of the two numbers; the other stays -1.
  rowWidth_ = 0;
  calcWidth_ = 0;
  for (TField* f : fields_.list_) {
    f->fieldNo_ = f->calcNo_ = -1;
    if (f->FieldKind == fkData) {
      // A query opened again has its columns where they were.
      int d = f->defHint_;
      if (d < 0 || d >= fieldDefs_.Count() || !rtl::SameText(fieldDefs_[d].Name, f->FieldName))
        d = fieldDefs_.IndexOf(f->FieldName);
      f->defHint_ = d;
      if (d < 0) DatabaseError("Field '" + f->DisplayName() + "' not found", this);
      const TFieldDef& def = fieldDefs_[d];
      // Checked at opening, so that later comparisons and index keys can rely on the stored value
      // being of the field's kind.
      if (!SameValueKind(def.DataType, f->DataType()))
        DatabaseError("Type mismatch for field '" + f->DisplayName() + "', expecting: " +
                          FieldTypeName(f->DataType()) + " actual: " + FieldTypeName(def.DataType),
                      this);
      f->fieldNo_ = rowWidth_++;
      defFields_[static_cast<size_t>(d)] = f;
    } else {
      f->calcNo_ = calcWidth_++;
    }
  }
  return defFields_;
}

TRecordData TDataSet::NewRow() {
  TRecordData r;
  r.Values.assign(static_cast<size_t>(rowWidth_), Variant::Null());
  return r;
}

// Takes over a whole new set of rows. A row with Id 0 gets a new id, and one that already has an
// id keeps it. Short rows are filled with nulls to rowWidth_, and longer ones are cut, because
// other methods index Values by slot number without checking. An open dataset returns to the first
// row, but no event is sent; Resync is the variant that tells the sources.
void TDataSet::ReplaceRows(std::vector<TRecordData> rows) {
  rows_.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  for (auto& r : rows_) {
    if (r.Id == 0) r.Id = nextId_++;
    r.Values.resize(static_cast<size_t>(rowWidth_), Variant::Null());
  }
  RowsChanged();
  if (Active()) {
    RebuildView();
    cur_ = ViewCount() == 0 ? -1 : 0;
    bof_ = true;
    eof_ = ViewCount() == 0;
    CalculateFields();
  }
}

void TDataSet::Resync() {
  RebuildView();
  cur_ = ViewCount() == 0 ? -1 : 0;
  bof_ = true;
  eof_ = ViewCount() == 0;
  CalculateFields();
  DataEvent(deDataSetChange);
}

// --- rows and values -------------------------------------------------------------

const TRecordData* TDataSet::ActiveRow() const {
  // The order decides which record the fields show: a row shown for a moment by ShowRecord, then
  // the row being calculated, then the edit copy, then the row under the cursor. Putting edit_
  // ahead of shown_ would make Lookup return the record being edited.
  if (shown_) return shown_;
  if (state_ == dsCalcFields && calcRow_) return calcRow_;
  if (Editing(state_)) return &edit_;
  if (cur_ >= 0 && cur_ < ViewCount()) return &rows_[RowAt(cur_)];
  return nullptr;
}

// Reads a value from calc_ or from the active row, by which slot number the field has. An unbound
// field, a missing row or a slot out of range gives null rather than an error.
const Variant& TDataSet::FieldData(const TField* f) const {
  if (f->calcNo_ >= 0) {
    size_t i = static_cast<size_t>(f->calcNo_);
    return i < calc_.size() ? calc_[i] : NullValue();
  }
  const TRecordData* row = ActiveRow();
  if (!row || f->fieldNo_ < 0 || static_cast<size_t>(f->fieldNo_) >= row->Values.size()) return NullValue();
  return row->Values[static_cast<size_t>(f->fieldNo_)];
}

void TDataSet::SetFieldData(TField* f, const Variant& v) {
  bool calc = f->calcNo_ >= 0;
  // Calculated fields may also be written while calculation runs; data fields need a real edit.
  // Data writes are refused while shown_ is set, since they would go to edit_ and not to the row
  // on display.
  bool canWrite = calc ? (Editing(state_) || state_ == dsCalcFields || state_ == dsInternalCalc)
                       : Editing(state_) && !shown_;
  if (!canWrite || (calc && shown_ && state_ != dsCalcFields))
    DatabaseError("Dataset not in edit or insert mode", this);
  if (!calc && f->ReadOnly) DatabaseError("Field '" + f->DisplayName() + "' cannot be modified");
  Variant value = f->Coerce(v);
  if (calc) {
    // Calculated values are not part of the record: writing one sets no modified_ flag and sends
    // no event, so it alone does not cause a post.
    if (static_cast<size_t>(f->calcNo_) < calc_.size()) calc_[static_cast<size_t>(f->calcNo_)] = std::move(value);
    return;
  }
  if (f->fieldNo_ < 0) DatabaseError("Field '" + f->DisplayName() + "' is not bound", this);
  edit_.Values[static_cast<size_t>(f->fieldNo_)] = std::move(value);
  modified_ = true;
  if (AutoCalcFields && calcWidth_ > 0) CalculateFields();
  DataEvent(deFieldChange, f);
}

// Fills calc_ for the active row: everything starts as null, lookup fields come next, and
// OnCalcFields runs last so that its handler can read the looked-up values. Without a row the
// values stay null.
void TDataSet::CalculateFields() {
  if (calcWidth_ == 0) return;
  calc_.assign(static_cast<size_t>(calcWidth_), Variant::Null());
  const TRecordData* row = ActiveRow();
  if (!row) return;
  // Puts the state back also when a lookup or the handler throws; otherwise the dataset would be
  // stuck in dsCalcFields.
  struct Restore {
    TDataSet* ds;
    TDataSetState state;
    const TRecordData* row;
    ~Restore() {
      ds->state_ = state;
      ds->calcRow_ = row;
    }
  } restore{this, state_, calcRow_};
  state_ = dsCalcFields;
  // The row was fetched before the state changed and is pinned here. In dsCalcFields the test for
  // an edit no longer holds, so without the pin an edited record would be calculated from the
  // stored row under the cursor.
  calcRow_ = row;
  for (TField* f : fields_.list_) {
    if (f->FieldKind != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active()) continue;
    auto keys = GetFieldList(f->KeyFields);
    Variant values;
    if (keys.size() == 1) {
      values = keys[0]->AsVariant();
    } else {
      // Several keys travel as an array from 0 up, one as a plain value; KeyList takes both forms.
      values = Variant::CreateArray(0, static_cast<int>(keys.size()) - 1);
      for (size_t i = 0; i < keys.size(); ++i) values[static_cast<int>(i)] = keys[i]->AsVariant();
    }
    calc_[static_cast<size_t>(f->calcNo_)] =
        f->Coerce(f->LookupDataSet->Lookup(f->LookupKeyFields, values, f->LookupResultField));
  }
  if (OnCalcFields) OnCalcFields(this);
}

// --- the cursor ------------------------------------------------------------------------

bool TDataSet::IsEmpty() const {
  if (!Active()) return true;
  // The row being inserted is still in edit_ and not in the view, yet the dataset already has
  // something to show.
  if (state_ == dsInsert) return false;
  return ViewCount() == 0;
}

int TDataSet::RecNo() const {
  if (!Active() || state_ == dsInsert || cur_ < 0) return -1;
  return cur_ + 1;
}

int TDataSet::RecordCount() const { return Active() ? ViewCount() : 0; }

// Ends a pending edit before the cursor moves or the rows change: it is posted if a field was
// written, cancelled otherwise. A failing Post throws from here, so the caller's move does not
// happen.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (Editing(state_)) {
    if (modified_) Post();
    else Cancel();
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  DoEvent(BeforeScroll);
  cur_ = ViewCount() == 0 ? -1 : 0;
  bof_ = true;
  eof_ = ViewCount() == 0;
  CalculateFields();
  DataEvent(deDataSetChange);
  DoEvent(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoEvent(BeforeScroll);
  cur_ = ViewCount() - 1;
  eof_ = true;
  bof_ = ViewCount() == 0;
  CalculateFields();
  DataEvent(deDataSetChange);
  DoEvent(AfterScroll);
}

// Moves by up to distance rows and returns the signed number really moved. With 3 rows and the
// cursor on the second, MoveBy(5) moves one row, then finds no next row, sets eof_ and returns 1.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  DoEvent(BeforeScroll);
  int moved = 0;
  if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
    // Reaching the last row does not set eof_; a further step that finds no row does. A loop that
    // steps by one until eof_ therefore still handles the last row.
    bof_ = eof_ = false;
    int n = ViewCount();
    while (distance > 0) {
      if (cur_ + 1 < n) {
        ++cur_;
        --distance;
        ++moved;
      } else {
        eof_ = true;
        break;
      }
    }
    while (distance < 0) {
      if (cur_ > 0) {
        --cur_;
        ++distance;
        --moved;
      } else {
        bof_ = true;
        break;
      }
    }
    if (moved != 0) CalculateFields();
    DataEvent(deDataSetScroll);
    DoEvent(AfterScroll);
  }
  return moved;
}

// Row numbers start at 1 while cur_ starts at 0. A number out of range, or that of the current
// row, changes nothing, though a pending edit has been ended by then.
void TDataSet::SetRecNo(int recNo) {
  CheckBrowseMode();
  if (recNo < 1 || recNo > ViewCount() || recNo == cur_ + 1) return;
  DoEvent(BeforeScroll);
  Moved(recNo - 1);
  DoEvent(AfterScroll);
}

// Shared last step of jumps to a known view position. Both end flags are cleared even when the
// position is the first or last row.
void TDataSet::Moved(int pos) {
  cur_ = pos;
  bof_ = eof_ = false;
  CalculateFields();
  DataEvent(deDataSetChange);
}

// --- fields ----------------------------------------------------------------------------

std::vector<TField*> TDataSet::GetFieldList(const std::string& fieldNames) const {
  std::vector<TField*> out;
  for (const auto& n : SplitNames(fieldNames)) out.push_back(FieldByName(n));
  return out;
}

Variant TDataSet::FieldValues(const std::string& fieldNames) const {
  auto list = GetFieldList(fieldNames);
  if (list.size() == 1) return list[0]->AsVariant();
  Variant a = Variant::CreateArray(0, static_cast<int>(list.size()) - 1);
  for (size_t i = 0; i < list.size(); ++i) a[static_cast<int>(i)] = list[i]->AsVariant();
  return a;
}

void TDataSet::SetFieldValues(const std::string& fieldName, const Variant& v) {
  FieldByName(fieldName)->SetAsVariant(v);
}

void TDataSet::AddField(TField* f) {
  // Slots are handed out at opening, so a field added to an open dataset would have none.
  if (Active()) DatabaseError("Cannot perform this operation on an open dataset", this);
  f->dataSet_ = this;
  f->persistent_ = true;
  fields_.list_.push_back(f);
}

void TDataSet::RemoveField(TField* f) {
  auto& l = fields_.list_;
  l.erase(std::remove(l.begin(), l.end(), f), l.end());
  // The map from definitions to fields is cleared as well, or it would keep a pointer to a field
  // that its owner may delete.
  for (auto& d : defFields_)
    if (d == f) d = nullptr;
  f->dataSet_ = nullptr;
}

// --- editing ----------------------------------------------------------------------------

void TDataSet::Edit() {
  if (Editing(state_)) return;
  CheckActive();
  if (ViewCount() == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (ReadOnly) DatabaseError("Cannot modify a read-only dataset", this);
  DoEvent(BeforeEdit);
  // Edits go to a copy and the stored row stays as it is until Post, which is why Cancel has no
  // values to restore. The copied Id is how Post finds the row again.
  edit_ = rows_[RowAt(cur_)];
  SetState(dsEdit);
  CalculateFields();
  DataEvent(deRecordChange);
  DoEvent(AfterEdit);
}

void TDataSet::Insert() { StartInsert(false); }

void TDataSet::Append() { StartInsert(true); }

// Common to Insert and Append. The new record lives in edit_ alone until Post, and rows and view
// do not change here.
void TDataSet::StartInsert(bool atEnd) {
  CheckBrowseMode();
  if (ReadOnly) DatabaseError("Cannot modify a read-only dataset", this);
  DoEvent(BeforeInsert);
  DoEvent(BeforeScroll);
  edit_ = NewRow();
  // A view position, not a row index; it equals ViewCount() for Append, which Post reads as the
  // end of the store. It is taken after the events, whose handlers may have moved the cursor.
  insertAt_ = atEnd ? ViewCount() : cur_ < 0 ? 0 : cur_;
  SetState(dsInsert);
  try {
    // Runs in dsInsert because SetFieldData accepts writes only while editing. If the handler
    // fails, the dataset goes back to browsing and the new record is given up.
    if (OnNewRecord) OnNewRecord(this);
  } catch (...) {
    SetState(dsBrowse);
    CalculateFields();
    throw;
  }
  // Defaults set by OnNewRecord do not count as input, so moving away from an otherwise untouched
  // new record cancels it rather than posting it.
  modified_ = false;
  if (atEnd) eof_ = true;
  CalculateFields();
  DataEvent(deDataSetChange);
  DoEvent(AfterInsert);
  DoEvent(AfterScroll);
}

// Checks the edit copy and writes it to the row store. Linked controls deliver their input first,
// then BeforePost may still change values, then numbers are given and required fields checked. Up
// to there a failure leaves the rows alone and the dataset in its editing state.
void TDataSet::Post() {
  CheckActive();
  if (!Editing(state_)) return;
  DataEvent(deUpdateRecord);
  DoEvent(BeforePost);
  bool inserting = state_ == dsInsert;
  // Auto-increment fields are numbered before the required check sees them.
  for (TField* f : fields_.list_) {
    if (f->DataType() != ftAutoInc || f->fieldNo_ < 0) continue;
    Variant& v = edit_.Values[static_cast<size_t>(f->fieldNo_)];
    if (!inserting || !rtl::VarIsClear(v)) continue;
    // Written straight into the edit copy, so numbering works for read-only fields too. A number
    // the caller supplied is kept.
    v = Variant(NextAutoInc(f));
  }
  for (TField* f : fields_.list_)
    if (f->FieldKind == fkData && f->Required && !f->ReadOnly && f->IsNull())
      DatabaseError("Field '" + f->DisplayName() + "' must have a value");

  int r;
  if (inserting) {
    edit_.Id = nextId_++;
    // Turns the view position into an index of the store. If a filter shows rows 0 and 3 of 5,
    // inserting at position 1 puts the new row at 3, before the visible one, while appending at
    // position 2 puts it at 5, after the hidden rows too.
    r = insertAt_ >= ViewCount() ? static_cast<int>(rows_.size()) : static_cast<int>(RowAt(insertAt_));
    rows_.insert(rows_.begin() + r, edit_);
    RowInserted(static_cast<size_t>(r));
  } else {
    r = RowIndexOfId(edit_.Id);
    if (r < 0) DatabaseError("Record not found", this);
    // RowChanged needs the old values to see whether the highest auto-increment number was given
    // up.
    TRecordData before = std::move(rows_[static_cast<size_t>(r)]);
    rows_[static_cast<size_t>(r)] = edit_;
    RowChanged(static_cast<size_t>(r), before);
  }
  int pos = ViewPosOfRow(static_cast<size_t>(r));
  if (pos < 0) pos = std::min(insertAt_, ViewCount() - 1);
  const TRecordData& stored = rows_[static_cast<size_t>(r)];
  InternalAfterPost(stored, inserting);
  SetState(dsBrowse);
  cur_ = ViewCount() == 0 ? -1 : std::max(pos, 0);
  bof_ = eof_ = false;
  if (ViewCount() == 0) bof_ = eof_ = true;
  CalculateFields();
  DataEvent(deDataSetChange);
  DoEvent(AfterPost);
}

void TDataSet::Cancel() {
  if (!Editing(state_)) return;
  DoEvent(BeforeCancel);
  bool wasInsert = state_ == dsInsert;
  SetState(dsBrowse);
  // Append had set eof_ although the cursor stayed where it was; with rows in view it is taken
  // back.
  if (wasInsert) eof_ = ViewCount() == 0;
  CalculateFields();
  DataEvent(deDataSetChange);
  DoEvent(AfterCancel);
}

// Removes the current row. A record still being inserted is not stored yet, so deleting it just
// means Cancel.
void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (ViewCount() == 0) DatabaseError("Cannot perform this operation on an empty dataset", this);
  CheckBrowseMode();
  if (ReadOnly) DatabaseError("Cannot modify a read-only dataset", this);
  DoEvent(BeforeDelete);
  DoEvent(BeforeScroll);
  size_t r = RowAt(cur_);
  InternalBeforeDelete(rows_[r]);
  // Must come before the erase: it reads the row's id and values and compares r with the old row
  // count.
  RowDeleting(r);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(r));
  // cur_ keeps its number, so the row that followed becomes current. After deleting the last row
  // it steps back one, and in an emptied view it becomes -1.
  if (cur_ >= ViewCount()) cur_ = ViewCount() - 1;
  bof_ = eof_ = ViewCount() == 0;
  CalculateFields();
  DataEvent(deDataSetChange);
  DoEvent(AfterDelete);
  DoEvent(AfterScroll);
}

void TDataSet::AppendRecord(std::initializer_list<Variant> values) {
  Append();
  int i = 0;
  for (const Variant& v : values) {
    if (i >= fields_.Count()) break;
    // Values go to fields by position. An unassigned one leaves its field alone, with the default
    // OnNewRecord may have set, whereas Null is written. Values beyond the last field are ignored.
    if (!rtl::VarIsEmpty(v)) fields_[i]->SetAsVariant(v);
    ++i;
  }
  Post();
}

// --- searching and filtering ------------------------------------------------------

bool TDataSet::MatchRow(const TRecordData& row, const std::vector<TField*>& keys,
                        const std::vector<Variant>& values, TLocateOptions options) const {
  for (size_t i = 0; i < keys.size(); ++i) {
    TField* f = keys[i];
    const Variant& want = values[i];
    const Variant& have = f->fieldNo_ >= 0 ? row.Values[static_cast<size_t>(f->fieldNo_)] : NullValue();
    // For a search, null equals null and nothing else, unlike in a filter.
    if (rtl::VarIsClear(want) || rtl::VarIsClear(have)) {
      if (rtl::VarIsClear(want) != rtl::VarIsClear(have)) return false;
      continue;
    }
    if (IsTextType(f->DataType()) && (options & (loCaseInsensitive | loPartialKey))) {
      std::string h = have.AsString(), w = want.AsString();
      if (options & loCaseInsensitive) {
        h = rtl::AnsiUpperCase(h);
        w = rtl::AnsiUpperCase(w);
      }
      if (options & loPartialKey) {
        // Compares as many leading bytes as the wanted text has: "Smi" matches "Smith", and an
        // empty wanted text matches any value that is not null.
        if (h.compare(0, w.size(), w) != 0) return false;
      } else {
        if (f->DataType() == ftFixedChar || f->DataType() == ftFixedWideChar ? rtl::TrimRight(h) != rtl::TrimRight(w) : h != w) return false;
      }
      continue;
    }
    if (CompareStored(f->DataType(), have, want) != 0) return false;
  }
  return true;
}

namespace {
// Brings key values into one list, one for each key field. A single key may come as a plain value;
// otherwise an array of at least count elements is required, read from its own low bound, with
// extra elements ignored.
std::vector<Variant> KeyList(const Variant& keyValues, size_t count) {
  std::vector<Variant> out;
  if (count == 1 && !keyValues.IsArray()) {
    out.push_back(keyValues);
    return out;
  }
  if (!keyValues.IsArray() || static_cast<size_t>(keyValues.ArrayLength()) < count)
    throw rtl::EVariantBadIndexError("Variant or safe array index out of bounds");
  int lo = keyValues.ArrayLowBound();
  for (size_t i = 0; i < count; ++i) out.push_back(keyValues[lo + static_cast<int>(i)]);
  return out;
}
}  // namespace

// Returns the view position, from 0, of the first visible row that matches, or -1. It leaves the
// cursor alone and reads stored rows, so an edit not yet posted is not seen.
int TDataSet::FindRow(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
  auto keys = GetFieldList(keyFields);
  auto raw = KeyList(keyValues, keys.size());
  std::vector<Variant> values;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Partial and case-insensitive text keys compare as given; others take the field's type.
    bool asText = IsTextType(keys[i]->DataType()) && (options & (loCaseInsensitive | loPartialKey));
    values.push_back(asText || rtl::VarIsClear(raw[i]) ? raw[i] : keys[i]->Coerce(raw[i]));
  }
  bool anyCalc = false;
  for (TField* f : keys) anyCalc = anyCalc || f->fieldNo_ < 0;
  // An index answers exact matches on stored values only, so options and calculated keys force a
  // scan. -2 means that the index gave no answer, unlike -1, which says no row matches.
  if (!anyCalc && options == 0 && ViewCount() >= kIndexFrom) {
    int pos = FindIndexed(keys, values);
    if (pos != -2) return pos;
  }
  for (int i = 0, n = ViewCount(); i < n; ++i) {
    const TRecordData& row = rows_[RowAt(i)];
    if (!anyCalc) {
      if (MatchRow(row, keys, values, options)) return i;
      continue;
    }
    // Calculated keys: compute the row first.
    bool match = true;
    // Calculated values exist just for the row on display, so each candidate is shown in turn.
    // ShowRecord counts from 1.
    ShowRecord(i + 1, [&] {
      for (size_t k = 0; k < keys.size() && match; ++k) {
        Variant have = keys[k]->AsVariant();
        if (rtl::VarIsClear(have) || rtl::VarIsClear(values[k]))
          match = rtl::VarIsClear(have) == rtl::VarIsClear(values[k]);
        else
          match = CompareStored(keys[k]->DataType(), have, values[k]) == 0;
      }
    });
    if (match) return i;
  }
  return -1;
}

// A hash index over one set of key fields. It keeps row indexes, not view positions, and holds
// visible rows only.
struct TDataSet::KeyIndex {
  std::vector<int> fieldNos;
  std::vector<int> families;
  // Turns false for good when a row has no usable key, such as one holding NaN. Such a row could
  // match any number, so the index could no longer be trusted to find the first match.
  bool usable = true;
  std::unordered_map<std::string, size_t> first;  // key -> lowest visible row index

  bool Key(const TRecordData& row, std::string& out) const {
    for (size_t i = 0; i < fieldNos.size(); ++i)
      if (!AppendKey(out, families[i], row.Values[static_cast<size_t>(fieldNos[i])])) return false;
    return true;
  }
  void Add(const TRecordData& row, size_t r) {
    std::string key;
    try {
      if (Key(row, key)) {
        // emplace leaves an existing entry alone. As rows are added in ascending order, the lowest
        // row of a key stays, which is the one a scan would find.
        first.emplace(std::move(key), r);
        return;
      }
    } catch (...) {
    }
    usable = false;
    first.clear();
  }
};

// Looks the key up by hash and returns a view position, -1 for no match, or -2 when the caller has
// to scan. The first search on a set of fields is noted and answered with -2; the second builds
// the index, and later ones use it until the rows change.
int TDataSet::FindIndexed(const std::vector<TField*>& keys, const std::vector<Variant>& values) {
  std::vector<int> nos, families;
  for (TField* f : keys) {
    int family = Family(f->DataType());
    if (family == 0) return -2;
    nos.push_back(f->fieldNo_);
    families.push_back(family);
  }
  KeyIndex* index = nullptr;
  for (auto& k : keyIndexes_)
    if (k->fieldNos == nos && k->families == families) index = k.get();
  if (!index) {
    // One search is cheaper by reading the rows; a second one on the same
    // rows says more are coming.
    if (std::find(scannedKeys_.begin(), scannedKeys_.end(), nos) == scannedKeys_.end()) {
      // Both lists drop their oldest entry when full, so a program that alternates between more
      // than four sets of keys may fall back to scanning.
      if (scannedKeys_.size() >= kKeyIndexes) scannedKeys_.erase(scannedKeys_.begin());
      scannedKeys_.push_back(nos);
      return -2;
    }
    auto made = std::make_shared<KeyIndex>();
    made->fieldNos = nos;
    made->families = families;
    made->first.reserve(static_cast<size_t>(ViewCount()));
    for (int pos = 0, n = ViewCount(); pos < n && made->usable; ++pos) made->Add(rows_[RowAt(pos)], RowAt(pos));
    if (keyIndexes_.size() >= kKeyIndexes) keyIndexes_.erase(keyIndexes_.begin());
    // Kept even when it turned out unusable, so the next search on these fields goes straight to
    // scanning instead of building it again.
    keyIndexes_.push_back(made);
    index = made.get();
  }
  if (!index->usable) return -2;
  std::string want;
  try {
    for (size_t i = 0; i < values.size(); ++i)
      if (!AppendKey(want, families[i], values[i])) return -2;
  } catch (...) {
    return -2;
  }
  auto it = index->first.find(want);
  return it == index->first.end() ? -1 : ViewPosOfRow(it->second);
}

// Forgets the noted searches too, so after a change of rows an index is again built only at the
// second search.
void TDataSet::ForgetKeyIndexes() {
  keyIndexes_.clear();
  scannedKeys_.clear();
}

// Moves to the first match. When there is none the cursor stays and false is returned, but
// BeforeScroll has fired and a pending edit has been posted or cancelled.
bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options) {
  CheckBrowseMode();
  DoEvent(BeforeScroll);
  int pos = FindRow(keyFields, keyValues, options);
  if (pos < 0) return false;
  Moved(pos);
  DoEvent(AfterScroll);
  return true;
}

// Reads values of a matching row without moving the cursor, ending an edit or sending scroll
// events. Null stands for a closed dataset and for no match; several result fields come back as an
// array.
Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultFields) {
  if (!Active()) return Variant::Null();
  int pos = FindRow(keyFields, keyValues, 0);
  if (pos < 0) return Variant::Null();
  Variant result;
  ShowRecord(pos + 1, [&] { result = FieldValues(resultFields); });
  return result;
}

void TDataSet::SetFilter(const std::string& expression) {
  if (expression == filter_) return;
  filter_ = expression;
  // The tree belongs to the old text. A closed or unfiltered dataset just keeps the new text,
  // which is then parsed when it is needed, so a mistake in it shows up only then.
  filterTree_.reset();
  if (Active() && filtered_) {
    CheckBrowseMode();
    RebuildView();
    First();
  }
}

void TDataSet::SetFiltered(bool value) {
  if (value == filtered_) return;
  filtered_ = value;
  if (Active()) {
    CheckBrowseMode();
    RebuildView();
    First();
  }
}

// Tells whether a row passes. Since a comparison with null is false and Not simply reverses it, a
// row whose A is null fails "A <> 1" but passes "not (A = 1)".
bool TDataSet::EvalFilter(const FilterNode& n, const TRecordData& row) const {
  switch (n.kind) {
    case FilterNode::Or: return EvalFilter(*n.kids[0], row) || EvalFilter(*n.kids[1], row);
    case FilterNode::And: return EvalFilter(*n.kids[0], row) && EvalFilter(*n.kids[1], row);
    case FilterNode::Not: return !EvalFilter(*n.kids[0], row);
    case FilterNode::Compare: break;
  }
  const Variant& a = n.leftField ? row.Values[static_cast<size_t>(n.leftField->fieldNo_)] : n.left;
  const Variant& b = n.rightField ? row.Values[static_cast<size_t>(n.rightField->fieldNo_)] : n.right;
  // A comparison with a null value is never true.
  if (rtl::VarIsClear(a) || rtl::VarIsClear(b)) return false;
  // With a field on both sides, the left one decides how the values are compared.
  TField* typed = n.leftField ? n.leftField : n.rightField;
  int c;
  if (typed) {
    c = CompareStored(typed->DataType(), a, b);
  } else {
    c = a == b ? 0 : (a < b ? -1 : 1);
  }
  switch (n.op) {
    case FilterNode::Eq: return c == 0;
    case FilterNode::Ne: return c != 0;
    case FilterNode::Lt: return c < 0;
    case FilterNode::Gt: return c > 0;
    case FilterNode::Le: return c <= 0;
    case FilterNode::Ge: return c >= 0;
  }
  return false;
}

void TDataSet::RebuildView() {
  ForgetKeyIndexes();
  view_.clear();
  viewBias_ = 0;
  // A blank filter counts as none. With viewAll_ set, view_ stays empty and a view position is the
  // row index itself.
  viewAll_ = !(filtered_ && !rtl::Trim(filter_).empty());
  if (viewAll_) return;
  // An expression that does not parse leaves no row visible.
  const FilterNode& tree = FilterTree();
  // Rows are added in ascending order, which the binary searches in view_ depend on.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (EvalFilter(tree, rows_[i])) view_.push_back(static_cast<int64_t>(i));
}

// An entry plus viewBias_ is a row index, so the index sought is brought to the stored form first.
// The difference can be negative, hence the signed type.
std::deque<int64_t>::iterator TDataSet::ViewLowerBound(size_t r) {
  return std::lower_bound(view_.begin(), view_.end(), static_cast<int64_t>(r) - viewBias_);
}

// Adds delta to the row indexes from at to the end, touching the shorter side only. Entries 2, 5,
// 9 with bias 0, moved by 1 from the start on: the bias becomes 1, nothing is rewritten, and they
// now mean 3, 6, 10. When the front is shorter but not empty, its entries are lowered by delta to
// cancel the new bias.
void TDataSet::ShiftView(std::deque<int64_t>::iterator at, int delta) {
  if (view_.end() - at <= at - view_.begin()) {
    for (auto j = at; j != view_.end(); ++j) *j += delta;
  } else {
    viewBias_ += delta;
    for (auto j = view_.begin(); j != at; ++j) *j -= delta;
  }
}

const TDataSet::FilterNode& TDataSet::FilterTree() {
  if (!filterTree_) filterTree_ = FilterParser(filter_, this).Parse();
  return *filterTree_;
}

// Gives -1 for a row the filter hides.
int TDataSet::ViewPosOfRow(size_t r) const {
  if (viewAll_) return r < rows_.size() ? static_cast<int>(r) : -1;
  int64_t entry = static_cast<int64_t>(r) - viewBias_;
  auto it = std::lower_bound(view_.begin(), view_.end(), entry);
  return it != view_.end() && *it == entry ? static_cast<int>(it - view_.begin()) : -1;
}

int TDataSet::ViewIndexOfId(uint64_t id) const {
  int r = RowIndexOfId(id);
  return r < 0 ? -1 : ViewPosOfRow(static_cast<size_t>(r));
}

// The id map may be out of date, so an answer counts only if the row at that index really has the
// id. On a miss the map is rebuilt once, unless it is known to be fresh, in which case the id does
// not exist.
int TDataSet::RowIndexOfId(uint64_t id) const {
  auto lookUp = [&]() -> int {
    auto it = rowOfId_.find(id);
    if (it == rowOfId_.end() || it->second >= rows_.size() || rows_[it->second].Id != id) return -1;
    return static_cast<int>(it->second);
  };
  int r = lookUp();
  if (r >= 0 || rowOfIdFresh_) return r;
  rowOfId_.clear();
  rowOfId_.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) rowOfId_[rows_[i].Id] = i;
  rowOfIdFresh_ = true;
  return lookUp();
}

// Updates what is derived from the rows, after the new row is in place at r.
void TDataSet::RowInserted(size_t r) {
  const TRecordData& row = rows_[r];
  // Rows after r moved up one: their entries go stale and are found again on demand.
  bool last = r + 1 == rows_.size();
  if (!last) {
    rowOfIdFresh_ = false;
    ForgetKeyIndexes();
  }
  rowOfId_[row.Id] = r;
  // A number supplied by the caller pushes the counter on: with 5 as the next number, a row
  // holding 9 makes it 10.
  for (auto& [fieldNo, next] : nextAutoInc_) {
    const Variant& x = row.Values[static_cast<size_t>(fieldNo)];
    if (!rtl::VarIsClear(x)) next = std::max(next, x.AsInteger() + 1);
  }
  bool shown = viewAll_;
  if (!viewAll_) {
    const FilterNode& tree = FilterTree();
    // Entries from r on are shifted first, then the new row goes in front of them. The bias is
    // read again for the insert because ShiftView may have changed it.
    auto it = ViewLowerBound(r);
    ShiftView(it, 1);
    shown = EvalFilter(tree, row);
    if (shown) view_.insert(it, static_cast<int64_t>(r) - viewBias_);
  }
  // A row that goes last is the last of its key as well.
  if (last && shown)
    for (auto& k : keyIndexes_)
      if (k->usable) k->Add(row, r);
}

// Called after the row was overwritten. Its place in the store is unchanged, so the id map stays
// valid, but its keys, its counters and whether it passes the filter may not.
void TDataSet::RowChanged(size_t r, const TRecordData& before) {
  ForgetKeyIndexes();
  const TRecordData& row = rows_[r];
  for (auto it = nextAutoInc_.begin(); it != nextAutoInc_.end();) {
    const Variant& was = before.Values[static_cast<size_t>(it->first)];
    const Variant& now = row.Values[static_cast<size_t>(it->first)];
    int32_t next = it->second;
    if (!rtl::VarIsClear(now)) next = std::max(next, now.AsInteger() + 1);
    // The largest value may have gone down: count again when next asked.
    if (!rtl::VarIsClear(was) && was.AsInteger() + 1 >= it->second && !(was == now)) {
      // The row that held the highest number gave it up. If 7 was the highest and becomes 3, a
      // next number of 8 may be too high, and only a new count over all rows can tell.
      it = nextAutoInc_.erase(it);
      continue;
    }
    it->second = next;
    ++it;
  }
  if (viewAll_) return;
  bool pass = EvalFilter(FilterTree(), row);
  int64_t entry = static_cast<int64_t>(r) - viewBias_;
  auto it = ViewLowerBound(r);
  bool shown = it != view_.end() && *it == entry;
  if (shown && !pass) view_.erase(it);
  else if (!shown && pass) view_.insert(it, entry);
}

// Runs while the row is still stored. Its view entry is removed and the entries after it are
// lowered by one, to the indexes they will have after the erase.
void TDataSet::RowDeleting(size_t r) {
  ForgetKeyIndexes();
  const TRecordData& row = rows_[r];
  rowOfId_.erase(row.Id);
  if (r + 1 != rows_.size()) rowOfIdFresh_ = false;
  for (auto it = nextAutoInc_.begin(); it != nextAutoInc_.end();) {
    const Variant& x = row.Values[static_cast<size_t>(it->first)];
    // Deleting the highest number makes the counter start over from the remaining rows: if 7 goes
    // and 5 is the highest left, the next number is 6.
    if (!rtl::VarIsClear(x) && x.AsInteger() + 1 >= it->second) it = nextAutoInc_.erase(it);
    else ++it;
  }
  if (viewAll_) return;
  auto it = ViewLowerBound(r);
  if (it != view_.end() && *it == static_cast<int64_t>(r) - viewBias_) it = view_.erase(it);
  ShiftView(it, -1);
}

void TDataSet::RowsChanged() {
  ForgetKeyIndexes();
  // The id map itself can stay: stale entries are caught by the id check in RowIndexOfId, and this
  // flag lets it rebuild.
  rowOfIdFresh_ = false;
  nextAutoInc_.clear();
}

// Gives one more than the highest stored number, and 1 for a dataset without numbers. The count
// over the rows is done once and remembered. Asking does not use the number up; RowInserted moves
// the counter when the row is really stored.
int32_t TDataSet::NextAutoInc(const TField* f) {
  auto it = nextAutoInc_.find(f->fieldNo_);
  if (it != nextAutoInc_.end()) return it->second;
  int32_t next = 1;
  for (const auto& r : rows_) {
    const Variant& x = r.Values[static_cast<size_t>(f->fieldNo_)];
    if (!rtl::VarIsClear(x)) next = std::max(next, x.AsInteger() + 1);
  }
  nextAutoInc_[f->fieldNo_] = next;
  return next;
}

// --- bookmarks ---------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
  if (!Active() || state_ == dsInsert || cur_ < 0) return {};
  return TBookmark{rows_[RowAt(cur_)].Id};
}

void TDataSet::GotoBookmark(const TBookmark& b) {
  CheckBrowseMode();
  int pos = b ? ViewIndexOfId(b.Id) : -1;
  // A row hidden by the filter gives the same error as a deleted one, and the cursor has not moved
  // yet.
  if (pos < 0) DatabaseError("Record not found", this);
  DoEvent(BeforeScroll);
  Moved(pos);
  DoEvent(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark& b) const {
  return Active() && b && ViewIndexOfId(b.Id) >= 0;
}

// Orders by place in the store, so rows hidden by the filter can be compared as well. An empty or
// unknown bookmark counts as -1 and comes before a known row.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.Id == b.Id) return 0;
  int x = a ? RowIndexOfId(a.Id) : -1, y = b ? RowIndexOfId(b.Id) : -1;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// --- controls ---------------------------------------------------------------------------

void TDataSet::DisableControls() {
  // Calls can be nested, and just the outermost one remembers the state for EnableControls to
  // compare with.
  if (disableCount_ == 0) disableState_ = state_;
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  // Events sent in the meantime were dropped, not queued. One state event, if the state differs
  // now, and one refresh, if the dataset was open then and is open now, stand in for them.
  if (disableState_ != state_) DataEvent(deUpdateState);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(deDataSetChange);
}

// Lets the fields show another row while fn runs, with calculated fields computed for it, and
// sends no event. The old values are put back also when fn throws, and calls may nest. shown_
// points into the row store, so fn must not add or remove rows.
void TDataSet::ShowRecord(int recNo, const std::function<void()>& fn) {
  if (!Active() || recNo < 1 || recNo > ViewCount()) return;
  struct Restore {
    TDataSet* ds;
    const TRecordData* shown;
    std::vector<Variant> calc;
    ~Restore() {
      ds->shown_ = shown;
      ds->calc_ = std::move(calc);
    }
  } restore{this, shown_, calc_};
  shown_ = &rows_[RowAt(recNo - 1)];
  CalculateFields();
  fn();
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  if (ControlsDisabled() || sources_.empty()) return;
  // A source's handlers may attach or detach sources, so the loop runs over a copy.
  for (TDataSource* s : std::vector<TDataSource*>(sources_)) s->DataEvent(event, field);
}

void TDataSet::AddDataSource(TDataSource* ds) {
  if (std::find(sources_.begin(), sources_.end(), ds) == sources_.end()) sources_.push_back(ds);
}

void TDataSet::RemoveDataSource(TDataSource* ds) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), ds), sources_.end());
}

// --- TDataSource --------------------------------------------------------------------------

TDataSource::~TDataSource() {
  // Done while the links are still attached, so they hear that the source has become inactive
  // before they lose it.
  SetDataSet(nullptr);
  for (TDataLink* l : links_) l->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* ds) {
  if (ds == dataSet_) return;
  if (dataSet_) {
    dataSet_->RemoveDataSource(this);
    RemoveFreeNotification(dataSet_);
  }
  dataSet_ = ds;
  if (ds) {
    ds->AddDataSource(this);
    FreeNotification(ds);
  }
  // Brought up to date before anyone is told, since the next deUpdateState is judged against
  // lastState_.
  lastState_ = State();
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->ActiveChanged();
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  lastState_ = State();
  for (TDataLink* l : std::vector<TDataLink*>(links_)) l->ActiveChanged();
}

TDataSetState TDataSource::State() const {
  // A disabled source looks closed to its links, whatever the dataset's state is.
  return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Notification(rtl::TComponent* c, rtl::TOperation op) {
  rtl::TComponent::Notification(c, op);
  if (op == rtl::TOperation::opRemove && c == dataSet_) {
    // The dataset is on its way out, so the pointer is dropped without calling into it, unlike in
    // SetDataSet.
    dataSet_ = nullptr;
    lastState_ = dsInactive;
    for (TDataLink* l : std::vector<TDataLink*>(links_)) l->ActiveChanged();
  }
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
  if (!enabled_) return;
  auto links = links_;
  switch (event) {
    case deUpdateState: {
      TDataSetState s = State();
      // Opening or closing outranks a change of editing. Inactive to browse gives ActiveChanged,
      // browse to edit gives EditingChanged, and edit to insert gives neither, though
      // OnStateChange still fires.
      bool activeChanged = (lastState_ == dsInactive) != (s == dsInactive);
      bool editChanged = Editing(lastState_) != Editing(s);
      lastState_ = s;
      for (TDataLink* l : links) {
        if (activeChanged) l->ActiveChanged();
        else if (editChanged) l->EditingChanged();
      }
      if (OnStateChange) OnStateChange(this);
      return;
    }
    case deDataSetChange:
      for (TDataLink* l : links) l->DataSetChanged();
      break;
    case deLayoutChange:
      for (TDataLink* l : links) l->LayoutChanged();
      break;
    case deDataSetScroll:
      for (TDataLink* l : links) l->DataSetScrolled();
      break;
    case deRecordChange:
    case deFieldChange:
      // A null field tells the link that the whole record may have changed.
      for (TDataLink* l : links) l->RecordChanged(event == deFieldChange ? field : nullptr);
      break;
    case deUpdateRecord:
      // Here the links are asked to hand over their input before a post; nothing has changed yet,
      // so OnDataChange is not raised.
      for (TDataLink* l : links) l->UpdateData();
      if (OnUpdateData) OnUpdateData(this);
      return;
    case deCheckBrowseMode:
      return;
  }
  if (OnDataChange) OnDataChange(this, event == deFieldChange ? field : nullptr);
}

void TDataSource::AddLink(TDataLink* l) {
  if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
}

void TDataSource::RemoveLink(TDataLink* l) {
  links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end());
}

// --- TDataLink ------------------------------------------------------------------------------

TDataLink::~TDataLink() {
  // The source holds plain pointers to its links, so a link must take itself off the list before
  // it goes.
  if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* s) {
  if (s == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = s;
  if (s) s->AddLink(this);
  // Called for a new source as well as for none, so the link can read its state afresh either way.
  ActiveChanged();
}

bool TDataLink::Active() const { return source_ && source_->State() != dsInactive; }

}  // namespace data
