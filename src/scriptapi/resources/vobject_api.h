#pragma once
// The script class "VObject": the material names of a visual object.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr::API::ResourcesAPI {

// Copies material names into the out static array of strings (as many as both hold) and
// returns how many it wrote; 0 for a null, released or non-visual object.
void GetMaterials(ScriptArgs* args, Funct* funct);

class VObjectAPI final : public APIRegistrator {
 public:
  VObjectAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern VObjectAPI VObjectAPIRegistrator;

}  // namespace tsr::API::ResourcesAPI
