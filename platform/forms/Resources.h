#pragma once
// Module resources by name: each shared library (or the program) registers the
// bitmaps and cursors it carries under its own instance, and code loads them
// from the instance it names, as the original loads from HInstance.
#include <cstdint>
#include <string>
#include <vector>

namespace forms {

/// A module's instance: the load address of the shared object or program.
using HINST = uintptr_t;
/// A cursor handle; 0 is no cursor.
using HCURSOR = uintptr_t;

/// The instance of the module that holds `address` (any function or object of
/// that module), as the dynamic loader reports it.
HINST ModuleOf(const void* address);

enum class TResourceType { Bitmap, Cursor, RcData };

/// Registers a resource of a module. Names are kept as given and found without
/// regard to letter case; registering a name again replaces the data.
void RegisterResource(HINST instance, TResourceType type, const std::string& name,
                      std::vector<uint8_t> data);
/// Removes one resource (tests and unloading modules).
void UnregisterResource(HINST instance, TResourceType type, const std::string& name);
/// The data of a resource, or null when the module has none of that name.
const std::vector<uint8_t>* FindResource(HINST instance, TResourceType type,
                                         const std::string& name);

/// Registers a resource while a module's static objects are built:
///   static forms::TResourceRegistration r(forms::ModuleOf(&r), ...);
struct TResourceRegistration {
  TResourceRegistration(HINST instance, TResourceType type, std::string name,
                        std::vector<uint8_t> data);
};

/// The system's cursor loader: the handle of cursor resource `name`, or 0 when
/// the module carries none (no error).
HCURSOR LoadCursor(HINST instance, const std::string& name);

}  // namespace forms
