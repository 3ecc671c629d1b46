/*
 * Lets scripts cast, release and name engine resources they hold as raw handles. The five casts
 * share CastTo and differ only in the class hash they pass. Release is the one native here that
 * changes anything: it drops a reference and then clears the handle it was given. BindNatives
 * registers all of them from one table.
 */
#include "scriptapi/resources/base_resource_object_api.h"

#include "animation/resource/animation.h"
#include "entity/resources/resource_object.h"
#include "entity/sources/entity_source.h"
#include "reflection/containers/base_container.h"
#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/vobject.h"

namespace tsr::API::ResourcesAPI {
namespace {

// The object when it is a live resource of the kind; null otherwise.
void CastTo(ScriptArgs* args, Funct* funct, uint64_t class_hash) {
  // The object is first looked up as any resource, then tested for the wanted kind. A failed cast
  // still writes the result, as null, and a successful one returns the same address without taking
  // a reference.
  BaseResourceObject* object = GetResourceObjectArg(args, 0, BaseResourceObject::kClassHash);
  if (object != nullptr && !object->IsA(class_hash)) object = nullptr;
  SetNativeHandleResult(funct->result, object);
}

// Whether the parameter holds a native handle (an int static array without elements).
bool IsHandleParam(const Variable* param) {
  // The zero element count separates a handle from a real int array: an int[3] has three elements
  // and fails here. Release relies on this before it stores a pointer through the argument's cell.
  return param != nullptr && TypeWordKind(param->typeWord) == KIND_INT && param->IsStaticArray() &&
         param->GetElementCount() == 0;
}

}  // namespace

void ToBaseContainer(ScriptArgs* args, Funct* funct) {
  CastTo(args, funct, BaseContainer::kClassHash);
}

void ToEntitySource(ScriptArgs* args, Funct* funct) {
  CastTo(args, funct, EntitySource::kClassHash);
}

void ToMeshObject(ScriptArgs* args, Funct* funct) {
  CastTo(args, funct, MeshObject::kClassHash);
}

void ToAnimation(ScriptArgs* args, Funct* funct) {
  CastTo(args, funct, Animation::kClassHash);
}

void ToVObject(ScriptArgs* args, Funct* funct) {
  CastTo(args, funct, VObject::kClassHash);
}

void Release(ScriptArgs* args, Funct* /*funct*/) {
  BaseResourceObject* object = GetResourceObjectArg(args, 0, BaseResourceObject::kClassHash);
  // The early return leaves the handle and all reference counts untouched. The error needs a main
  // VM; without one the call just does nothing.
  if (object == nullptr) {
    if (ScriptContext* vm = MainScriptVM.Get()) vm->Error("Object is already released", 1);
    return;
  }
  // The tag has to be stored before the reference is dropped, because that may have been the last
  // one and the object could be gone afterwards. Resources that are not a ResourceObject skip this
  // step.
  if (auto* resource = ItemCast<ResourceObject>(object)) {
    resource->releaseTag = GetBoolArg(args, 1) ? 1 : 0;
  }
  ReleaseReference(object);
  // The handle must not reach the object any more (with a reference parameter, the caller's).
  void* cell = args->values[0];
  if (IsHandleParam(args->GetParam(0)) && !IsNullArg(cell)) {
    *static_cast<BaseResourceObject**>(cell) = nullptr;
  }
}

void GetResourceName(ScriptArgs* args, Funct* funct) {
  Variable* result = funct->result;
  // A result that is not a single, non-null resource name variable is left unwritten. For a null
  // object the code below formats a default ResourceName instead.
  if (!Variable::IsResourceName(result) || result->IsStaticArray() || IsNullArg(result)) return;
  BaseResourceObject* object = GetResourceObjectArg(args, 0, BaseResourceObject::kClassHash);
  FormatResourceNameValue(result, result, object != nullptr ? object->GetName() : ResourceName());
}

BaseResourceObjectAPI::BaseResourceObjectAPI() : APIRegistrator("BaseResourceObject") {}

void BaseResourceObjectAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"ToBaseContainer", ToBaseContainer},
      {"ToEntitySource", ToEntitySource},
      {"ToMeshObject", ToMeshObject},
      {"ToAnimation", ToAnimation},
      {"ToVObject", ToVObject},
      {"Release", Release},
      {"GetResourceName", GetResourceName},
  };
  // The table is the only list of natives, so a new one needs just a row there.
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

BaseResourceObjectAPI BaseResourceObjectAPIRegistrator;

}  // namespace tsr::API::ResourcesAPI
