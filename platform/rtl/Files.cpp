#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/Paths.h"

namespace rtl {

bool ReadWholeFile(const std::string& localPath, std::string& out) {
  out.clear();
  const int fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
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
  const int fd = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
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
