// The static registrators of the configuration classes, all in this one file
// so that they are constructed in the engine's start-up sequence: among
// registrators of equal order the list keeps the last constructed first, and
// the constructors of different files run in no fixed order. Registrators of
// further configuration classes join this sequence at their place.
#include "config/editor_descriptors.h"
#include "config/game_project.h"
#include "config/user_settings.h"
#include "reflection/class_registrator.h"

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

class FDDocumentationClassBaseClassRegistrator final
    : public EditorListRegistrator<FDDocumentationClass> {};
class WelcomeScreenClassBaseClassRegistrator final
    : public EditorListRegistrator<WelcomeScreenClass> {};

TSR_CLASS_REGISTRATOR(EngineUserSettingsClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(GameProjectClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(GameProjectConfigClass, kGameProjectModule);
TSR_CLASS_REGISTRATOR(UserSettingsClass, kGameProjectModule);
static FDDocumentationClassBaseClassRegistrator g_FDDocumentationClassBaseClassRegistrator;
static WelcomeScreenClassBaseClassRegistrator g_WelcomeScreenClassBaseClassRegistrator;

}  // namespace
}  // namespace tsr
