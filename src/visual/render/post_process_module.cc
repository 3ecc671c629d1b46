/*
 * Serves effects by class name from one list, making a missing effect through the registered
 * factories and filing it with this module as owner. The name lookup is a linear scan; address
 * order matters only when inserting.
 */
#include "visual/render/post_process_module.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tsr {

// Callers may still hold references, so each effect's owner pointer is cleared before the list
// lets go of it.
PostProcessModule::~PostProcessModule() {
  for (RefPtr<PostProcessEffect>& effect : effects_) effect->owner_ = nullptr;
  effects_.clear();
}

void PostProcessModule::AddFactory(NamedFactory* factory) {
  NamedFactoryItem item;
  item.factory = factory;
  factories_.Push(item);
}

RefPtr<PostProcessEffect> PostProcessModule::FindPostProcessMaterial(const char* name) {
  if (name == nullptr) return nullptr;
  for (const RefPtr<PostProcessEffect>& effect : effects_) {
    const char* class_name = effect->GetClassName();
    if (class_name == name || (class_name != nullptr && std::strcmp(class_name, name) == 0)) {
      return effect;
    }
  }
  RefPtr<PostProcessEffect> made(
      static_cast<PostProcessEffect*>(CreateClassByName(factories_, name)));
  // An effect that already has an owner is handed back without being filed here.
  if (made == nullptr || made->owner_ != nullptr) return made;
  // std::less gives unrelated pointers a total order, which plain < does not promise.
  const auto by_address = [](const RefPtr<PostProcessEffect>& effect, const PostProcessEffect* at) {
    return std::less<const PostProcessEffect*>()(effect.Get(), at);
  };
  auto place = std::lower_bound(effects_.begin(), effects_.end(), made.Get(), by_address);
  if (place == effects_.end() || place->Get() != made.Get()) effects_.insert(place, made);
  made->owner_ = this;
  return made;
}

}  // namespace tsr
