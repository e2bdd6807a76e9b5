// zensetup: lays down a suite installation with sample data on this computer.
#include <iostream>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Paths.h"
#include "suite/setup/Installation.h"

namespace {

void Help() {
  std::cout << "usage: zensetup [-h|--help]\n"
               "\n"
               "Lays down a suite installation with sample data on this computer:\n"
               "  the settings files   "
            << suite::kTextosIni << ", " << suite::kHelpIni << "\n"
            << "  the suite database   " << suite::kSuiteDatabase << " (SQLite, with the sample data)\n"
            << "  the work folder      " << suite::kNominaWork << " (the payroll's)\n"
            << "What is there already is left as it is, so a second run changes nothing.\n"
               "\n"
               "  -h, --help  this text\n"
               "\n"
               "The installation lives in $ZEN_ROOT, else ~/.local/share/zenvar; drive c: is the\n"
               "folder $ZEN_DRIVE_C, else drives/c in the installation.\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument settles the run, since every branch of this loop returns: `zensetup -h x`
  // prints the help and ends with 0, while `zensetup x -h` stops at `x` with 64. The installation
  // is reached only when there are no arguments.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      Help();
      return 0;
    }
    std::cerr << "zensetup: unknown argument " << a << "\nusage: zensetup [-h|--help]\n";
    return 64;
  }
  try {
    // Holds a line only for the pieces this run laid down, so an empty list means that nothing was
    // missing.
    const auto done = suite::LayDownInstallation();
    std::cout << "Installation in " << rtl::InstallationRoot() << "\n";
    for (const std::string& line : done) std::cout << "  laid down " << line << "\n";
    if (done.empty()) std::cout << "  complete already\n";
  } catch (const std::exception& e) {
    // Pieces finished before the failure stay on disk but go unlisted, as their lines are lost
    // with the exception. The next run finds them there and goes on with what is still missing.
    std::cerr << "zensetup: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
