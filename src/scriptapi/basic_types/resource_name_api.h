#pragma once
// The script type "ResourceName": static natives whose argument 0 is the name.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace ResourceNameNatives {

// GetPath(name) -> string: the path the name resolves to; "" for a null name.
void GetPath(ScriptArgs* args, Funct* funct);

}  // namespace ResourceNameNatives

namespace API {

class ResourceNameAPI final : public APIRegistrator {
 public:
  ResourceNameAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

extern ResourceNameAPI ResourceNameAPIRegistrator;

}  // namespace API

}  // namespace tsr
