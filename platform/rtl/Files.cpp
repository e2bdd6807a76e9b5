#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/rtl/Paths.h"

namespace rtl {

namespace {

std::string FolderOf(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& localPath, std::string& out) {
  out.clear();
  // Not waiting at the open: a named pipe (or a device) left at the name by
  // whoever can write the folder would hold the reader there for ever. Only
  // a regular file is read, and then as one.
  const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) err = errno;
  else if (!S_ISREG(st.st_mode)) err = EINVAL;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
  if (err != 0) {
    ::close(fd);
    errno = err;
    return false;
  }
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      out.clear();
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteWholeFile(const std::string& localPath, std::string_view data) {
  // A file (or none yet) is replaced in one step, so that a write that fails
  // part-way (a full disk) leaves what the person chose to overwrite whole;
  // anything else (a device) can only be written where it is.
  struct stat st;
  if (::stat(localPath.c_str(), &st) != 0 || S_ISREG(st.st_mode))
    return ReplaceFileAtomically(localPath, data, 0666, false);
  const int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, data);
  return ::close(fd) == 0 && written;
}

bool ReplaceFileAtomically(const std::string& localPath, std::string_view data,
                           unsigned createMode, bool forceMode) {
  namespace fs = std::filesystem;
  std::string target = localPath;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real.string();
  }
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;

  const std::string dir = FolderOf(target);
  const std::string base = fs::path(target).filename().string();
  // A name of our own beside the file: the rename must not cross a file system.
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) +
           ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode & 07777);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  if (existed) {
    // Whoever could read the old file reads the new one, and nobody else.
    // Only root may give a file away; anybody else's new file stays theirs.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
    if (!forceMode) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  }
  if (forceMode) ok = ::fchmod(fd, createMode & 07777) == 0;
  ok = ok && WriteAll(fd, data) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    (void)::fsync(d);
    ::close(d);
  }
  return true;
}

TFolderLock::TFolderLock(const std::string& localPath) {
  fd_ = ::open(FolderOf(localPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    Release();
    return;
  }
}

TFolderLock& TFolderLock::operator=(TFolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void TFolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TExclusiveFile& TExclusiveFile::operator=(TExclusiveFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void TExclusiveFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TExclusiveFile TryOpenExclusive(std::string_view fileName) {
  const std::string path = MapPath(fileName);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // existing files only
  if (fd < 0) return TExclusiveFile();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return TExclusiveFile();
  }
  return TExclusiveFile(fd);
}

}  // namespace rtl
