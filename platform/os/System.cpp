/*
 * Asks the C library for the user, the host and its IPv4 addresses. A lookup that fails gives an
 * empty result rather than an error, so callers must check for one.
 */
#include "platform/os/System.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"

namespace os {

std::string UserName() {
  // The effective user counts, not the real one; the environment is asked only when the password
  // database gives no name.
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  for (const char* var : {"USER", "LOGNAME"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return {};
}

std::string HostName() {
  // The last byte is held back and stays zero, so a name that was cut still ends.
  char buf[HOST_NAME_MAX + 1] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string ComputerName() {
  std::string h = HostName();
  // "pc7.lan" becomes "PC7".
  if (const size_t dot = h.find('.'); dot != std::string::npos) h.erase(dot);
  return rtl::UpperCase(h);
}

std::vector<std::string> HostAddresses(const std::string& name) {
  std::vector<std::string> out;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address, not per socket kind
  addrinfo* res = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0) return out;
  for (const addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const auto* sin = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
    if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) continue;
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
  }
  freeaddrinfo(res);
  return out;
}

}  // namespace os
