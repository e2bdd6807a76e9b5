// The per-user registry file: whatever it holds is read, and a value written
// into it reads back while another value stays as it was.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/Fuzz.h"
#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace {

const std::string& FileName() {
  static const std::string name = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zenfuzz-reg-XXXXXX").string();
    if (!mkdtemp(dir.data())) zenfuzz::Fail("no temporary folder");
    static const std::string kept = dir;
    std::atexit([] { std::filesystem::remove_all(kept); });
    const std::string file = dir + "/user.ini";
    setenv("ZEN_REGISTRY", file.c_str(), 1);
    return file;
  }();
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zenfuzz::TInput in(data, size);
  // The key and the value names the menu's token would have, or others.
  std::string key = in.Line(), other = in.Line();
  if (key.empty()) key = "DeZuzUvavIvi";
  if (other.empty()) other = "CusVerZ";
  std::ofstream(FileName(), std::ios::binary | std::ios::trunc) << in.Rest();

  os::TRegistry reader(os::KEY_READ);
  std::string kept;
  bool had = false;
  if (reader.KeyExists(key) && reader.OpenKeyReadOnly(key)) {
    had = reader.ValueExists(other);
    kept = reader.ReadString(other);
    reader.CloseKey();
  }

  os::TRegistry writer;
  if (!writer.OpenKey(key, true)) return 0;  // a key path of nothing but separators
  const std::string name = rtl::SameText(other, "Token") ? "Otro" : "Token";
  try {
    writer.WriteString(name, "valor=[1]%\r\n");
  } catch (const os::ERegistryException&) {
    return 0;
  }
  zenfuzz::Check(writer.ReadString(name) == "valor=[1]%\r\n", "a written value does not read back");
  if (had) {
    zenfuzz::Check(writer.ValueExists(other), "writing a value lost another");
    zenfuzz::Check(writer.ReadString(other) == kept, "writing a value changed another");
  }
  return 0;
}
