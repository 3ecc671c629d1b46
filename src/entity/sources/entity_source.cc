/*
 * Manages the memory of entity sources and reads their components array. A source made by MakeIn
 * remembers its block's allocator, and Destroy uses that to return the block the way it came.
 * GetComponentCount and GetComponent both rely on FindComponents, so an array set on an ancestor
 * counts like one set here.
 */
#include "entity/sources/entity_source.h"

#include "reflection/variables/variable_type.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

int32_t g_entity_components_index = -1;

static_assert(sizeof(EntitySource) <= ISmallBlockAllocator::kMaxBlockSize);

EntitySource::EntitySource(BaseClass* source_class, const ResourceName& name)
    : PropertySet(source_class, name) {}

void* EntitySourceAlloc(size_t size) {
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void* EntitySource::operator new(size_t size) noexcept {
  return EntitySourceAlloc(size);
}

void EntitySource::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

// The choice made here must match the one in FreeBlock, or a block would go back to the wrong
// allocator.
void* EntitySource::AllocBlock(size_t size, ValueAllocator* allocator) {
  return allocator != nullptr ? allocator->Allocate(size, 8) : EntitySourceAlloc(size);
}

void EntitySource::FreeBlock(void* block, ValueAllocator* allocator) {
  if (allocator != nullptr) {
    allocator->Free(block);
  } else {
    GlobalAllocator->Free(block);
  }
}

void EntitySource::Destroy() {
  // Read before the destructor runs, since block_allocator_ is a member and ends with the object.
  ValueAllocator* allocator = block_allocator_;
  void* block = this;
  this->~EntitySource();
  FreeBlock(block, allocator);
}

BaseContainer* EntitySource::FindChildrenHolder(BaseContainer* source) {
  for (BaseContainer* c = source; c != nullptr; c = c->GetAncestor()) {
    const GenericArray<BaseContainer*>* children = c->GetChildren();
    // An empty child list counts as none, so the search goes on to the ancestor.
    if (children != nullptr && children->Count() > 0) return c;
  }
  return nullptr;
}

const GenericArray<RefPtr<SharedItem>>* EntitySource::FindComponents() const {
  const int32_t index = g_entity_components_index;
  // Before an entity class registered the variable, or for a class that does
  // not declare it as an object array, there is no components array to read.
  if (index < 0 || !DeclaresIndex(static_cast<uint32_t>(index))) return nullptr;
  const uint32_t variable = static_cast<uint32_t>(index);
  if (GetClass()->GetVariable(variable).type != VariableType::kObjectArray) return nullptr;
  const BaseContainer* ancestor = GetAncestor();
  // A variable that is declared but set nowhere along the chain gives null, which the callers
  // treat as no components.
  if (!IsSetHere(variable) && (ancestor == nullptr || !ancestor->IsSet(variable))) return nullptr;
  return GetArray<VariableType::kObjectArray>(variable);
}

int32_t EntitySource::GetComponentCount() const {
  const GenericArray<RefPtr<SharedItem>>* components = FindComponents();
  return components != nullptr ? static_cast<int32_t>(components->Count()) : 0;
}

BaseContainer* EntitySource::GetComponent(uint32_t index) const {
  const GenericArray<RefPtr<SharedItem>>* components = FindComponents();
  // A negative index passed by a caller wraps to a large unsigned value (-1 becomes 4294967295)
  // and is refused here too.
  if (components == nullptr || index >= components->Count()) return nullptr;
  return ItemCast<BaseContainer>((*components)[index].Get());
}

}  // namespace tsr
