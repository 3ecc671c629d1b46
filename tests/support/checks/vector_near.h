#pragma once
// Comparing vectors component by component within a tolerance, for results computed in floats.

#include <gtest/gtest.h>

#include <string>

#include "system/math/math_types.h"

namespace tsr::test {

// Each component of `got` within `tolerance` of `want`'s; `what` names the case in a failure.
inline void ExpectNear(const Vector3& got, const Vector3& want, float tolerance,
                       const std::string& what = "") {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

}  // namespace tsr::test
