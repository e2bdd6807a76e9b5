/*
 * Loads shared objects under their Windows names and looks up symbols in them. A name with a
 * folder in it goes straight to dlopen after mapping; a bare name loses its .dll extension and is
 * tried under two file names in each folder SearchFolders lists. The handle is dlopen's own, so
 * GetProcAddress and FreeLibrary pass it on after a null check.
 */
#include "platform/os/DynLib.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace os {

namespace {

std::vector<std::string> SearchFolders() {
  std::vector<std::string> dirs;
  if (const char* v = std::getenv("ZEN_LIBRARY_PATH"); v && *v) {
    std::string list = v;
    size_t p = 0;
    // Empty entries are dropped: "/a::/b" gives "/a" and "/b".
    while (p <= list.size()) {
      size_t q = list.find(':', p);
      if (q == std::string::npos) q = list.size();
      if (q > p) dirs.push_back(list.substr(p, q - p));
      p = q + 1;
    }
  }
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    dirs.push_back(exe.parent_path().string());
    dirs.push_back((exe.parent_path().parent_path() / "lib").string());
  }
  Dl_info info;
  // The address of a function in this file tells which loaded object holds this code, be it the
  // program or a shared library.
  if (dladdr(reinterpret_cast<void*>(&SearchFolders), &info) && info.dli_fname) {
    const fs::path self = fs::absolute(info.dli_fname, ec);
    if (!ec) dirs.push_back(self.parent_path().string());
  }
  return dirs;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

HMODULE LoadLibrary(const std::string& name) {
  if (name.empty()) return nullptr;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return dlopen(rtl::MapPath(name).c_str(), RTLD_NOW | RTLD_LOCAL);

  std::string base = name;
  if (rtl::SameText(rtl::ExtractFileExt(base), ".dll")) base = rtl::ChangeFileExt(base, "");
  for (const auto& dir : SearchFolders()) {
    for (const std::string& file : {"lib" + base + ".so", base + ".so"}) {
      const std::string path = dir + "/" + file;
      if (!IsFile(path)) continue;
      // A file that exists but will not load does not end the search; the next candidate is tried.
      if (HMODULE h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
  }
  return nullptr;
}

void* GetProcAddress(HMODULE module, const std::string& procName) {
  if (!module) return nullptr;
  return dlsym(module, procName.c_str());
}

bool FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

}  // namespace os
