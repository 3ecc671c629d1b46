#pragma once
// An angle brought into a range: taken modulo its period, scaled onto the range's width and
// shifted by one width into [min, max]. Shared by the script math natives that map angles.

#include <cmath>

namespace tsr {

// A zero or not-a-number period is no period: the result is then not a number (0 / 0), and the
// callers that report it test the period themselves.
float MapAngleIntoRange(float angle, float period, float min, float max);

// The period that MapAngleIntoRange cannot divide by.
inline bool IsZeroAnglePeriod(float period) {
  return period == 0.0f || std::isnan(period);
}

}  // namespace tsr
