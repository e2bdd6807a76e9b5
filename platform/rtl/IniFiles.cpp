/*
 * Keeps an INI file as its list of text lines and answers each query by scanning them, so
 * comments, blank lines and order survive a change. A lookup finds the section's header, then its
 * end, and parses the key lines between. The changing methods each open a Change first, which for
 * a write-through object locks the folder and reloads the lines, and call Done to write them back.
 * Without write-through, edits stay in memory until Save. A file that exists but could not be read
 * marks the object, and writing then throws.
 */
#include "platform/rtl/IniFiles.h"

#include <sys/stat.h>

#include <climits>
#include <filesystem>

#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

// Names match without regard to case; the length test comes first and spares the conversions when
// it fails.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiUpperCase(a) == AnsiUpperCase(b);
}

// "[name]" (blanks around allowed); false for any other line.
bool ParseHeader(const std::string& line, std::string& name) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  // Text behind the ']' is passed over, and a header without one runs to the line's end: both "[
  // Main ] x" and "[Main" give "Main".
  name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// Accepts a sign, then decimal digits or hexadecimal ones after "$" or "0x". On failure `out` is
// left untouched.
bool ParseInt32(std::string s, int32_t& out) {
  s = Trim(s);
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A lone sign or prefix, like an empty text, is no number.
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    // Checking after each digit keeps v far from overflowing 64 bits. The decimal limit is one
    // above INT32_MAX so that "-2147483648" gets through; the test after the sign is applied
    // refuses the positive 2147483648.
    if (v > (base == 16 ? int64_t{UINT32_MAX} : int64_t{INT32_MAX} + 1)) return false;
  }
  if (base == 16) {
    // Hexadecimal is the bit pattern of a 32-bit integer ($FFFFFFFF is -1).
    v = static_cast<int32_t>(static_cast<uint32_t>(v));
    out = static_cast<int32_t>(neg ? -v : v);
    return true;
  }
  if (neg) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

// One change of the lines: for a file written through, the file is read
// afresh and written back under the folder's lock, which is held from the
// read to the rename.
class TCustomIniFile::Change {
 public:
  // The folder must exist before it can be locked, and the load must come after the lock, or
  // another writer's change made in between would be lost. Line indexes found before this point no
  // longer hold for a write-through file.
  explicit Change(TCustomIniFile& file) : file_(file) {
    if (!file_.writeThrough_) return;
    const std::string path = MapPath(file_.fileName_);
    const auto parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    lock_ = TFolderLock(path);
    file_.Load();
  }
  // Nothing is written unless this is called, so a method that finds nothing to change just
  // returns. If the write throws, the lock is still released as the object goes.
  void Done() {
    if (file_.writeThrough_) file_.WriteOut();
  }

 private:
  TCustomIniFile& file_;
  TFolderLock lock_;
};

TCustomIniFile::TCustomIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

void TCustomIniFile::Load() {
  lines_.clear();
  // Stands for a missing file and for one without any '\n'.
  lineBreak_ = "\r\n";
  std::string data;
  const std::string path = MapPath(fileName_);
  unreadable_ = false;
  if (!ReadWholeFile(path, data)) {
    // A missing file reads as empty; one that is there but cannot be read
    // must not be replaced by what little we would write.
    struct stat st;
    unreadable_ = ::stat(path.c_str(), &st) == 0;
    return;
  }
  // A byte order mark left in place would keep a header on the first line from being recognised.
  if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  // Keep the file's own line break when it is written back.
  if (const size_t lf = data.find('\n'); lf != std::string::npos && (lf == 0 || data[lf - 1] != '\r'))
    lineBreak_ = "\n";
  size_t p = 0;
  while (p < data.size()) {
    const size_t start = p;
    while (p < data.size() && data[p] != '\r' && data[p] != '\n') ++p;
    // "\r\n", "\n" and "\r" each end one line, and a break at the end of the file adds no empty
    // line.
    lines_.emplace_back(data, start, p - start);
    if (p < data.size() && data[p] == '\r') ++p;
    if (p < data.size() && data[p] == '\n') ++p;
  }
}

// Writes the lines as they are in memory without reloading, so changes others made to the file
// since the load are replaced.
void TCustomIniFile::Save() {
  const std::string path = MapPath(fileName_);
  const auto parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  TFolderLock lock(path);
  WriteOut();
}

// Takes no lock, since both callers hold the folder's already and those locks do not nest.
void TCustomIniFile::WriteOut() {
  if (unreadable_) throw EIniFileException("Unable to write to " + fileName_);
  std::string data;
  for (const auto& l : lines_) {
    data += l;
    data += lineBreak_;
  }
  if (!ReplaceFileAtomically(MapPath(fileName_), data))
    throw EIniFileException("Unable to write to " + fileName_);
}

// The first header of that name wins; a later section of the same name is not looked at.
int TCustomIniFile::FindSection(std::string_view section) const {
  std::string name;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (ParseHeader(lines_[i], name) && SameName(name, section)) return static_cast<int>(i);
  return -1;
}

// Index just past the section's last line: the next header, or the line count for the last
// section.
size_t TCustomIniFile::SectionEnd(size_t header) const {
  std::string name;
  size_t i = header + 1;
  while (i < lines_.size() && !ParseHeader(lines_[i], name)) ++i;
  return i;
}

