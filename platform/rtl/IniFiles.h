#pragma once
// Ini files of sections and keys. Sections and keys are found without regard
// to letter case; writing changes only the line it must and keeps the rest
// of the file (comments, blank lines, order) as it was. The file is replaced
// in one step (see ReplaceFileAtomically): a write that fails leaves the old
// file whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

namespace rtl {

/// The common face of both kinds of ini file. The file name is a path of the
/// system (drive letters are mapped, see Paths.h).
class TCustomIniFile {
 public:
  explicit TCustomIniFile(std::string fileName);
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  /// The value, or `def` when the key is absent (a key with an empty value gives "").
  std::string ReadString(std::string_view section, std::string_view ident,
                         const std::string& def);
  /// Raises EIniFileException "Unable to write to <file>" when the file cannot
  /// be written; the file keeps what it held.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  /// Decimal or hexadecimal ($1F, 0x1F); anything else gives `def`.
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def);
  void WriteInteger(std::string_view section, std::string_view ident, int32_t value);
  /// An integer: 0 is false, any other true; no integer gives `def`.
  bool ReadBool(std::string_view section, std::string_view ident, bool def);
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  void ReadSections(TStrings& out);
  void ReadSection(std::string_view section, TStrings& out);
  /// name=value lines of the section.
  void ReadSectionValues(std::string_view section, TStrings& out);
  /// True when the section holds at least one key, as the original.
  bool SectionExists(std::string_view section);
  bool ValueExists(std::string_view section, std::string_view ident);
  void DeleteKey(std::string_view section, std::string_view ident);
  void EraseSection(std::string_view section);
  /// Writes pending changes (TMemIniFile); TIniFile writes at once.
  virtual void UpdateFile() = 0;

 protected:
  /// Called before every read: TIniFile reads the file afresh.
  virtual void BeforeRead() {}
  void Load();
  /// Writes the lines under the folder's lock.
  void Save();

  bool stripQuotes_ = false;
  /// Every change reads the file and writes it back at once (TIniFile).
  bool writeThrough_ = false;

 private:
  class Change;
  void WriteOut();
  struct KeyLine {
    size_t line;
    std::string key, value;
  };
  int FindSection(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  bool ParseKey(size_t line, KeyLine& out) const;
  std::vector<KeyLine> Keys(std::string_view section) const;
  std::string Value(const KeyLine& k) const;

  std::string fileName_;
  std::vector<std::string> lines_;
  std::string lineBreak_ = "\r\n";
  bool unreadable_ = false;
};

/// Reads the file at every call and writes it at every change, as the
/// original's profile routines: other programs' changes are seen at once.
/// A value in matching quotes is read without them. Writing creates the
/// file, and its folder, when missing.
/// A change reads the file, changes the line and writes the file back under
/// a lock, so that programs changing one file at once each keep their change.
class TIniFile : public TCustomIniFile {
 public:
  explicit TIniFile(std::string fileName);
  void UpdateFile() override {}

 protected:
  void BeforeRead() override { Load(); }
};

/// Reads the file once; changes stay in memory until UpdateFile.
class TMemIniFile : public TCustomIniFile {
 public:
  explicit TMemIniFile(std::string fileName);
  void UpdateFile() override { Save(); }
};

}  // namespace rtl
