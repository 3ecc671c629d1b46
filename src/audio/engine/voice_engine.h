#pragma once
// The voice engine: the audio side that owns the voices. The game side hands it pages of
// commands (SubmitQueue); at every block the output's thread runs the pending pages through the
// 37 command handlers, in order, returns the pages to the pool, and mixes one block of the
// voices into the output (RenderBlock). Tests run the same steps synchronously.
//
//   VoiceEngine engine({48000, 2, 480});
//   AudioCommandQueue queue(&engine);
//   queue.Write(0, kOpCreateOutputVoice, CreateOutputVoiceArgs{...});
//   queue.Flush(0);
//   engine.RenderBlock(frames, 480);

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/commands/audio_command_queue.h"
#include "audio/commands/command_page.h"
#include "audio/mixer/voice_mixer.h"
#include "audio/voices/voice.h"
#include "audio/voices/voice_interfaces.h"
#include "platform/audio_output.h"
#include "system/containers/listener_list.h"
#include "system/threads/spin_lock.h"

namespace tsr {

// A listener record of the engine (command 30).
struct ListenerRecord {
  Matrix33 axes{};
  Vector3 position{};
  uint8_t changed = 0;

  // Values that are not all finite numbers are refused: the record stays.
  void Set(float yaw, float pitch, float roll, float x, float y, float z);
};

class VoiceEngine : public AudioCommandSink, public VoiceNotifier {
 public:
  // Listener records; command 30 with a larger index is ignored.
  static constexpr uint32_t kListenerRecordCount = 4;
  static constexpr uint32_t kNoDevice = 0xFFFFFFFF;
  enum OutputMode : uint8_t { kSpeakers = 0, kHeadphones = 1 };

  // `device` is the installed output's format: device selector 0.
  explicit VoiceEngine(const AudioOutputFormat& device);
  VoiceEngine(const VoiceEngine&) = delete;
  VoiceEngine& operator=(const VoiceEngine&) = delete;
  // Destroys every voice and returns the pending pages to the pool.
  virtual ~VoiceEngine();

  // The device and mode operations the handlers call.
  virtual bool IsModeChangeBlocked();
  virtual uint8_t GetDeviceByte(uint32_t device);
  virtual uint32_t GetDeviceValue(uint32_t device);
  virtual uint32_t GetDeviceIndex(uint8_t selector);
  virtual void WakeUp();
  virtual void BeginSubmit(AudioCommandQueue* queue);
  virtual void ApplyOutputMode();

  // Appends the queue's pages to the pending pages (game side).
  void SubmitQueue(AudioCommandQueue* queue) override;
  // Runs every pending page's commands in order and returns the pages to the pool.
  void ExecutePendingPages();
  // Runs the commands of one page from its read offset; a page whose next opcode is unknown,
  // or whose arguments would pass its written bytes, ends there.
  void ExecutePage(AudioCommandPage* page);
  // Runs the pending pages, then mixes `frame_count` frames of the output voice into `out`
  // (interleaved, the device's channels): the output's render callback.
  void RenderBlock(float* out, uint32_t frame_count);

  Voice* FindVoice(uint32_t id) const;
  // Adds a voice made by a creation command; false (the voice is destroyed) when the id is
  // taken.
  bool AddVoice(std::unique_ptr<Voice> voice);
  // Destroys the voice; while a command or a block is running (a voice callback may be asking
  // from inside its voice's buffer round) the voice stays until that command or block ends.
  void DestroyVoice(Voice* voice);
  void Notify(int32_t code, const void* payload) override;

  // A listener already registered, or null, is ignored.
  void RegisterListener(VoiceEngineListener* listener);
  // Calls the listener's OnUnregistered when it was registered.
  void UnregisterListener(VoiceEngineListener* listener);

  const AudioOutputFormat& device() const { return device_; }
  const std::vector<SourceVoice*>& source_voices() const { return voices_by_kind_.sources; }
  const std::vector<GeneratorVoice*>& generator_voices() const {
    return voices_by_kind_.generators;
  }
  const std::vector<SubmixVoice*>& submix_voices() const { return voices_by_kind_.submixes; }
  const std::vector<OutputVoice*>& output_voices() const { return voices_by_kind_.outputs; }
  const ListenerList<VoiceEngineListener*>& listeners() const { return listeners_; }
  ListenerRecord& listener_record(uint32_t index) { return listener_records_[index]; }
  AudioCommandPage* current_page() const { return current_page_; }
  size_t pending_page_count() const;
  uint8_t output_mode() const { return output_mode_; }
  void set_output_mode(uint8_t mode) { output_mode_ = mode; }
  size_t voice_count() const { return voices_.size(); }

 private:
  // Holds voice destruction back while voices are being called into.
  class RunScope {
   public:
    explicit RunScope(VoiceEngine* engine) : engine_(engine) { ++engine_->run_depth_; }
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

   private:
    VoiceEngine* engine_;
  };

  void DestroyNow(Voice* voice);

  AudioOutputFormat device_;
  SpinLock pending_lock_;
  std::vector<AudioCommandPage*> pending_pages_;
  std::vector<AudioCommandPage*> executing_pages_;
  AudioCommandPage* current_page_ = nullptr;
  std::unordered_map<uint32_t, std::unique_ptr<Voice>> voices_;
  VoiceLists voices_by_kind_;
  ListenerList<VoiceEngineListener*> listeners_;
  int run_depth_ = 0;
  std::vector<Voice*> doomed_;  // destroyed when the outermost run ends
  ListenerRecord listener_records_[kListenerRecordCount];
  uint8_t output_mode_ = kSpeakers;
  VoiceMixer mixer_;
};

}  // namespace tsr
