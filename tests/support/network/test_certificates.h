#pragma once
// The loopback CA and server certificate for tests, made by tests/tools/make-test-certs (the
// one maker the scripts use too).

#include <gtest/gtest.h>

#include <string>

namespace tsr::test {

// Writes dir/ca.pem, dir/ca.key, dir/server.pem and dir/server.key; the CA is valid for
// 127.0.0.1 and localhost. Fails with what openssl said.
::testing::AssertionResult MakeTestCertificates(const std::string& dir);

}  // namespace tsr::test
