// Ini files: whatever a file holds is read, and a value written into it
// reads back while every other value stays as it was.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "fuzz/Fuzz.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The folder is made once per process, by the static's initialiser; each input then overwrites the
// same file.
const std::string& FileName() {
  static const std::string name = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zenfuzz-ini-XXXXXX").string();
    if (!mkdtemp(dir.data())) zenfuzz::Fail("no temporary folder");
    // The exit handler captures nothing, so the path must be static. It is built before the
    // handler is registered and is thus destroyed after it has run.
    static const std::string kept = dir;
    std::atexit([] { std::filesystem::remove_all(kept); });
    return dir + "/textos.ini";
  }();
  return name;
}

// Every value of every section, but the key that is written.
std::multimap<std::string, std::string> Values(rtl::TCustomIniFile& ini, const std::string& skip) {
  // A multimap keeps lines that repeat under one section, so a lost duplicate shows in the
  // comparison too.
  std::multimap<std::string, std::string> out;
  rtl::TStringList sections, lines;
  ini.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    ini.ReadSectionValues(sections[s], lines);
    for (int i = 0; i < lines.Count(); ++i)
      if (!rtl::SameText(lines.Names(i), skip)) out.emplace(rtl::UpperCase(sections[s]), lines[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zenfuzz::TInput in(data, size);
  const uint8_t which = in.Byte();
  const std::string content = in.Rest();
  std::ofstream(FileName(), std::ios::binary | std::ios::trunc) << content;

  rtl::TMemIniFile mem(FileName());
  rtl::TStringList sections;
  mem.ReadSections(sections);
  // With three sections a first byte of 7 picks index 7 % 3 = 1; a file without sections gets a
  // new one.
  const std::string section = sections.Count() ? sections[which % sections.Count()] : "GRILLA";
  rtl::TStringList keys;
  mem.ReadSection(section, keys);
  for (int i = 0; i < keys.Count(); ++i) {
    (void)mem.ReadString(section, keys[i], "");
    (void)mem.ReadInteger(section, keys[i], 0);
    (void)mem.ReadBool(section, keys[i], false);
  }
  // Taken before the write and without the written key, so it must equal the same list read
  // afterwards.
  const auto before = Values(mem, "ColorFoco");

  try {
    rtl::TIniFile(FileName()).WriteString(section, "ColorFoco", "clRed");
  } catch (const rtl::EIniFileException&) {
    return 0;
  }
  rtl::TMemIniFile after(FileName());
  // The key is asked for in lower case, which also tests that names are found whatever their case.
  zenfuzz::Check(after.ReadString(section, "colorfoco", "") == "clRed", "a written value does not read back");
  zenfuzz::Check(Values(after, "ColorFoco") == before, "writing one value changed others");
  return 0;
}
