#pragma once
// The voice commands: opcodes and their argument blocks as they lie in a page, little-endian,
// with the sizes fixed by the opcode. Writers copy a block in with plain stores; the handlers
// copy it out the same way.

#include <cstddef>
#include <cstdint>

namespace tsr {

enum VoiceOpcode : uint32_t {
  kOpCreateSourceVoice = 0,
  kOpCreateGeneratorVoice = 1,
  kOpCreateSubmixVoice = 2,
  kOpCreateOutputVoice = 3,
  kOpDestroyVoice = 4,
  kOpSetVolume = 5,
  kOpSetChannelVolumes = 6,
  kOpSetFrequencyRatio = 7,
  kOpSetProcessingMode = 8,
  kOpBlendSendToMono = 9,
  kOpSetSendLevel = 10,
  kOpAddCallback = 11,
  kOpSetCallback = 12,
  kOpRemoveCallback = 13,
  kOpRegisterListener = 14,
  kOpComputeTail = 15,
  kOpSetGeneratorParam = 16,
  kOpConnect = 17,
  kOpRemoveSend = 18,
  kOpReplaceSends = 19,
  kOpSubmitBuffer = 20,
  kOpStartFade = 21,
  kOpSetPlayRegions = 22,
  kOpStart = 23,
  kOpStop = 24,
  kOpFlushBuffers = 25,
  kOpStopAndFlush = 26,
  kOpStopAndReset = 27,
  kOpAddEffect = 28,
  kOpRemoveEffect = 29,
  kOpSetListener = 30,
  kOpSetSendSpatial = 31,
  kOpSetOutputMode = 32,
  kOpExitLoop = 33,
  kOpNop34 = 34,
  kOpNop35 = 35,
  kOpNop36 = 36,
};
inline constexpr uint32_t kVoiceOpcodeCount = 37;

// The argument block size of each opcode.
inline constexpr uint32_t kVoiceCommandArgBytes[kVoiceOpcodeCount] = {
    32, 32, 32, 24, 4, 8, 40, 8, 8, 12, 16, 16, 16, 16, 16, 4, 8,  8, 8,
    8,  48, 12, 24, 4, 4, 4,  4, 4, 16, 16, 28, 48, 4,  4,  4, 28, 4};
static_assert(kVoiceCommandArgBytes[kOpSubmitBuffer] == 48 &&
              kVoiceCommandArgBytes[kOpNop35] == 28 && kVoiceCommandArgBytes[kOpNop36] == 4);

// The buffer a source voice plays. Only bit 0 of `flags` (byte 30, end of stream) is read by
// the command handlers; the mixer reads the rest.
// Naturally without padding; kept out of the packed blocks so voices hold it aligned.
struct BufferDescriptor {
  uint64_t data;     // the samples, owned by the game side until the buffer ends
  uint64_t context;  // handed back to callbacks untouched
  uint32_t byte_count;
  uint32_t loop_begin;   // frames
  uint32_t loop_length;  // frames; 0 plays straight through
  uint8_t loop_count;    // repeats of the loop; 255 loops until ExitLoop
  uint8_t spare0;
  uint8_t flags;  // bit 0: end of stream
  uint8_t spare1;
  uint32_t play_begin;  // the first frame played
  uint32_t spare2;
};
inline constexpr uint8_t kBufferEndOfStream = 0x01;
inline constexpr uint8_t kLoopInfinite = 255;

#pragma pack(push, 1)

struct CreateSourceVoiceArgs {
  uint64_t status;
  uint32_t id;
  uint32_t sample_rate;
  float volume;
  float frequency_ratio;
  uint32_t period_ms;
  uint8_t sample_format;
  uint8_t channels;
  uint8_t spare[2];
};

struct CreateGeneratorVoiceArgs {
  uint64_t client;
  uint32_t id;
  uint8_t spare0[4];
  uint32_t sample_rate;
  float volume;
  uint32_t generator_param;
  uint8_t generator_byte;
  uint8_t channels;
  uint8_t flags;
  uint8_t spare1;
};

struct CreateSubmixVoiceArgs {
  uint64_t client;
  uint32_t id;
  uint32_t sample_rate;
  float volume;
  float frequency_ratio;
  uint8_t channels;
  uint8_t flags;
  uint8_t spare[6];
};

struct CreateOutputVoiceArgs {
  uint64_t client;
  uint32_t id;
  uint8_t device_selector;
  uint8_t spare0[3];
  uint32_t sample_rate;
  uint8_t channels;
  uint8_t flags;
  uint8_t spare1[2];
};

struct VoiceIdArgs {
  uint32_t id;
};

struct SetVolumeArgs {
  uint32_t id;
  float volume;
};

struct SetChannelVolumesArgs {
  uint32_t id;
  float volumes[8];
  uint32_t count;
};

struct SetFrequencyRatioArgs {
  uint32_t id;
  float ratio;
};

struct SetProcessingModeArgs {
  uint32_t id;
  uint32_t mode;
};

struct BlendSendToMonoArgs {
  uint32_t source_id;
  uint32_t destination_id;
  float amount;
};

struct SetSendLevelArgs {
  uint32_t source_id;
  uint32_t destination_id;
  float level;
  uint8_t ignored;
  uint8_t spare[3];
};

struct PointerVoiceArgs {
  uint64_t pointer;
  uint32_t id;
  uint8_t spare[4];
};

struct RegisterListenerArgs {
  uint64_t listener;
  uint8_t add;
  uint8_t spare[7];
};

struct SetGeneratorParamArgs {
  uint32_t value;
  uint32_t id;
};

struct VoicePairArgs {
  uint32_t source_id;
  uint32_t destination_id;
};

struct SubmitBufferArgs {
  BufferDescriptor buffer;
  uint32_t id;
  uint8_t spare[4];
};

struct StartFadeArgs {
  uint32_t id;
  uint32_t duration;
  uint8_t fade_out;
  uint8_t curve;
  uint8_t spare[2];
};

struct SetPlayRegionsArgs {
  uint32_t id;
  uint32_t first_begin;
  uint32_t first_length;
  uint32_t second_gap;
  uint32_t second_length;
  uint8_t first_count;
  uint8_t second_count;
  uint8_t spare[2];
};

struct SetListenerArgs {
  float yaw, pitch, roll;
  float x, y, z;
  uint8_t listener_index;
  uint8_t spare[3];
};

struct SetSendSpatialArgs {
  uint32_t source_id;
  uint32_t destination_id;
  float yaw, pitch, roll;
  float x, y, z;
  uint32_t param_a, param_b, param_c;
  uint8_t param_byte;
  uint8_t flag1, flag2, flag3;
};

struct SetOutputModeArgs {
  uint8_t mode;
  uint8_t spare[3];
};

struct SkippedArgs4 {
  uint8_t bytes[4];
};

struct SkippedArgs28 {
  uint8_t bytes[28];
};

#pragma pack(pop)

static_assert(sizeof(CreateSourceVoiceArgs) == 32);
static_assert(sizeof(CreateGeneratorVoiceArgs) == 32);
static_assert(sizeof(CreateSubmixVoiceArgs) == 32);
static_assert(sizeof(CreateOutputVoiceArgs) == 24);
static_assert(sizeof(SetChannelVolumesArgs) == 40);
static_assert(sizeof(SetSendLevelArgs) == 16);
static_assert(sizeof(PointerVoiceArgs) == 16);
static_assert(sizeof(RegisterListenerArgs) == 16);
static_assert(sizeof(BufferDescriptor) == 40);
static_assert(offsetof(BufferDescriptor, flags) == 30);
static_assert(sizeof(SubmitBufferArgs) == 48);
static_assert(sizeof(StartFadeArgs) == 12);
static_assert(sizeof(SetPlayRegionsArgs) == 24);
static_assert(sizeof(SetListenerArgs) == 28);
static_assert(sizeof(SetSendSpatialArgs) == 48);

}  // namespace tsr
