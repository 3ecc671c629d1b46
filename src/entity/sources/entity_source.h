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
#include <new>

#include "reflection/classes/base_class.h"
#include "reflection/containers/property_set.h"
#include "system/core/base_item.h"
#include "system/resources/resource_name.h"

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
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void* block);
  static void operator delete(void*, void*) {}

  // A new source of type T (an EntitySource kind) whose block comes from
  // `allocator` (alignment 8), or from the small-block allocator without
  // one; the source's values use the same allocator. Null when no memory.
  template <class T>
  static RefPtr<T> MakeIn(ValueAllocator* allocator, BaseClass* source_class,
                          const ResourceName& name) {
    void* block = AllocBlock(sizeof(T), allocator);
    if (block == nullptr) return RefPtr<T>();
    T* source = new (block) T(source_class, name);
    source->block_allocator_ = allocator;
    source->SetValueAllocator(allocator);
    return RefPtr<T>(source);
  }

  // Gives the block back where it came from, whatever value allocator the
  // source holds by then.
  void Destroy() override;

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

  // The source itself or its nearest ancestor whose child list is not empty;
  // null when none (also for a null source).
  static BaseContainer* FindChildrenHolder(BaseContainer* source);

  // Read and cleared by the world's entity creation; null when made.
  EntitySource* instanceLink = nullptr;

 private:
  static void* AllocBlock(size_t size, ValueAllocator* allocator);
  static void FreeBlock(void* block, ValueAllocator* allocator);

  // The components array when this source or an ancestor sets it, else null.
  const GenericArray<RefPtr<SharedItem>>* FindComponents() const;

  int32_t layer_id_ = 0;
  // The allocator the block came from; null for the small-block allocator.
  ValueAllocator* block_allocator_ = nullptr;
};

// A block of the small-block allocator for a source made outside a
// collection (a private prefab base); null when none is left.
void* EntitySourceAlloc(size_t size);

}  // namespace tsr
