#pragma once
// The script class "Resource" of the resource holders, declared and linked in a test module.
// It is made non-native so that tests can make its instances the way a script would.

#include "formats/lexer/c_parser.h"
#include "script/context/script_context.h"
#include "script/registration/script_registrator.h"
#include "script/types/script_class.h"
#include "scriptapi/resources/resource_holder.h"

namespace tsr::test {

struct ResourceHolderClass {
  Class* type = nullptr;  // null when the declaration made none
  bool linked = false;    // what linking its natives answered
};

inline ResourceHolderClass DeclareResourceHolderClass(ScriptContext* module) {
  ResourceHolderClass made;
  ScriptRegistratorArgs args{nullptr, module, kScriptRegistratorBind};
  API::BaseResourceObjectHolderClassRegistrator.Declare(args);
  made.type = module->FindClass("Resource");
  if (made.type != nullptr) made.type->typeFlags &= ~TYPE_NATIVE;
  CParser parser;
  ScriptRegistratorArgs link_args{&parser, module, kScriptRegistratorBind};
  made.linked = API::BaseResourceObjectHolderClassRegistrator.Link(link_args);
  return made;
}

}  // namespace tsr::test
