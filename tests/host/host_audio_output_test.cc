/*
 * Checks which audio output is installed globally while a HostAudioOutput lives, with SDL's driver
 * chosen through the environment before the host is built.
 */
#include "host/host_audio_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/audio_output_recording.h"

namespace tsr {
namespace {

TEST(HostAudioOutputTest, WithoutADeviceTheRecorderIsInstalledForItsLifetime) {
  // A driver SDL does not have: no device can open.
  setenv("SDL_AUDIODRIVER", "tsr-no-such-driver", 1);
  // Installed first, so the end of the test can tell a restored output from an empty one.
  RecordingAudioOutput previous;
  SetAudioOutput(&previous);
  uint32_t blocks = 0;
  {
    HostAudioOutput host({48000, 2, 480}, [&](float* frames, uint32_t count) {
      // Two samples per frame, hence 2 * count floats.
      std::fill(frames, frames + 2 * count, 0.0f);
      ++blocks;
    });
    EXPECT_FALSE(host.has_device());
    ASSERT_EQ(GetAudioOutput(), host.output());
    auto* recorder = static_cast<RecordingAudioOutput*>(host.output());
    // Pumping two blocks runs the callback twice.
    EXPECT_EQ(recorder->Pump(2), 2u);
    EXPECT_EQ(blocks, 2u);
  }
  EXPECT_EQ(GetAudioOutput(), &previous);
  // The previous output is a local, so the global pointer is cleared before it goes away.
  SetAudioOutput(nullptr);
  unsetenv("SDL_AUDIODRIVER");
}

TEST(HostAudioOutputTest, SdlsDummyDriverCountsAsADevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostAudioOutput host({48000, 2, 480}, [](float* frames, uint32_t count) {
    std::fill(frames, frames + 2 * count, 0.0f);
  });
  if (!host.has_device()) GTEST_SKIP() << "SDL's dummy audio driver cannot open here";
  EXPECT_EQ(GetAudioOutput(), host.output());
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace tsr
