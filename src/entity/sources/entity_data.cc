/*
 * Collects entity sources in an array sorted by ID, with a map from name to source beside it.
 * CreateSource makes a source, gives it its ID and ancestor and passes it to AddSource, which
 * finds its place and registers its name. Lookups by ID use the same binary search as insertion,
 * so both depend on the order. The array holds the references; the map holds plain pointers.
 */
#include "entity/sources/entity_data.h"

#include <algorithm>
#include <utility>

#include "entity/sources/entity_prefab_base.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "system/memory/memory.h"

namespace tsr {

// The block pointer is taken and nulled in the other record, so that the two destructors free it
// once.
EntityDataRecord::EntityDataRecord(EntityDataRecord&& other) noexcept
    : object(std::move(other.object)),
      text(std::move(other.text)),
      containers(std::move(other.containers)),
      block(std::exchange(other.block, nullptr)) {}

EntityDataRecord::~EntityDataRecord() {
  MemFree(block);
}

EntityData::~EntityData() {
  Clear(true);
  names.FreeStorage();
  sources.FreeStorage();
  records.FreeStorage();
}

RefPtr<EntitySource> EntityData::CreateSource(BaseClass* source_class, const ResourceName& name,
                                              uint64_t id, BaseContainer* ancestor) {
  if (enabled == 0) return RefPtr<EntitySource>();
  RefPtr<EntitySource> source;
  if ((flags & kMakePrefabBases) != 0) {
    source = EntitySource::MakeIn<EntityPrefabBase>(allocator, source_class, name);
  } else {
    source = EntitySource::MakeIn<EntitySource>(allocator, source_class, name);
  }
  if (!source) return source;
  // The ID must be set before AddSource, which sorts by it.
  source->SetEntityId(id);
  SetAncestor(source.Get(), ancestor);
  // The result is ignored: with an ID already present the caller still gets the new source, while
  // FindSource keeps returning the earlier one.
  AddSource(source.Get());
  return source;
}

// With IDs 10, 20 and 30, looking for 20 gives place 1 and found, 25 gives place 2 and not found,
// and 40 gives 3 without a search.
uint32_t EntityData::FindPlace(uint64_t id, bool* found) const {
  *found = false;
  const uint32_t count = sources.Count();
  // Files list their entities mostly in ID order: appending is the usual case.
  if (count == 0 || id > sources.Back()->GetEntityId()) return count;
  const auto place = std::lower_bound(
      sources.begin(), sources.end(), id,
      [](const RefPtr<EntitySource>& source, uint64_t key) { return source->GetEntityId() < key; });
  *found = place != sources.end() && (*place)->GetEntityId() == id;
  return static_cast<uint32_t>(place - sources.begin());
}

bool EntityData::AddSource(EntitySource* source) {
  if (enabled == 0 || source == nullptr) return false;
  bool found = false;
  const uint32_t place = FindPlace(source->GetEntityId(), &found);
  // Only a kept source may stand in the name map: the map's key is the
  // source's own text, which lives as long as the collection's reference.
  const char* name = nullptr;
  if ((flags & kNoNameCheck) == 0) {
    const char* path = ResourceName::GetPath(source->GetName()).data();
    if (path != nullptr && path[0] != '\0') {
      if (names.Contains(path)) {
        LogPrintf(ERROR, ENTITY, "Duplicate entity of type '%s' name '%s'",
                  source->GetClass() != nullptr ? source->GetClass()->GetName() : "", path);
      } else {
        name = path;
      }
    }
  }
  if (found) return false;
  if (name != nullptr) names.Insert(name, source);
  // Inserting at the place found keeps the array sorted: 20 goes between 10 and 30 at place 1.
  sources.InsertPtrAt(place, RefPtr<EntitySource>(source));
  return true;
}

void EntityData::Clear(bool destroy_contents) {
  if (destroy_contents) {
    for (uint32_t i = 0; i < sources.Count(); ++i) {
      // The extra reference keeps the source alive while its child links are broken.
      RefPtr<EntitySource> hold = sources[i];
      hold->ReleaseChildren();
    }
  }
  sources.Clear();
  names.Clear();
}

EntitySource* EntityData::FindSource(uint64_t id) const {
  bool found = false;
  const uint32_t place = FindPlace(id, &found);
  return found ? sources[place].Get() : nullptr;
}

// Sources added under kNoNameCheck, with an empty path or with a name already taken are not in the
// map; FindSource still reaches them.
EntitySource* EntityData::FindSourceByName(const char* name) const {
  EntitySource* const* source = names.Get(name);
  return source != nullptr ? *source : nullptr;
}

}  // namespace tsr
