#pragma once
// Whole-file reads and writes on local paths, and the exclusive open that
// stands in for the original's unshared open.
#include <string>
#include <string_view>

namespace rtl {

/// Reads a regular file whole; false (and `out` empty) when it cannot.
bool ReadWholeFile(const std::string& localPath, std::string& out);
/// Replaces a file's contents (creating it with mode 0666 less the umask);
/// false when it cannot be written completely.
bool WriteWholeFile(const std::string& localPath, std::string_view data);

}  // namespace rtl
