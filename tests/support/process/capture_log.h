#pragma once
// What a body logs: logged lines reach the standard streams, and both are captured.
//
//   const std::string log = CaptureLog([&] { engine.SaveScreenshot(copy, "$nowhere:x"); });
//   EXPECT_EQ(CaptureStreams([&] { LogPrintf(ERROR, 0, "x"); }).err, "...");

#include <gtest/gtest.h>

#include <string>

namespace tsr::test {

struct CapturedStreams {
  std::string out;
  std::string err;
};

// Each stream on its own, for tests of which stream a line goes to.
template <class Body>
CapturedStreams CaptureStreams(Body body) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  body();
  CapturedStreams captured;
  captured.out = testing::internal::GetCapturedStdout();
  captured.err = testing::internal::GetCapturedStderr();
  return captured;
}

// Stdout first, then stderr.
template <class Body>
std::string CaptureLog(Body body) {
  CapturedStreams captured = CaptureStreams(body);
  return captured.out + captured.err;
}

}  // namespace tsr::test
