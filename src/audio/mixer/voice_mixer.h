#pragma once
// Mixes one block of the voices (the voice engine's): sources and generators render, run their
// effects and take their fader and smoothed gains; every send adds level x matrix into its
// destination; submixes then do the same in an order that puts each after everything sending
// to it; the first output voice is the block the device plays.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/dsp/fade_curves.h"

namespace tsr {

class Voice;
class SourceVoice;
class GeneratorVoice;
struct AudioOutputFormat;
struct VoiceLists;
struct VoicePlayback;

class VoiceMixer {
 public:
  // The most frames one pass mixes; longer requests are mixed in passes of this size.
  static constexpr uint32_t kMaxBlockFrames = kFadeBlockCapacity;

  VoiceMixer();
  ~VoiceMixer();

  // Mixes `frame_count` frames of the voices into `out`, interleaved with the device's
  // channels. The lists are read anew as the mix goes: a buffer-end callback may change them.
  void Mix(const VoiceLists& voices, const AudioOutputFormat& device, float* out,
           uint32_t frame_count);

 private:
  void MixPass(const VoiceLists& voices, const AudioOutputFormat& device, float* out,
               uint32_t frames);
  void RenderSource(SourceVoice& voice, uint32_t frames, uint32_t rate);
  void RenderGenerator(GeneratorVoice& voice, uint32_t frames, uint32_t rate);
  // Tells the game side, through the voice's status block, whether the voice still sounds.
  void PublishGeneratorActivity(GeneratorVoice& voice);
  // Fills fade_block_ for the voice's fader; false when the fader holds a constant one.
  const float* FadeGains(VoicePlayback& playback, uint32_t frames, uint32_t rate);
  void ApplyGains(Voice& voice, const float* fade, uint32_t frames);
  void SendOut(Voice& voice, uint32_t frames);
  void OrderSubmixes(const VoiceLists& voices);

  std::unique_ptr<FadeBlock> fade_block_;
  struct OrderFrame {
    Voice* voice;
    size_t next_send;
  };
  std::vector<Voice*> submix_order_;
  std::vector<Voice*> visited_;
  std::vector<OrderFrame> order_stack_;
};

}  // namespace tsr
