#pragma once
// String lists: the abstract TStrings (what controls' line lists offer) and
// the stored TStringList, with the original's text, comma text and
// name=value rules.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace rtl {

/// The original platform's line break, used by string lists and text files.
inline constexpr const char* sLineBreak = "\r\n";

enum class TDuplicates { dupIgnore, dupAccept, dupError };

/// An ordered list of strings, each with an optional object pointer that
/// the list does not own. Derived classes supply the storage.
class TStrings {
 public:
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  /// Raises EStringListError "List index out of bounds (%d)".
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s) = 0;
  virtual void* GetObject(int index) const = 0;
  virtual void PutObject(int index, void* obj) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  /// Position of `s`, -1 when absent; without regard to ASCII case.
  virtual int IndexOf(std::string_view s) const;
  /// Adds at the end (a sorted list inserts in order) and returns the index.
  virtual int Add(const std::string& s);

  int AddObject(const std::string& s, void* obj);
  void InsertObject(int index, const std::string& s, void* obj);
  void AddStrings(const TStrings& other);
  void Assign(const TStrings& other);
  int IndexOfObject(const void* obj) const;
  void Move(int from, int to);
  void Exchange(int a, int b);

  std::string operator[](int index) const { return Get(index); }
  std::string Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::string& s) { Put(index, s); }
  void* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, void* obj) { PutObject(index, obj); }

  // --- name=value lines (the first '=' divides) ---------------------------
  /// Index of the line whose name is `name` (ASCII case ignored), -1 when none.
  int IndexOfName(std::string_view name) const;
  /// The name of line `index`; empty when the line has no '='.
  std::string Names(int index) const;
  /// The value after the name, empty when no line has that name.
  std::string Values(std::string_view name) const;
  /// Sets the value of `name`; an empty value deletes the line.
  void SetValues(std::string_view name, const std::string& value);
  std::string ValueFromIndex(int index) const;

  // --- whole-list texts ----------------------------------------------------
  /// The lines, each followed by LineBreak.
  std::string Text() const;
  /// Splits at CR LF, LF or a lone CR; a final line break ends the last line.
  void SetText(std::string_view text);
  /// Delimited text with ',' as delimiter and '"' as quote, whatever the
  /// list's own Delimiter and QuoteChar.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  /// Fields joined by Delimiter; a field holding blanks, the delimiter or
  /// the quote char is written quoted with its quote chars doubled.
  std::string DelimitedText() const;
  /// Reads fields: a quoted field may hold anything; an unquoted one ends at
  /// the delimiter or (unless StrictDelimiter) at a blank (code 32 and below).
  void SetDelimitedText(std::string_view text);

  void LoadFromFile(const std::string& fileName);  ///< UTF-8; EFOpenError when it cannot be read
  void SaveToFile(const std::string& fileName) const;  ///< UTF-8; EFCreateError when it cannot be written

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() {
    if (updateCount_ > 0) --updateCount_;
  }

  char Delimiter = ',';
  char QuoteChar = '"';
  char NameValueSeparator = '=';
  bool StrictDelimiter = false;
  std::string LineBreak = sLineBreak;

 protected:
  [[noreturn]] static void IndexError(int index);
  /// Compares two entries as the list's sorting and look-ups do.
  virtual int CompareStrings(std::string_view a, std::string_view b) const;

 private:
  std::string DelimitedWith(char delimiter, char quote) const;
  void SetDelimitedWith(std::string_view text, char delimiter, char quote);
  int updateCount_ = 0;
};

/// A TStrings that stores its lines; optionally kept sorted.
class TStringList : public TStrings {
 public:
  TStringList() = default;
  TStringList(const TStringList& other);
  TStringList& operator=(const TStringList& other);

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* obj) override;
  /// Raises EStringListError "Operation not allowed on sorted list" when sorted.
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override {
    items_.clear();
    ++changes_;
  }
  int IndexOf(std::string_view s) const override;
  int Add(const std::string& s) override;

  /// Binary search of a sorted list; true when found, `index` the place.
  bool Find(std::string_view s, int& index) const;
  void Sort();

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);
  /// What Add does with a string a sorted list already holds.
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  /// Grows with every change of the lines (not of their objects): whoever
  /// keeps something made of the lines knows when to make it again.
  uint64_t Changes() const { return changes_; }

 protected:
  int CompareStrings(std::string_view a, std::string_view b) const override;

 private:
  struct Item {
    std::string s;
    void* obj = nullptr;
  };
  void Check(int index) const;
  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  uint64_t changes_ = 0;
};

}  // namespace rtl
