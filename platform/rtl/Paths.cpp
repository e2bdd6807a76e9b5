#include "platform/rtl/Paths.h"

#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace rtl {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string HomeFolder() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsDrivePath(std::string_view p) { return p.size() >= 2 && IsDriveLetter(p[0]) && p[1] == ':'; }

// The real name of `name` inside `dir`: the exact name when it exists,
// otherwise the first entry (in name order) equal to it without regard to
// letter case; empty when there is none.
std::string FindEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  if (::lstat((dir + "/" + name).c_str(), &st) == 0) return name;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return {};
  const std::string want = AnsiUpperCase(name);
  std::string best;
  for (const auto& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (AnsiUpperCase(candidate) == want && (best.empty() || candidate < best))
      best = std::move(candidate);
  }
  return best;
}

}  // namespace

std::string InstallationRoot() {
  return EnvOr("ZEN_ROOT", HomeFolder() + "/.local/share/zenvar");
}

std::string DriveRoot(char letter) {
  const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  const char lower = static_cast<char>(upper + 32);
  const std::string var = std::string("ZEN_DRIVE_") + upper;
  return EnvOr(var.c_str(), InstallationRoot() + "/drives/" + lower);
}

std::string MapPath(std::string_view path) {
  if (!IsDrivePath(path)) {
    std::string r(path);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
  }
  std::string root = DriveRoot(path[0]);
  while (root.size() > 1 && root.back() == '/') root.pop_back();

  std::vector<std::string> parts;
  std::string_view rest = path.substr(2);
  size_t p = 0;
  while (p <= rest.size()) {
    size_t q = p;
    while (q < rest.size() && rest[q] != '\\' && rest[q] != '/') ++q;
    std::string part(rest.substr(p, q - p));
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // the drive root is as high as it goes
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    p = q + 1;
  }

  std::string r = root;
  bool resolving = true;  // below a missing folder nothing can match
  for (const auto& part : parts) {
    std::string real;
    if (resolving) {
      real = FindEntry(r, part);
      if (real.empty()) resolving = false;
    }
    r += '/';
    r += real.empty() ? part : real;
  }
  const bool trailing = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
  if (trailing && r.back() != '/') r += '/';
  return r;
}

bool FileExists(std::string_view fileName) {
  struct stat st;
  return ::stat(MapPath(fileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view dir) {
  struct stat st;
  return ::stat(MapPath(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(std::string_view dir) {
  if (dir.empty()) return false;
  const std::string local = MapPath(dir);
  std::error_code ec;
  fs::create_directories(local, ec);
  return fs::is_directory(local, ec);
}

bool CreateDir(std::string_view dir) { return ::mkdir(MapPath(dir).c_str(), 0777) == 0; }

bool DeleteFile(std::string_view fileName) {
  const std::string local = MapPath(fileName);
  struct stat st;
  // Folders are not files: the original refuses them too.
  if (::lstat(local.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(local.c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
  const std::string from = MapPath(oldName), to = MapPath(newName);
  // Never replace an existing file: rename(2) would, the original does not.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: check, then rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace rtl
