#include "script/registration/script_registrator.h"

namespace tsr {
namespace {

// Constant-initialised, so registrators of any translation unit may insert before or after
// this file's own initialisers run.
ScriptRegistrator* g_script_registrators = nullptr;

}  // namespace

const char* const kScriptModuleName = "ModuleCore";

ScriptRegistrator** GetScriptRegistratorList() {
  return &g_script_registrators;
}

void InsertScriptRegistrator(ScriptRegistrator** head, ScriptRegistrator* entry,
                             uint32_t priority) {
  ScriptRegistrator** link = head;
  while (*link != nullptr && (*link)->GetPriority() < priority) link = &(*link)->next;
  entry->next = *link;
  *link = entry;
}

ScriptRegistrator::ScriptRegistrator(uint32_t priority, ScriptRegistrator** list)
    : module(kScriptModuleName), priority_(priority) {
  InsertScriptRegistrator(list != nullptr ? list : GetScriptRegistratorList(), this, priority);
}

void ScriptRegistrator::Declare(ScriptRegistratorArgs& /*args*/) {}

bool ScriptRegistrator::Link(ScriptRegistratorArgs& /*args*/) {
  return true;
}

uint32_t ScriptRegistrator::GetPriority() {
  return priority_;
}

}  // namespace tsr
