#include "audio/commands/voice_handle.h"

#include <atomic>

namespace tsr {

VoiceHandle::VoiceHandle(AudioCommandQueue* queue, VoiceStatus* status, uint32_t voice_id,
                         uint32_t buffer_bytes)
    : queue_(queue), status_(status), voice_id_(voice_id) {
  if (buffer_bytes > 0) buffer_ = std::make_unique<uint8_t[]>(buffer_bytes);
}

VoiceStatusCounts VoiceHandle::ReadStatus() const {
  VoiceStatusCounts counts{};
  if (status_ == nullptr) return counts;
  SpinLockGuard guard(status_->lock);
  counts.activity = status_->activity;
  counts.buffers_in_flight = status_->buffers_in_flight;
  counts.buffers_queued = status_->buffers_queued;
  return counts;
}

uint64_t VoiceHandle::GetStatusWord() const {
  if (status_ == nullptr) return 0;
  // A relaxed read of a word the audio thread writes: torn values are acceptable to callers,
  // data races are not.
  return std::atomic_ref<uint64_t>(status_->activity).load(std::memory_order_relaxed);
}

}  // namespace tsr
