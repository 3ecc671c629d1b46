/*
 * Checks two bit helpers: one keeps the top four and low ten bits of a word, the other passes 1
 * through and turns 0, 2 and 0xFFFFFFFF into 0.
 */
#include "visual/device/render_words.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tsr {
namespace {

TEST(RenderWordsTest, TypeWordsKeepTheirKindBitsAndFormatCodesClampToTwoEntries) {
  struct Case {
    uint32_t word;
    uint32_t stripped;
  };
  for (const Case& c : {Case{0xFFFFFFFFu, 0xF00003FFu}, Case{0x00000004u, 4u},
                        Case{0x0FFFFC00u, 0u}, Case{0x10000404u, 0x10000004u}}) {
    EXPECT_EQ(TypeWordStripFlags(&c.word), c.stripped) << std::hex << c.word;
  }
  EXPECT_EQ(ClampBool01(0), 0u);
  EXPECT_EQ(ClampBool01(1), 1u);
  EXPECT_EQ(ClampBool01(2), 0u);
  EXPECT_EQ(ClampBool01(0xFFFFFFFFu), 0u);
}

}  // namespace
}  // namespace tsr
