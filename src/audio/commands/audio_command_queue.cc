/*
 * Packs voice commands as an opcode followed by its arguments into pages, and gives whole queues
 * to a sink. The Push methods check their input and go through Write, which picks the main queue
 * or a keyed sub-queue and adds a page when the current one is full. Flush submits a queue; the
 * sink is expected to empty it through TakePages, and pages it leaves go back to the pool when the
 * queue is destroyed.
 */
#include "audio/commands/audio_command_queue.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "audio/commands/command_page_pool.h"
#include "audio/commands/voice_commands.h"
#include "audio/commands/voice_handle.h"
#include "system/log/log.h"

namespace tsr {

AudioCommandQueue::AudioCommandQueue(AudioCommandSink* sink, uint32_t key)
    : sink_(sink), key_(key) {}

AudioCommandQueue::~AudioCommandQueue() {
  ReturnPages();
}

void AudioCommandQueue::ReturnPages() {
  for (AudioCommandPage* page : pages_) GetCommandPagePool().Return(page);
  pages_.clear();
  current_page_ = kNoPage;
  command_count_ = 0;
}

std::vector<AudioCommandPage*> AudioCommandQueue::TakePages() {
  // The current page must be reset along with the list, or the next Write would index into an
  // empty vector.
  std::vector<AudioCommandPage*> pages = std::move(pages_);
  pages_.clear();
  current_page_ = kNoPage;
  command_count_ = 0;
  return pages;
}

AudioCommandQueue* AudioCommandQueue::GetQueue(uint32_t key) {
  if (key == 0) return this;
  for (const auto& queue : sub_queues_) {
    if (queue->key_ == key) return queue.get();
  }
  // The sub-queue shares this queue's sink and is owned here, so the returned pointer is good only
  // until that key is flushed. Growth of the vector does not move the queue itself.
  sub_queues_.push_back(std::make_unique<AudioCommandQueue>(sink_, key));
  return sub_queues_.back().get();
}

bool AudioCommandQueue::NewPage() {
  // The index must stay below kNoPage.
  if (pages_.size() >= kNoPage) return false;
  AudioCommandPage* page = GetCommandPagePool().Take();
  if (page == nullptr) page = AllocateCommandPage();
  if (page == nullptr) return false;
  pages_.push_back(page);
  current_page_ = static_cast<uint16_t>(pages_.size() - 1);
  return true;
}

bool AudioCommandQueue::Write(uint32_t key, uint32_t opcode, const void* args, uint32_t args_size) {
  // The opcode takes 4 bytes, so 8 bytes of arguments need 12. A command is not split: if it does
  // not fit in the rest of the page, it starts a new one.
  const uint32_t size = 4 + args_size;
  if (size > kCommandPayloadLimit) return false;
  AudioCommandQueue* queue = GetQueue(key);
  if (queue->current_page_ == kNoPage ||
      queue->pages_[queue->current_page_]->write_offset + size > kCommandPayloadLimit) {
    if (!queue->NewPage()) return false;
  }
  ++queue->command_count_;
  AudioCommandPage* page = queue->pages_[queue->current_page_];
  std::memcpy(page->payload + page->write_offset, &opcode, 4);
  page->write_offset += 4;
  ++page->command_count;
  if (args_size > 0) std::memcpy(page->payload + page->write_offset, args, args_size);
  page->write_offset += args_size;
  return true;
}

bool AudioCommandQueue::PushReleaseVoice(VoiceHandle* handle, uint32_t key) {
  if (handle == nullptr) {
    LogPrintf(ERROR, AUDIO, "Valid pointer required.");
    return false;
  }
  // The voice id is copied into the command before the handle is freed. The handle is freed even
  // when the write fails, so the caller must not use it afterwards.
  const bool written = Write(key, kOpDestroyVoice, VoiceIdArgs{handle->voice_id()});
  delete handle;
  return written;
}

bool AudioCommandQueue::PushSetGain(VoiceHandle* handle, float gain, uint32_t key) {
  if (handle == nullptr || !std::isfinite(gain)) return false;
  // Capped before the comparison, so repeated gains above the cap count as unchanged.
  if (gain >= kMaxGain) gain = kMaxGain;
  // Compared with the last gain sent, so small steps add up: after 0.5, a gain of 0.50005 is
  // dropped but 0.5002 is sent.
  if (!(std::fabs(handle->last_gain() - gain) >= kGainEpsilon)) return false;
  if (!Write(key, kOpSetVolume, SetVolumeArgs{handle->voice_id(), gain})) return false;
  // Stored only after a successful write, so a failed one can be tried again with the same gain.
  handle->set_last_gain(gain);
  return true;
}

bool AudioCommandQueue::PushOp21(VoiceHandle* handle, uint8_t fade_out, uint8_t curve,
                                 uint32_t duration, uint32_t key) {
  if (handle == nullptr) return false;
  return Write(key, kOpStartFade, StartFadeArgs{handle->voice_id(), duration, fade_out, curve, {}});
}

bool AudioCommandQueue::PushOp33(VoiceHandle* handle, uint32_t key) {
  if (handle == nullptr) return false;
  return Write(key, kOpExitLoop, VoiceIdArgs{handle->voice_id()});
}

void AudioCommandQueue::Flush(int32_t key) {
  if (key == 0) {
    if (sink_) sink_->SubmitQueue(this);
    return;
  }
  if (key == -1) {
    if (sink_) sink_->SubmitQueue(this);
    // Moved out first: the engine's begin-submit may write into this queue again.
    std::vector<std::unique_ptr<AudioCommandQueue>> sub_queues = std::move(sub_queues_);
    sub_queues_.clear();
    for (const auto& queue : sub_queues) {
      if (sink_) sink_->SubmitQueue(queue.get());
    }
    return;
  }
  for (size_t i = 0; i < sub_queues_.size(); ++i) {
    if (sub_queues_[i]->key_ != static_cast<uint32_t>(key)) continue;
    // Taken out of the list before submitting, so a command the sink writes under this key
    // meanwhile goes into a fresh sub-queue, not the one about to be destroyed.
    std::unique_ptr<AudioCommandQueue> queue = std::move(sub_queues_[i]);
    sub_queues_.erase(sub_queues_.begin() + static_cast<ptrdiff_t>(i));
    if (sink_) sink_->SubmitQueue(queue.get());
    return;
  }
}

}  // namespace tsr
