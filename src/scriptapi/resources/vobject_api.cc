/*
 * Gives the script class "VObject" its native GetMaterials, through a static registrator object
 * whose BindNatives hook attaches it to the class.
 */
#include "scriptapi/resources/vobject_api.h"

#include <algorithm>

#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "script/values/value_cells.h"
#include "scriptapi/resources/base_resource_object_api.h"
#include "visual/objects/vobject.h"

namespace tsr::API::ResourcesAPI {

void GetMaterials(ScriptArgs* args, Funct* funct) {
  auto* object = static_cast<VObject*>(GetResourceObjectArg(args, 0, VObject::kClassHash));
  const Variable* out = args->GetParam(1);
  void* cell = args->values[1];
  ScriptContext* vm = CurrentScriptVM;
  uint32_t written = 0;
  // All of these must hold before the out cell is touched: the loop below steps through it as
  // string cells, so the declaration has to be a static array of strings. Otherwise written stays
  // 0.
  if (object != nullptr && object->GetMaterialCount() != 0 && vm != nullptr && out != nullptr &&
      TypeWordKind(out->typeWord) == KIND_STRING && out->IsStaticArray() && !IsNullArg(cell)) {
    const ValueElements elements = GetValueElements(*out, cell);
    // An array of 4 against 6 materials gets the first 4 names; an array of 10 gets 6, and its
    // last 4 elements keep their contents.
    written = std::min(elements.count, object->GetMaterialCount());
    for (uint32_t i = 0; i < written; ++i) {
      vm->AssignString(object->GetMaterialName(i), out,
                       elements.first + size_t{i} * elements.stride, false);
    }
  }
  SetIntResult(funct->result, static_cast<int32_t>(written));
}

VObjectAPI::VObjectAPI() : APIRegistrator("VObject") {}

void VObjectAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "GetMaterials", reinterpret_cast<void*>(GetMaterials), 0,
                                true);
}

VObjectAPI VObjectAPIRegistrator;

}  // namespace tsr::API::ResourcesAPI
