#include "platform/os/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/os/System.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Paths.h"
#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace os {

namespace {

// The file: "[key path]" lines, each followed by its "name=value" lines.
// Bytes that would break a line or its reading are written as %XX.
std::string Encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string r;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']') {
      r += '%';
      r += hex[c >> 4];
      r += hex[c & 15];
    } else {
      r += ch;
    }
  }
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Decode(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      r += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

struct Key {
  std::string path;
  std::vector<std::pair<std::string, std::string>> values;
};

bool SameKey(const std::string& a, const std::string& b) {
  return rtl::AnsiUpperCase(a) == rtl::AnsiUpperCase(b);
}

// Splits at '\', drops empty parts, joins again: "a\\b\" is "a\b".
std::string Normalize(const std::string& path) {
  std::string r, part;
  auto flush = [&] {
    if (part.empty()) return;
    if (!r.empty()) r += '\\';
    r += part;
    part.clear();
  };
  for (char c : path) {
    if (c == '\\') flush();
    else part += c;
  }
  flush();
  return r;
}

// The registry as one call sees it. A writer holds the folder's lock from
// its read to its write, and replaces the file in one step, so that a write
// that fails leaves the values that were there; a reader needs no lock, as
// it always finds a whole file.
class Store {
 public:
  explicit Store(bool forWriting) : path_(RegistryFile()) {
    if (forWriting) {
      std::error_code ec;
      const fs::path dir = fs::path(path_).parent_path();
      if (!dir.empty() && !fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
      }
      lock_ = rtl::TFolderLock(path_);
      if (!lock_.Locked()) return;
    }
    std::string data;
    if (!rtl::ReadWholeFile(path_, data)) {
      // A writer starts a registry that is not there yet; one that is there
      // but cannot be read (or is no file) must not be replaced by what
      // little we know.
      usable_ = forWriting && errno == ENOENT;
      return;
    }
    usable_ = true;
    Parse(data);
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool Usable() const { return usable_; }

  Key* Find(const std::string& path) {
    for (auto& k : keys_)
      if (SameKey(k.path, path)) return &k;
    return nullptr;
  }

  // Creates the key and every parent it lacks.
  Key* Create(const std::string& path) {
    std::string sofar;
    size_t p = 0;
    Key* k = nullptr;
    while (p <= path.size()) {
      size_t q = path.find('\\', p);
      if (q == std::string::npos) q = path.size();
      sofar = path.substr(0, q);
      k = Find(sofar);
      if (!k) {
        keys_.push_back(Key{sofar, {}});
        k = &keys_.back();
      }
      p = q + 1;
    }
    return k;
  }

  bool Save() {
    std::string data;
    for (const auto& k : keys_) {
      data += "[" + Encode(k.path) + "]\n";
      for (const auto& [n, v] : k.values) data += Encode(n) + "=" + Encode(v) + "\n";
    }
    // Whatever made the old file, the new one holds the user's tokens:
    // nobody else reads it.
    return rtl::ReplaceFileAtomically(path_, data, 0600, true);
  }

 private:
  void Parse(const std::string& data) {
    Key* current = nullptr;
    size_t p = 0;
    while (p < data.size()) {
      size_t q = data.find('\n', p);
      if (q == std::string::npos) q = data.size();
      std::string_view line(data.data() + p, q - p);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!line.empty() && line.front() == '[' && line.back() == ']') {
        const std::string path = Normalize(Decode(line.substr(1, line.size() - 2)));
        current = Find(path);
        if (!current) {
          keys_.push_back(Key{path, {}});
          current = &keys_.back();
        }
      } else if (current) {
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos)
          current->values.emplace_back(Decode(line.substr(0, eq)), Decode(line.substr(eq + 1)));
      }
      p = q + 1;
    }
  }

  std::string path_;
  rtl::TFolderLock lock_;
  bool usable_ = false;
  std::vector<Key> keys_;
};

}  // namespace

std::string RegistryFile() {
  if (const char* v = std::getenv("ZEN_REGISTRY"); v && *v) return v;
  return rtl::InstallationRoot() + "/registry/" + UserName() + ".ini";
}

std::string TRegistry::Resolve(const std::string& key) const {
  const bool absolute = !key.empty() && key[0] == '\\';
  if (absolute || !open_) return Normalize(key);
  return Normalize(currentPath_ + "\\" + key);
}

namespace {

// Each Store is released before the caller takes another: a second lock on
// the folder from this same process would wait for ever.
bool KeyIsThere(const std::string& path) {
  if (path.empty()) return true;  // the root itself
  Store store(false);
  return store.Usable() && store.Find(path) != nullptr;
}

std::optional<std::string> ValueOf(const std::string& path, const std::string& name) {
  Store store(false);
  const Key* k = store.Usable() ? store.Find(path) : nullptr;
  if (k)
    for (const auto& [n, v] : k->values)
      if (SameKey(n, name)) return v;
  return std::nullopt;
}

}  // namespace

bool TRegistry::Open(const std::string& path, bool readOnly) {
  open_ = true;
  readOnly_ = readOnly;
  currentPath_ = path;
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  if (RootKey != HKEY_CURRENT_USER) return false;
  const std::string path = Resolve(key);
  if (KeyIsThere(path)) return Open(path, false);
  if (!canCreate || !(Access & KEY_CREATE_SUB_KEY)) return false;
  Store writer(true);
  if (!writer.Usable()) return false;
  if (!writer.Find(path)) {
    writer.Create(path);
    if (!writer.Save()) return false;
  }
  return Open(path, false);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (RootKey != HKEY_CURRENT_USER) return false;
  const std::string path = Resolve(key);
  return KeyIsThere(path) && Open(path, true);
}

bool TRegistry::KeyExists(const std::string& key) {
  return RootKey == HKEY_CURRENT_USER && KeyIsThere(Resolve(key));
}

bool TRegistry::ValueExists(const std::string& name) {
  return open_ && ValueOf(currentPath_, name).has_value();
}

std::string TRegistry::ReadString(const std::string& name) {
  if (!open_) return {};
  return ValueOf(currentPath_, name).value_or("");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  const auto fail = [&] { throw ERegistryException("Failed to set data for '" + name + "'"); };
  if (!open_ || readOnly_ || !(Access & KEY_SET_VALUE)) fail();
  Store store(true);
  if (!store.Usable()) fail();
  Key* k = store.Find(currentPath_);
  if (!k) {
    // The key was deleted behind our back; only the root is always there.
    if (!currentPath_.empty()) fail();
    k = store.Create("");
  }
  bool done = false;
  for (auto& [n, v] : k->values) {
    if (SameKey(n, name)) {
      v = value;
      done = true;
      break;
    }
  }
  if (!done) k->values.emplace_back(name, value);
  if (!store.Save()) fail();
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!open_ || readOnly_ || !(Access & KEY_SET_VALUE)) return false;
  Store store(true);
  Key* k = store.Usable() ? store.Find(currentPath_) : nullptr;
  if (!k) return false;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (SameKey(it->first, name)) {
      k->values.erase(it);
      return store.Save();
    }
  }
  return false;
}

void TRegistry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  currentPath_.clear();
}

}  // namespace os
