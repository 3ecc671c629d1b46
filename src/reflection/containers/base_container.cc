/*
 * Implements the value rules and the two kinds of link of a data object. Reads go from the own
 * value along counted ancestor links to the class default; value storage is allocated, copied,
 * filled from text and destroyed here with the container's allocator. Owner links form a separate
 * tree, in which an owner counts its children and they point back uncounted. Linking nested
 * objects gives an object's own nested objects ancestors found in the object's ancestor, then
 * reorders object arrays to follow it, so the object's ancestor has to be set first.
 */
#include "reflection/containers/base_container.h"

#include <algorithm>

#include <cstring>
#include <type_traits>
#include <utility>

#include "reflection/containers/container_arena.h"
#include "reflection/values/value_text.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_name.h"
#include "system/strings/vector_text.h"

namespace tsr {
namespace {

// Each accessor type must be exactly the C++ type its VariableType stores.
template <VariableType... kTypes>
constexpr bool StorageTypesMatch() {
  // Most accessors take their type from the traits row itself; the string and object accessors
  // spell theirs out, and those are the ones this check can catch drifting from the table.
  return (std::is_same_v<typename ContainerValue<kTypes>::Type,
                         typename VariableTypeTraits<kTypes>::Type> &&
          ...);
}
static_assert(StorageTypesMatch<
              VariableType::kScalar, VariableType::kInteger, VariableType::kFlags,
              VariableType::kBoolean, VariableType::kVector2, VariableType::kVector3,
              VariableType::kVector4, VariableType::kMatrix, VariableType::kColor,
              VariableType::kString, VariableType::kPointer, VariableType::kObject,
              VariableType::kResourceName, VariableType::kScalarArray, VariableType::kIntegerArray,
              VariableType::kFlagsArray, VariableType::kBooleanArray, VariableType::kVector2Array,
              VariableType::kVector3Array, VariableType::kVector4Array, VariableType::kMatrixArray,
              VariableType::kColorArray, VariableType::kStringArray, VariableType::kPointerArray,
              VariableType::kObjectArray, VariableType::kResourceNameArray>());

}  // namespace

namespace container_internal {

const char* StringText::Read(const void* value) {
  // A missing value block and a string without data both read as "", so the result is never null.
  const char* text = value ? static_cast<const DynStringBase*>(value)->data() : nullptr;
  return text ? text : "";
}

BaseContainer* ObjectPointer::Read(const void* value) {
  if (value == nullptr) return nullptr;
  // The pointer is borrowed from the value: a caller that keeps it past a change of the value
  // needs its own reference.
  return ItemCast<BaseContainer>(static_cast<const RefPtr<SharedItem>*>(value)->Get());
}

}  // namespace container_internal

namespace {

// An option name gives the option's value; otherwise the text as a number.
bool FindOption(const VariableDecl& decl, const char* text, int32_t* out_value) {
  return text != nullptr && decl.FindEnumValueByName(text, out_value) != nullptr;
}

float ScalarFromText(const VariableDecl& decl, const char* text) {
  int32_t option = 0;
  // Option names are tried before number parsing, so an option named "1" with value 5 gives 5, not
  // 1.
  if (FindOption(decl, text, &option)) return static_cast<float>(option);
  double number = 0;
  if (text == nullptr || *text == '\0' || !ParseDouble(&number, text)) return 0.0f;
  return static_cast<float>(number);
}

int32_t IntFromText(const VariableDecl& decl, const char* text) {
  int32_t option = 0;
  if (FindOption(decl, text, &option)) return option;
  return ParseIntOr(text, 0);
}

// The text of an assignment into one value, per C++ value type: numbers may
// name an option, booleans are true only for "1".
void AssignFromText(float& value, const VariableDecl& decl, const char* text) {
  value = ScalarFromText(decl, text);
}
// The vector overloads ignore the declaration, so option names have no effect on them.
void AssignFromText(Vector2& value, const VariableDecl&, const char* text) {
  StringToVector2(value, text);
}
void AssignFromText(Vector3& value, const VariableDecl&, const char* text) {
  StringToVector3(value, text);
}
void AssignFromText(Vector4& value, const VariableDecl&, const char* text) {
  StringToVector4(value, text);
}
void AssignFromText(int32_t& value, const VariableDecl& decl, const char* text) {
  value = IntFromText(decl, text);
}
void AssignFromText(uint32_t& value, const VariableDecl& decl, const char* text) {
  // The number passes through int32_t, so an option value of -1 is stored as 0xFFFFFFFF.
  value = static_cast<uint32_t>(IntFromText(decl, text));
}
void AssignFromText(bool& value, const VariableDecl&, const char* text) {
  // The match is exact: "true", "01" and null text all give false.
  value = text != nullptr && std::strcmp(text, "1") == 0;
}
void AssignFromText(DynStringBase& value, const VariableDecl&, const char* text) {
  StringAssignCStr(value, text);
}
void AssignFromText(ResourceName& value, const VariableDecl&, const char* text) {
  ResourceNameFromTextUnregistered(value, text);
}

}  // namespace

void BaseResourceObject::SwapResourceName(BaseResourceObject& other) {
  if (&other == this) return;
  // The name is copied first because the next call overwrites name_. Both sides change through the
  // virtual SetResourceName, so an override sees each new name.
  const ResourceName held = name_;
  SetResourceName(other.name_);
  other.SetResourceName(held);
}

void BaseResourceObject::SwapResourceName(ResourceName& name) {
  const ResourceName held = name_;
  SetResourceName(name);
  name = held;
}

BaseContainer::BaseContainer(BaseClass* container_class) : class_(container_class) {}

BaseContainer::BaseContainer(BaseClass* container_class, ContainerArena* arena)
    : class_(container_class),
      value_allocator_(arena != nullptr && arena == ContainerArenaPlacement::Current()
                           ? ContainerArenaPlacement::CurrentValues()
                           : arena),
      arena_(arena) {
  // Values a class hook writes while the reader creates the container (a default object of
  // its own) come from the memory the reader gives every later value, so they go back there.
  AddReference(arena_);
}

void BaseContainer::Destroy() {
  // The pointer is copied out because the member is gone once the destructor has run. The count it
  // stands for is released last, as that release may free the memory this object occupies.
  ContainerArena* arena = arena_;
  if (arena == nullptr) {
    delete this;
    return;
  }
  this->~BaseContainer();
  // The memory of this container goes with the arena's last count.
  ReleaseReference(arena);
}

BaseContainer::~BaseContainer() {
  ReleaseChildren();
  ReleaseReference(std::exchange(ancestor_, nullptr));
}

// Only non-null entries are tested, each by its direct ancestor; an empty list gives true.
bool BaseContainer::CanInheritFrom(BaseContainer* const* containers, uint32_t count) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (containers[i] != nullptr && containers[i]->ancestor_ == this) return false;
  }
  return true;
}

