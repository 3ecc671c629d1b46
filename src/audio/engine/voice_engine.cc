#include "audio/engine/voice_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/command_page_pool.h"
#include "audio/commands/voice_commands.h"
#include "audio/engine/command_handlers.h"
#include "system/log/log.h"

namespace tsr {
namespace {

constexpr float kAngleTolerance = 0.00001f;

template <class T>
void EraseKeepingOrder(std::vector<T*>& list, const void* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

void ListenerRecord::Set(float yaw, float pitch, float roll, float x, float y, float z) {
  for (float value : {yaw, pitch, roll, x, y, z}) {
    if (!std::isfinite(value)) return;
  }
  const bool same = std::fabs(position.x - x) < kAngleTolerance &&
                    std::fabs(position.y - y) < kAngleTolerance &&
                    std::fabs(position.z - z) < kAngleTolerance &&
                    std::fabs(axes.GetYaw() - yaw) < kAngleTolerance &&
                    std::fabs(axes.GetPitch() - pitch) < kAngleTolerance &&
                    std::fabs(axes.GetRoll() - roll) < kAngleTolerance;
  if (same) return;
  axes.FromAngles(yaw, pitch, roll);
  position = {x, y, z};
  changed = 1;
}

VoiceEngine::VoiceEngine(const AudioOutputFormat& device) : device_(device) {}

VoiceEngine::~VoiceEngine() {
  // Sources and generators first: nothing then sends into a destroyed voice.
  while (!voices_by_kind_.sources.empty()) DestroyVoice(voices_by_kind_.sources.back());
  while (!voices_by_kind_.generators.empty()) DestroyVoice(voices_by_kind_.generators.back());
  while (!voices_by_kind_.submixes.empty()) DestroyVoice(voices_by_kind_.submixes.back());
  while (!voices_by_kind_.outputs.empty()) DestroyVoice(voices_by_kind_.outputs.back());
  for (AudioCommandPage* page : pending_pages_) GetCommandPagePool().Return(page);
}

bool VoiceEngine::IsModeChangeBlocked() {
  return false;
}

uint8_t VoiceEngine::GetDeviceByte(uint32_t device) {
  return device == 0 ? static_cast<uint8_t>(device_.channels) : 0;
}

uint32_t VoiceEngine::GetDeviceValue(uint32_t device) {
  return device == 0 ? device_.sample_rate : 0;
}

uint32_t VoiceEngine::GetDeviceIndex(uint8_t selector) {
  return selector == 0 ? 0 : kNoDevice;
}

// Pages are run by the output's own pull at the next block: nothing to signal.
void VoiceEngine::WakeUp() {}

void VoiceEngine::BeginSubmit(AudioCommandQueue*) {}

// Both modes mix the same way so far; the mode is kept for the renderer of 3D sends.
void VoiceEngine::ApplyOutputMode() {}

void VoiceEngine::SubmitQueue(AudioCommandQueue* queue) {
  BeginSubmit(queue);
  if (queue->command_count() == 0) return;
  SpinLockGuard guard(pending_lock_);
  for (AudioCommandPage* page : queue->TakePages()) pending_pages_.push_back(page);
  WakeUp();
}

size_t VoiceEngine::pending_page_count() const {
  SpinLockGuard guard(const_cast<SpinLock&>(pending_lock_));
  return pending_pages_.size();
}

void VoiceEngine::ExecutePendingPages() {
  {
    SpinLockGuard guard(pending_lock_);
    if (pending_pages_.empty()) return;
    executing_pages_.swap(pending_pages_);
  }
  for (AudioCommandPage* page : executing_pages_) {
    ExecutePage(page);
    GetCommandPagePool().Return(page);
  }
  executing_pages_.clear();
}

void VoiceEngine::ExecutePage(AudioCommandPage* page) {
  const VoiceCommandHandler* handlers = GetVoiceCommandHandlers();
  const uint32_t end = std::min(page->write_offset, kCommandPayloadBytes);
  current_page_ = page;
  while (page->read_offset + 4 <= end) {
    uint32_t opcode;
    std::memcpy(&opcode, page->payload + page->read_offset, 4);
    page->read_offset += 4;
    if (opcode >= kVoiceOpcodeCount) {
      LogPrintf(ERROR, AUDIO, "Unknown voice command %u: the rest of its page is skipped.", opcode);
      break;
    }
    const uint32_t size = kVoiceCommandArgBytes[opcode];
    if (page->read_offset + size > end) {
      LogPrintf(ERROR, AUDIO, "Voice command %u runs past its page: the page ends here.", opcode);
      break;
    }
    alignas(8) uint8_t args[48];
    std::memcpy(args, page->payload + page->read_offset, size);
    page->read_offset += size;
    // A voice destroyed by the command (or by a callback it raises) goes before the next one.
    RunScope run(this);
    handlers[opcode](*this, args);
  }
  current_page_ = nullptr;
}

void VoiceEngine::RenderBlock(float* out, uint32_t frame_count) {
  ExecutePendingPages();
  // The voice lists stay as they are under the mix: buffer-end callbacks run inside it.
  RunScope run(this);
  mixer_.Mix(voices_by_kind_, device_, out, frame_count);
}

Voice* VoiceEngine::FindVoice(uint32_t id) const {
  auto it = voices_.find(id);
  return it == voices_.end() ? nullptr : it->second.get();
}

bool VoiceEngine::AddVoice(std::unique_ptr<Voice> voice) {
  if (voices_.count(voice->id) != 0) {
    // A second voice under one id could never be reached or destroyed.
    LogPrintf(ERROR, AUDIO, "Voice %u already exists: the new voice is not created.", voice->id);
    return false;
  }
  Voice* raw = voice.get();
  switch (raw->kind()) {
    case kSourceVoice:
      voices_by_kind_.sources.push_back(static_cast<SourceVoice*>(raw));
      break;
    case kGeneratorVoice:
      voices_by_kind_.generators.push_back(static_cast<GeneratorVoice*>(raw));
      break;
    case kSubmixVoice:
      voices_by_kind_.submixes.push_back(static_cast<SubmixVoice*>(raw));
      break;
    case kOutputVoice:
      voices_by_kind_.outputs.push_back(static_cast<OutputVoice*>(raw));
      break;
  }
  voices_.emplace(raw->id, std::move(voice));
  return true;
}

VoiceEngine::RunScope::~RunScope() {
  if (engine_->run_depth_ > 1) {
    --engine_->run_depth_;
    return;
  }
  // Still running while the doomed voices go: a voice that their callbacks destroy joins the
  // list (walked by index, the size re-read) instead of going under the walk. A destroyed entry
  // is cleared, so a new voice at a freed address is never taken for it.
  std::vector<Voice*>& doomed = engine_->doomed_;
  for (size_t i = 0; i < doomed.size(); ++i) {
    Voice* voice = doomed[i];
    doomed[i] = nullptr;
    engine_->DestroyNow(voice);
  }
  doomed.clear();
  --engine_->run_depth_;
}

void VoiceEngine::DestroyVoice(Voice* voice) {
  if (run_depth_ > 0) {
    if (std::find(doomed_.begin(), doomed_.end(), voice) == doomed_.end()) {
      doomed_.push_back(voice);
    }
    return;
  }
  DestroyNow(voice);
}

void VoiceEngine::DestroyNow(Voice* voice) {
  auto it = voices_.find(voice->id);
  if (it == voices_.end() || it->second.get() != voice) return;
  std::unique_ptr<Voice> owned = std::move(it->second);
  voices_.erase(it);
  EraseKeepingOrder(voices_by_kind_.sources, voice);
  EraseKeepingOrder(voices_by_kind_.generators, voice);
  EraseKeepingOrder(voices_by_kind_.submixes, voice);
  EraseKeepingOrder(voices_by_kind_.outputs, voice);
  // Sends into the voice would be mixed into freed memory.
  for (auto& [id, other] : voices_) other->RemoveSend(voice);
  // Every callback hears it, a single one too: it must not keep the voice.
  voice->NotifyDestroyed();
}

void VoiceEngine::Notify(int32_t code, const void* payload) {
  listeners_.Notify([&](VoiceEngineListener* listener) { listener->Notify(code, payload); });
}

void VoiceEngine::RegisterListener(VoiceEngineListener* listener) {
  if (listener != nullptr) listeners_.Add(listener);
}

void VoiceEngine::UnregisterListener(VoiceEngineListener* listener) {
  if (listener != nullptr && listeners_.Remove(listener)) listener->OnUnregistered();
}

}  // namespace tsr
