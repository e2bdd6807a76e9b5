#pragma once
// Whole-file reads and writes on local paths, and the exclusive open that
// stands in for the original's unshared open.
#include <string>
#include <string_view>

namespace rtl {

/// Reads a regular file whole; false (and `out` empty) when it cannot.
bool ReadWholeFile(const std::string& localPath, std::string& out);
/// Replaces a file's contents (creating it with mode 0666 less the umask);
/// false when it cannot be written completely. A regular file, or one not
/// there yet, is replaced as ReplaceFileAtomically does, so a failed write
/// leaves the old contents whole; a device is written in place.
bool WriteWholeFile(const std::string& localPath, std::string_view data);

/// Replaces a file's contents in one step: the data goes to a new file in the
/// same folder, which is flushed to the disk and then renamed over the old
/// one. A reader sees the old contents or the new, never a part of either,
/// and a write that fails (a full disk, a file size limit) leaves the old
/// file whole. The new file keeps the old one's permissions and owner; a
/// file that was not there gets `createMode` less the umask (with
/// `forceMode`, every new file gets `createMode` exactly). A symbolic link
/// stays a link: the file it names is replaced. False when it cannot; the
/// old file is then as it was.
bool ReplaceFileAtomically(const std::string& localPath, std::string_view data,
                           unsigned createMode = 0666, bool forceMode = false);

/// An exclusive lock held on the folder of a file, for a read-change-write
/// of a file that ReplaceFileAtomically writes: a lock on the file itself
/// would stay with the old file that the rename takes away, so two writers
/// could each change a copy of their own. The folder stays. Waits for the
/// lock; not locked when the folder cannot be opened (the write that
/// follows then fails on its own). Locks of one process on one folder do
/// not nest: take one at a time.
class TFolderLock {
 public:
  TFolderLock() = default;
  /// Locks the folder that holds `localPath`.
  explicit TFolderLock(const std::string& localPath);
  ~TFolderLock() { Release(); }
  TFolderLock(TFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TFolderLock& operator=(TFolderLock&& other) noexcept;
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  bool Locked() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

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
