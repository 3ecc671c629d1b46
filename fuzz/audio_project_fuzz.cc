// libFuzzer target: bytes are a signal project file. An accepted project is then run the way a
// game runs it: an audio system makes its output state with the bus voices, every signal is set
// and every output read, every sound started, updated, rendered and terminated.
//
// Bounded: the reader caps the file and every count; at most kMaxBlocks blocks are mixed.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audio/commands/command_page_pool.h"
#include "audio/engine/voice_engine.h"
#include "audio/project/audio_output_state.h"
#include "audio/project/audio_project_loader.h"
#include "audio/system/audio_system.h"
#include "system/log/log.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

constexpr uint32_t kBlockFrames = 480;
constexpr uint32_t kMaxBlocks = 4;

// Answers the one project of this input.
class OneProject : public ResourceManager {
 public:
  explicit OneProject(RefPtr<AudioOutputStateRes> project) : project_(std::move(project)) {}
  RefPtr<SharedItem> LoadResource(const ResourceName&, uint32_t) override { return project_; }
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }

 private:
  RefPtr<SharedItem> project_;
};

void Play(RefPtr<AudioOutputStateRes> project) {
  OneProject resources(project);
  ResourceManager* previous = GetResourceManager();
  SetResourceManager(&resources);
  {
    VoiceEngine engine({48000, 2, kBlockFrames});
    AudioSystem audio(&engine, 48000, 2);
    AudioOutputState* state = audio.CreateOutputState(project->name);
    if (state) {
      float value = -12.0f;
      for (uint32_t i = 0; i < project->signals.size(); ++i) state->SetSignal(i, value += 3.0f);
      for (uint32_t i = 0; i < project->outputs.size(); ++i) {
        (void)state->GetValue(static_cast<int32_t>(project->outputs[i].id), i);
      }
      for (const AudioSoundData& sound : project->sounds)
        audio.StartSound(state, sound.name.c_str());
      float block[kBlockFrames * 2];
      for (uint32_t i = 0; i < kMaxBlocks; ++i) {
        audio.Update();
        engine.ExecutePendingPages();
        engine.RenderBlock(block, kBlockFrames);
      }
      for (int32_t id = 1; id <= static_cast<int32_t>(project->sounds.size()); ++id) {
        audio.TerminateSound(id, static_cast<uint8_t>(id & 1), -1.0f);
      }
      audio.Update();
    }
  }
  SetResourceManager(previous);
  GetCommandPagePool().FreeAll();
}

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsr::SetLogMinimumLevel(tsr::FATAL);
  tsr::ResourceName name;
  tsr::ResourceNameFromText(name, "fuzz.acp");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tsr::RefPtr<tsr::AudioOutputStateRes> project = tsr::ParseAudioProject(text, name, nullptr);
  if (project) tsr::Play(project);
  return 0;
}
