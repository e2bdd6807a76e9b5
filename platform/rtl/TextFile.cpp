#include "platform/rtl/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Paths.h"

namespace rtl {

namespace {

// The original's input-output codes and texts; an OS error without a code of
// its own there keeps its number and the system's text.
[[noreturn]] void InOutError(int code) {
  const char* text = nullptr;
  switch (code) {
    case 2: text = "File not found"; break;
    case 3: text = "Path not found"; break;
    case 4: text = "Too many open files"; break;
    case 5: text = "File access denied"; break;
    case 100: text = "Read beyond end of file"; break;
    case 101: text = "Disk full"; break;
    case 102: text = "File not assigned"; break;
    case 103: text = "File not open"; break;
    case 104: text = "File not open for input"; break;
    case 105: text = "File not open for output"; break;
    default: break;
  }
  throw EInOutError(text ? text : std::strerror(code), code);
}

int CodeOfErrno(int err, const std::string& localPath) {
  switch (err) {
    case ENOENT: {
      // A missing folder on the way is "path not found", a missing file "file not found".
      const auto parent = std::filesystem::path(localPath).parent_path();
      std::error_code ec;
      return (parent.empty() || std::filesystem::is_directory(parent, ec)) ? 2 : 3;
    }
    case ENOTDIR: return 3;
    case EACCES: case EPERM: case EROFS: case EISDIR: return 5;
    case EMFILE: case ENFILE: return 4;
    case ENOSPC: case EDQUOT: return 101;
    default: return err;
  }
}

}  // namespace

TextFile::~TextFile() {
  if (file_) std::fclose(file_);
}

void TextFile::Assign(std::string_view fileName) {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    mode_ = Mode::closed;
  }
  name_ = std::string(fileName);
  assigned_ = true;
}

void TextFile::Open(const char* how, Mode mode, bool mustExist) {
  if (!assigned_) InOutError(102);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    mode_ = Mode::closed;
  }
  const std::string path = MapPath(name_);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) InOutError(5);
  if (mustExist && ::stat(path.c_str(), &st) != 0) InOutError(CodeOfErrno(errno, path));
  // A file written is never written through a symbolic link at its name: in
  // a folder others can write to (the payroll's work folder), a link left at
  // a name known beforehand would have a run empty or fill the link's target,
  // any file its user may write.
  const bool output = mode == Mode::output;
  int flags = O_CLOEXEC;
  if (!output) flags |= O_RDONLY;
  else flags |= O_WRONLY | O_CREAT | O_NOFOLLOW | (how[0] == 'a' ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) InOutError(errno == ELOOP && output ? 5 : CodeOfErrno(errno, path));
  FILE* f = ::fdopen(fd, how);
  if (!f) {
    const int err = errno;
    ::close(fd);
    InOutError(CodeOfErrno(err, path));
  }
  // Shared, never waiting: it only has to make an exclusive open fail.
  (void)::flock(::fileno(f), LOCK_SH | LOCK_NB);
  file_ = f;
  mode_ = mode;
}

void TextFile::Rewrite() { Open("wb", Mode::output, false); }
void TextFile::Append() { Open("ab", Mode::output, true); }
void TextFile::Reset() { Open("rb", Mode::input, true); }

void TextFile::CheckOutput() const {
  if (!file_) InOutError(103);
  if (mode_ != Mode::output) InOutError(105);
}

void TextFile::CheckInput() const {
  if (!file_) InOutError(103);
  if (mode_ != Mode::input) InOutError(104);
}

void TextFile::Write(std::string_view text) {
  CheckOutput();
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
    InOutError(CodeOfErrno(errno, name_));
}

void TextFile::WriteLn(std::string_view text) {
  Write(text);
  Write(sLineBreak);
  // Each line reaches the file at once, so a failure shows at its own write
  // and other readers (and a crash) find every line written so far.
  if (std::fflush(file_) != 0) InOutError(CodeOfErrno(errno, name_));
}

std::string TextFile::ReadLn() {
  CheckInput();
  std::string line;
  int c;
  while ((c = std::fgetc(file_)) != EOF) {
    if (c == '\n') break;
    if (c == '\r') {
      const int next = std::fgetc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      break;
    }
    line += static_cast<char>(c);
  }
  if (std::ferror(file_)) InOutError(CodeOfErrno(errno, name_));
  return line;
}

bool TextFile::Eof() {
  CheckInput();
  const int c = std::fgetc(file_);
  if (c == EOF) return true;
  std::ungetc(c, file_);
  return false;
}

void TextFile::Close() {
  if (!file_) InOutError(103);
  FILE* f = file_;
  file_ = nullptr;
  mode_ = Mode::closed;
  // Buffered data reaches the disk here: a full disk shows now.
  if (std::fclose(f) != 0) InOutError(CodeOfErrno(errno, name_));
}

void AssignFile(TextFile& f, std::string_view fileName) { f.Assign(fileName); }
void Rewrite(TextFile& f) { f.Rewrite(); }
void Append(TextFile& f) { f.Append(); }
void Reset(TextFile& f) { f.Reset(); }
void Write(TextFile& f, std::string_view text) { f.Write(text); }
void WriteLn(TextFile& f, std::string_view text) { f.WriteLn(text); }
void ReadLn(TextFile& f, std::string& line) { line = f.ReadLn(); }
bool Eof(TextFile& f) { return f.Eof(); }
void CloseFile(TextFile& f) { f.Close(); }

}  // namespace rtl