// The walk ends at the first class that does not declare the index, even if an ancestor further up
// does. The caller cannot tell that case from a variable that is set nowhere, as both give null.
const void* BaseContainer::FindValueInherited(uint32_t index) const {
  for (const BaseContainer* c = this; c != nullptr; c = c->ancestor_) {
    if (!c->DeclaresIndex(index)) return nullptr;
    if (const void* value = c->FindOwnValue(index)) return value;
  }
  return nullptr;
}

const void* BaseContainer::FindEffectiveValue(uint32_t index) const {
  const void* value = FindGetterValue(index);
  return value ? value : class_->GetVariable(index).default_value;
}

void BaseContainer::GetDefaultText(uint32_t index, DynStringBase& out) const {
  class_->GetDefaultText(index, this, out);
}

bool BaseContainer::GetValueText(uint32_t index, DynStringBase& out) const {
  return class_->GetValueText(index, this, out);
}

void BaseContainer::SetValueText(uint32_t index, const char* text) {
  class_->SetValueText(index, this, text);
}

// The owner takes a count on the child, which DetachChild or ReleaseChildren gives back. The list
// is made for the first child and deleted with the last, so a null children_ means there are none.
bool BaseContainer::AttachChild(BaseContainer* child) {
  if (child == nullptr || child == this || child->owner_ != nullptr) return false;
  if (children_ == nullptr) {
    children_ = new GenericArray<BaseContainer*>();
    children_->Reserve(1);
  }
  children_->Push(child);
  child->owner_ = this;
  AddReference(child);
  return true;
}

bool BaseContainer::DetachChild(BaseContainer* child) {
  if (child == nullptr || child->owner_ != this || children_ == nullptr) return false;
  for (uint32_t i = 0; i < children_->Count(); ++i) {
    if ((*children_)[i] != child) continue;
    children_->RemoveAt(i);
    if (children_->IsEmpty()) {
      delete children_;
      children_ = nullptr;
    }
    // The back link is cleared before the release, since the release can destroy the child and its
    // destructor would otherwise try to detach it again.
    child->owner_ = nullptr;
    ReleaseReference(child);
    return true;
  }
  return false;
}

void BaseContainer::ReleaseChildren() {
  // The list is taken out of the member first, so code run by a child's release finds no list here
  // to change during the loop.
  if (GenericArray<BaseContainer*>* children = std::exchange(children_, nullptr)) {
    for (BaseContainer* child : *children) {
      child->owner_ = nullptr;
      ReleaseReference(child);
    }
    delete children;
  }
  // This also takes the container out of its own owner. It comes last because the owner's count
  // may be the one keeping this object alive.
  if (owner_ != nullptr) owner_->DetachChild(this);
}

