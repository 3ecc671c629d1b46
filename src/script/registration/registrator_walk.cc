/*
 * Runs a registrator list over one context in two passes, Declare and Link, both with
 * kScriptRegistratorBind set. List order matters: a base class's registrator stands ahead of those
 * that build on it.
 */
#include "script/registration/registrator_walk.h"

namespace tsr {

void DeclareScriptRegistrators(ScriptContext* context, ScriptRegistrator* list) {
  // Bound as well: registrators that record their class in Declare keep this context's.
  ScriptRegistratorArgs args{nullptr, context, kScriptRegistratorBind};
  for (ScriptRegistrator* entry = list; entry != nullptr; entry = entry->next) entry->Declare(args);
}

void DeclareScriptRegistrators(ScriptContext* context) {
  DeclareScriptRegistrators(context, *GetScriptRegistratorList());
}

bool LinkScriptRegistrators(ScriptContext* context, CParser* parser, ScriptRegistrator* list) {
  ScriptRegistratorArgs args{parser, context, kScriptRegistratorBind};
  bool linked = true;
  for (ScriptRegistrator* entry = list; entry != nullptr; entry = entry->next) {
    // Link is called before its result is looked at; folding it into "linked && ..." would skip
    // the entries after a failure.
    if (!entry->Link(args)) linked = false;
  }
  return linked;
}

bool LinkScriptRegistrators(ScriptContext* context, CParser* parser) {
  return LinkScriptRegistrators(context, parser, *GetScriptRegistratorList());
}

}  // namespace tsr
