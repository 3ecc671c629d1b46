/*
 * Builds and serves the run-time table of variables for a reflected class, and gives the default
 * way to create, name, load and write its containers. Registration runs first: a descriptor copies
 * its parent's table or starts from none, picks a category, then appends declarations that are
 * stamped with their position and that category. The category index is shared by the whole
 * process, so registrations must not interleave. Later calls look variables up by position or name
 * and convert container values to and from text.
 */
#include "reflection/classes/base_class.h"

#include <new>
#include <utility>

#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "reflection/containers/container_arena.h"
#include "reflection/containers/container_serialize_adapter.h"
#include "reflection/values/value_text.h"
#include "system/core/engine.h"
#include "system/memory/memory.h"
#include "system/resources/resource_guid.h"
#include "system/resources/resource_manager.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// Descriptors are filled on one thread at start-up, one at a time.
int32_t g_current_category = -1;

}  // namespace

// The search covers only this descriptor's table, so the shared index has meaning only for the
// descriptor that set it last. With two categories present, a new name becomes index 2, taken from
// the count before the push.
void VariableCategories::SetCategory(const char* name, int32_t sort_order) {
  for (uint32_t i = 0; i < categories_.Count(); ++i) {
    if (TextKeysEqual(categories_[i].name, name)) {
      g_current_category = static_cast<int32_t>(i);
      return;
    }
  }
  g_current_category = static_cast<int32_t>(categories_.Count());
  categories_.Push(VariableCategory{InternName(name), nullptr, sort_order});
}

int32_t VariableCategories::GetCurrentCategory() {
  return g_current_category;
}

void VariableCategories::SetCurrentCategory(int32_t index) {
  g_current_category = index;
}

BaseClass::BaseClass(const char* name, BaseClass* parent)
    : parent_(parent), name_(InternName(name)) {
  // During construction this virtual call reaches the BaseClass version, so a derived override
  // does not run here.
  ResetEditorInfo();
}

BaseClass::~BaseClass() = default;

uint32_t BaseClass::FindVariable(const char* name) const {
  const uint32_t* index = name_index_.Get(name);
  return index ? *index : kNotFound;
}

uint32_t BaseClass::RegisterVariable(VariableDecl& decl) {
  return AddDeclaration(std::move(decl));
}

uint32_t BaseClass::RegisterVariableCopy(const VariableDecl& decl) {
  // The temporary copy is what gets moved into the table, which keeps the caller's declaration
  // whole.
  return AddDeclaration(VariableDecl(decl));
}

// Both register calls end here. The index is the count before the append, so the third declaration
// gets 2. The default is parsed last, on the stored declaration rather than the caller's.
uint32_t BaseClass::AddDeclaration(VariableDecl&& decl) {
  const uint32_t index = declarations_.Count();
  VariableDecl& added = declarations_.Emplace(std::move(decl));
  added.index = static_cast<uint16_t>(index);
  // The category is kept in one byte: -1, no category, is stored as 255.
  added.category = static_cast<uint8_t>(GetCurrentCategory() & 0xFF);
  // A declaration without a name still takes a position, but can be reached only by index.
  if (added.name != nullptr && added.name[0] != '\0') name_index_.Insert(added.name, index);
  ParseVariableDefault(added);
  return index;
}

// The tables are replaced, not extended, so this has to run before the descriptor adds variables
// of its own. Inherited variables keep their positions, and new ones follow them.
bool BaseClass::InheritVariables(const BaseClass* parent) {
  if (parent != this) declarations_ = parent->declarations_;
  name_index_.CopyFrom(parent->name_index_);
  if (parent != this) categories_ = parent->categories_;
  return parent->GetTypeKey() == GetTypeKey();
}

void BaseClass::RegisterVariablesInheritOnly(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    InheritVariables(parent);
  } else {
    SetCurrentCategory(-1);
  }
}

void BaseClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  SetCurrentCategory(-1);
}

