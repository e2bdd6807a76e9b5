#include "suite/setup/Installation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <array>

#include "platform/db/Connection.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"
#include "suite/database/SampleData.h"
#include "suite/database/SuiteSchema.h"

namespace suite {

namespace {

void WriteIni(const char* path, std::initializer_list<std::array<const char*, 3>> entries) {
  rtl::TIniFile ini(path);
  for (const auto& [section, key, value] : entries) ini.WriteString(section, key, value);
}

}  // namespace

std::vector<std::string> LayDownInstallation() {
  std::vector<std::string> done;
  if (!rtl::FileExists(kTextosIni)) {
    WriteIni(kTextosIni, {{"VERSION", "MSSQL", "2008"},
                          {"FormatoFechaServidor", "Formato", "dd/mm/yyyy hh:nn:ss"},
                          {"GRILLA", "ColorFilaA", "clWindow"},
                          {"GRILLA", "ColorFilaB", "clInfoBk"},
                          {"GRILLA", "ColorFoco", "clHighlight"}});
    done.push_back(std::string(kTextosIni) + " -> " + rtl::MapPath(kTextosIni));
  }
  if (!rtl::FileExists(kHelpIni)) {
    WriteIni(kHelpIni, {{"AYUDAS", "NM", "c:\\Zenvar\\Ayuda\\ZNmTobrel.chm"}});
    done.push_back(std::string(kHelpIni) + " -> " + rtl::MapPath(kHelpIni));
  }
  if (!rtl::FileExists(kSuiteDatabase)) {
    const std::string file = rtl::MapPath(kSuiteDatabase);
    rtl::ForceDirectories(rtl::ExtractFileDir(file));
    // Built beside its place and moved there whole, so that a failed run
    // leaves no half-filled database for the next one to take as done.
    const std::string part = file + ".part";
    rtl::DeleteFile(part);
    // It holds the users' secret hashes: for its user's eyes only from its
    // first byte on (its journal takes its permissions), and a build that
    // fails leaves none of them behind.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw rtl::EInOutError("Cannot create the sample database " + part + ": " + std::strerror(errno));
    ::close(fd);
    try {
      db::TDbConnection conn("SQLite", db::TDbParams{{"DATABASE", part}});
      CreateSuiteSchema(conn);
      GenerateSampleData(conn);
    } catch (...) {
      rtl::DeleteFile(part);
      throw;
    }
    if (!rtl::RenameFile(part, file))
      throw rtl::EInOutError("Cannot move the sample database to " + file);
    done.push_back(std::string(kSuiteDatabase) + " -> " + file);
  }
  if (const std::string work = rtl::MapPath(kNominaWork); !rtl::DirectoryExists(work)) {
    if (!rtl::ForceDirectories(work)) throw rtl::EInOutError("Cannot create the folder " + work);
    done.push_back(std::string(kNominaWork) + " -> " + work);
  }
  return done;
}

}  // namespace suite
