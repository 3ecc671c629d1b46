#pragma once
// EntitySource: the property container that describes one entity. Its class
// is an entity class; among its values are the components array (references
// to component sources) and, as children, the sources of child entities. The
// container's data word holds the 64-bit entity id, whose top three bits are
// the sub-scene.
//
//   RefPtr<EntitySource> source(new EntitySource(entity_class, name));
//   for (int32_t i = 0; i < source->GetComponentCount(); ++i)
//     Use(source->GetComponent(i));

#include <cstddef>
#include <cstdint>

#include "reflection/base_class.h"
#include "reflection/property_set.h"
#include "reflection/resource_name.h"
#include "system/core/base_item.h"

namespace tsr {

// The index of the entity classes' components array variable; the entity
// class registers it, and it is -1 until then.
extern int32_t g_entity_components_index;

class EntitySource : public PropertySet {
  TSR_TYPED_ITEM(EntitySource, PropertySet);

 public:
  static constexpr uint32_t kSubSceneShift = 61;

  EntitySource(BaseClass* source_class, const ResourceName& name);

  // Sources are made in numbers while a world loads: they come from the
  // small-block allocator.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  uint64_t GetEntityId() const { return GetDataWord(); }
  void SetEntityId(uint64_t id) { SetDataWord(id); }
  // The sub-scene of the entity id, 0 to 7.
  uint32_t GetSubScene() const { return static_cast<uint32_t>(GetEntityId() >> kSubSceneShift); }
  int32_t GetLayerId() const { return layer_id_; }
  void SetLayerId(int32_t layer_id) { layer_id_ = layer_id; }

  // Entries of the effective components array; 0 when neither this source
  // nor an ancestor sets it.
  int32_t GetComponentCount() const;
  // The component source at `index`; null when the array is not set or the
  // index is not below the count.
  BaseContainer* GetComponent(uint32_t index) const;

  // Read and cleared by the world's entity creation; null when made.
  EntitySource* instanceLink = nullptr;

 private:
  // The components array when this source or an ancestor sets it, else null.
  const GenericArray<RefPtr<SharedItem>>* FindComponents() const;

  int32_t layer_id_ = 0;
};

}  // namespace tsr
