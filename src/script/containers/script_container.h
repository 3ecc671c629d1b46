#pragma once
// The script container classes "array", "set" and "map" and their instances. A container
// instance is a ManagedScriptInstance followed by its storage (ScriptContainerNative): the
// element array of an array or set (GenericArray of the element form's type) or the hash
// table of a map. The forms are fixed when the instance is built, from the class's template
// arguments: the element type (a map's key type) is argument 0, a map's value type argument 1,
// and class elements are held strongly when the templated class's name carries an "@".
//
//   DeclareScriptContainerClasses(context);        // "array", "set", "map" as native classes
//   Class* ints = array->CreateTemplatedClass(module, "array<int>", TYPE_TEMPLATED);
//   auto* list = static_cast<ScriptContainerInstance*>(ints->NewInstance(false));
//   ScriptInt value = 5;
//   PlainElementArray<ScriptInt>::InsertAt(list->Elements<ScriptInt>(), 0, &value);

#include <cstdint>
#include <new>

#include "script/containers/element_forms.h"
#include "script/containers/script_hash_map.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "system/containers/generic_array.h"

namespace tsr {

enum class ContainerKind : uint8_t { kArray, kSet, kMap };

// The storage record of an array or set as readers see it, whatever the element type.
struct ScriptArrayRecord {
  void* items;
  uint32_t capacity;
  uint32_t count;
};
static_assert(sizeof(ScriptArrayRecord) == sizeof(GenericArray<ScriptInt>));

// What follows the managed header of a container instance.
struct ScriptContainerNative {
  union {
    alignas(GenericArray<ScriptInt>) unsigned char array[sizeof(GenericArray<ScriptInt>)];
    ScriptHashMap map;
  };
  ContainerKind kind;
  ElementForm element;  // a map's key
  ElementForm value;    // maps only
};

// Where a container's storage lies in its instance: right after the managed header.
inline char* ScriptContainerStorage(Instance* container) {
  return reinterpret_cast<char*>(container) + sizeof(ManagedInstance);
}
inline const char* ScriptContainerStorage(const Instance* container) {
  return reinterpret_cast<const char*>(container) + sizeof(ManagedInstance);
}

class ScriptContainerInstance final : public ManagedScriptInstance {
 public:
  // Builds the empty storage of the class's kind and forms.
  ScriptContainerInstance(Class* type, ContainerKind kind);
  // Releases every live element by its form and frees the block.
  ~ScriptContainerInstance() override;

  ContainerKind Kind() const { return Native().kind; }
  // The element form (a map's key form) and a map's value form.
  ElementForm Form() const { return Native().element; }
  ElementForm ValueForm() const { return Native().value; }

  // The element array; T must be the element type of Form().
  template <typename T>
  GenericArray<T>& Elements() {
    return *std::launder(reinterpret_cast<GenericArray<T>*>(Native().array));
  }
  ScriptHashMap& Map() { return Native().map; }

 private:
  void ReleaseStorage();
  ScriptContainerNative& Native() {
    return *reinterpret_cast<ScriptContainerNative*>(ScriptContainerStorage(this));
  }
  const ScriptContainerNative& Native() const {
    return *reinterpret_cast<const ScriptContainerNative*>(ScriptContainerStorage(this));
  }
};
static_assert(sizeof(ScriptContainerInstance) == sizeof(ManagedInstance),
              "the storage follows the managed header directly");

// The class of "array", "set" or "map" and of every class made from one.
class ScriptContainerClass final : public TemplatedClass {
 public:
  static constexpr uint32_t kNativeSize =
      sizeof(ManagedScriptInstance) + sizeof(ScriptContainerNative);

  // Not templated itself; CreateTemplatedClass marks the ones made for template arguments.
  ScriptContainerClass(ScriptContext* owner, const char* class_name, ContainerKind kind,
                       Class* base);

  Instance* ConstructNative(const NativeConstruct& record) override;
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
  const char* GetInstanceTypeName() const override;

  ContainerKind containerKind;
};

// Declares "array", "set" and "map" (managed, native) into the context; false when any name
// is taken already.
bool DeclareScriptContainerClasses(ScriptContext* context);

// Live elements of an array, set or map instance (0 for null).
uint32_t ScriptContainerCount(const Instance* container);
// The element block of an array or set instance, in the element form's layout; null while no
// block exists, for maps and for null.
const void* ScriptContainerData(const Instance* container);

}  // namespace tsr
