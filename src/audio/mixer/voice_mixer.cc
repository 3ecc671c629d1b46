/*
 * Mixes one block of voices into the device's interleaved output. Sources are resampled from their
 * buffer queues and generators synthesised, each into its own mix_buffer; effects, then gain and
 * fade, are applied there, and the sends add the result into submix or output voices. Submixes
 * follow in an order that puts senders first, and the first output voice is interleaved into `out`
 * last. A mix_buffer is planar: channel c starts at c * frames, where `frames` is the length of
 * the current pass, so all the steps of a pass must use the same count.
 */
#include "audio/mixer/voice_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/voices/voice.h"
#include "platform/audio_output.h"
#include "platform/numbers/saturating_cast.h"

namespace tsr {
namespace {

constexpr double kTwoPiDouble = 2.0 * std::numbers::pi;
constexpr double kFixedOne = 4294967296.0;  // 32.32 frame positions
// Source frames per output frame at most: far above any real rate pair, and the step stays
// well inside 64 bits.
constexpr double kMaxResampleRatio = 1024.0;
// Below this a faded-out generator counts as silent.
constexpr float kSilentActivity = 1e-6f;

// `index` counts samples, not frames, so callers pass frame * channels + channel. Integer formats
// are scaled so that their lowest value is -1: in format 2, byte 0 gives -1, 128 gives 0 and 255
// gives about 0.992. A format without a case reads as silence.
float ReadSample(const uint8_t* data, uint64_t index, uint8_t format) {
  switch (format) {
    case 2:
      return (static_cast<float>(data[index]) - 128.0f) * (1.0f / 128.0f);
    case 3: {
      int16_t v;
      // Copied rather than dereferenced, because the byte pointer need not be aligned for the
      // sample type.
      std::memcpy(&v, data + index * 2, 2);
      return static_cast<float>(v) * (1.0f / 32768.0f);
    }
    case 5: {
      const uint8_t* p = data + index * 3;
      // The three little-endian bytes go to the top of the word and the signed shift brings them
      // back down, which extends the sign: FF FF FF becomes 0xFFFFFF00, then -1.
      int32_t v =
          static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24) >>
          8;
      return static_cast<float>(v) * (1.0f / 8388608.0f);
    }
    case 7: {
      int32_t v;
      std::memcpy(&v, data + index * 4, 4);
      return static_cast<float>(v) * (1.0f / 2147483648.0f);
    }
    case 9: {
      float v;
      std::memcpy(&v, data + index * 4, 4);
      return v;
    }
    default:
      return 0.0f;
  }
}

}  // namespace

VoiceMixer::VoiceMixer() : fade_block_(std::make_unique<FadeBlock>()) {}

VoiceMixer::~VoiceMixer() = default;

// Each pass is a complete mix that advances buffer positions, fades and gain ramps, so a long
// request continues seamlessly from one pass to the next. A gain ramp spans one pass, not the
// whole request.
void VoiceMixer::Mix(const VoiceLists& voices, const AudioOutputFormat& device, float* out,
                     uint32_t frame_count) {
  const uint32_t out_channels = device.channels;
  while (frame_count > 0) {
    const uint32_t frames = std::min(frame_count, kMaxBlockFrames);
    MixPass(voices, device, out, frames);
    out += size_t{frames} * out_channels;
    frame_count -= frames;
  }
}

// Example: if A sends to B, the walk from A finishes B first and gives B, A; the reversal makes it
// A, B, so B's buffer is full before B is sent on. A voice is marked when it is pushed, not when
// it is finished, so even a ring of sends ends the walk.
void VoiceMixer::OrderSubmixes(const VoiceLists& voices) {
  // Depth-first over the sends: each submix lands after every submix it sends to; reversed,
  // every submix comes after all that send to it.
  // The walk's lists are members: this runs on the audio thread every block, and kept
  // capacity means no allocation once the graph has been seen.
  submix_order_.clear();
  visited_.clear();
  auto visited = [&](Voice* v) {
    return std::find(visited_.begin(), visited_.end(), v) != visited_.end();
  };
  std::vector<OrderFrame>& stack = order_stack_;
  stack.clear();
  for (SubmixVoice* root : voices.submixes) {
    if (visited(root)) continue;
    visited_.push_back(root);
    stack.push_back({root, 0});
    while (!stack.empty()) {
      OrderFrame& top = stack.back();
      if (top.next_send < top.voice->sends.size()) {
        // next_send moves on before the push below: push_back may reallocate the stack, and `top`
        // must not be used after it.
        Voice* next = top.voice->sends[top.next_send++].destination;
        if (next->kind() == kSubmixVoice && !visited(next)) {
          visited_.push_back(next);
          stack.push_back({next, 0});
        }
        continue;
      }
      submix_order_.push_back(top.voice);
      stack.pop_back();
    }
  }
  std::reverse(submix_order_.begin(), submix_order_.end());
}

