#pragma once
// The progress window of a long task on the UI's thread (an export): the
// pages written so far; it lets the screen redraw as the task goes on and
// closes by itself when the task ends.
#include <memory>
#include <string>

#include "platform/forms/UIDriver.h"

namespace forms::gtk {

/// A progress window over the active window, titled `caption`.
std::unique_ptr<forms::TProgressWindow> ShowProgressWindow(const std::string& caption);

}  // namespace forms::gtk
