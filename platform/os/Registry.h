#pragma once
// The current user's registry: keys of string values under
// HKEY_CURRENT_USER, kept in one file that only the user may read or write
// (mode 0600 in a folder of mode 0700):
//   $ZEN_REGISTRY when set and not empty, otherwise
//   <installation root>/registry/<user name>.ini (see platform/rtl/Paths.h).
// Every call reads the file afresh, and every change writes it back before it
// returns, so that other processes of the user see it at once. A change holds
// a lock from its read to its write and replaces the file in one step: a
// write that fails leaves the values that were there.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace os {

/// A registry operation that failed (writing without a writable open key).
class ERegistryException : public rtl::Exception {
 public:
  using Exception::Exception;
  std::string ClassName() const override { return "ERegistryException"; }
  rtl::Exception* Clone() const override { return new ERegistryException(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

using HKEY = uintptr_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

/// The path of the file that holds the registry.
std::string RegistryFile();

class TRegistry {
 public:
  explicit TRegistry(uint32_t access = KEY_ALL_ACCESS) : Access(access) {}

  /// Opens `key`, relative to the open key or, with a leading '\', to the
  /// root; with `canCreate` a missing key (and its parents) is created.
  /// False when the key is missing, the root is not HKEY_CURRENT_USER, or
  /// the access asked for does not allow creating.
  bool OpenKey(const std::string& key, bool canCreate);
  /// Opens an existing key for reading only: writes to it raise.
  bool OpenKeyReadOnly(const std::string& key);
  bool KeyExists(const std::string& key);
  /// A value of the open key.
  bool ValueExists(const std::string& name);
  /// The value's text; "" when the value is missing.
  std::string ReadString(const std::string& name);
  /// Raises ERegistryException "Failed to set data for 'name'" without an
  /// open key that allows writing.
  void WriteString(const std::string& name, const std::string& value);
  bool DeleteValue(const std::string& name);
  void CloseKey();

  bool HasCurrentKey() const { return open_; }
  /// The open key's path from the root, without a leading '\'.
  const std::string& CurrentPath() const { return currentPath_; }

  HKEY RootKey = HKEY_CURRENT_USER;
  uint32_t Access;

 private:
  std::string Resolve(const std::string& key) const;
  bool Open(const std::string& path, bool readOnly);

  bool open_ = false;
  bool readOnly_ = false;
  std::string currentPath_;
};

}  // namespace os
