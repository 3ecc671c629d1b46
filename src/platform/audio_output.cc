/*
 * Keeps one process-wide output pointer and swaps it atomically, so a concurrent reader sees
 * either the old or the new one.
 */
#include "platform/audio_output.h"

#include <atomic>

namespace tsr {
namespace {

std::atomic<AudioOutput*> g_audio_output{nullptr};

}  // namespace

AudioOutput* GetAudioOutput() {
  return g_audio_output.load(std::memory_order_acquire);
}

AudioOutput* SetAudioOutput(AudioOutput* output) {
  return g_audio_output.exchange(output, std::memory_order_acq_rel);
}

}  // namespace tsr
