#pragma once
// The account name of the user running the process, in the domain\user form
// the reports carry: the short host name stands in for the domain.

#include <string>

namespace tsr::platform {

// "<short host name>\<login name>": the host name up to its first '.', and the
// login of the effective user. Empty when either cannot be read.
std::string GetUserNameSamCompatible();

}  // namespace tsr::platform
