#pragma once
// The suite's error library, "ZOpError.dll": shows an error that reached a
// module's application-wide handler, with the kind of error the module tells.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/OleStr.h"

extern "C" {
/// Shows `error` to the user through the UI driver and returns when the user
/// has closed the dialog. `owner` is the window the dialog belongs to,
/// `title` its caption and `kind` one letter: "R" (out of resources), "D"
/// (database), "C" (conversion), "X" (any other exception) or "G" (no
/// exception object: `error` is null). The texts are NUL-terminated wide
/// texts (a COM string will do); `reserved` is not read.
void PGnMostrarError(uintptr_t owner, const rtl::WideChar* title, const rtl::WideChar* kind,
                     void* reserved, rtl::Exception* error);
}

/// The calling form, for callers that look the function up by name.
using TPGnMostrarError = void (*)(uintptr_t, const rtl::WideChar*, const rtl::WideChar*, void*,
                                  rtl::Exception*);

/// The dialog the library shows.
class TZOpErrorDialog : public forms::TMessageDialog {
 public:
  TZOpErrorDialog(std::string title, const std::string& kind, const rtl::Exception* error);
  std::string Kind() const override { return "ErrorDialog"; }
};

/// What the dialog says an error of `kind` is.
std::string DescribeErrorKind(const std::string& kind);
