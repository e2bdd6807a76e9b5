#include "platform/report/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/report/Layout.h"

namespace report {

TfrxOutputFile::TfrxOutputFile(const std::string& fileName, const char* what) : name_(fileName), what_(what) {
  // Never written through a link at its name (the name may be in a folder
  // others can write to); a file of that name is replaced in place.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) Fail(errno);
  f_ = ::fdopen(fd, "wb");
  if (!f_) {
    const int err = errno;
    ::close(fd);
    Fail(err);
  }
  buffer_.resize(1 << 20);
  std::setvbuf(f_, buffer_.data(), _IOFBF, buffer_.size());
}

TfrxOutputFile::~TfrxOutputFile() { Discard(); }

void TfrxOutputFile::Write(const char* data, size_t n) {
  if (err_ || n == 0) return;
  errno = 0;
  if (std::fwrite(data, 1, n, f_) != n) err_ = errno ? errno : EIO;
}

void TfrxOutputFile::Finish() {
  if (!f_) return;
  errno = 0;
  if (!err_ && std::fflush(f_) != 0) err_ = errno ? errno : EIO;
  std::FILE* f = f_;
  f_ = nullptr;
  errno = 0;
  if (std::fclose(f) != 0 && !err_) err_ = errno ? errno : EIO;
  if (err_) {
    std::remove(name_.c_str());
    Fail(err_);
  }
}

void TfrxOutputFile::Discard() {
  if (!f_) return;
  std::fclose(f_);
  f_ = nullptr;
  std::remove(name_.c_str());
}

void TfrxOutputFile::Fail(int err) {
  throw EReportError(std::string("cannot write the ") + what_ + " file '" + name_ + "': " + std::strerror(err));
}

}  // namespace report
