// The static registrators of the configuration classes, all in this one file
// so that they are constructed in the engine's start-up sequence: among
// registrators of equal order the list keeps the last constructed first, and
// the constructors of different files run in no fixed order. Registrators of
// further configuration classes join this sequence at their place.
#include "config/editor_descriptors.h"
#include "config/editor_links.h"
#include "config/game_project.h"
#include "config/module_settings.h"
#include "config/resource_manager_settings.h"
#include "config/script_project_settings.h"
#include "config/string_tables.h"
#include "config/user_settings.h"
#include "config/video_user_settings.h"
#include "reflection/class_registrator.h"
#include "reflection/named_class_registrator.h"

namespace tsr {
namespace {

constexpr const char* kGameProjectModule = "GameProject";

// The registrator of a descriptor that the editor lists: it marks the
// descriptor in the third flag byte of its editor information.
template <class Descriptor>
class EditorListRegistrator : public DescriptorRegistrator<Descriptor> {
 public:
  EditorListRegistrator() : DescriptorRegistrator<Descriptor>(ClassHash(kGameProjectModule)) {}

  BaseClass* CreateClass() const override {
    BaseClass* descriptor = DescriptorRegistrator<Descriptor>::CreateClass();
    if (descriptor != nullptr) descriptor->GetEditorInfo()->flags[2] = 1;
    return descriptor;
  }
};

#define TSR_EDITOR_LIST_REGISTRATOR(Descriptor)                                               \
  class Descriptor##BaseClassRegistrator final : public EditorListRegistrator<Descriptor> {}; \
  Descriptor##BaseClassRegistrator g_##Descriptor##BaseClassRegistrator

// The start-up sequence.
TSR_CLASS_REGISTRATOR(ResourceManagerSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ResourceManagerUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(VideoUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ModuleUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(EngineUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(GameProjectClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(GameProjectConfigClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ModuleSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(UserSettingsClass, kGameProjectModule);
TSR_EDITOR_LIST_REGISTRATOR(FDDocumentationClass);
TSR_CLASS_REGISTRATOR(FDDocumentationLinkClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(FDProjectListClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(FDProjectListItemClass, kGameProjectModule);
TSR_EDITOR_LIST_REGISTRATOR(WelcomeScreenClass);
TSR_CLASS_REGISTRATOR(WelcomeScreenLinkClass, kGameProjectModule);
TSR_EDITOR_LIST_REGISTRATOR(StringTableClass);
TSR_CLASS_REGISTRATOR(StringTableItemClass, kGameProjectModule);
TSR_EDITOR_LIST_REGISTRATOR(StringTableRuntimeClass);
TSR_NAMED_CLASS_REGISTRATOR(ScriptConfigurationClass, kGameProjectModule);
TSR_NAMED_CLASS_REGISTRATOR(ScriptModulePathClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(ScriptProjectManagerSettingsClass, kGameProjectModule);

#undef TSR_EDITOR_LIST_REGISTRATOR

}  // namespace
}  // namespace tsr
