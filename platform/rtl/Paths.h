#pragma once
// Paths as the system writes them (c:\Zenvar\Version\textos.ini) mapped to
// local folders, and the file and folder services that take such paths.
//
// Each drive letter has a root folder:
//   $ZEN_DRIVE_<LETTER> (ZEN_DRIVE_C for c:), when set and not empty;
//   otherwise <installation root>/drives/<letter in lower case>.
// The installation root is $ZEN_ROOT when set and not empty, otherwise
// $HOME/.local/share/zenvar.
//
// Below the drive root, '\' and '/' both separate and each component is
// matched without regard to letter case: when a folder entry matches, its
// real name is used, otherwise the component stays as written. "." is
// dropped and ".." never climbs above the drive root. A path without a drive
// letter is taken as a local path: '\' becomes '/', nothing else changes.
#include <string>
#include <string_view>

namespace rtl {

/// $ZEN_ROOT, or $HOME/.local/share/zenvar.
std::string InstallationRoot();
/// The local folder that stands for drive `letter` (either case).
std::string DriveRoot(char letter);
/// The local path for a path of the system (drive-letter, POSIX or relative).
std::string MapPath(std::string_view path);

/// A regular file (not a folder) exists at the path.
bool FileExists(std::string_view fileName);
bool DirectoryExists(std::string_view dir);
/// Creates the folder and every missing parent; true when it exists afterwards.
bool ForceDirectories(std::string_view dir);
/// Creates one folder; its parent must exist.
bool CreateDir(std::string_view dir);
bool DeleteFile(std::string_view fileName);
/// Renames or moves; fails when the new name already exists, as the original.
bool RenameFile(std::string_view oldName, std::string_view newName);

}  // namespace rtl
