// Configuration files read into their own classes: the game project's configuration, the game
// project (an add-on's record), string tables, input settings, user settings (engine, video,
// display), weather items and parameters, lens flares, script project settings and the quality
// profiles. The generic container readers underneath have targets of their own; this one runs
// what each class adds to a load (its own containers, its loaded hooks) and what reads the loaded
// objects afterwards (module settings of the user settings, the script project's merge of its
// sources, the add-on texts, the quality options offered from the project's profiles).
//
// Input: a byte that picks the file's class, then the file's text after its class name. Before a
// NUL byte, the text is a game project configuration read first and installed as the project's
// active configuration and settings, as the engine loads the project before the files it names.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/project/game_project.h"
#include "config/project/script_project_settings.h"
#include "config/quality/display_settings.h"
#include "config/user/project_user_settings_reader.h"
#include "config/user/user_settings.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "system/io/stream.h"
#include "system/log/log.h"
#include "system/resources/resource_name.h"

namespace {

using tsr::BaseContainer;
using tsr::RefPtr;

// Configuration files are a few kilobytes; larger inputs only repeat the readers' paths.
constexpr size_t kMaxInputBytes = 64 * 1024;

// The classes a file of the input may be read as, by the first byte.
constexpr const char* kFileClasses[] = {
    "GameProjectConfig",
    "GameProject",
    "StringTable",
    "StringTableRuntime",
    "InputDeviceUserSettings",
    "EngineUserSettings",
    "VideoUserSettings",
    "DisplayUserSettings",
    "WeatherItems",
    "WeatherParameters",
    "LensFlaresConfig",
    "ScriptProjectManagerSettings",
    "SettingProfilesConfig",
    "PPEffectsSettings",
    "GraphicsQualitySettings",
    "ClutterConfig",
    "ShoreMapConfig",
    "ResourceManagerSettings",
};

// The configuration module groups' descriptors, made and declared once as the engine does at
// start-up (a module's classes may name another's).
struct Classes {
  Classes() {
    const char* const groups[] = {"GameProject", "LensFlaresModule", "WeatherModule",
                                  "ClutterModule"};
    for (const tsr::BaseClassRegistrator* r = tsr::BaseClassRegistrator::GetFirst(); r;
         r = r->GetNext()) {
      bool wanted = false;
      for (const char* group : groups) wanted |= r->GetGroupKey() == tsr::ClassHash(group);
      if (!wanted) continue;
      descriptors.emplace_back(r->CreateClass());
      registry.AddClass(descriptors.back().get());
    }
    for (const std::unique_ptr<tsr::BaseClass>& descriptor : descriptors) {
      descriptor->RegisterVariables(&registry, nullptr);
    }
  }

  tsr::ClassRegistry registry;
  std::vector<std::unique_ptr<tsr::BaseClass>> descriptors;
};

// Destroyed at exit, before the engine's allocators that some descriptors come from.
Classes& GetClasses() {
  static Classes classes;
  return classes;
}

// The project the loaded files see while one input runs.
class FuzzProject final : public tsr::GameProject {
 public:
  tsr::GameProjectConfigData* GetActiveConfiguration() const override { return config; }
  tsr::PropertySet* GetGameProjectSettings() const override { return config; }
  tsr::UserSettings* GetUserSettings() const override { return user_settings; }

  tsr::GameProjectConfigData* config = nullptr;
  tsr::UserSettings* user_settings = nullptr;
};

RefPtr<BaseContainer> Load(const std::string& text,
                           tsr::GenericArray<RefPtr<BaseContainer>>* created) {
  tsr::ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  tsr::CBufferInputStream stream(text.data(), text.size());
  RefPtr<BaseContainer> root;
  tsr::LoadContainer(&adapter, root, tsr::ResourceName(), &stream, &GetClasses().registry, created);
  return root;
}

// What reads a loaded file of each class afterwards.
void ReadLoaded(BaseContainer* root, tsr::GenericArray<RefPtr<BaseContainer>>& created,
                FuzzProject& project) {
  Classes& classes = GetClasses();
  if (auto* settings = tsr::ItemCast<tsr::UserSettings>(root)) {
    project.user_settings = settings;
    const tsr::ProjectUserSettingsReader reader;
    for (const std::unique_ptr<tsr::BaseClass>& descriptor : classes.descriptors) {
      const auto hash = static_cast<uint32_t>(descriptor->GetTypeKey());
      BaseContainer* module = settings->FindSettingsByClassHash(hash);
      if (module == nullptr || module->GetClass() == nullptr) continue;
      for (uint32_t i = 0; i < module->GetClass()->GetVariableCount(); ++i) {
        int32_t value = 0;
        reader.GetSettingsInt(hash, module->GetClass()->GetVariable(i).name, value);
      }
    }
  }
  if (root->GetClass() != nullptr &&
      root->GetClass()->IsA(tsr::ScriptProjectManagerSettingsClass::kClassHash)) {
    std::vector<BaseContainer*> sources;
    for (const RefPtr<BaseContainer>& item : created) sources.push_back(item.Get());
    static_cast<const tsr::ScriptProjectManagerSettingsClass*>(root->GetClass())
        ->ChainSources(std::span<BaseContainer* const>(sources));
  }
  tsr::GenericArray<tsr::GameProjectData*> addons;
  for (const RefPtr<BaseContainer>& item : created) {
    if (auto* addon = tsr::ItemCast<tsr::GameProjectData>(item.Get())) {
      addon->GetAddonId();
      addon->GetAddonTitle();
      addons.Push(addon);
    }
  }
  if (addons.Count() > 0) tsr::FindAddonEntry(addons, addons[0]->GetAddonGuid());
  // The quality options a settings dialog offers, from the project's profiles.
  for (const char* name : {"DisplayUserSettings", "PPEffectsSettings"}) {
    const tsr::BaseClass* descriptor = classes.registry.FindByName(name);
    if (descriptor == nullptr) continue;
    for (uint32_t i = 0; i < descriptor->GetVariableCount(); ++i) {
      tsr::GenericArray<const tsr::ParmEnum*> options;
      descriptor->GetDynamicOptions(i, root, nullptr, options);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Reader messages are expected on every input; printing them would slow the run down.
  tsr::SetLogMinimumLevel(tsr::FATAL + 1);
  GetClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxInputBytes) return 0;
  const char* file_class = kFileClasses[data[0] % std::size(kFileClasses)];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  FuzzProject project;
  RefPtr<BaseContainer> config;
  tsr::GenericArray<RefPtr<BaseContainer>> config_objects;
  const size_t split = text.find('\0');
  if (split != std::string_view::npos) {
    config = Load("GameProjectConfig " + std::string(text.substr(0, split)), &config_objects);
    text.remove_prefix(split + 1);
    project.config = tsr::ItemCast<tsr::GameProjectConfigData>(config.Get());
  }
  tsr::GameProject* previous = tsr::SetGameProject(&project);
  {
    tsr::GenericArray<RefPtr<BaseContainer>> created;
    RefPtr<BaseContainer> root = Load(std::string(file_class) + " " + std::string(text), &created);
    if (root) ReadLoaded(root.Get(), created, project);
    project.user_settings = nullptr;
  }
  tsr::SetGameProject(previous);
  return 0;
}
