#pragma once
// The compiled control template of a graph, built from its AnimSrcGCT: every variable in
// declaration order with its description, the name-sorted lookup pairs, the commands in
// declaration order and the IK chains.

#include "animation/runtime/compiled_control_template.h"
#include "reflection/containers/base_container.h"

namespace tsr {

class AnimCompileContext;

// False, with a compile error, when the template declares more variables than an index byte
// can hold (kAnimMaxVariables). A null template gives an empty one.
bool BuildCompiledControlTemplate(const BaseContainer* source, CompiledControlTemplate& out,
                                  AnimCompileContext& context);

}  // namespace tsr
