#pragma once
// The game side's handle of one voice: the main queue, the voice's shared status block, the id
// under which the voice engine files the voice, the last gain sent, and a buffer the handle owns.

#include <cstdint>
#include <memory>

#include "audio/commands/voice_status.h"

namespace tsr {

class AudioCommandQueue;

class VoiceHandle {
 public:
  VoiceHandle(AudioCommandQueue* queue, VoiceStatus* status, uint32_t voice_id,
              uint32_t buffer_bytes = 0);

  // The guarded bytes of the status block, copied under its spin word.
  VoiceStatusCounts ReadStatus() const;
  // The activity word, read without the lock.
  uint64_t GetStatusWord() const;

  AudioCommandQueue* queue() const { return queue_; }
  VoiceStatus* status() const { return status_; }
  uint32_t voice_id() const { return voice_id_; }
  float last_gain() const { return last_gain_; }
  void set_last_gain(float gain) { last_gain_ = gain; }
  uint8_t* buffer() const { return buffer_.get(); }

 private:
  AudioCommandQueue* queue_;
  VoiceStatus* status_;
  uint32_t voice_id_;
  float last_gain_ = 0.0f;
  std::unique_ptr<uint8_t[]> buffer_;
};

}  // namespace tsr
