#pragma once
// BaseContainer: a reflected data object holding a typed value for each
// variable of its class descriptor. Values are inherited along the ancestor
// chain (own value, then each ancestor's, then the class default); children
// form a separate owner tree. BaseSource and PropertySet are the two storage
// kinds; this class fixes the lookup rules, the value storage rule and the
// text conversion they share.
//
// The typed accessors are generated from one template: ContainerValue<type>
// gives the storage type of a VariableType and how a getter reads it.
//
//   float speed = container->GetFloat(speed_index);
//   *container->GetWritableValue<VariableType::kScalar>(speed_index) = 2.0f;
//   const GenericArray<int32_t>* ids =
//       container->GetArray<VariableType::kIntegerArray>(ids_index);

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class BaseContainer;
class ContainerArena;

class ResourceRef;

// A shared item with a counted resource name: the base of every loadable or shared object.
// The last reference destroys it (Destroy); kinds that a resource manager owns change that.
class BaseResourceObject : public SharedItem {
  TSR_TYPED_ITEM(BaseResourceObject, SharedItem);

 public:
  BaseResourceObject() = default;
  BaseResourceObject(const BaseResourceObject&) = delete;
  BaseResourceObject& operator=(const BaseResourceObject&) = delete;

  // The last reference: destroys the object.
  void Delete() override { Destroy(); }
  // Destroys the whole object, whatever its count (the owner knows it is unused).
  virtual void Destroy() { delete this; }

  const ResourceName& GetName() const { return name_; }
  // Exchanges the names of the two objects (or of this object and the holder), each side
  // taking the other's through SetResourceName.
  void SwapResourceName(BaseResourceObject& other);
  void SwapResourceName(ResourceName& name);
  bool HasResourceName() const { return name_.Get() != nullptr; }

  // The object's type in the resource manager: 0 for a type it has not registered.
  virtual int32_t GetResourceTypeIndex() const { return 0; }
  // Whether the containers of the list may take this object as their ancestor.
  virtual bool CanInheritFrom(BaseContainer* const* containers, uint32_t count) const {
    return false;
  }
  virtual void SetResourceName(const ResourceName& name) { name_ = name; }
  // The link to the file system and the resource manager; null for objects without a file.
  virtual ResourceRef* GetResourceRef() { return nullptr; }
  virtual uint64_t GetMemorySize() const { return 0; }
  virtual bool IsLoaded() const { return true; }

 private:
  ResourceName name_;
};

namespace container_internal {

// A value block read by value (numbers, bool).
template <class T>
struct ByValue {
  using Type = T;
  using Result = T;
  static Result Read(const void* value) { return value ? *static_cast<const T*>(value) : T{}; }
};

// A value block handed out by address (vectors, matrices, names, arrays).
template <class T>
struct ByAddress {
  using Type = T;
  using Result = const T*;
  static Result Read(const void* value) { return static_cast<const T*>(value); }
};

// A string reads as its text; the null string as the empty text.
struct StringText {
  using Type = DynStringBase;
  using Result = const char*;
  static Result Read(const void* value);
};

// An object reads as the held container, without a reference added.
struct ObjectPointer {
  using Type = RefPtr<SharedItem>;
  using Result = BaseContainer*;
  static Result Read(const void* value);
};

}  // namespace container_internal

// Getter result of each VariableType with built-in storage; the stored type
// is the one of its row in variable_type_traits.h.
template <VariableType kType>
struct ContainerValue;

// By value or by address, over the stored type of the type's row.
#define TSR_CONTAINER_VALUE(kType, Access)   \
  template <>                                \
  struct ContainerValue<VariableType::kType> \
      : container_internal::Access<VariableTypeTraits<VariableType::kType>::Type> {}
#define TSR_CONTAINER_VALUE_AS(kType, Access) \
  template <>                                 \
  struct ContainerValue<VariableType::kType> : container_internal::Access {}

