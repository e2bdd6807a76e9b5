#pragma once
// The programs' installation for tests that load the module the way the
// menu does: settings files and the sample database in a folder of their
// own, laid down once for the whole test program.
#include <cstdlib>
#include <memory>

#include "suite/setup/Installation.h"
#include "tests/support/TempDir.h"

namespace zentest {

/// Lays down the installation on the first call (ZEN_ROOT points at it from
/// then on); later calls find it there.
inline void EnsureInstallation() {
  static const std::unique_ptr<TempDir> dir = [] {
    auto d = std::make_unique<TempDir>();
    setenv("ZEN_ROOT", d->str().c_str(), 1);
    suite::LayDownInstallation();
    return d;
  }();
}

}  // namespace zentest
