/*
 * Loads a resource by name and narrows it to one kind.
 */
#include "scriptapi/engine/resource_loading.h"

namespace tsr {

RefPtr<BaseResourceObject> LoadBaseResourceObjectResource(ResourceManager* manager,
                                                          const ResourceName& name,
                                                          uint32_t flags) {
  if (manager == nullptr || name.Get() == nullptr) return nullptr;
  RefPtr<SharedItem> loaded = manager->LoadResource(name, flags);
  // `loaded` keeps the item alive until the returned reference exists, then drops its own.
  return RefPtr<BaseResourceObject>(ItemCast<BaseResourceObject>(loaded.Get()));
}

}  // namespace tsr
