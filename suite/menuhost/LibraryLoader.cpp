/*
 * Turns a Windows library name into a shared object file and opens it with dlopen, going through
 * the search folders in order until one load succeeds. The handles are plain dlopen handles, which
 * symbol lookup and release pass straight on to dlsym and dlclose.
 */
#include "suite/menuhost/LibraryLoader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace menuhost {

namespace {

std::vector<std::string> SearchFolders() {
  std::vector<std::string> dirs;
  if (const char* v = std::getenv("ZEN_LIBRARY_PATH"); v && *v) {
    const std::string list = v;
    size_t p = 0;
    while (p <= list.size()) {
      size_t q = list.find(':', p);
      if (q == std::string::npos) q = list.size();
      // Empty entries are dropped: "/a::/b" gives /a and /b.
      if (q > p) dirs.push_back(list.substr(p, q - p));
      p = q + 1;
    }
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // A program at /opt/x/bin/menu adds /opt/x/bin and then /opt/x/lib.
    dirs.push_back(exe.parent_path().string());
    dirs.push_back((exe.parent_path().parent_path() / "lib").string());
  }
  return dirs;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void* LoadLibrary(const std::string& name) {
  if (name.empty()) return nullptr;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return dlopen(rtl::MapPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  std::string base = name;
  if (rtl::SameText(rtl::ExtractFileExt(base), ".dll")) base = rtl::ChangeFileExt(base, "");
  for (const std::string& dir : SearchFolders()) {
    for (const std::string& file : {"lib" + base + ".so", base + ".so"}) {
      const std::string path = dir + "/" + file;
      if (!IsFile(path)) continue;
      // A file that exists but does not load does not end the search; the next name or folder is
      // tried.
      if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
  }
  return nullptr;
}

void* GetProcAddress(void* library, const std::string& name) {
  return library ? dlsym(library, name.c_str()) : nullptr;
}

void FreeLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace menuhost
