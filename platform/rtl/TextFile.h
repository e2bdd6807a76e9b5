#pragma once
// Text files as the original's run time has them: assign a name, open for
// writing (Rewrite), appending (Append) or reading (Reset), write and read
// lines, close. Every failure raises EInOutError with the error's code, as
// the original does with its input-output checks on.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

namespace rtl {

/// One text file variable. The name is a path of the system (drive letters
/// are mapped, see Paths.h). Lines are written with CR LF; reading accepts
/// CR LF, LF or a lone CR. While open the file is held with a shared lock,
/// so that TryOpenExclusive sees it as in use.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  /// Names the file; closes it first when open.
  void Assign(std::string_view fileName);
  /// Creates or empties the file for writing. Code 3 when its folder is missing.
  void Rewrite();
  /// Opens an existing file for writing at its end. Code 2 when it is missing.
  void Append();
  /// Opens an existing file for reading. Code 2 when it is missing.
  void Reset();
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  /// The next line without its line break; "" at the end of the file.
  std::string ReadLn();
  bool Eof();
  /// Code 103 "File not open" when it is not open.
  void Close();

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& FileName() const { return name_; }

 private:
  enum class Mode { closed, input, output };
  void Open(const char* how, Mode mode, bool mustExist);
  void CheckOutput() const;
  void CheckInput() const;
  std::string name_;
  bool assigned_ = false;
  FILE* file_ = nullptr;
  Mode mode_ = Mode::closed;
};

void AssignFile(TextFile& f, std::string_view fileName);
void Rewrite(TextFile& f);
void Append(TextFile& f);
void Reset(TextFile& f);
void Write(TextFile& f, std::string_view text);
void WriteLn(TextFile& f, std::string_view text = {});
void ReadLn(TextFile& f, std::string& line);
bool Eof(TextFile& f);
void CloseFile(TextFile& f);

}  // namespace rtl
