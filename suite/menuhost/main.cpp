// menuhost: the suite's menu for one report module.
//   menuhost [--settings FILE] [--module NAME] [--script FILE|-] [--no-token]
//            [--wide] [--server-db FILE] [--server-port N] [--gui] [ARG1 ... ARG9]
// The load arguments come from the settings file, then from the command line
// in their order. Without --script the module is loaded, shown and unloaded;
// with --gui its window is shown on the display in the menu's frame until a
// person closes it.
// Application servers on other computers (DCOM to a named computer, load
// argument 4) are reached over the network on --server-port, with the key of
// $ZEN_APPSERVER_KEYFILE or ~/.config/zenvar/appserver.key.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/os/DynLib.h"
#include "platform/rtl/Exceptions.h"
#include "suite/menuhost/MenuHost.h"

namespace {

const char kUsage[] =
    "usage: menuhost [--settings FILE] [--module NAME] [--script FILE|-] "
    "[--no-token] [--wide] [--server-db FILE] [--server-port N] [--gui] [ARG1 ... ARG9]\n";

// Asked for, the usage goes to standard output and is no failure.
int Usage(bool asked = false) {
  if (!asked) {
    std::cerr << kUsage << "(menuhost --help explains the options)\n";
    return 64;
  }
  std::cout
      << kUsage
      << "\n"
         "The suite's menu for one report module: it leaves the hand-off token, loads the\n"
         "module, calls its load export with the nine load arguments, holds the window it\n"
         "returns and prints what the window shows. scripts/run-main.sh writes the\n"
         "settings of a sample user and starts the menu with them.\n"
         "\n"
         "  --settings FILE    the menu's settings (an ini file): [Modulo] Nombre, Token, Llamada;\n"
         "                     [Argumentos] 1 to 9; [Servidor] Base, Motor, Puerto\n"
         "  --module NAME      the module's library name (CNmTobrel unless given)\n"
         "  --script FILE|-    plays the script's lines, one thing a person does a line\n"
         "                     (- reads standard input); without it the module is loaded,\n"
         "                     shown and unloaded\n"
         "  --no-token         leaves no hand-off token before the load\n"
         "  --wide             calls the load export's form with NUL-terminated wide texts\n"
         "  --server-db FILE   serves this suite database to the module's local bridge from an\n"
         "                     application server in this process; without it the bridge goes\n"
         "                     over the network to this computer's server program\n"
         "  --server-port N    the port of application servers reached over the network ("
      << suite::kDefaultAppServerPort
      << ")\n"
         "  --gui              shows the module's window on the display, in the menu's frame,\n"
         "                     for a person to use until the frame is closed (exit 69 when\n"
         "                     there is no display); it plays no script\n"
         "  ARG1 ... ARG9      load arguments, in their order, in place of the settings' ones\n"
         "  -h, --help         this text\n"
         "\n"
         "A script's commands: company N, presentation NAME, select [BUTTON] PIECE | ...,\n"
         "click CONTROL, answer TEXT | BUTTON, key KEY, resize HEIGHT [WIDTH], unload.\n"
         "An answer is for the next dialog: it comes before the click that opens it.\n"
         "\n"
         "The network transport proves itself with the key in $ZEN_APPSERVER_KEYFILE, else\n"
         "~/.config/zenvar/appserver.key. Exit status: 0 done, 1 the module did not load,\n"
         "2 a script line could not be done or an answer was never asked for, 64 wrong\n"
         "usage, 66 the script cannot be read, 69 no display (or no window library) for --gui.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  menuhost::TLoadSettings settings;
  std::string script;
  bool gui = false;
  std::vector<std::string> positional;
  bool haveSettings = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw rtl::EConvertError(a + " needs a value");
        return argv[++i];
      };
      if (a == "--settings") {
        settings = menuhost::TLoadSettings::FromFile(value());
        haveSettings = true;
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
      } else if (a == "--gui") {
        gui = true;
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
  // Without settings or load arguments the module would start with nine
  // empty texts and fail at its first step; say what is missing instead.
  if (!haveSettings && positional.empty()) {
    std::cerr << "menuhost: nothing to start: give the menu's settings with --settings FILE, or the nine "
                 "load arguments.\nscripts/run-main.sh [USER [SCRIPT]] writes the settings of a sample user "
                 "and starts the menu with them.\n";
    return Usage();
  }
  if (positional.size() > 9) return Usage();
  for (size_t i = 0; i < positional.size(); ++i) settings.args[i] = positional[i];

  if (gui && !script.empty()) {
    std::cerr << "menuhost: --gui shows the window to a person; it plays no script\n";
    return Usage();
  }
  menuhost::TMenuHost host(settings, std::cout);
  if (gui) {
    // The window's library, and with it the toolkit, only for this mode.
    using TZenMenuWindow = int (*)(menuhost::TMenuHost*);
    auto run = reinterpret_cast<TZenMenuWindow>(
        os::GetProcAddress(os::LoadLibrary("MenuWindow"), "ZenMenuWindow"));
    if (!run) {
      std::cerr << "menuhost: the window library MenuWindow is not installed\n";
      return 69;
    }
    return run(&host);
  }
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
