/*
 * Joins the short host name and the login with a backslash. Each helper reports failure as an
 * empty string, and one empty half empties the whole result.
 */
#include "platform/process/user_name.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace tsr::platform {
namespace {

std::string ShortHostName() {
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof(host) - 1) != 0) return {};
  std::string name(host);
  // Without a dot, find gives npos and substr keeps the whole name; "alpha.local" becomes "alpha".
  return name.substr(0, name.find('.'));
}

std::string LoginName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when there is no fixed limit, hence the fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 even when the user has no entry; only the null result pointer tells.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_name == nullptr) {
    return {};
  }
  return found->pw_name;
}

}  // namespace

std::string GetUserNameSamCompatible() {
  std::string host = ShortHostName();
  std::string login = LoginName();
  if (host.empty() || login.empty()) return {};
  return host + '\\' + login;
}

}  // namespace tsr::platform
