// menuhost: the suite's menu for one report module.
//   menuhost [--settings FILE] [--module NAME] [--script FILE|-] [--no-token]
//            [--wide] [--server-db FILE] [--server-port N] [ARG1 ... ARG9]
// The load arguments come from the settings file, then from the command line
// in their order. Without --script the module is loaded, shown and unloaded.
// Application servers on other computers (DCOM to a named computer, load
// argument 4) are reached over the network on --server-port, with the key of
// $ZEN_APPSERVER_KEYFILE or ~/.config/zenvar/appserver.key.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "suite/menuhost/MenuHost.h"

namespace {

// Asked for, the usage goes to standard output and is no failure.
int Usage(bool asked = false) {
  (asked ? std::cout : std::cerr)
      << "usage: menuhost [--settings FILE] [--module NAME] [--script FILE|-] "
         "[--no-token] [--wide] [--server-db FILE] [--server-port N] [ARG1 ... ARG9]\n";
  return asked ? 0 : 64;
}

}  // namespace

int main(int argc, char** argv) {
  menuhost::TLoadSettings settings;
  std::string script;
  std::vector<std::string> positional;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw rtl::EConvertError(a + " needs a value");
        return argv[++i];
      };
      if (a == "--settings") {
        settings = menuhost::TLoadSettings::FromFile(value());
      } else if (a == "--module") {
        settings.module = value();
      } else if (a == "--script") {
        script = value();
      } else if (a == "--no-token") {
        settings.leaveToken = false;
      } else if (a == "--server-db") {
        settings.serverDatabase = value();
      } else if (a == "--server-port") {
        settings.serverPort = menuhost::TLoadSettings::PortFromText(value());
      } else if (a == "--wide") {
        settings.wide = true;
      } else if (a == "--help" || a == "-h") {
        return Usage(true);
      } else if (a.starts_with("--")) {
        std::cerr << "menuhost: unknown option " << a << "\n";
        return Usage();
      } else {
        positional.push_back(a);
      }
    }
  } catch (const rtl::Exception& e) {
    std::cerr << "menuhost: " << e.Message << "\n";
    return Usage();
  }
  if (positional.size() > 9) return Usage();
  for (size_t i = 0; i < positional.size(); ++i) settings.args[i] = positional[i];

  menuhost::TMenuHost host(settings, std::cout);
  if (script.empty()) {
    std::istringstream none;
    return host.RunScript(none);
  }
  if (script == "-") return host.RunScript(std::cin);
  std::ifstream in(script);
  if (!in) {
    std::cerr << "menuhost: cannot read " << script << "\n";
    return 66;
  }
  return host.RunScript(in);
}
