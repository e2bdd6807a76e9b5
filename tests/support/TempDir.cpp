/*
 * Creates a uniquely named folder, deletes it on destruction, and reads whole files.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace zentest {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zentest-XXXXXX").string();
  // mkdtemp replaces the X's in place, so path_ is taken from tmpl afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With ec, a failed removal doesn't throw from the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace zentest
