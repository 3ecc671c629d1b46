/*
 * Serves one container read: it looks up classes, makes the objects, and passes completion on to
 * the class and messages to the log. Object creation either takes over the preset root or asks the
 * class for a new container, then settles where its values are allocated and links the ancestor.
 * The resolver, arena and list of created objects are plain pointers looked at on each call, so
 * whoever sets them must keep them alive during the read.
 */
#include "formats/containers/container_input_adapter.h"

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/container_arena.h"
#include "system/core/engine.h"
#include "system/log/log.h"

namespace tsr {

ContainerSerializeInputAdapter::ContainerSerializeInputAdapter(ValueAllocator* allocator,
                                                               BaseContainer* root,
                                                               const ContainerChildFilter* filter)
    : ContainerSerializeInput(filter), root_(root), value_allocator_(allocator) {}

void ContainerSerializeInputAdapter::OnObjectLoaded(BaseContainer* container,
                                                    BaseContainer* parent) {
  container->GetClass()->OnObjectLoaded(*this, container, parent);
}

void ContainerSerializeInputAdapter::Report(uint32_t level, const char* text) {
  // The text is an argument, not the format, so a percent sign in a message is printed as it
  // stands.
  LogPrintf(level, 0, "%s", text);
}

BaseClass* ContainerSerializeInputAdapter::FindClass(const char* name) {
  if (class_resolver_ != nullptr) {
    if (BaseClass* found = class_resolver_->FindClass(name)) return found;
  }
  // The resolver was asked already; the engine's search passes over it.
  Engine* engine = Engine::Get();  // none in the crash reporter
  return engine != nullptr ? engine->FindClass(class_resolver_, name) : nullptr;
}

RefPtr<BaseContainer> ContainerSerializeInputAdapter::CreateObject(int32_t depth,
                                                                   const ResourceName& name,
                                                                   BaseClass* container_class,
                                                                   BaseContainer* parent,
                                                                   BaseContainer* ancestor) {
  RefPtr<BaseContainer> object;
  if (depth == 0 && root_ != nullptr) {
    // The caller's container takes on the requested class; an empty name leaves the name it
    // already has.
    object = RefPtr<BaseContainer>(root_);
    if (value_allocator_ != nullptr) root_->SetValueAllocator(value_allocator_);
    root_->SetClass(container_class);
    if (name) root_->SetResourceName(name);
  } else {
    {
      ContainerArenaPlacement placement(arena_, value_allocator_);
      object = container_class->CreateContainer(name);
    }
    // Returns before a null object can reach SetValueAllocator or SetAncestor.
    if (!object) return object;
    if (value_allocator_ != nullptr) {
      object->SetValueAllocator(value_allocator_);
    } else if (object->GetArena() != nullptr) {
      // Counted by the container itself: its values cannot outlive the arena.
      object->SetValueAllocator(object->GetArena());
    }
  }
  SetAncestor(object.Get(), ancestor);
  // Deeper objects are not listed: two objects made at depth 0 and five at depth 1 give two
  // entries.
  if (depth == 0 && created_objects_ != nullptr) created_objects_->Push(object);
  return object;
}

}  // namespace tsr