// Climbs the owner chain to the first container whose ancestor is a named object without an owner.
// For example, if P2 owns C2, and they inherit from the named root P and its child C, then C2 is
// passed over because C has an owner, and P2 is returned. A container without an ancestor on the
// way ends the search with null.
BaseContainer* BaseContainer::FindInstanceRoot() {
  for (BaseContainer* c = this; c != nullptr; c = c->owner_) {
    BaseContainer* ancestor = c->ancestor_;
    if (ancestor == nullptr) return nullptr;
    if (ancestor->owner_ == nullptr && IsResourceNameSet(ancestor->GetName())) return c;
  }
  return nullptr;
}

// Only the top of the owner tree counts: names on containers below it are ignored, and an unnamed
// top gives null.
BaseContainer* BaseContainer::FindOwningResource() {
  BaseContainer* root = this;
  while (root->owner_ != nullptr) root = root->owner_;
  return IsResourceNameSet(root->GetName()) ? root : nullptr;
}

namespace {

using ObjectArray = GenericArray<RefPtr<SharedItem>>;

bool SameName(const BaseContainer* a, const BaseContainer* b) {
  return ResourceName::Compare(a->GetName(), b->GetName()) == 0;
}

// `object` inherits from `ancestor` unless it already inherits from a stored
// resource; either way its own nested objects are linked in turn.
void LinkNestedObject(BaseContainer* object, BaseContainer* ancestor) {
  // A shared object would become its own ancestor.
  if (object == ancestor) return;
  BaseContainer* current = object->GetAncestor();
  // An ancestor without a name is replaced, while a named one stays. The recursion that follows
  // then uses whichever ancestor the object ended up with.
  if (current == nullptr || !IsResourceNameSet(current->GetName())) SetAncestor(object, ancestor);
  BaseContainer::LinkNestedAncestors(object);
}

}  // namespace

void BaseContainer::LinkNestedAncestors(BaseContainer* container) {
  BaseContainer* ancestor = container->ancestor_;
  if (ancestor == nullptr) return;
  const BaseClass* container_class = container->class_;
  // Variables beyond the ancestor's class are not inherited from it.
  uint32_t count =
      std::min(container_class->GetVariableCount(), ancestor->class_->GetVariableCount());
  // The same index is taken as the same variable in both classes. With 12 variables here and 8 in
  // the ancestor's class, indices 0 to 7 are visited.
  for (uint32_t i = 0; i < count; ++i) {
    VariableType type = container_class->GetVariable(i).type;
    if (type != VariableType::kObject && type != VariableType::kObjectArray) continue;
    // Objects that are merely inherited belong to the ancestor and must not be relinked. The
    // arrays read below are used without a null check, so both sides have to be set.
    if (!container->IsSetHere(i) || !ancestor->IsSet(i)) continue;
    if (type == VariableType::kObject) {
      BaseContainer* own = container->GetObject(i);
      BaseContainer* inherited = ancestor->GetObject(i);
      if (own != nullptr && inherited != nullptr) LinkNestedObject(own, inherited);
      continue;
    }
    const ObjectArray* own = container->GetArray<VariableType::kObjectArray>(i);
    const ObjectArray* inherited = ancestor->GetArray<VariableType::kObjectArray>(i);
    for (const RefPtr<SharedItem>& item : *own) {
      BaseContainer* element = ItemCast<BaseContainer>(item.Get());
      if (element == nullptr) continue;
      for (const RefPtr<SharedItem>& candidate_item : *inherited) {
        BaseContainer* candidate = ItemCast<BaseContainer>(candidate_item.Get());
        // The first other object of the same name becomes the ancestor; an element shared by both
        // arrays is not matched with itself.
        if (candidate == nullptr || candidate == element || !SameName(candidate, element)) continue;
        LinkNestedObject(element, candidate);
        break;
      }
    }
    // Merging follows linking because it recognises an own object by the ancestor it has just been
    // given.
    MergeInheritedObjectArray(container, i);
  }
}

