#pragma once
// Where the game side records voice commands. A queue is the audio system's main queue (key 0)
// or a keyed sub-queue that gathers the commands of one operation so they are handed over
// together. Commands go into 1024-byte pages (from the page pool when it has some); Flush hands
// the pages, in order, to the queue's sink: the voice engine, whose audio thread runs them.
//
//   AudioCommandQueue queue(&engine);
//   queue.PushSetGain(handle, 0.5f, 0);
//   queue.Flush(0);

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/commands/command_page.h"

namespace tsr {

class AudioCommandQueue;
class VoiceHandle;

// Where a flushed queue goes (the voice engine, which stands above the commands): it takes the
// queue's pages (TakePages).
class AudioCommandSink {
 public:
  virtual ~AudioCommandSink() = default;
  virtual void SubmitQueue(AudioCommandQueue* queue) = 0;
};

class AudioCommandQueue {
 public:
  static constexpr uint16_t kNoPage = 0xFFFF;
  // Gains are capped here: larger values become this.
  static constexpr float kMaxGain = 1000.0001f;
  // A gain closer than this to the last one sent is not sent again.
  static constexpr float kGainEpsilon = 0.0001f;

  explicit AudioCommandQueue(AudioCommandSink* sink, uint32_t key = 0);
  AudioCommandQueue(const AudioCommandQueue&) = delete;
  AudioCommandQueue& operator=(const AudioCommandQueue&) = delete;
  // Pages still listed go back to the pool.
  ~AudioCommandQueue();

  // Key 0: this queue; otherwise the sub-queue with the key, made when there is none.
  AudioCommandQueue* GetQueue(uint32_t key);
  // 0: the main queue; -1: the main queue and then every sub-queue, which are destroyed; any
  // other key: that sub-queue (nothing when there is none), which is destroyed.
  void Flush(int32_t key);
  // Takes a pooled page or allocates one and makes it current; false when none could be had.
  bool NewPage();

  // Writes one command into the queue with `key`; false (and nothing written) when no page
  // could be had for it.
  bool Write(uint32_t key, uint32_t opcode, const void* args, uint32_t args_size);
  template <class Args>
  bool Write(uint32_t key, uint32_t opcode, const Args& args) {
    return Write(key, opcode, &args, sizeof(Args));
  }

  // Opcode 4 for the handle's voice, then frees the handle. Null: logs, false.
  bool PushReleaseVoice(VoiceHandle* handle, uint32_t key);
  // Opcode 5 with the gain capped at kMaxGain; false without writing when it is within
  // kGainEpsilon of the last gain sent (or not comparable, as NaN).
  bool PushSetGain(VoiceHandle* handle, float gain, uint32_t key);
  // Opcode 21: a fade of `duration` milliseconds.
  bool PushOp21(VoiceHandle* handle, uint8_t fade_out, uint8_t curve, uint32_t duration,
                uint32_t key);
  // Opcode 33: leave the current loop.
  bool PushOp33(VoiceHandle* handle, uint32_t key);

  uint32_t key() const { return key_; }
  uint16_t current_page() const { return current_page_; }
  uint16_t command_count() const { return command_count_; }
  const std::vector<AudioCommandPage*>& pages() const { return pages_; }
  size_t sub_queue_count() const { return sub_queues_.size(); }

  // Hands the pages over (to the sink): the queue is empty afterwards.
  std::vector<AudioCommandPage*> TakePages();

 private:
  void ReturnPages();

  AudioCommandSink* sink_;
  uint32_t key_;
  std::vector<AudioCommandPage*> pages_;
  uint16_t current_page_ = kNoPage;
  uint16_t command_count_ = 0;
  std::vector<std::unique_ptr<AudioCommandQueue>> sub_queues_;
};

}  // namespace tsr
