#pragma once
#include <filesystem>
#include <string>

namespace zentest {

/// A fresh folder under the system's temporary folder, removed with its
/// contents when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  /// Path of `name` inside the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

/// The bytes of a file as they are on disk; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace zentest
