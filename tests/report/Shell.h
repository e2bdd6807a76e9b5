#pragma once
// Runs the command-line tools that check the output (poppler, qpdf).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace zentest {

struct ShRun {
  int status;
  std::string out;
};

/// Runs `cmd` through the shell; its output and errors together.
inline ShRun Sh(const std::string& cmd) {
  std::array<char, 4096> buf;
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int st = pclose(p);
  return {WEXITSTATUS(st), out};
}

inline bool Have(const char* tool) { return Sh(std::string("command -v ") + tool).status == 0; }

}  // namespace zentest
