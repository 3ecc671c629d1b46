#pragma once
// EntityPrefabData: what the entities of one prefab share: the prefab's entity
// source (and, built from it, the component entries). Each entity made from
// the prefab holds one reference.

#include "entity/entity_source.h"
#include "script/instance.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"

namespace tsr {

class EntityPrefabData : public ManagedNativeInstance, public BaseItem {
  TSR_TYPED_ITEM(EntityPrefabData, BaseItem);

 public:
  explicit EntityPrefabData(RefPtr<EntitySource> source) : source_(std::move(source)) {}

  // The prefab's entity source, or null.
  EntitySource* GetSource() const { return source_.Get(); }

  // An entity made from the prefab is gone; the prefab base counts its users.
  virtual void ReleaseUser() {}

 private:
  RefPtr<EntitySource> source_;
};

}  // namespace tsr
