#pragma once
// A print server of a test's own (CUPS on a private socket), for the tests
// that print for real: the engine's and the preview window's.
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

extern char** environ;

namespace zentest {

namespace fs = std::filesystem;

// A print server of the test's own, on a socket in a temporary folder, with
// one queue "ZenPdf" (the default) whose backend keeps every job as a file
// named after the job number and the copies asked for.
class PrivatePrintServer {
 public:
  PrivatePrintServer() {
    const fs::path d = dir_.path();
    for (auto sub : {"spool", "cache", "state", "log", "out", "bin/backend"}) fs::create_directories(d / sub);
    fs::create_symlink("/usr/lib/cups/daemon", d / "bin/daemon");  // cups-exec starts the backends
    Write("bin/backend/zenfile",
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && { echo 'direct zenfile \"Unknown\" \"Job files\"'; exit 0; }\n"
          "dir=${DEVICE_URI#zenfile:}\n"
          "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/job-$1-$4.part\" || exit 1\n"
          "mv \"$dir/job-$1-$4.part\" \"$dir/job-$1-$4.pdf\"\n");
    fs::permissions(d / "bin/backend/zenfile", fs::perms::owner_all);
    Write("cupsd.conf", "Listen " + Socket() + "\nLogLevel warn\nBrowsing Off\nDefaultAuthType None\n"
          "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n");
    Write("cups-files.conf", "ServerRoot " + d.string() + "\nRequestRoot " + (d / "spool").string() +
          "\nTempDir " + (d / "spool").string() + "\nCacheDir " + (d / "cache").string() +
          "\nStateDir " + (d / "state").string() + "\nServerBin " + (d / "bin").string() +
          "\nDataDir /usr/share/cups\nErrorLog " + (d / "log/error_log").string() +
          "\nAccessLog " + (d / "log/access_log").string() + "\nPageLog " + (d / "log/page_log").string() +
          "\nUser lp\nGroup lp\nSystemGroup root\n");
    Write("printers.conf", "<DefaultPrinter ZenPdf>\nInfo ZenPdf\nDeviceURI zenfile:" + Out() +
          "\nState Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n");
    std::string conf = (d / "cupsd.conf").string(), files = (d / "cups-files.conf").string();
    char* argv[] = {const_cast<char*>("cupsd"), const_cast<char*>("-f"), const_cast<char*>("-c"), conf.data(),
                    const_cast<char*>("-s"), files.data(), nullptr};
    if (posix_spawn(&pid_, "/usr/sbin/cupsd", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
    for (int i = 0; pid_ && i < 100 && !fs::exists(Socket()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PointClientAt(Socket());
  }
  ~PrivatePrintServer() {
    if (pid_) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    PointClientAt("/nonexistent/cups.sock");
  }
  bool Running() const { return pid_ && fs::exists(Socket()); }
  std::string Out() const { return dir_.file("out"); }
  std::string Log() const { return zentest::ReadFile(dir_.file("log/error_log")); }
  /// The job's file once the backend has written it; empty after a time.
  std::string WaitForJob(int job, int copies) const {
    std::string f = Out() + "/job-" + std::to_string(job) + "-" + std::to_string(copies) + ".pdf";
    for (int i = 0; i < 200 && !fs::exists(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(f) ? f : std::string();
  }
  /// The first job's file, whatever its number, once written; empty after a time.
  std::string WaitForAnyJob() const {
    for (int i = 0; i < 400; ++i) {
      for (const auto& e : fs::directory_iterator(Out()))
        if (e.path().extension() == ".pdf") return e.path().string();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

 private:
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_.file(name)) << text; }
  std::string Socket() const { return dir_.file("cups.sock"); }
  // The client library remembers the server it first talked to; forget it.
  static void PointClientAt(const std::string& socket) {
    setenv("CUPS_SERVER", socket.c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    if (void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL)) {
      if (auto set = reinterpret_cast<void (*)(const char*)>(dlsym(lib, "cupsSetServer"))) set(nullptr);
      dlclose(lib);
    }
  }
  zentest::TempDir dir_;
  pid_t pid_ = 0;
};

/// Why a private print server cannot run here; empty when it can.
inline std::string PrintServerMissing() {
  if (geteuid() != 0 || !fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/daemon/cups-exec"))
    return "needs the CUPS scheduler (cups-daemon) and root to run a private print server";
  return {};
}

}  // namespace zentest