void VoiceMixer::MixPass(const VoiceLists& voices, const AudioOutputFormat& device, float* out,
                         uint32_t frames) {
  const OutputVoice* output = voices.outputs.empty() ? nullptr : voices.outputs.front();
  // Sources and generators are rendered at the first output voice's rate, or at the device's when
  // that voice is absent or has a rate of 0.
  const uint32_t rate = output && output->sample_rate ? output->sample_rate : device.sample_rate;
  // SendOut only adds, and skips a destination whose buffer is too small, so the destinations are
  // sized and zeroed before any voice is rendered.
  for (SubmixVoice* voice : voices.submixes) {
    voice->mix_buffer.assign(size_t{voice->channels} * frames, 0.0f);
  }
  for (OutputVoice* voice : voices.outputs) {
    voice->mix_buffer.assign(size_t{voice->channels} * frames, 0.0f);
  }
  // By index with the size re-read: a buffer-end callback runs inside the render.
  for (size_t i = 0; i < voices.sources.size(); ++i) {
    SourceVoice& voice = *voices.sources[i];
    // A voice that is not playing keeps its buffer position and its fade where they are.
    if (!voice.playing()) continue;
    RenderSource(voice, frames, rate);
    for (VoiceEffect* effect : voice.effects)
      effect->Process(voice.mix_buffer.data(), voice.channels, frames);
    ApplyGains(voice, FadeGains(voice.playback, frames, rate), frames);
    SendOut(voice, frames);
  }
  for (size_t i = 0; i < voices.generators.size(); ++i) {
    GeneratorVoice& voice = *voices.generators[i];
    if (!voice.playing()) continue;
    RenderGenerator(voice, frames, rate);
    for (VoiceEffect* effect : voice.effects)
      effect->Process(voice.mix_buffer.data(), voice.channels, frames);
    ApplyGains(voice, FadeGains(voice.playback, frames, rate), frames);
    SendOut(voice, frames);
    // Comes after FadeGains, so the fade position it tests already includes this pass.
    PublishGeneratorActivity(voice);
  }
  // No submix may be processed until all sources and generators have been sent: its effects and
  // gain work in place on the finished sum.
  OrderSubmixes(voices);
  for (Voice* voice : submix_order_) {
    for (VoiceEffect* effect : voice->effects)
      effect->Process(voice->mix_buffer.data(), voice->channels, frames);
    ApplyGains(*voice, nullptr, frames);
    SendOut(*voice, frames);
  }
  const uint32_t out_channels = device.channels;
  // The voices above have still been rendered, so they keep moving through their buffers even
  // while nothing is heard.
  if (output == nullptr) {
    std::fill(out, out + size_t{frames} * out_channels, 0.0f);
    return;
  }
  OutputVoice& main = *voices.outputs.front();
  for (VoiceEffect* effect : main.effects)
    effect->Process(main.mix_buffer.data(), main.channels, frames);
  ApplyGains(main, nullptr, frames);
  for (uint32_t c = 0; c < out_channels; ++c) {
    // Device channels that the voice lacks are silent, and extra voice channels are dropped. With
    // two device channels, frame 3 of channel 1 lands at out[7].
    const float* row = c < main.channels ? main.mix_buffer.data() + size_t{c} * frames : nullptr;
    for (uint32_t i = 0; i < frames; ++i) out[size_t{i} * out_channels + c] = row ? row[i] : 0.0f;
  }
}

