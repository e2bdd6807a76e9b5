/*
 * Holds one process-wide table of resource bytes, keyed by module, type and upper-cased name, and
 * hands out cursor handles for entries in it. The functions that touch the table take its lock
 * themselves, so none may be called with that lock held.
 */
#include "platform/forms/Resources.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <tuple>

#include "platform/rtl/SysUtils.h"

namespace forms {

namespace {
using Key = std::tuple<HINST, TResourceType, std::string>;

struct Table {
  std::mutex lock;  // modules register while they load; keep it safe
  std::map<Key, std::vector<uint8_t>> entries;
  // Cursor handles stand for the resource they were loaded from.
  std::map<Key, HCURSOR> cursors;
  HCURSOR nextCursor = 0x1000;
};

Table& Resources() {
  static Table* table = new Table();  // lives as long as the process: modules unload late
  return *table;
}
}  // namespace

HINST ModuleOf(const void* address) {
  Dl_info info{};
  // dladdr returns 0 when no loaded module contains the address; the instance is then 0.
  if (dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<HINST>(info.dli_fbase);
}

void RegisterResource(HINST instance, TResourceType type, const std::string& name,
                      std::vector<uint8_t> data) {
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.lock);
  t.entries[Key{instance, type, rtl::UpperCase(name)}] = std::move(data);
}

void UnregisterResource(HINST instance, TResourceType type, const std::string& name) {
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.lock);
  t.entries.erase(Key{instance, type, rtl::UpperCase(name)});
}

const std::vector<uint8_t>* FindResource(HINST instance, TResourceType type,
                                         const std::string& name) {
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(Key{instance, type, rtl::UpperCase(name)});
  // The pointer outlives the lock: map entries do not move when others are added. It ends when
  // this entry is unregistered, and registering the name again changes the data behind it.
  return it == t.entries.end() ? nullptr : &it->second;
}

TResourceRegistration::TResourceRegistration(HINST instance, TResourceType type, std::string name,
                                             std::vector<uint8_t> data) {
  RegisterResource(instance, type, name, std::move(data));
}

HCURSOR LoadCursor(HINST instance, const std::string& name) {
  // Must come before the lock below, since FindResource locks the same non-recursive mutex.
  if (!FindResource(instance, TResourceType::Cursor, name)) return 0;
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.lock);
  Key k{instance, TResourceType::Cursor, rtl::UpperCase(name)};
  auto it = t.cursors.find(k);
  // Loading the same cursor again gives the same handle; new ones count up from 0x1000, clear of
  // 0.
  if (it != t.cursors.end()) return it->second;
  HCURSOR h = t.nextCursor++;
  t.cursors[k] = h;
  return h;
}

}  // namespace forms
