/*
 * Gives scripts the path behind a resource name, through one static native that the registrator
 * object binds to the script type "ResourceName".
 */
#include "scriptapi/basic_types/resource_name_api.h"

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "scriptapi/basic_types/basic_values.h"
#include "system/resources/resource_name.h"

namespace tsr {

namespace ResourceNameNatives {

void GetPath(ScriptArgs* args, Funct* funct) {
  ResourceName name;
  ResolveResourceNameArg(name, args->values[0], args->GetParam(0), false);
  // The pointer from data() is used within this one expression, so even a temporary path string
  // lives until the text is written.
  BasicValues::WriteTextResult(funct, ResourceName::GetPath(name).data());
}

}  // namespace ResourceNameNatives

namespace API {

ResourceNameAPI::ResourceNameAPI() : APIRegistrator("ResourceName") {}

void ResourceNameAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "GetPath",
                                reinterpret_cast<void*>(&ResourceNameNatives::GetPath), 0, true);
}

ResourceNameAPI ResourceNameAPIRegistrator;

}  // namespace API

}  // namespace tsr
