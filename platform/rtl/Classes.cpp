/*
 * Builds the list operations once in TStrings on top of the virtual storage calls, and stores the
 * lines, sorted on request, in TStringList. Look-ups by name, delimited text and file loading go
 * through Get, Add, Put and Delete, so a derived list's own rules apply to them. CompareStrings
 * decides both equality and order. A sorted TStringList must stay in that order because Find
 * searches by halving, so Add picks the position there while Put and Insert raise an error.
 */
#include "platform/rtl/Classes.h"

#include <algorithm>

#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {
// The cast keeps bytes from 128 up, as in UTF-8 text, from turning negative where char is signed
// and so counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

// --- TStrings ----------------------------------------------------------------

void TStrings::IndexError(int index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStrings::CompareStrings(std::string_view a, std::string_view b) const {
  return CompareStr(AnsiUpperCase(a), AnsiUpperCase(b));
}

int TStrings::IndexOf(std::string_view s) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::Add(const std::string& s) {
  const int at = Count();
  Insert(at, s);
  return at;
}

int TStrings::AddObject(const std::string& s, void* obj) {
  const int at = Add(s);
  // When a sorted list ignores a duplicate, Add returns the entry already there, so obj replaces
  // that entry's pointer.
  PutObject(at, obj);
  return at;
}

void TStrings::InsertObject(int index, const std::string& s, void* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

void TStrings::AddStrings(const TStrings& other) {
  // The count is taken once, so the loop ends even when a list is added to itself.
  const int n = other.Count();
  for (int i = 0; i < n; ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::Assign(const TStrings& other) {
  if (&other == this) return;
  // Copy first: `other` may be a view of this list's own lines.
  std::vector<std::pair<std::string, void*>> lines;
  for (int i = 0; i < other.Count(); ++i) lines.emplace_back(other.Get(i), other.GetObject(i));
  Clear();
  for (auto& [s, obj] : lines) AddObject(s, obj);
  Delimiter = other.Delimiter;
  QuoteChar = other.QuoteChar;
  NameValueSeparator = other.NameValueSeparator;
  StrictDelimiter = other.StrictDelimiter;
  LineBreak = other.LineBreak;
}

// A null obj finds the first line that has no object.
int TStrings::IndexOfObject(const void* obj) const {
  const int n = Count();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == obj) return i;
  return -1;
}

// The target index counts after the removal: moving 0 to 2 in a, b, c first leaves b, c and then
// gives b, c, a.
void TStrings::Move(int from, int to) {
  if (from == to) return;
  const std::string s = Get(from);
  void* obj = GetObject(from);
  Delete(from);
  InsertObject(to, s, obj);
}

void TStrings::Exchange(int a, int b) {
  // Both lines and objects are read before the first write, so a bad index raises while the list
  // is still unchanged.
  const std::string sa = Get(a), sb = Get(b);
  void* oa = GetObject(a);
  void* ob = GetObject(b);
  Put(a, sb);
  PutObject(a, ob);
  Put(b, sa);
  PutObject(b, oa);
}

int TStrings::IndexOfName(std::string_view name) const {
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    const std::string s = Get(i);
    // Only the first separator divides: a=b=c has the name a and the value b=c. A line without a
    // separator never matches, not even an empty name.
    const size_t eq = s.find(NameValueSeparator);
    if (eq != std::string::npos && CompareStrings(std::string_view(s).substr(0, eq), name) == 0)
      return i;
  }
  return -1;
}

std::string TStrings::Names(int index) const {
  const std::string s = Get(index);
  const size_t eq = s.find(NameValueSeparator);
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int index) const {
  const std::string s = Get(index);
  const size_t eq = s.find(NameValueSeparator);
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

std::string TStrings::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view name, const std::string& value) {
  int i = IndexOfName(name);
  if (!value.empty()) {
    const std::string line = std::string(name) + NameValueSeparator + value;
    if (i < 0)
      Add(line);
    else
      Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

std::string TStrings::Text() const {
  std::string r;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    r += Get(i);
    r += LineBreak;
  }
  return r;
}

void TStrings::SetText(std::string_view text) {
  BeginUpdate();
  Clear();
  size_t p = 0;
  while (p < text.size()) {
    const size_t start = p;
    while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
    Add(std::string(text.substr(start, p - start)));
    // CR followed by LF passes both tests and counts as one break, while two LFs in a row leave an
    // empty line between them.
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
  }
  EndUpdate();
}

std::string TStrings::DelimitedWith(char delimiter, char quote) const {
  const int n = Count();
  // A lone empty line is written as two quote chars, because an empty result would read back as a
  // list without lines.
  if (n == 1 && Get(0).empty()) return std::string(2, quote);
  std::string r;
  for (int i = 0; i < n; ++i) {
    std::string s = Get(i);
    const bool needsQuotes = std::any_of(s.begin(), s.end(), [&](char c) {
      return c == '\0' || c == quote || c == delimiter || (!StrictDelimiter && IsBlank(c));
    });
    if (needsQuotes) {
      std::string q(1, quote);
      // With the double quote as quote char, a"b is written as "a""b", which SetDelimitedWith
      // reads back as a"b.
      for (char c : s) {
        q += c;
        if (c == quote) q += quote;
      }
      q += quote;
      s = std::move(q);
    }
    if (i > 0) r += delimiter;
    r += s;
  }
  return r;
}

// Each turn of the loop reads one field and then at most one delimiter. The delimiter is optional
// after a blank or a closing quote: without StrictDelimiter, a b,c gives the three fields a, b and
// c.
void TStrings::SetDelimitedWith(std::string_view text, char delimiter, char quote) {
  BeginUpdate();
  Clear();
  const size_t n = text.size();
  size_t p = 0;
  auto skipBlanks = [&] {
    if (!StrictDelimiter)
      while (p < n && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string s;
    if (text[p] == quote) {
      // Quoted: up to the closing quote, doubled quotes standing for one;
      // an unclosed quote takes the rest of the text.
      ++p;
      while (p < n) {
        if (text[p] == quote) {
          if (p + 1 < n && text[p + 1] == quote) {
            s += quote;
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        s += text[p++];
      }
    } else {
      // A delimiter right at the start of a field makes the field empty, so ,a gives an empty
      // field and then a.
      const size_t start = p;
      while (p < n && text[p] != delimiter && (StrictDelimiter || !IsBlank(text[p]))) ++p;
      s = std::string(text.substr(start, p - start));
    }
    Add(s);
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      // After a delimiter that is the last character the loop ends, so the empty field behind it
      // is added here: a, gives a and an empty field.
      if (p + 1 == n) Add(std::string());
      ++p;
      skipBlanks();
    }
  }
  EndUpdate();
}

std::string TStrings::CommaText() const { return DelimitedWith(',', '"'); }
void TStrings::SetCommaText(std::string_view text) { SetDelimitedWith(text, ',', '"'); }
std::string TStrings::DelimitedText() const { return DelimitedWith(Delimiter, QuoteChar); }
void TStrings::SetDelimitedText(std::string_view text) {
  SetDelimitedWith(text, Delimiter, QuoteChar);
}

void TStrings::LoadFromFile(const std::string& fileName) {
  std::string data;
  // The file is read before SetText clears the list, so a failed read leaves the old lines in
  // place.
  if (!ReadWholeFile(MapPath(fileName), data))
    throw EFOpenError("Cannot open file \"" + fileName + "\"");
  // Left in, the byte order mark would become part of the first line.
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  SetText(data);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  if (!WriteWholeFile(MapPath(fileName), Text())) throw EFCreateError("Cannot create file \"" + fileName + "\"");
}

// --- TStringList ---------------------------------------------------------------

TStringList::TStringList(const TStringList& other) : TStrings() { Assign(other); }

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) {
    // With sorting off, Add appends the lines in the order they come, without searching or testing
    // for duplicates. The flag can be restored afterwards without a sort, because the source's
    // order already fits the case setting copied here.
    sorted_ = false;
    caseSensitive_ = other.caseSensitive_;
    Duplicates = other.Duplicates;
    Assign(other);
    sorted_ = other.sorted_;
  }
  return *this;
}

void TStringList::Check(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
}

std::string TStringList::Get(int index) const {
  Check(index);
  return items_[static_cast<size_t>(index)].s;
}

void TStringList::Put(int index, const std::string& s) {
  // A text replaced in place could break the order that Find depends on.
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  Check(index);
  items_[static_cast<size_t>(index)].s = s;
  ++changes_;
}

void* TStringList::GetObject(int index) const {
  Check(index);
  return items_[static_cast<size_t>(index)].obj;
}

void TStringList::PutObject(int index, void* obj) {
  Check(index);
  items_[static_cast<size_t>(index)].obj = obj;
}

void TStringList::Insert(int index, const std::string& s) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  // An index equal to Count() is valid here and appends.
  if (index < 0 || index > Count()) IndexError(index);
  items_.insert(items_.begin() + index, Item{s, nullptr});
  ++changes_;
}

void TStringList::Delete(int index) {
  Check(index);
  items_.erase(items_.begin() + index);
  ++changes_;
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? CompareStr(a, b) : TStrings::CompareStrings(a, b);
}

int TStringList::IndexOf(std::string_view s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int at;
  return Find(s, at) ? at : -1;
}

int TStringList::Add(const std::string& s) {
  if (!sorted_) {
    items_.push_back(Item{s, nullptr});
    ++changes_;
    return Count() - 1;
  }
  int at;
  if (Find(s, at)) {
    if (Duplicates == TDuplicates::dupIgnore) return at;
    if (Duplicates == TDuplicates::dupError)
      throw EStringListError("String list does not allow duplicates");
  }
  // An accepted duplicate goes in front of its equals, since Find gave the index of the first one.
  items_.insert(items_.begin() + at, Item{s, nullptr});
  ++changes_;
  return at;
}

bool TStringList::Find(std::string_view s, int& index) const {
  // Lower bound; with duplicates accepted it lands on the first equal one.
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].s, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Without accepted duplicates one match is enough: hi is already mid - 1, so this ends the
        // loop with the index on the match.
        if (Duplicates != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  // Without a match this is where s belongs: searching b in a, c moves lo to 1, then hi to 0, and
  // the index is 1.
  index = lo;
  return found;
}

void TStringList::Sort() {
  // The stable sort keeps lines that compare equal, such as those differing only in case, in their
  // earlier order.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.s, b.s) < 0;
  });
  ++changes_;
}

void TStringList::SetSorted(bool value) {
  // Turning sorting on keeps duplicates that are already present; turning it off leaves the lines
  // in their sorted order.
  if (value && !sorted_) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  caseSensitive_ = value;
  // The comparison has just changed, so a sorted list is put in the new order before Find searches
  // it again.
  if (sorted_) Sort();
}

}  // namespace rtl