TSR_CONTAINER_VALUE(kScalar, ByValue);
TSR_CONTAINER_VALUE(kInteger, ByValue);
TSR_CONTAINER_VALUE(kFlags, ByValue);
TSR_CONTAINER_VALUE(kBoolean, ByValue);
TSR_CONTAINER_VALUE(kVector2, ByAddress);
TSR_CONTAINER_VALUE(kVector3, ByAddress);
TSR_CONTAINER_VALUE(kVector4, ByAddress);
TSR_CONTAINER_VALUE(kMatrix, ByAddress);
TSR_CONTAINER_VALUE(kColor, ByAddress);
TSR_CONTAINER_VALUE_AS(kString, StringText);
TSR_CONTAINER_VALUE(kPointer, ByValue);
TSR_CONTAINER_VALUE_AS(kObject, ObjectPointer);
TSR_CONTAINER_VALUE(kResourceName, ByAddress);
TSR_CONTAINER_VALUE(kScalarArray, ByAddress);
TSR_CONTAINER_VALUE(kIntegerArray, ByAddress);
TSR_CONTAINER_VALUE(kFlagsArray, ByAddress);
TSR_CONTAINER_VALUE(kBooleanArray, ByAddress);
TSR_CONTAINER_VALUE(kVector2Array, ByAddress);
TSR_CONTAINER_VALUE(kVector3Array, ByAddress);
TSR_CONTAINER_VALUE(kVector4Array, ByAddress);
TSR_CONTAINER_VALUE(kMatrixArray, ByAddress);
TSR_CONTAINER_VALUE(kColorArray, ByAddress);
TSR_CONTAINER_VALUE(kStringArray, ByAddress);
TSR_CONTAINER_VALUE(kPointerArray, ByAddress);
TSR_CONTAINER_VALUE(kObjectArray, ByAddress);
TSR_CONTAINER_VALUE(kResourceNameArray, ByAddress);

#undef TSR_CONTAINER_VALUE_AS
#undef TSR_CONTAINER_VALUE

// A position in the values a container holds itself. The low 16 bits of
// `word` are the variable index; kNoValue when nothing is left.
struct ContainerIterator {
  static constexpr uint32_t kNoValue = 0xFFFFFFFFu;

  BaseContainer* container = nullptr;
  uint32_t word = kNoValue;

  uint32_t VariableIndex() const { return word & 0xFFFF; }
};

// The getter, by-name getter and getter with fallback of one value type.
#define TSR_CONTAINER_GETTERS(Name, kType)                                                \
  ContainerValue<VariableType::kType>::Result Get##Name(uint32_t index) const {           \
    return GetValue<VariableType::kType>(index);                                          \
  }                                                                                       \
  ContainerValue<VariableType::kType>::Result Get##Name##ByName(const char* name) const { \
    return GetValue<VariableType::kType>(IndexOf(name));                                  \
  }                                                                                       \
  ContainerValue<VariableType::kType>::Result Get##Name##Or(                              \
      uint32_t index, ContainerValue<VariableType::kType>::Result fallback) const {       \
    return GetValueOr<VariableType::kType>(index, fallback);                              \
  }                                                                                       \
  static_assert(true, "")

class BaseContainer : public BaseResourceObject {
  TSR_TYPED_ITEM(BaseContainer, BaseResourceObject);

 public:
  explicit BaseContainer(BaseClass* container_class);
  // A container whose own memory was cut from `arena` (null: the heap). It
  // holds a count on the arena until it is destroyed.
  BaseContainer(BaseClass* container_class, ContainerArena* arena);
  ~BaseContainer() override;

  // A container placed in an arena ends without a free of its own memory:
  // the arena takes it back with its last count.
  void Destroy() override;
  BaseContainer(const BaseContainer&) = delete;
  BaseContainer& operator=(const BaseContainer&) = delete;

