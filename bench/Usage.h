// What a benchmark answers to --help: its usage and its arguments, on
// standard output, before it measures anything.
#pragma once

#include <cstdio>
#include <cstring>

namespace bench {

/// True, once `text` is printed, when the first argument asks for help.
inline bool AskedForHelp(int argc, char** argv, const char* text) {
  if (argc < 2 || (std::strcmp(argv[1], "--help") != 0 && std::strcmp(argv[1], "-h") != 0)) return false;
  std::fputs(text, stdout);
  return true;
}

}  // namespace bench
