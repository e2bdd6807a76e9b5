/*
 * Checks the user and host names against the system's own calls, and that address lookups give
 * dotted IPv4 text, or an empty list for an unknown host.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/os/System.h"

TEST(System, NamesOfUserAndComputer) {
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(os::UserName(), pw->pw_name);

  char host[256] = {};
  // One byte less than the buffer, so the zeroed array still ends the string if the name is cut
  // short.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(os::HostName(), host);
  const std::string computer = os::ComputerName();
  EXPECT_FALSE(computer.empty());
  EXPECT_EQ(computer.find('.'), std::string::npos);
  for (char c : computer) EXPECT_FALSE(c >= 'a' && c <= 'z') << computer;
}

TEST(System, HostAddressesAreDottedIPv4) {
  EXPECT_EQ(os::HostAddresses("127.0.0.1"), (std::vector<std::string>{"127.0.0.1"}));
  const auto local = os::HostAddresses("localhost");
  ASSERT_FALSE(local.empty());
  EXPECT_EQ(local[0].rfind("127.", 0), 0u);
  EXPECT_TRUE(os::HostAddresses("no-such-host.invalid").empty());
  for (const auto& a : os::HostAddresses(os::HostName()))
    EXPECT_EQ(std::count(a.begin(), a.end(), '.'), 3) << a;
}
