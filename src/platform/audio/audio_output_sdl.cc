/*
 * Feeds an SDL audio device from a render callback that produces fixed-size blocks. SDL's audio
 * thread enters through Pull, and Fill copies from block_, rendering again when block_read_
 * reaches its end. Open prepares this state while the device is still paused, Start lets the
 * callbacks run, and Close ends them before dropping the render callback.
 */
#include "platform/audio/audio_output_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tsr {
namespace {

// SDL's own block: the power of two nearest the engine's block keeps the two in step.
uint16_t SdlBlockFrames(uint32_t block_frames) {
  // Doubles up to the first power of two that holds the block, so 480 gives 512; the cap of 8192
  // keeps the result within SDL's 16-bit field.
  uint32_t frames = 64;
  while (frames < block_frames && frames < 8192) frames *= 2;
  return static_cast<uint16_t>(frames);
}

}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
  Close();
}

bool SdlAudioOutput::Open(const AudioOutputFormat& format, AudioRenderCallback render) {
  Close();
  if (format.channels == 0 || format.channels > 8 || format.block_frames == 0 ||
      format.sample_rate == 0 || !render) {
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystem_ = true;
  SDL_AudioSpec wanted;
  SDL_zero(wanted);
  wanted.freq = static_cast<int>(format.sample_rate);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = static_cast<uint8_t>(format.channels);
  wanted.samples = SdlBlockFrames(format.block_frames);
  wanted.callback = &SdlAudioOutput::Pull;
  wanted.userdata = this;
  SDL_AudioSpec obtained;
  // No changes allowed: SDL converts to the device's format itself.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    Close();
    return false;
  }
  format_ = format;
  render_ = std::move(render);
  block_.assign(size_t{format.block_frames} * format.channels, 0.0f);
  // An index at the end marks the block as used up, so the first Fill renders instead of playing
  // the zeros.
  block_read_ = static_cast<uint32_t>(block_.size());
  return true;
}

bool SdlAudioOutput::Start() {
  if (device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Stop() {
  if (device_ == 0) return;
  SDL_PauseAudioDevice(device_, 1);
  // A callback already running finishes before the lock is granted.
  SDL_LockAudioDevice(device_);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudioOutput::Close() {
  if (device_ != 0) {
    // SDL waits here for a running callback, so render_ is cleared only after its last use.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  render_ = nullptr;
}

const char* SdlAudioOutput::driver_name() const {
  if (device_ == 0) return "";
  const char* name = SDL_GetCurrentAudioDriver();
  return name ? name : "";
}

void SdlAudioOutput::Pull(void* self, uint8_t* stream, int length) {
  static_cast<SdlAudioOutput*>(self)->Fill(reinterpret_cast<float*>(stream),
                                           static_cast<uint32_t>(length) / sizeof(float));
}

void SdlAudioOutput::Fill(float* out, uint32_t samples) {
  while (samples > 0) {
    // With 480-frame stereo blocks and a 512-frame request, Fill copies 960 samples, renders again
    // and copies 64; the next request continues at index 64.
    if (block_read_ == block_.size()) {
      render_(block_.data(), format_.block_frames);
      block_read_ = 0;
    }
    const uint32_t take =
        std::min<uint32_t>(samples, static_cast<uint32_t>(block_.size()) - block_read_);
    std::memcpy(out, block_.data() + block_read_, take * sizeof(float));
    block_read_ += take;
    out += take;
    samples -= take;
  }
}

}  // namespace tsr
