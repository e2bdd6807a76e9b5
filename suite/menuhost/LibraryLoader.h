#pragma once
// Libraries by their Windows names ("ZOpParams.dll" is libZOpParams.so or
// ZOpParams.so), looked for in the folders of $ZEN_LIBRARY_PATH, then the
// program's folder and the lib folder beside it. A name with a folder in it
// is used as it is, after drive-letter mapping.
#include <string>

namespace menuhost {

/// The loaded library, or nullptr.
void* LoadLibrary(const std::string& name);
void* GetProcAddress(void* library, const std::string& name);
void FreeLibrary(void* library);

}  // namespace menuhost
