#include "script/containers/script_container.h"

#include <cstring>
#include <memory>

#include "script/containers/element_array.h"
#include "script/context/script_context.h"

namespace tsr {
namespace {

constexpr const char* kContainerNames[] = {"array", "set", "map"};
constexpr const char* kInstanceTypeNames[] = {"ArrayInstance", "SetInstance", "MapInstance"};

// The class that carries the template arguments: the class itself or its nearest templated
// base (a script class may derive from "array<int>").
const Class* TemplatedClassOf(const Class* type) {
  for (const Class* walk = type; walk != nullptr; walk = walk->GetBaseClass()) {
    if ((walk->typeFlags & TYPE_TEMPLATED) != 0) return walk;
  }
  return nullptr;
}

// An array block is always built with some element type; one without an element form stays
// empty, and the integer array stands in for it.
ElementForm StorageForm(ElementForm form) {
  return form == ElementForm::kNone ? ElementForm::kInt : form;
}

template <class Visit>
void VisitStorageRule(ElementForm form, Visit&& visit) {
  VisitElementRule(StorageForm(form), std::forward<Visit>(visit));
}

}  // namespace

ScriptContainerInstance::ScriptContainerInstance(Class* type, ContainerKind kind)
    : ManagedScriptInstance(type) {
  ScriptContainerNative& native = Native();
  native.kind = kind;
  native.element = ElementForm::kNone;
  native.value = ElementForm::kNone;
  if (const Class* templated = TemplatedClassOf(type)) {
    const bool strong = std::strchr(templated->name, '@') != nullptr;
    const VarType* first = ScriptClass::FindVariableType(templated, 0);
    if (kind == ContainerKind::kMap) {
      // A map owns a managed key by one count, whatever the value form: a key that nothing
      // else holds (one read from a file) then goes with its pair. Plain class keys own nothing.
      native.element = ElementFormOf(first, false);
      if (native.element == ElementForm::kWeakRef) native.element = ElementForm::kStrongRef;
      native.value = ElementFormOf(ScriptClass::FindVariableType(templated, 1), strong);
    } else {
      native.element = ElementFormOf(first, strong);
    }
  }
  if (kind == ContainerKind::kMap) {
    native.map = {};
    return;
  }
  VisitStorageRule(native.element, [&](auto rule) {
    using Element = typename decltype(rule)::Element;
    ::new (static_cast<void*>(native.array)) GenericArray<Element>();
  });
}

ScriptContainerInstance::~ScriptContainerInstance() {
  // Texts go back to the VM of the container's class, whichever VM (if any) is current.
  ScriptContext* const current = CurrentScriptVM;
  if (class_ != nullptr) CurrentScriptVM = class_->context->root;
  ReleaseStorage();
  CurrentScriptVM = current;
}

void ScriptContainerInstance::ReleaseStorage() {
  ScriptContainerNative& native = Native();
  if (native.kind == ContainerKind::kMap) {
    DestroyScriptHashMap(&native.map, native.element, native.value);
    return;
  }
  VisitStorageRule(native.element, [&](auto rule) {
    using Rule = decltype(rule);
    auto& elements = Elements<typename Rule::Element>();
    ElementArray<Rule>::Clear(elements, /*free_storage=*/true);
    std::destroy_at(&elements);
  });
}

ScriptContainerClass::ScriptContainerClass(ScriptContext* owner, const char* class_name,
                                           ContainerKind kind, Class* base)
    : TemplatedClass(owner, class_name, kNativeSize, base), containerKind(kind) {
  typeFlags &= ~TYPE_TEMPLATED;
}

Instance* ScriptContainerClass::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) ScriptContainerInstance(record.type, containerKind);
}

Class* ScriptContainerClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                                  uint32_t flags) {
  // A class made from a container (templated or derived by script) is a container of the same
  // kind, so its instances get the storage.
  auto* created = new ScriptContainerClass(owner, class_name, containerKind, this);
  created->typeFlags |= flags | TYPE_MANAGED_TEMPLATE;
  return created;
}

const char* ScriptContainerClass::GetInstanceTypeName() const {
  return kInstanceTypeNames[static_cast<uint32_t>(containerKind)];
}

bool DeclareScriptContainerClasses(ScriptContext* context) {
  Class* base = context->root->managedRootClass;
  bool declared = true;
  for (uint32_t kind = 0; kind < 3; ++kind) {
    auto* type = new ScriptContainerClass(context, kContainerNames[kind],
                                          static_cast<ContainerKind>(kind), base);
    if (!context->RegisterClass(type)) {
      delete type;
      declared = false;
    }
  }
  return declared;
}

uint32_t ScriptContainerCount(const Instance* container) {
  if (container == nullptr) return 0;
  const Class* type = container->GetClass();
  const char* storage = ScriptContainerStorage(container);
  if (type != nullptr && type->InheritsFromName("map")) {
    return reinterpret_cast<const ScriptHashMap*>(storage)->count;
  }
  const auto* record = reinterpret_cast<const ScriptArrayRecord*>(storage);
  return record->items != nullptr ? record->count : 0;
}

const void* ScriptContainerData(const Instance* container) {
  if (container == nullptr) return nullptr;
  const Class* type = container->GetClass();
  if (type != nullptr && type->InheritsFromName("map")) return nullptr;
  return reinterpret_cast<const ScriptArrayRecord*>(ScriptContainerStorage(container))->items;
}

}  // namespace tsr
