/*
 * Creates user settings containers, indexes their per-module settings objects and links loaded
 * engine settings to the project's defaults. The UserSettings constructor builds the index from
 * the descriptor's variables, so these must be registered before a container is made.
 * FindSettingsByClassHash then answers from that index without scanning the variables again.
 */
#include "config/user/user_settings.h"

#include "config/project/game_project.h"
#include "config/support/new_container.h"
#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

// True when `object` is `container` or inherits from it.
bool ContainerInheritsFrom(const BaseContainer* object, const BaseContainer* container) {
  for (; object != nullptr; object = object->GetAncestor()) {
    if (object == container) return true;
  }
  return false;
}

}  // namespace

RefPtr<BaseContainer> UserSettingsClass::CreateContainer(const ResourceName& name) {
  return NewContainer<UserSettings>(this, name);
}

void UserSettingsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterVariablesInheritOnly(registry, parent);
}

RefPtr<BaseContainer> EngineUserSettingsClass::CreateContainer(const ResourceName& name) {
  return NewContainer<EngineUserSettings>(this, name);
}

void EngineUserSettingsClass::OnObjectLoaded(ContainerSerializeInput& adapter,
                                             BaseContainer* container,
                                             BaseContainer* parent) const {
  GameProject* project = GetGameProject();
  GameProjectConfigData* config = project ? project->GetActiveConfiguration() : nullptr;
  if (config == nullptr) return;
  const uint32_t index = GameProjectConfigClass::default_settings_index;
  // The range test must precede IsSet and GetObject, which take the index as given.
  if (index >= config->GetClass()->GetVariableCount() || !config->IsSet(index)) return;
  BaseContainer* defaults = config->GetObject(index);
  // The descriptors must be identical; defaults of a derived or base class are not used.
  if (defaults == nullptr || defaults->GetClass() != container->GetClass()) return;
  // Only unnamed containers take the project defaults as ancestor; a named one keeps the ancestor
  // it has.
  if (container->HasResourceName()) return;
  // The defaults object itself, or one inheriting from this container, would
  // close a loop in the ancestor chain.
  if (ContainerInheritsFrom(defaults, container)) return;
  SetAncestor(container, defaults);
  BaseContainer::LinkNestedAncestors(container);
}

UserSettings::UserSettings(UserSettingsClass* settings_class, const ResourceName& name)
    : BaseSource(settings_class, name) {
  const uint32_t module_hash = settings_class->GetModuleSettingsClassHash();
  for (uint32_t i = 0; i < settings_class->GetVariableCount(); ++i) {
    const BaseClass* object_class = settings_class->GetVariable(i).object_class;
    // Variables without an object class are skipped, as are objects of unrelated classes. If
    // variables 2 and 5 both hold the same module class, the index keeps 2.
    if (object_class == nullptr || !object_class->IsA(module_hash)) continue;
    // An equal key already present keeps the first variable of that class.
    module_settings_.Insert(object_class->GetTypeKey(), i);
  }
}

// The match is on the exact declared class: IsA admits derived classes to the index, but asking
// for their base's hash does not find them.
BaseContainer* UserSettings::FindSettingsByClassHash(uint32_t class_hash) {
  const uint32_t* index = module_settings_.FindValue(class_hash);
  // MakeOwnObject may add an object to this container, so even a lookup can change it.
  return index ? MakeOwnObject(*index) : nullptr;
}

}  // namespace tsr