  BaseClass* GetClass() const { return class_; }
  BaseContainer* GetAncestor() const { return ancestor_; }
  BaseContainer* GetOwner() const { return owner_; }
  const GenericArray<BaseContainer*>* GetChildren() const { return children_; }
  uint64_t GetDataWord() const { return data_word_; }
  void SetDataWord(uint64_t word) { data_word_ = word; }
  ValueAllocator* GetValueAllocator() const { return value_allocator_; }
  // The arena the container itself lives in, or null for the heap.
  ContainerArena* GetArena() const { return arena_; }
  // The allocator the value storage and pair arrays are taken from.
  BlockAllocator* GetBlockAllocator() const { return value_allocator_; }
  // Set before the container holds values: they go back where they came from.
  void SetValueAllocator(ValueAllocator* allocator) { value_allocator_ = allocator; }

  // False when a non-null container of the list has this one as its ancestor.
  bool CanInheritFrom(BaseContainer* const* containers, uint32_t count) const override;

  // Changes the class, dropping every value when it differs.
  virtual void SetClass(BaseClass* container_class) = 0;
  // Changes the class and nothing else.
  virtual void SetClassKeepValues(BaseClass* container_class) { class_ = container_class; }
  // No container kind keeps an object tag.
  virtual void SetObjectTag(uint16_t tag) {}
  virtual uint16_t GetObjectTag() const { return 0; }

  virtual void ResetValues() = 0;
  virtual void CopyValuesFrom(const BaseContainer& source) {}
  // Own storage of the variable, then filled from text (see the .cc).
  virtual void SetValueFromText(uint32_t index, const char* text) = 0;
  // Adds the texture a script text names to texture variable `index` (VariableType::kTexture),
  // resolved for the variable named `property`. Only container kinds that know how to hold a
  // texture value take one; the others answer false.
  virtual bool AddTextureFromText(uint32_t index, const char* text, const char* property) {
    return false;
  }

  // The own value of the variable here or in the nearest ancestor that has
  // one, following the chain while the ancestor's class declares the
  // variable; null otherwise (the class default is not consulted).
  virtual const void* FindValueInherited(uint32_t index) const;
  // This container's own value of the variable; null when it holds none or
  // its class does not declare the index.
  virtual const void* FindOwnValue(uint32_t index) const = 0;

  virtual bool IsEmpty() const = 0;
  virtual bool IsSet(uint32_t index) const = 0;
  virtual bool IsSetHere(uint32_t index) const = 0;
  virtual bool DiffersFromAncestor(uint32_t index) const = 0;
  virtual bool OverridesAncestorValue(uint32_t index) const = 0;
  // Drops the own value so that the variable is inherited again.
  virtual void ClearValue(uint32_t index) = 0;
  virtual void ClearAllValues() = 0;

  // The own storage of the variable, made when missing; null for a type
  // without storage that the class does not make either.
  void* GetWritableValue(uint32_t index) { return WritableStorage(index); }
  template <VariableType kType>
  typename ContainerValue<kType>::Type* GetWritableValue(uint32_t index) {
    return static_cast<typename ContainerValue<kType>::Type*>(WritableStorage(index));
  }
  template <VariableType kType>
  typename ContainerValue<kType>::Type* GetWritableArray(uint32_t index) {
    static_assert(IsArrayType(kType));
    return GetWritableValue<kType>(index);
  }

  // The effective value: own, inherited, else the class default.
  template <VariableType kType>
  typename ContainerValue<kType>::Result GetValue(uint32_t index) const {
    return ContainerValue<kType>::Read(FindEffectiveValue(index));
  }
  // The own or inherited value, else `fallback`.
  template <VariableType kType>
  typename ContainerValue<kType>::Result GetValueOr(
      uint32_t index, typename ContainerValue<kType>::Result fallback) const {
    const void* value = FindGetterValue(index);
    return value ? ContainerValue<kType>::Read(value) : fallback;
  }
  template <VariableType kType>
  typename ContainerValue<kType>::Result GetArray(uint32_t index) const {
    static_assert(IsArrayType(kType));
    return GetValue<kType>(index);
  }
  template <VariableType kType>
  typename ContainerValue<kType>::Result GetArrayByName(const char* name) const {
    return GetArray<kType>(IndexOf(name));
  }

