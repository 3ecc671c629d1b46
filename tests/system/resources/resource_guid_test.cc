#include "system/resources/resource_guid.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tsr {
namespace {

TEST(GenerateResourceGuidTest, BackToBackIdsDiffer) {
  // Many calls fall within one tick of the counter; none repeats the one before.
  uint64_t last = GenerateResourceGuid();
  for (int i = 0; i < 10000; ++i) {
    const uint64_t id = GenerateResourceGuid();
    ASSERT_NE(id, last);
    last = id;
  }
}

}  // namespace
}  // namespace tsr
