#pragma once
// Who and where the process runs: user and computer names, host addresses.
#include <string>
#include <vector>

namespace os {

/// The login name of the process's user; empty when the system cannot say.
std::string UserName();
/// The computer's name as the original reports it: the short host name (up
/// to the first point) in capitals.
std::string ComputerName();
/// The host name as the system has it.
std::string HostName();
/// The IPv4 addresses of `name` in dotted form, in the resolver's order,
/// each once; empty when the name is not found.
std::vector<std::string> HostAddresses(const std::string& name);

}  // namespace os