bool TCustomIniFile::ParseKey(size_t line, KeyLine& out) const {
  const std::string& l = lines_[line];
  const std::string t = TrimLeft(l);
  if (t.empty() || t[0] == ';') return false;
  // The first '=' divides the line, so "a=b=c" has key "a" and value "b=c".
  const size_t eq = l.find('=');
  if (eq == std::string::npos) return false;
  out.line = line;
  out.key = Trim(std::string_view(l).substr(0, eq));
  out.value = Trim(std::string_view(l).substr(eq + 1));
  return !out.key.empty();
}

// The result holds copies, but each `line` is an index into lines_ and is stale once a line is
// inserted or erased.
std::vector<TCustomIniFile::KeyLine> TCustomIniFile::Keys(std::string_view section) const {
  std::vector<KeyLine> keys;
  const int h = FindSection(section);
  if (h < 0) return keys;
  const size_t end = SectionEnd(static_cast<size_t>(h));
  for (size_t i = static_cast<size_t>(h) + 1; i < end; ++i) {
    KeyLine k;
    if (ParseKey(i, k)) keys.push_back(std::move(k));
  }
  return keys;
}

std::string TCustomIniFile::Value(const KeyLine& k) const {
  const std::string& v = k.value;
  // One matching pair of quotes comes off; the size test keeps a lone quote from counting as both
  // ends.
  if (stripQuotes_ && v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

std::string TCustomIniFile::ReadString(std::string_view section, std::string_view ident,
                                       const std::string& def) {
  BeforeRead();
  for (const auto& k : Keys(section))
    if (SameName(k.key, ident)) return Value(k);
  return def;
}

void TCustomIniFile::WriteString(std::string_view section, std::string_view ident,
                                 std::string_view value) {
  Change change(*this);
  const std::string line = std::string(ident) + "=" + std::string(value);
  const int h = FindSection(section);
  if (h < 0) {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(line);
  } else {
    bool done = false;
    for (const auto& k : Keys(section)) {
      if (SameName(k.key, ident)) {
        // The key keeps the spelling it has in the file, but blanks around '=' go: "Name = x"
        // becomes "Name=y".
        lines_[k.line] = k.key + "=" + std::string(value);
        done = true;
        break;
      }
    }
    if (!done) {
      // After the section's last non-blank line, so blank separators stay.
      size_t at = SectionEnd(static_cast<size_t>(h));
      while (at > static_cast<size_t>(h) + 1 && Trim(lines_[at - 1]).empty()) --at;
      // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, the new line goes
      // in at 2.
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
    }
  }
  change.Done();
}

int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t def) {
  int32_t v;
  // A missing key reads as "", which does not parse, so absent and malformed values both give
  // `def`.
  return ParseInt32(ReadString(section, ident, ""), v) ? v : def;
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
  WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
  // Only numbers count: any non-zero one is true, while a word such as "yes" gives `def`.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TCustomIniFile::ReadSections(TStrings& out) {
  BeforeRead();
  out.BeginUpdate();
  out.Clear();
  std::string name;
  for (const auto& l : lines_) {
    if (!ParseHeader(l, name)) continue;
    bool seen = false;
    // A repeated section is listed once, in its first spelling.
    for (int i = 0; i < out.Count() && !seen; ++i) seen = SameName(out.Get(i), name);
    if (!seen) out.Add(name);
  }
  out.EndUpdate();
}

void TCustomIniFile::ReadSection(std::string_view section, TStrings& out) {
  BeforeRead();
  out.BeginUpdate();
  out.Clear();
  for (const auto& k : Keys(section)) out.Add(k.key);
  out.EndUpdate();
}

void TCustomIniFile::ReadSectionValues(std::string_view section, TStrings& out) {
  BeforeRead();
  out.BeginUpdate();
  out.Clear();
  for (const auto& k : Keys(section)) out.Add(k.key + "=" + Value(k));
  out.EndUpdate();
}

// A header with no key lines under it does not count as existing.
bool TCustomIniFile::SectionExists(std::string_view section) {
  BeforeRead();
  return !Keys(section).empty();
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident) {
  BeforeRead();
  for (const auto& k : Keys(section))
    if (SameName(k.key, ident)) return true;
  return false;
}

void TCustomIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Change change(*this);
  for (const auto& k : Keys(section)) {
    if (SameName(k.key, ident)) {
      // The loop must end here, because the erase shifts the indexes of the remaining keys.
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k.line));
      change.Done();
      return;
    }
  }
}

void TCustomIniFile::EraseSection(std::string_view section) {
  Change change(*this);
  const int h = FindSection(section);
  if (h < 0) return;
  const size_t end = SectionEnd(static_cast<size_t>(h));
  // Comments and blank lines up to the next header go with the section.
  lines_.erase(lines_.begin() + h, lines_.begin() + static_cast<std::ptrdiff_t>(end));
  change.Done();
}

TIniFile::TIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {
  stripQuotes_ = true;
  writeThrough_ = true;
}

// Reads the file at once; a missing one starts the object empty.
TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) { Load(); }

}  // namespace rtl
