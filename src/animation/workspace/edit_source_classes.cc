/*
 * Declares a single nested object for either editing wrapper. The rows pass no index slot, and the
 * wrappers' user value and references have no row, so they are not part of the registered
 * definition.
 */
#include "animation/workspace/edit_source_classes.h"

#include "animation/definitions/definition_rows.h"

namespace tsr {

using anim_rows::Object;

void AnimInstanceSrcEditClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Object("Instance Properties", "AnimSetInstanceSource", nullptr),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimChildModelSrcEditClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  const VariableRow kRows[] = {
      Object("Child Model Properties", "AnimSrcWorkspaceChildPreviewModel", nullptr),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
