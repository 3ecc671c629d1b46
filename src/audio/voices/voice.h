#pragma once
// The voices of the voice engine: the common record (gains, sends with their channel matrices,
// effects, callbacks, client) and the four kinds. Sources play queued buffers, generators make
// a tone or noise, submixes gather sends, and the output voice is what the device plays.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/commands/voice_commands.h"
#include "audio/commands/voice_status.h"
#include "audio/dsp/channel_matrix.h"
#include "audio/dsp/gain_smoother.h"
#include "audio/dsp/voice_fader.h"
#include "audio/voices/voice_interfaces.h"
#include "system/containers/listener_list.h"
#include "system/math/math_types.h"

namespace tsr {

enum VoiceKind : uint8_t {
  kSourceVoice = 1,
  kSubmixVoice = 2,
  kOutputVoice = 4,
  kGeneratorVoice = 8,
};

enum VoiceFlags : uint16_t {
  kVoicePlaying = 0x8,
  kVoiceEndOfStream = 0x10,
  kVoiceCreationBit0 = 0x100,
  kVoiceCreationBit1 = 0x200,
};

// A send's 3D parameters (command 31).
struct SendSpatial {
  Matrix33 axes;
  Vector3 position;
  uint32_t param_b = 0;
  uint32_t param_a = 0;
  uint32_t param_c = 0;
  uint8_t flags = 0;
  uint8_t param_byte = 0;
};

class Voice;

struct VoiceSend {
  ChannelMatrix matrix;  // voice channels x destination channels
  Voice* destination = nullptr;
  std::unique_ptr<SendSpatial> spatial;
  float level = 1.0f;
};

// The play regions of a source or generator voice (command 22).
struct PlayRegions {
  uint32_t first_begin = 0;
  uint32_t second_begin = 0;
  uint32_t first_end = 0;
  uint32_t second_end = 0;
  float spare = 0.0f;
  uint8_t first_count = 1;
  uint8_t second_count = 0;
  uint8_t flags = 0;
};

// What a source or generator voice plays through: its fader and play regions.
struct VoicePlayback {
  VoiceFader fader;
  std::unique_ptr<PlayRegions> regions;
};

struct VoiceCreation {
  uint32_t id = 0;
  uint32_t sample_rate = 0;
  uint8_t channels = 0;
  float volume = 1.0f;
  float frequency_ratio = 1.0f;
  VoiceStatus* client = nullptr;
  uint8_t flags = 0;
};

class Voice {
 public:
  Voice(VoiceNotifier* notifier, VoiceKind kind, const VoiceCreation& creation);
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;
  virtual ~Voice();

  // Adds a send to `destination` with a copy of `matrix_data` or the default matrix. Refused
  // (with a notification where one applies) for itself, a source voice, a second send to the same
  // destination, a destination of another rate than the existing ones, or a cycle.
  void Connect(Voice* destination, const float* matrix_data);
  void RemoveSend(const Voice* destination);
  void RemoveAllSends();
  // These three refuse (and change nothing) a level, angle, position or amount that is not a
  // finite number.
  void SetSendLevel(const Voice* destination, float level);
  void SetSendSpatial(const SetSendSpatialArgs& args, Voice* destination);
  void BlendSendToMono(const Voice* destination, float amount);
  VoiceSend* FindSend(const Voice* destination);
  // Whether a send path leads from this voice to `target`.
  bool LeadsTo(const Voice* target) const;
  // Every voice a send path leads to (only through sends above the audible level into submixes
  // when asked), each once.
  std::vector<const Voice*> Reachable(bool audible_submixes_only) const;

  void AddEffect(VoiceEffect* effect);
  void RemoveEffect(VoiceEffect* effect);

  void AddCallback(VoiceCallback* callback);
  void SetCallback(VoiceCallback* callback);
  // Removes every entry that is `callback`.
  void RemoveCallback(VoiceCallback* callback);
  // Every callback hears OnBufferEnd once per entry; one may change the list meanwhile. A
  // callback that destroys the voice relies on the engine holding the destruction back until
  // the round has ended (VoiceEngine::DestroyVoice).
  void RaiseBufferEnd(const BufferDescriptor& buffer);
  // Tells every callback that the voice goes, and forgets them.
  void NotifyDestroyed();
  // The callback entries in order (a callback added twice appears twice).
  std::vector<VoiceCallback*> callback_list() const;

