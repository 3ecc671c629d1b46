/*
 * Checks how a voice's volume is shaped: where a fade starts when it interrupts another, which
 * curve functions a curve byte selects, and how gain ramps restart. Curves come in pairs, a scalar
 * function of a position from 0 to 1 and a block form that fills a buffer four samples at a time.
 * The scalar form serves as the reference for the block form.
 */
#include "audio/dsp/voice_fader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/dsp/fade_curves.h"
#include "audio/dsp/gain_smoother.h"

namespace tsr {
namespace {

TEST(VoiceFaderTest, AFadeInterruptingAnotherContinuesFromItsVolume) {
  VoiceFader fader;
  fader.Start(0, 1, 100);
  EXPECT_EQ(fader.position, 0.0f);  // from the constant one: the start of the curve
  fader.position = 0.25f;
  // The linear fade-in stands at volume 0.25. The fade-out falls as 1 - x, so it has to begin at x
  // = 0.75 to give the same volume; beginning at 0 would jump to full level.
  fader.Start(1, 1, 100);
  EXPECT_NEAR(fader.position, 0.75f, 0.001f);
  EXPECT_NEAR(fader.Value(), 0.25f, 0.001f);
  EXPECT_EQ(fader.duration, 100.0f);
}

TEST(VoiceFaderTest, ImmediateFades) {
  VoiceFader out;
  out.Start(0, 8, 100);
  out.position = 0.5f;
  out.Start(1, 4, 0);
  EXPECT_EQ(out.curve, FadeConstantZero);
  EXPECT_EQ(out.position, 1.0f);
  // The mixer's block form is silent too, not the old curve's.
  EXPECT_EQ(out.block_generator, FadeBlockConstantZero);

  VoiceFader in;
  in.Start(1, 1, 50);
  in.Start(0, 2, 0);
  EXPECT_EQ(in.position, 0.0f);
  EXPECT_EQ(in.duration, 1.0f);
  EXPECT_EQ(in.curve(0.5f), 0.25f);  // square, installed from its start
}

TEST(VoiceFaderTest, CurveBytesThatAreNoKindAreConstant) {
  EXPECT_EQ(SelectFadeCurve(false, 3).curve, FadeConstantOne);
  EXPECT_EQ(SelectFadeCurve(true, 3).curve, FadeConstantZero);
  EXPECT_EQ(SelectFadeCurve(true, 3).block, FadeBlockConstantZero);
}

TEST(FadeCurvesTest, BlockFormsFollowTheScalarOnes) {
  auto block = std::make_unique<FadeBlock>();
  for (bool fade_out : {false, true}) {
    for (uint8_t curve : {1, 2, 4, 8, 16, 32}) {
      SCOPED_TRACE(testing::Message() << "curve " << int{curve} << " out " << fade_out);
      const FadeCurvePair pair = SelectFadeCurve(fade_out, curve);
      constexpr uint32_t kCount = 64;
      const float delta = 1.0f / 60.0f;  // reaches the end before the block does
      for (int l = 0; l < 4; ++l) {
        block->position[l] = delta * static_cast<float>(l);
        // Lane l produces samples l, l + 4, l + 8 and so on, so its step spans four samples.
        block->step[l] = 4.0f * delta;
      }
      pair.block(kCount, nullptr, block.get());
      for (uint32_t i = 0; i < kCount; ++i) {
        // Sample 60 reaches 1.0; samples 61 to 63 lie past the end and must hold the curve's last
        // value.
        const float x = std::min(delta * static_cast<float>(i), 1.0f);
        EXPECT_NEAR(block->gains[i], pair.curve(x), 1e-6f) << i;
      }
    }
  }
}

TEST(FadeCurvesTest, BlocksWriteWholeGroupsOfFour) {
  auto block = std::make_unique<FadeBlock>();
  for (int l = 0; l < 4; ++l) {
    block->position[l] = 0.01f * static_cast<float>(l);
    block->step[l] = 0.04f;
  }
  std::fill(std::begin(block->gains), std::end(block->gains), -1.0f);
  // Five samples round up to two groups of four: gains 0 to 7 are written and gain 8 keeps its -1
  // marker.
  SelectFadeCurve(false, 1).block(5, nullptr, block.get());
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(block->gains[i], 0.01f * static_cast<float>(i), 1e-6f);
  EXPECT_EQ(block->gains[8], -1.0f);
  EXPECT_NEAR(block->position[0], 0.08f, 1e-6f);  // advanced twice
}

TEST(FadeCurvesTest, LaneMathMatchesTheLibrary) {
  for (float x = 0.0f; x <= 1.0f; x += 1.0f / 256.0f) {
    const float in[4] = {x, x * 0.5f, 1.0f - x, x * x};
    float cosines[4];
    CosinePiLanes(in, cosines);
    float exps_in[4];
    float exps[4];
    // The inputs run from 2 to 10, where the exponential grows to about 22026, so the check below
    // compares a ratio, not a difference.
    for (int l = 0; l < 4; ++l) exps_in[l] = 8.0f * in[l] + 2.0f;
    ExpLanes(exps_in, exps);
    for (int l = 0; l < 4; ++l) {
      EXPECT_NEAR(cosines[l], std::cos(3.1415927f * in[l]), 1e-6f);
      EXPECT_NEAR(exps[l] / std::exp(exps_in[l]), 1.0f, 1e-6f);
    }
  }
}

TEST(GainSmootherTest, RampsFromWhereItStands) {
  GainSmoother gains(1.0f);
  gains.Set(0.0f, false);
  gains.state(0).progress = 0.5f;
  // Halfway from 1 to 0 the gain is 0.5, and the new ramp must leave from there.
  gains.Set(1.0f, false);
  EXPECT_EQ(gains.state(0).start, 0.5f);
  EXPECT_EQ(gains.state(0).target, 1.0f);
  EXPECT_EQ(gains.state(0).progress, 0.0f);

  const float three[3] = {0.1f, 0.2f, 0.3f};
  gains.SetChannels(three, 3, false);
  ASSERT_EQ(gains.channel_count(), 3u);
  EXPECT_EQ(gains.state(2).Value(), 0.3f);  // remade channels are set at once
}

}  // namespace
}  // namespace tsr