// With named inherited objects A, B, C and own objects X, B2, where B2 derives from B, the result
// is A, B2, C, X. A and C are shared with the ancestor, not copied.
void MergeInheritedObjectArray(BaseContainer* container, uint32_t index) {
  BaseContainer* source = container->GetAncestor();
  while (source != nullptr && !source->IsSetHere(index)) source = source->GetAncestor();
  if (source == nullptr) return;
  const ObjectArray* inherited = source->GetArray<VariableType::kObjectArray>(index);
  // The writable getter makes storage when there is none, so calling this for a variable that is
  // not set here gives the container its own array.
  ObjectArray* own = container->GetWritableArray<VariableType::kObjectArray>(index);
  if (own == nullptr) return;

  ObjectArray merged;
  merged.Reserve(inherited->Count() + own->Count());
  auto contains = [&merged](const SharedItem* item) {
    for (const RefPtr<SharedItem>& m : merged) {
      if (m.Get() == item) return true;
    }
    return false;
  };
  for (const RefPtr<SharedItem>& item : *inherited) {
    BaseContainer* base = ItemCast<BaseContainer>(item.Get());
    // Unnamed inherited objects are skipped; one stays in the result only if the own array also
    // holds it.
    if (base == nullptr || !base->HasResourceName()) continue;
    const RefPtr<SharedItem>* match = &item;
    for (const RefPtr<SharedItem>& own_item : *own) {
      BaseContainer* candidate = ItemCast<BaseContainer>(own_item.Get());
      if (candidate == nullptr) continue;
      // An own object stands in for the inherited one if it derives from it, is the same object or
      // has its name. The first match in own order wins.
      if (candidate->GetAncestor() == base || candidate == base || SameName(candidate, base)) {
        match = &own_item;
        break;
      }
    }
    merged.Push(*match);
  }
  for (const RefPtr<SharedItem>& own_item : *own) {
    // The test is by identity and sees what this loop has already added, so an own object listed
    // twice is kept once.
    if (!contains(own_item.Get())) merged.Push(own_item);
  }
  // This happens only when the own array is empty too, so there is nothing to write and the class
  // hook is not called.
  if (merged.IsEmpty()) return;
  // `merged` keeps every element alive while the own array is refilled; the
  // elements left out are released with it.
  own->Clear();
  own->Reserve(merged.Count());
  for (const RefPtr<SharedItem>& item : merged) own->Push(item);
  container->GetClass()->OnObjectArrayMerged(container, own, index);
}

// A storage size of 0 marks a type without built-in storage, which the class creates itself. Other
// types get a raw block, from the container's allocator or else the global one, which is then
// initialised.
void* BaseContainer::AllocateValue(uint32_t index) const {
  VariableType type = class_->GetVariable(index).type;
  uint32_t size = VariableStorageSize(type);
  if (size == 0) return class_->CreateCustomValue(index, value_allocator_);
  void* block = value_allocator_ ? value_allocator_->Allocate(size, VariableStorageAlignment(type))
                                 : GlobalAllocator->Alloc(size);
  return InitVariableValue(block, type);
}

// Type and custom copy come from the source class, but the memory comes from this container's
// allocator. DestroyValue looks the type up in this container's class, so the index must mean the
// same type there.
void* BaseContainer::CopyValue(const BaseClass* source_class, uint32_t index,
                               const void* source) const {
  VariableType type = source_class->GetVariable(index).type;
  uint32_t size = VariableStorageSize(type);
  if (size == 0) return source_class->CopyCustomValue(index, source, value_allocator_);
  void* block = value_allocator_ ? value_allocator_->Allocate(size, VariableStorageAlignment(type))
                                 : GlobalAllocator->Alloc(size);
  return CopyVariableValue(block, type, source);
}

// Has to run while the class and allocator the value was made with are still in place. A false
// result means the type has no built-in destruction and the class must do it.
void BaseContainer::DestroyValue(uint32_t index, void* value) const {
  if (!DestroyVariableValue(class_->GetVariable(index).type, value, value_allocator_)) {
    class_->DestroyCustomValue(index, value, value_allocator_);
  }
}

void BaseContainer::AssignValueFromText(uint32_t index, void* value, const char* text) const {
  if (value == nullptr) return;
  const VariableDecl& decl = class_->GetVariable(index);
  // Matrices, pointers, objects and arrays have no text form here.
  VisitStoredType(decl.type, [&](auto row) {
    using Row = decltype(row);
    // The test is made at compile time because types without a text form have no AssignFromText
    // overload to call; their value is left unchanged.
    if constexpr (!Row::kIsArray && Row::kRules.value_text) {
      AssignFromText(*static_cast<typename Row::Type*>(value), decl, text);
    }
  });
}

void SetAncestor(BaseContainer* container, BaseContainer* ancestor) {
  if (container->ancestor_ == ancestor) return;
  // The new ancestor is counted before the old one is released. When moving from A to A's own
  // ancestor B, releasing A first could destroy it and, with it, the last count on B.
  AddReference(ancestor);
  ReleaseReference(std::exchange(container->ancestor_, ancestor));
}

}  // namespace tsr
