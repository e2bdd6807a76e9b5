// zensetup: lays down a suite installation with sample data on this computer.
#include <iostream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Paths.h"
#include "suite/setup/Installation.h"

int main() {
  try {
    const auto done = suite::LayDownInstallation();
    std::cout << "Installation in " << rtl::InstallationRoot() << "\n";
    for (const std::string& line : done) std::cout << "  laid down " << line << "\n";
    if (done.empty()) std::cout << "  complete already\n";
  } catch (const std::exception& e) {
    std::cerr << "zensetup: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
