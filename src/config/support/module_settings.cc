#include "config/support/module_settings.h"

#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

// True when `container` is `ancestor` or inherits from it.
bool InheritsFrom(const BaseContainer* container, const BaseContainer* ancestor) {
  for (; container != nullptr; container = container->GetAncestor()) {
    if (container == ancestor) return true;
  }
  return false;
}

}  // namespace

void ModuleSettingsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterVariablesInheritOnly(registry, parent);
}

BaseContainer* ModuleSettingsClass::ChainSources(std::span<BaseContainer* const> sources) const {
  if (sources.empty()) return nullptr;
  for (size_t i = 1; i < sources.size(); ++i) {
    BaseContainer* earlier = sources[i - 1];
    BaseContainer* later = sources[i];
    if (earlier == nullptr || later == nullptr || later->GetAncestor() == earlier) continue;
    // A source listed twice, or one the later source already stands behind,
    // would make the ancestor walk endless and the counts never reach zero.
    if (InheritsFrom(earlier, later)) continue;
    SetAncestor(later, earlier);
  }
  return sources.back();
}

void ModuleUserSettingsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterVariablesInheritOnly(registry, parent);
}

}  // namespace tsr
