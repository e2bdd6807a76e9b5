/*
 * Runs a Pascal program through the shell and returns its output as lines. RunFpc checks for the
 * compiler, then its cache, and only then builds in a TempDir, which takes source and binary with
 * it on return. Compiler and program both go through RunCommand.
 */
#include "tests/support/FpcOracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tests/support/TempDir.h"

namespace zentest {
namespace {

// Sets status to what pclose gives, a wait status rather than an exit code: on Linux, exit 1
// arrives as 256. Callers test only for zero.
std::string RunCommand(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = pclose(p);
  return out;
}

}  // namespace

bool FpcAvailable() {
  static const bool available = [] {
    int status = 0;
    RunCommand("command -v fpc >/dev/null 2>&1", status);
    return status == 0;
  }();
  return available;
}

std::optional<std::vector<std::string>> RunFpc(const std::string& programText) {
  if (!FpcAvailable()) return std::nullopt;
  static std::map<std::string, std::vector<std::string>> cache;
  if (auto it = cache.find(programText); it != cache.end()) return it->second;

  TempDir dir;
  const std::string src = dir.file("oracle.pas");
  {
    // The inner scope closes the stream, so the source is flushed to disk before fpc reads it.
    std::ofstream f(src);
    f << programText;
  }
  int status = 0;
  const std::string log =
      RunCommand("cd '" + dir.str() + "' && fpc -Mdelphi -O1 -vew oracle.pas 2>&1", status);
  if (status != 0) {
    ADD_FAILURE() << "fpc failed to compile the oracle program:\n" << log << "\n" << programText;
    // Empty rather than nullopt, which means no compiler; not cached, so the same text compiles
    // again next time.
    return std::vector<std::string>{};
  }
  const std::string out = RunCommand("cd '" + dir.str() + "' && ./oracle", status);
  if (status != 0) ADD_FAILURE() << "oracle program failed (" << status << "):\n" << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  cache[programText] = lines;
  return lines;
}

}  // namespace zentest