namespace {

template <uint8_t kFormat>
float Sample(const uint8_t* data, uint64_t index) {
  // The format is a compile-time constant here, so the switch in ReadSample need not be decided
  // for every sample.
  return ReadSample(data, index, kFormat);
}

// Frames whose interpolation partner lies inside the run, from `i` on: the common case, with no
// loop or buffer end to watch. Returns the frame it stopped at.
template <uint8_t kFormat>
uint32_t RenderRun(float* mix, uint32_t frames, uint32_t channels, uint32_t i, uint64_t& position,
                   uint64_t step, uint64_t last, const uint8_t* data) {
  // `last` is the first frame this run may not start from. With 100 frames the caller passes 99:
  // frame 98 can still blend with 99, but 99 has no partner and is left to the caller. A position
  // of 2.5 gives index 2 and fraction 0.5, halfway between frames 2 and 3.
  uint64_t p = position;
  if (step == uint64_t{1} << 32 && (p & 0xFFFFFFFFu) == 0 && (p >> 32) < last) {
    // Played at its own rate from a whole frame: every frame is a sample as it stands.
    const uint64_t first = p >> 32;
    // Stops at whichever comes first, the end of the pass or `last`: from frame 96 with `last` at
    // 99 and 480 frames wanted, it copies 3.
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(frames - i, last - first));
    for (uint32_t c = 0; c < channels; ++c) {
      float* row = mix + size_t{c} * frames + i;
      for (uint32_t k = 0; k < count; ++k) {
        row[k] = Sample<kFormat>(data, (first + k) * channels + c);
      }
    }
    position = p + (uint64_t{count} << 32);
    return i + count;
  }
  if (channels == 1) {
    for (; i < frames && (p >> 32) < last; ++i, p += step) {
      const uint64_t index = p >> 32;
      const float frac = static_cast<float>(p & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      const float a = Sample<kFormat>(data, index);
      const float b = Sample<kFormat>(data, index + 1);
      mix[i] = a + (b - a) * frac;
    }
  } else {
    for (; i < frames && (p >> 32) < last; ++i, p += step) {
      const uint64_t index = p >> 32;
      const float frac = static_cast<float>(p & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      for (uint32_t c = 0; c < channels; ++c) {
        const float a = Sample<kFormat>(data, index * channels + c);
        const float b = Sample<kFormat>(data, (index + 1) * channels + c);
        mix[size_t{c} * frames + i] = a + (b - a) * frac;
      }
    }
  }
  position = p;
  return i;
}

// Formats 3 and 9 have a fast run. For the others `i` and the position come back unchanged, and
// RenderSource goes on frame by frame through ReadSample.
uint32_t RenderRunOfFormat(uint8_t format, float* mix, uint32_t frames, uint32_t channels,
                           uint32_t i, uint64_t& position, uint64_t step, uint64_t last,
                           const uint8_t* data) {
  switch (format) {
    case 3:
      return RenderRun<3>(mix, frames, channels, i, position, step, last, data);
    case 9:
      return RenderRun<9>(mix, frames, channels, i, position, step, last, data);
    default:
      return i;
  }
}

}  // namespace

// Fills the pass from the voice's buffer queue, moving to the next buffer within the same pass
// when one ends. Position, loop count and buffer_started live in the voice, so a buffer can span
// many passes.
void VoiceMixer::RenderSource(SourceVoice& voice, uint32_t frames, uint32_t rate) {
  const uint32_t channels = voice.channels;
  voice.mix_buffer.resize(size_t{channels} * frames);
  float* mix = voice.mix_buffer.data();
  uint32_t i = 0;
  // Whatever the buffers do not fill stays silent.
  struct SilenceRest {
    float* mix;
    uint32_t channels;
    uint32_t frames;
    // A reference to `i`, so the destructor sees how far rendering got on every way out. The early
    // return leaves it at 0 and the whole buffer is cleared, which matters because resize keeps
    // old samples.
    const uint32_t& from;
    ~SilenceRest() {
      for (uint32_t c = 0; c < channels; ++c) {
        std::fill(mix + size_t{c} * frames + from, mix + size_t{c} * frames + frames, 0.0f);
      }
    }
  } silence{mix, channels, frames, i};
  if (voice.sample_size == 0 || channels == 0 || rate == 0) return;
  // Source frames per output frame: a 44100 voice mixed at 48000 with a frequency ratio of 1 steps
  // 0.91875. A ratio of 0 repeats the current frame.
  double ratio = static_cast<double>(voice.sample_rate) / rate * voice.frequency_ratio;
  // The ratio is stored unclamped at creation: keep its fixed-point step defined (NaN is 0).
  ratio = ratio > 0.0 ? std::min(ratio, kMaxResampleRatio) : 0.0;
  const auto step = SaturatingCast<uint64_t>(ratio * kFixedOne);
  const uint32_t frame_bytes = uint32_t{voice.sample_size} * channels;
  // Bounded: each round either writes a frame or uses up a buffer (at most four), and a loop
  // jump always moves back within its buffer.
  while (i < frames && voice.queued_buffers() > 0) {
    const BufferDescriptor& buffer = voice.current_buffer();
    // Null data counts as zero frames, so such a buffer ends at once without being read. A partial
    // frame at the end is dropped.
    const uint64_t total = buffer.data ? buffer.byte_count / frame_bytes : 0;
    if (!voice.buffer_started) {
      voice.buffer_started = 1;
      voice.loop_count = buffer.loop_count;
      voice.current_buffer_position = uint64_t{buffer.play_begin} << 32;
    }
    // Added in 64 bits, so a large begin and length cannot wrap and pass the check below. A loop
    // that reaches beyond the data is ignored and the buffer plays straight through.
    const uint64_t loop_end = uint64_t{buffer.loop_begin} + buffer.loop_length;
    const bool can_loop = buffer.loop_length > 0 && loop_end <= total;
    const auto* data = reinterpret_cast<const uint8_t*>(buffer.data);
    bool ended = false;
    while (i < frames) {
      // Worked out again each round because loop_count falls. With a count of 2 the loop section
      // is heard three times, then playback runs on to the end of the data.
      const bool looping = can_loop && voice.loop_count > 0;
      const uint64_t end = looping ? loop_end : total;
      if (end > 0) {
        i = RenderRunOfFormat(voice.sample_format, mix, frames, channels, i,
                              voice.current_buffer_position, step, end - 1, data);
        if (i == frames) break;
      }
      uint64_t index = voice.current_buffer_position >> 32;
      if (index >= end) {
        if (!looping) {
          ended = true;
          break;
        }
        // Subtracting the length, rather than setting the position to loop_begin, keeps the
        // fraction and any overshoot: with a loop of 50 frames from 100, position 150.25 becomes
        // 100.25.
        voice.current_buffer_position -= uint64_t{buffer.loop_length} << 32;
        if (voice.loop_count != kLoopInfinite) --voice.loop_count;
        continue;
      }
      // The last frame before the end: its partner is the loop's start, or itself.
      const uint64_t next = index + 1 < end ? index + 1 : (looping ? buffer.loop_begin : index);
      const float frac =
          static_cast<float>(voice.current_buffer_position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      for (uint32_t c = 0; c < channels; ++c) {
        const float a = ReadSample(data, index * channels + c, voice.sample_format);
        const float b = ReadSample(data, next * channels + c, voice.sample_format);
        mix[size_t{c} * frames + i] = a + (b - a) * frac;
      }
      voice.current_buffer_position += step;
      ++i;
    }
    // Called once the inner loop is done with `buffer` and `data`, which belong to the current
    // entry; the next round fetches them afresh. If the pass fills up on a buffer's last frame,
    // the end is found in the next pass.
    if (ended) voice.EndCurrentBuffer();
  }
}

void VoiceMixer::RenderGenerator(GeneratorVoice& voice, uint32_t frames, uint32_t rate) {
  const uint32_t channels = voice.channels;
  voice.mix_buffer.assign(size_t{channels} * frames, 0.0f);
  if (channels == 0 || rate == 0) return;
  float* row = voice.mix_buffer.data();
  // The parameter is in hundredths of a cycle per second: 44000 gives 440, which at a rate of
  // 48000 advances the phase by about 0.00917 per frame.
  const double frequency = voice.generator_param / 100.0 * voice.frequency_ratio;
  const double increment = frequency / rate;
  // The phase is derived from the frames played so far, so successive passes join up; only the
  // fraction of a cycle is kept.
  double phase = std::fmod(static_cast<double>(voice.generator_position) * increment, 1.0);
  for (uint32_t i = 0; i < frames; ++i) {
    float value = 0.0f;
    switch (voice.generator_byte) {
      case 0:
        value = static_cast<float>(std::sin(kTwoPiDouble * phase));
        break;
      case 1:
        value = phase < 0.5 ? 1.0f : -1.0f;
        break;
      case 2: {
        // xorshift64*: white noise in [-1, 1).
        uint64_t x = voice.noise_state;
        // The state must not be zero: these shifts map zero to itself, and the output would stay
        // at -1.
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        voice.noise_state = x;
        // The top 24 bits of the product fit a float exactly: 0 gives -1 and 8388608 gives 0.
        value = static_cast<float>((x * 0x2545F4914F6CDD1Dull) >> 40) * (2.0f / 16777216.0f) - 1.0f;
        break;
      }
      default:
        break;
    }
    row[i] = value;
    phase += increment;
    if (phase >= 1.0) phase -= 1.0;
  }
  for (uint32_t c = 1; c < channels; ++c) std::copy_n(row, frames, row + size_t{c} * frames);
  voice.generator_position += frames;
}

void VoiceMixer::PublishGeneratorActivity(GeneratorVoice& voice) {
  if (!voice.client) return;
  // The game side reads zero as "nothing left to play": a finished fade-out.
  const VoiceFader& fader = voice.playback.fader;
  // Both tests are needed: a fade-in also starts near zero, but its position is still below 1.
  const bool silent = fader.position >= 1.0f && std::fabs(fader.Value()) < kSilentActivity;
  SpinLockGuard guard(voice.client->lock);
  // Zero is kept for the silent case, so a position of 0 is published as 1.
  voice.client->activity = silent ? 0 : std::max<uint64_t>(voice.generator_position, 1);
}

// Returns null when no fade is needed, otherwise gains held in the shared fade_block_, which the
// next call overwrites; they must be applied before another voice is handled.
const float* VoiceMixer::FadeGains(VoicePlayback& playback, uint32_t frames, uint32_t rate) {
  VoiceFader& fader = playback.fader;
  if (fader.block_generator == FadeBlockConstantOne) return nullptr;
  FadeBlock& block = *fade_block_;
  // The duration is in milliseconds: 10 at a rate of 48000 makes 480 frames. The minimum of one
  // frame avoids a division by zero for an instant fade.
  const float duration_frames = std::max(fader.duration * 0.001f * static_cast<float>(rate), 1.0f);
  const float delta = 1.0f / duration_frames;
  // Four frames are set up side by side: entry l starts l frames in, and each step covers four
  // frames.
  for (int l = 0; l < 4; ++l) {
    block.position[l] = std::min(fader.position + delta * static_cast<float>(l), 1.0f);
    block.step[l] = 4.0f * delta;
  }
  fader.block_generator(frames, nullptr, &block);
  if (fader.block_generator != FadeBlockConstantZero) {
    fader.position = std::min(fader.position + delta * static_cast<float>(frames), 1.0f);
  }
  return block.gains;
}

// Ramps each channel from its present gain to its target across the pass. Counting from i + 1
// makes the last frame land on the target: from 0 to 1 over 4 frames gives 0.25, 0.5, 0.75, 1.
// `frames` must not be 0.
void VoiceMixer::ApplyGains(Voice& voice, const float* fade, uint32_t frames) {
  GainSmoother& gains = voice.gains;
  const uint32_t states = gains.channel_count();
  const float inverse = 1.0f / static_cast<float>(frames);
  for (uint32_t c = 0; c < voice.channels; ++c) {
    // Channels beyond the gain states share the last one, so there must be at least one state.
    const GainState& state = gains.state(std::min(c, states - 1));
    const float from = state.Value();
    const float delta = (state.target - from) * inverse;
    float* row = voice.mix_buffer.data() + size_t{c} * frames;
    if (fade != nullptr) {
      for (uint32_t i = 0; i < frames; ++i) {
        row[i] *= fade[i] * (from + delta * static_cast<float>(i + 1));
      }
    } else if (delta != 0.0f) {
      for (uint32_t i = 0; i < frames; ++i) row[i] *= from + delta * static_cast<float>(i + 1);
    } else if (from != 1.0f) {
      for (uint32_t i = 0; i < frames; ++i) row[i] *= from;
    }
  }
  // One block's ramp: every channel stands at its target afterwards.
  for (uint32_t c = 0; c < states; ++c) gains.state(c).progress = 1.0f;
}

// Adds the voice into each destination and leaves its own buffer unchanged, so one voice can feed
// several.
void VoiceMixer::SendOut(Voice& voice, uint32_t frames) {
  for (const VoiceSend& send : voice.sends) {
    Voice& destination = *send.destination;
    if (send.level == 0.0f ||
        destination.mix_buffer.size() < size_t{destination.channels} * frames) {
      continue;
    }
    // Limited to what both the matrix and the voices have, so a matrix of another shape cannot
    // index past a buffer's rows.
    const uint32_t sources = std::min<uint32_t>(send.matrix.sources(), voice.channels);
    const uint32_t destinations =
        std::min<uint32_t>(send.matrix.destinations(), destination.channels);
    for (uint32_t d = 0; d < destinations; ++d) {
      float* to = destination.mix_buffer.data() + size_t{d} * frames;
      for (uint32_t s = 0; s < sources; ++s) {
        // The matrix holds one row per destination: with two sources, source 0 into destination 1
        // is entry 2.
        const float coefficient = send.level * send.matrix.at(d * send.matrix.sources() + s);
        if (coefficient == 0.0f) continue;
        const float* from = voice.mix_buffer.data() + size_t{s} * frames;
        for (uint32_t i = 0; i < frames; ++i) to[i] += coefficient * from[i];
      }
    }
  }
}

}  // namespace tsr
