#include "suite/params/ZOpParams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os/System.h"
#include "platform/rtl/Paths.h"

namespace {

std::string Folder(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// A token is trusted only from a regular file of this user that nobody else
// could have written.
bool Trusted(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 022) == 0;
}

std::string ReadToken() {
  const int fd = open(ParamsFile().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  if (Trusted(fd)) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

void WriteToken(const std::string& text) {
  const std::string file = ParamsFile();
  if (text.empty()) {
    unlink(file.c_str());
    return;
  }
  const std::string dir = Folder(file);
  if (mkdir(dir.c_str(), 0700) != 0 && errno == ENOENT) {
    rtl::ForceDirectories(dir);
    chmod(dir.c_str(), 0700);
  }
  // A fresh file each time: whatever stood at the name before (a link, a file
  // someone else made readable) is not written through.
  unlink(file.c_str());
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  fchmod(fd, 0600);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

std::string ParamsFile() {
  if (const char* v = std::getenv("ZEN_PARAMS"); v && *v) return v;
  std::string user = os::UserName();
  if (user.empty()) user = std::to_string(geteuid());
  return rtl::InstallationRoot() + "/params/" + user + ".token";
}

extern "C" {

rtl::BSTR GetParams() { return rtl::SysAllocStringUtf8(ReadToken()); }

void SetParams(rtl::BSTR value) { WriteToken(rtl::BstrToUtf8(value)); }

}  // extern "C"
