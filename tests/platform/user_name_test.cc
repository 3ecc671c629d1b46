/*
 * Builds the expected host\login text from the effective user's password entry and the host name
 * up to its first dot, and compares it with the function's answer.
 */
#include "platform/process/user_name.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace tsr::platform {
namespace {

TEST(UserNameTest, IsShortHostBackslashLogin) {
  const passwd* entry = getpwuid(geteuid());
  // Zeroed, and gethostname is given one byte less, so even a name that fills it stays terminated.
  char host[256] = {};
  if (entry == nullptr || gethostname(host, sizeof(host) - 1) != 0 || host[0] == '.') {
    GTEST_SKIP() << "no login or host name on this machine";
  }
  std::string expected_host(host);
  expected_host = expected_host.substr(0, expected_host.find('.'));
  EXPECT_EQ(GetUserNameSamCompatible(), expected_host + "\\" + entry->pw_name);
}

}  // namespace
}  // namespace tsr::platform
