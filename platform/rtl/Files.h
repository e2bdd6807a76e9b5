#pragma once
// Whole-file reads and writes on local paths, and the exclusive open that
// stands in for the original's unshared open.
#include <string>
#include <string_view>

namespace rtl {

/// Reads a regular file whole; false (and `out` empty) when it cannot.
bool ReadWholeFile(const std::string& localPath, std::string& out);
/// Replaces a file's contents (creating it with mode 0666 less the umask);
/// false when it cannot be written completely.
bool WriteWholeFile(const std::string& localPath, std::string_view data);

/// An open file held with an exclusive lock; closed (and the lock let go)
/// when the object goes.
class TExclusiveFile {
 public:
  TExclusiveFile() = default;
  explicit TExclusiveFile(int fd) : fd_(fd) {}
  ~TExclusiveFile() { Close(); }
  TExclusiveFile(TExclusiveFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TExclusiveFile& operator=(TExclusiveFile&& other) noexcept;
  TExclusiveFile(const TExclusiveFile&) = delete;
  TExclusiveFile& operator=(const TExclusiveFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return IsOpen(); }
  int Handle() const { return fd_; }
  void Close();

 private:
  int fd_ = -1;
};

/// Opens an existing file (a path of the system, mapped first) for reading
/// and writing and takes an exclusive advisory lock without waiting. This
/// platform has no share modes: the lock stands in for the original's
/// unshared open, so it fails while anybody who locks (this runtime's text
/// files do) holds the file, in this process or another. Not open when the
/// file is missing, cannot be opened, or is held.
TExclusiveFile TryOpenExclusive(std::string_view fileName);

}  // namespace rtl