  // The longest tail of the effects and of the submixes this voice sends to, in seconds.
  float TailSeconds() const;
  void ComputeTail();

  // Empties the processing state when the mode changes.
  void SetProcessingMode(uint8_t mode);

  VoiceKind kind() const { return kind_; }
  bool IsSourceOrGenerator() const { return kind_ == kSourceVoice || kind_ == kGeneratorVoice; }
  bool playing() const { return (flags_ & kVoicePlaying) != 0; }

  // The common members, in the order the engine keeps them.
  std::vector<uint8_t> processing_state;
  uint8_t processing_mode = 1;
  std::vector<VoiceSend> sends;
  std::vector<VoiceEffect*> effects;
  std::unique_ptr<uint64_t[]> client_scratch;
  VoiceStatus* client = nullptr;
  GainSmoother gains;
  uint32_t id = 0;
  float output_block_samples = 0.0f;
  uint32_t device_value = 0;
  uint32_t sample_rate = 0;
  float frequency_ratio = 1.0f;
  uint16_t flags_ = 0;
  uint8_t channels = 0;

  // The mixer's block: `channels` rows of the block's frames.
  std::vector<float> mix_buffer;

 private:
  void Notify(int32_t code, std::initializer_list<uint32_t> payload) const;

  // A callback may be added more than once and then hears each event once per entry.
  ListenerList<VoiceCallback*, ListenerRepeats::kAllowed> callbacks_;
  VoiceNotifier* notifier_;
  VoiceKind kind_;
};

class SourceVoice : public Voice {
 public:
  static constexpr uint32_t kMaxBuffers = 4;

  SourceVoice(VoiceNotifier* notifier, const VoiceCreation& creation, uint32_t period_frames,
              uint8_t sample_format);

  // Queues a buffer (command 20); refused past kMaxBuffers.
  bool SubmitBuffer(const BufferDescriptor& buffer);
  // Ends every queued buffer (each callback hears OnBufferEnd with the buffers as they were
  // queued when the flush began) and forgets them.
  void FlushBuffers();
  void ExitLoop();
  // The buffer at the front of the queue has been used up.
  void EndCurrentBuffer();
  uint32_t queued_buffers() const { return buffers_written - buffers_read; }
  const BufferDescriptor& current_buffer() const { return ring[buffers_read & 3]; }

  BufferDescriptor ring[kMaxBuffers] = {};
  VoicePlayback playback;
  // The read position in the current buffer, frames in 32.32 fixed point.
  uint64_t current_buffer_position = 0;
  // Set when the current buffer's loop fields have been taken.
  uint32_t buffer_started = 0;
  uint32_t loop_count = 0;
  uint32_t buffers_written = 0;
  uint32_t buffers_read = 0;
  int32_t period_frames = 0;
  uint8_t sample_size = 0;
  uint8_t sample_format = 0;
};

class GeneratorVoice : public Voice {
 public:
  GeneratorVoice(VoiceNotifier* notifier, const VoiceCreation& creation, uint32_t param,
                 uint8_t generator_byte);

  VoicePlayback playback;
  uint64_t generator_position = 0;
  uint32_t generator_param = 0;
  uint8_t generator_byte = 0;
  uint64_t noise_state = 0;
};

class SubmixVoice : public Voice {
 public:
  SubmixVoice(VoiceNotifier* notifier, const VoiceCreation& creation);

  uint16_t tail_blocks = 0;
};

class OutputVoice : public Voice {
 public:
  OutputVoice(VoiceNotifier* notifier, const VoiceCreation& creation, uint8_t device_selector);

  uint8_t device_byte = 0;
  uint8_t device_selector = 0;
};

// The sample size of a source voice's sample format code (2: 8-bit, 3: 16-bit, 5: 24-bit,
// 7: 32-bit integer, 9: 32-bit float; 0 for any other code).
uint8_t SampleSizeOfFormat(uint8_t sample_format);
inline constexpr uint8_t kSampleFormatPcm16 = 3;
inline constexpr uint8_t kSampleFormatFloat = 9;

// The voices by kind, each list in creation order: what the engine keeps and a mix walks.
struct VoiceLists {
  std::vector<SourceVoice*> sources;
  std::vector<GeneratorVoice*> generators;
  std::vector<SubmixVoice*> submixes;
  std::vector<OutputVoice*> outputs;
};

}  // namespace tsr
