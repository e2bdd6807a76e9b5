#pragma once
// Dynamic libraries by their Windows names. "ZOpParams.dll" stands for the
// project's shared object libZOpParams.so (or ZOpParams.so), looked for in
// order in: the folders of $ZEN_LIBRARY_PATH (separated by ':'), the running
// program's folder, the lib folder beside it (../lib), and the folder this
// library itself was loaded from (the build's lib folder). A name with a
// folder in it ('/' or '\') is used as it is, after drive-letter mapping.
#include <string>

namespace os {

using HMODULE = void*;

/// The loaded library, or nullptr when it is not found or will not load.
HMODULE LoadLibrary(const std::string& name);
/// The address of an exported symbol, or nullptr.
void* GetProcAddress(HMODULE module, const std::string& procName);
/// Drops one load of the library; false for a null handle or a failure.
bool FreeLibrary(HMODULE module);

}  // namespace os
