/*
 * Finds an entity's components array through the class variable numbered
 * g_entity_components_index, and takes the sources' own memory from the small-block allocator.
 * GetComponentCount and GetComponent both go through FindComponents, so an array that is not there
 * reads as count 0 and null components.
 */
#include "entity/entity_source.h"

#include "reflection/variable_type.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

int32_t g_entity_components_index = -1;

static_assert(sizeof(EntitySource) <= ISmallBlockAllocator::kMaxBlockSize);

EntitySource::EntitySource(BaseClass* source_class, const ResourceName& name)
    : PropertySet(source_class, name) {}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* EntitySource::operator new(size_t size) noexcept {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void EntitySource::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

const GenericArray<RefPtr<SharedItem>>* EntitySource::FindComponents() const {
  const int32_t index = g_entity_components_index;
  // Before an entity class registered the variable, or for a class that does
  // not declare it as an object array, there is no components array to read.
  if (index < 0 || !DeclaresIndex(static_cast<uint32_t>(index))) return nullptr;
  const uint32_t variable = static_cast<uint32_t>(index);
  // One index serves all classes, so in this class the slot may hold another type; it must be
  // checked before the value is read as an object array.
  if (GetClass()->GetVariable(variable).type != VariableType::kObjectArray) return nullptr;
  const BaseContainer* ancestor = GetAncestor();
  if (!IsSetHere(variable) && (ancestor == nullptr || !ancestor->IsSet(variable))) return nullptr;
  return GetArray<VariableType::kObjectArray>(variable);
}

int32_t EntitySource::GetComponentCount() const {
  const GenericArray<RefPtr<SharedItem>>* components = FindComponents();
  return components != nullptr ? static_cast<int32_t>(components->Count()) : 0;
}

BaseContainer* EntitySource::GetComponent(uint32_t index) const {
  const GenericArray<RefPtr<SharedItem>>* components = FindComponents();
  // The index is unsigned, so a negative int passed in becomes a huge value and gives null.
  if (components == nullptr || index >= components->Count()) return nullptr;
  return ItemCast<BaseContainer>((*components)[index].Get());
}

}  // namespace tsr
