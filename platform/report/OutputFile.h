#pragma once
// A file that a renderer writes from start to end. It keeps the system's
// reason for the first write that failed (a full disk, a file size limit),
// so that the error names that reason rather than whatever a later call left
// behind.
#include <cstdio>
#include <string>
#include <vector>

namespace report {

class TfrxOutputFile {
 public:
  /// Creates (or truncates) the file; raises EReportError with the reason
  /// when it cannot.
  TfrxOutputFile(const std::string& fileName, const char* what);
  /// Closes a file not finished, keeping nothing of it.
  ~TfrxOutputFile();
  TfrxOutputFile(const TfrxOutputFile&) = delete;
  TfrxOutputFile& operator=(const TfrxOutputFile&) = delete;

  void Write(const char* data, size_t n);
  /// Whether a write has failed (what follows is not written).
  bool Failed() const { return err_ != 0; }
  /// Flushes and closes; raises EReportError naming the reason of the first
  /// failure, with the file removed.
  void Finish();
  /// Closes and removes the file (after a failure elsewhere).
  void Discard();

 private:
  [[noreturn]] void Fail(int err);
  std::string name_;
  const char* what_;
  std::FILE* f_ = nullptr;
  std::vector<char> buffer_;
  int err_ = 0;
};

}  // namespace report
