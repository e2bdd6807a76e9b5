#pragma once
// The suite's parameter library, "ZOpParams.dll": the menu leaves a hand-off
// token here for the module it starts, and the module takes it (and clears
// it) during its start-up. The token is kept in a per-user file that only its
// user may read or write (mode 0600 in a folder of mode 0700):
//   $ZEN_PARAMS when set and not empty, otherwise
//   <installation root>/params/<user name>.token (see platform/rtl/Paths.h).
// An empty token is no token: setting one removes the file.
#include "platform/rtl/OleStr.h"

extern "C" {
/// The token left by the menu, as a new COM string that the caller frees
/// (an empty string when there is none).
rtl::BSTR GetParams();
/// Leaves `value` as the token; the caller keeps ownership of it.
void SetParams(rtl::BSTR value);
}

/// The file that holds the token.
std::string ParamsFile();

// The calling forms, for callers that look the functions up by name.
using TGetParams = rtl::BSTR (*)();
using TSetParams = void (*)(rtl::BSTR);