  TSR_CONTAINER_GETTERS(Float, kScalar);
  TSR_CONTAINER_GETTERS(Int, kInteger);
  TSR_CONTAINER_GETTERS(Flags, kFlags);
  TSR_CONTAINER_GETTERS(Bool, kBoolean);
  TSR_CONTAINER_GETTERS(Vector2, kVector2);
  TSR_CONTAINER_GETTERS(Vector3, kVector3);
  TSR_CONTAINER_GETTERS(Vector4, kVector4);
  TSR_CONTAINER_GETTERS(Matrix, kMatrix);
  TSR_CONTAINER_GETTERS(Color, kColor);
  TSR_CONTAINER_GETTERS(String, kString);
  TSR_CONTAINER_GETTERS(Object, kObject);
  TSR_CONTAINER_GETTERS(ResourceName, kResourceName);

  // The effective value block of the variable (own, inherited or default).
  const void* FindEffectiveValue(uint32_t index) const;

  // Iteration over the values held here, in increasing index order.
  virtual void FirstSetValue(ContainerIterator& iterator) const = 0;
  virtual void NextSetValue(uint32_t& word) const = 0;

  // The class descriptor's text operations on this container.
  void GetDefaultText(uint32_t index, DynStringBase& out) const;
  bool GetValueText(uint32_t index, DynStringBase& out) const;
  void SetValueText(uint32_t index, const char* text);

  // Owner tree. AttachChild refuses a child that has an owner or is this.
  bool AttachChild(BaseContainer* child);
  bool DetachChild(BaseContainer* child);
  void ReleaseChildren();
  BaseContainer* FindInstanceRoot();
  BaseContainer* FindOwningResource();

  // Makes the objects that the container holds itself in OBJECT and OBJECT
  // array variables inherit from their counterparts in its ancestor (same
  // variable, or same name within an array), recursively. An object that
  // already inherits from a stored resource keeps that ancestor.
  static void LinkNestedAncestors(BaseContainer* container);

 protected:
  friend void SetAncestor(BaseContainer* container, BaseContainer* ancestor);

  // The own value found by the kind's getter walk, or null.
  virtual const void* FindGetterValue(uint32_t index) const = 0;
  virtual void* WritableStorage(uint32_t index) = 0;

  uint32_t IndexOf(const char* name) const { return class_->FindVariable(name); }
  bool DeclaresIndex(uint32_t index) const {
    return class_ != nullptr && index < class_->GetVariableCount();
  }
  void AdoptClass(BaseClass* container_class) { class_ = container_class; }

  // New storage of variable `index`, initialised; null without storage.
  void* AllocateValue(uint32_t index) const;
  // A copy of `source`, a value of variable `index` of `source_class`.
  void* CopyValue(const BaseClass* source_class, uint32_t index, const void* source) const;
  void DestroyValue(uint32_t index, void* value) const;
  // The text conversion of SetValueFromText into the own storage `value`.
  void AssignValueFromText(uint32_t index, void* value, const char* text) const;

 private:
  BaseClass* class_;
  BaseContainer* ancestor_ = nullptr;
  uint64_t data_word_ = 0;
  BaseContainer* owner_ = nullptr;
  GenericArray<BaseContainer*>* children_ = nullptr;
  ValueAllocator* value_allocator_ = nullptr;
  ContainerArena* arena_ = nullptr;  // counted
};

#undef TSR_CONTAINER_GETTERS

// Makes `ancestor` (a counted reference) the container's ancestor and
// releases the old one; nothing when it is the current one.
void SetAncestor(BaseContainer* container, BaseContainer* ancestor);

// Reorders the container's own object array `index` after the array of the
// nearest ancestor that sets it: each named inherited object in the
// ancestor's order, replaced by the own object that derives from it or has
// its name, then the own objects that match none.
void MergeInheritedObjectArray(BaseContainer* container, uint32_t index);

}  // namespace tsr
