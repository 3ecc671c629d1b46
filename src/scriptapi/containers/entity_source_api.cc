/*
 * Gives script read access to entity sources and registers two further classes by name alone. The
 * getters check the handle in argument 0 against the EntitySource class and return 0 or null when
 * that fails. None of them changes the source.
 */
#include "scriptapi/containers/entity_source_api.h"

#include <cstdint>

#include "entity/sources/entity_source.h"
#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"

namespace tsr::API::ContainersAPI {
namespace {

// The hash must be that of EntitySource: a plain container that passed the cast would be read as a
// larger type.
EntitySource* GetEntitySourceArg(const ScriptArgs* args, uint32_t index) {
  return static_cast<EntitySource*>(GetResourceObjectArg(args, index, EntitySource::kClassHash));
}

}  // namespace

void GetSubScene(ScriptArgs* args, Funct* funct) {
  const EntitySource* source = GetEntitySourceArg(args, 0);
  SetIntResult(funct->result, source != nullptr ? static_cast<int32_t>(source->GetSubScene()) : 0);
}

void GetLayerID(ScriptArgs* args, Funct* funct) {
  const EntitySource* source = GetEntitySourceArg(args, 0);
  SetIntResult(funct->result, source != nullptr ? source->GetLayerId() : 0);
}

void GetComponentCount(ScriptArgs* args, Funct* funct) {
  const EntitySource* source = GetEntitySourceArg(args, 0);
  SetIntResult(funct->result, source != nullptr ? source->GetComponentCount() : 0);
}

// Script can walk the components from 0 to GetComponentCount minus one; an index outside gives
// null.
void GetComponent(ScriptArgs* args, Funct* funct) {
  const EntitySource* source = GetEntitySourceArg(args, 0);
  const auto index = static_cast<uint32_t>(GetIntArg(args, 1));
  BaseContainer* component = nullptr;
  // Unsigned: a negative index is past the end.
  if (source != nullptr && index < static_cast<uint32_t>(source->GetComponentCount())) {
    component = source->GetComponent(index);
  }
  SetNativeHandleResult(funct->result, component);
}

void GetID(ScriptArgs* args, Funct* funct) {
  const EntitySource* source = GetEntitySourceArg(args, 0);
  // The id leaves through the handle writer as a 64-bit value, unlike the 32-bit results above.
  SetNativeHandleResult(funct->result, source != nullptr ? source->GetEntityId() : uint64_t{0});
}

EntitySourceAPI::EntitySourceAPI() : APIRegistrator("IEntitySource") {}

void EntitySourceAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // Typed entries let the compiler check the signatures before the cast to void* hides them.
  static constexpr Native kNatives[] = {
      {"GetSubScene", GetSubScene},
      {"GetLayerID", GetLayerID},
      {"GetComponentCount", GetComponentCount},
      {"GetComponent", GetComponent},
      {"GetID", GetID},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

MarkerClassAPI::MarkerClassAPI(const char* class_name) : APIRegistrator(class_name) {}

// In start-up order: the marker classes first.
MarkerClassAPI EntityComponentSourceAPIRegistrator("IEntityComponentSource");
MarkerClassAPI WidgetSourceAPIRegistrator("WidgetSource");
// Globals in one source file are constructed in the order they are defined, so moving these lines
// changes the registration order.
EntitySourceAPI EntitySourceAPIRegistrator;

}  // namespace tsr::API::ContainersAPI
