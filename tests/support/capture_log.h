#pragma once
// What a body logs: logged lines reach the standard streams, and both are captured.
//
//   const std::string log = CaptureLog([&] { engine.SaveScreenshot(copy, "$nowhere:x"); });

#include <gtest/gtest.h>

#include <string>

namespace tsr::test {

// Stdout first, then stderr.
template <class Body>
std::string CaptureLog(Body body) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  body();
  std::string out = testing::internal::GetCapturedStdout();
  return out + testing::internal::GetCapturedStderr();
}

}  // namespace tsr::test
