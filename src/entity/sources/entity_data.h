#pragma once
// EntityData: the entity sources made while one set of entities is read. The
// loader that owns it enables it, makes the sources through CreateSource and
// ends the load with Clear(true). Sources are kept sorted by their 64-bit
// stored IDs (unsigned, no two equal); names are checked for duplicates
// unless the flags say otherwise.
//
//   RefPtr<EntityData> data(new EntityData);
//   data->enabled = 1;
//   RefPtr<EntitySource> door = data->CreateSource(entity_class, name, id, nullptr);

#include <cstdint>

#include "entity/sources/entity_source.h"
#include "reflection/classes/base_class.h"
#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/containers/string_hash_map.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

// What a loader keeps beside the sources it read; destroyed with the
// collection.
struct EntityDataRecord {
  EntityDataRecord() = default;
  EntityDataRecord(EntityDataRecord&& other) noexcept;
  EntityDataRecord& operator=(EntityDataRecord&&) = delete;
  ~EntityDataRecord();

  RefPtr<RefCountObject> object;
  DynStringBase text;
  GenericArray<RefPtr<BaseContainer>> containers;
  // An engine-heap block, freed with the record.
  void* block = nullptr;
};

class EntityData : public RefCountObject {
 public:
  // Flag bits.
  static constexpr uint32_t kNoNameCheck = 0x1;
  static constexpr uint32_t kMakePrefabBases = 0x2;

  EntityData() = default;
  EntityData(const EntityData&) = delete;
  EntityData& operator=(const EntityData&) = delete;
  // Clear(true) and the storage.
  ~EntityData() override;

  // A new source (an EntityPrefabBase with kMakePrefabBases) of the class,
  // its value allocator `allocator`, its stored ID `id`, inheriting from
  // `ancestor`; it joins the collection unless its ID is present already.
  // Null while not enabled or when no memory is left.
  RefPtr<EntitySource> CreateSource(BaseClass* source_class, const ResourceName& name, uint64_t id,
                                    BaseContainer* ancestor);
  // True when the source joined the collection; false while not enabled or
  // when its ID is present already. A duplicate name is logged, and the
  // source kept.
  bool AddSource(EntitySource* source);
  // Releases every source and forgets every name; with destroy_contents the
  // child links of the sources are broken first, so that parents and
  // children can go.
  void Clear(bool destroy_contents);

  // The source with that stored ID, or null.
  EntitySource* FindSource(uint64_t id) const;
  // The source the name was first registered for, or null.
  EntitySource* FindSourceByName(const char* name) const;

  GenericArray<EntityDataRecord> records;
  GenericArray<RefPtr<EntitySource>> sources;
  // Keys are the paths of the sources' names; a source in `sources` keeps
  // its key text alive.
  HashMap<const char*, EntitySource*, TextKeyTraits> names;
  ValueAllocator* allocator = nullptr;
  uint32_t flags = 0;
  uint32_t enabled = 0;

 private:
  // The position of `id` in `sources`; `found` tells whether it is there.
  uint32_t FindPlace(uint64_t id, bool* found) const;
};

}  // namespace tsr