RefPtr<BaseContainer> BaseClass::CreateContainer(const ResourceName& name) {
  if (ContainerArena* arena = ContainerArenaPlacement::Current()) {
    void* block = arena->Allocate(sizeof(BaseSource), alignof(BaseSource));
    // Placement new must not be given a null block, so a failed allocation returns before
    // construction.
    if (block == nullptr) return nullptr;
    return RefPtr<BaseContainer>(::new (block) BaseSource(this, name, arena));
  }
  // Taken by hand so that an exhausted heap gives null instead of throwing;
  // the container's deleting destructor frees the block the same way.
  void* block = MemAlloc(sizeof(BaseSource));
  if (block == nullptr) return nullptr;
  return RefPtr<BaseContainer>(::new (block) BaseSource(this, name));
}

// An ancestor can be written only as a reference by name, so one without a name counts as none.
bool BaseClass::ShouldWriteInheritance(const BaseContainer* container) const {
  const BaseContainer* ancestor = container->GetAncestor();
  return ancestor != nullptr && ancestor->GetName().Get() != nullptr;
}

void BaseClass::WriteChildren(ContainerSerializeOutput& adapter,
                              const BaseContainer* container) const {
  const GenericArray<BaseContainer*>* children = container->GetChildren();
  if (children == nullptr) return;
  // The scope opens at the first accepted child; if the filter turns all of them away, neither
  // BeginScope nor EndScope is called.
  bool opened = false;
  for (uint32_t i = 0; i < children->Count(); ++i) {
    const BaseContainer* child = (*children)[i];
    if (!adapter.AcceptsChild(child)) continue;
    if (!opened) {
      adapter.BeginScope();
      opened = true;
    }
    adapter.WriteContainer(child);
  }
  if (opened) adapter.EndScope();
}

RefPtr<BaseContainer> BaseClass::LoadAncestor(ContainerSerializeInput& adapter,
                                              const ResourceName& name) const {
  return GetContainerResource(name);
}

RefPtr<BaseContainer> BaseClass::GetContainerResource(const ResourceName& name) {
  if (name.Get() == nullptr || GetResourceManager() == nullptr) return nullptr;
  RefPtr<SharedItem> resource = GetResourceManager()->LoadResource(name, 0);
  // A resource of another kind casts to null, so callers get null rather than a mistyped
  // container.
  return RefPtr<BaseContainer>(ItemCast<BaseContainer>(resource.Get()));
}

ResourceName BaseClass::NewObjectName() const {
  ResourceName name;
  ResourceNameCreate(name, GenerateResourceGuid(), DynStringBase(), -1);
  return name;
}

void BaseClass::ResetEditorInfo() {
  editor_info_ = ClassEditorInfo();
}

BaseClass* BaseClass::FindObjectClass(ClassRegistry* registry, const char* name) {
  if (registry != nullptr) {
    // A registry entry that is not a descriptor fails the cast and falls through to the engine's
    // search.
    if (BaseClass* found = ItemCast<BaseClass>(registry->FindClass(name))) return found;
  }
  Engine* engine = Engine::Get();  // none in the crash reporter
  return engine != nullptr ? engine->FindClass(nullptr, name) : nullptr;
}

void BaseClass::GetDefaultText(uint32_t index, const BaseContainer* container,
                               DynStringBase& out) const {
  ::tsr::GetDefaultText(GetVariable(index), out);
}

bool BaseClass::GetValueText(uint32_t index, const BaseContainer* container,
                             DynStringBase& out) const {
  // The declaration comes from the container's own class, which need not be this descriptor.
  const VariableDecl& decl = container->GetClass()->GetVariable(index);
  if (!container->IsSet(index)) {
    out = DynStringBase();
    return false;
  }
  if (!IsArrayType(decl.type)) {
    return ValueToText(container->FindValueInherited(index), decl, out, /*no_options=*/true);
  }
  // Element types without an array text leave `out` as it was.
  return ArrayValueToText(container->FindEffectiveValue(index), decl, out);
}

void BaseClass::SetValueText(uint32_t index, BaseContainer* container, const char* text) const {
  VariableType type = container->GetClass()->GetVariable(index).type;
  if (!IsArrayType(type)) {
    container->SetValueFromText(index, text);
    return;
  }
  // An array's text replaces it as a whole; without a text form it stays unset.
  if (container->IsSetHere(index)) container->ClearValue(index);
  // The old array is already cleared here, so an element type without a text form leaves the
  // variable with no value of its own.
  VariableType element = ElementType(type);
  if (!HasArrayTextForm(element)) return;
  if (void* array = container->GetWritableValue(index)) ParseArrayText(element, array, text);
}

}  // namespace tsr
