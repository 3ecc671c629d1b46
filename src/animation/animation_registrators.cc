// The static registrators of the animation definition classes, all in this one file so that
// they are constructed in one fixed sequence: among registrators of equal order the list keeps
// the last constructed first, and the constructors of different files run in no fixed order.
#include "animation/animation_registrators.h"

#include "animation/animation_module.h"

#include "animation/animset/anim_set_source_classes.h"
#include "animation/definitions/anim_resource_container_class.h"
#include "animation/definitions/anim_src_node.h"
#include "animation/definitions/control_template_classes.h"
#include "animation/definitions/debug_control_classes.h"
#include "animation/definitions/event_classes.h"
#include "animation/definitions/graph_classes.h"
#include "animation/expr/anim_expression_table_classes.h"
#include "animation/statemachine/state_machine_classes.h"
#include "animation/sync/sync_table_classes.h"
#include "animation/workspace/edit_source_classes.h"
#include "animation/workspace/workspace_classes.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/named_class_registrator.h"

namespace tsr {
namespace {

// The group is given by name here, while the constructor of AnimationModule compares each
// registrator's group key with its kClassHash. Taking the name from the class itself leaves no
// string to keep equal by hand. Being constexpr, it has its value before any registrator below is
// constructed.
constexpr const char* kAnimationGroup = AnimationModule::kClassName;

}  // namespace

// Statics of one file are constructed from top to bottom, so the place of a line is part of its
// meaning: sorting or regrouping these lines changes the list. At equal order this first
// registrator ends up behind all the others here. Its descriptor is then made last and, since the
// module pops from the back, destroyed first.
TSR_CLASS_REGISTRATOR(AnimResourceContainerClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGraphClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcNodeClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcNodeEditClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGraphFileClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGraphSheetClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGraphNodeGroupClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGraphSheetClipboardClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTClass, kAnimationGroup);
// For example, at equal order the module meets this line and the four below it in reverse: Bool,
// String, Float, Int, then AnimSrcGCTVarClass. Their descriptors are destroyed in the order
// written here.
TSR_CLASS_REGISTRATOR(AnimSrcGCTVarClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTVarIntClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTVarFloatClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTVarStringClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTVarBoolClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTCmdClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTIkChainClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGCTBoneMaskClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcIkBindingClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcIkTargetBindingClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcVarCmdTempStorageClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcEventClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcDebugCtlClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcDebugCtlCmdClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcDebugCtlVarClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcDebugCtlGroupClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcGDClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimInstanceSrcEditClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimChildModelSrcEditClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcNodeStateClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcNodeStateMachineClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcNodeTransitionClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcNodeTransitionEditClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcNodePredictionClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcSyncTableClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcSyncLineClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcSyncEventClass, kAnimationGroup);
// The second argument alone puts a class in the module's group; the prefix of its name plays no
// part.
TSR_CLASS_REGISTRATOR(IAnimEventTableClass, kAnimationGroup);
// Variables that refer to another class of the group do not depend on which line comes first,
// because RegisterVariables runs only after every descriptor of the group has been added to the
// registry.
TSR_CLASS_REGISTRATOR(AnimSrcExpressionTableClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcExpressionArgumentClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcExpressionFunctionClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcExpressionFunctionBoolClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcExpressionFunctionIntClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcExpressionFunctionFloatClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcExpressionFunctionStringClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSetTemplateSourceClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSetTemplateSource_AnimationGroupClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceRBFClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSetInstanceSourceClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSetInstanceSource_LineClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSetInstanceSourceRBFArrayClass, kAnimationGroup);
// This one goes through the named macro but passes the same group, so the module's filter treats
// it like its neighbours.
TSR_NAMED_CLASS_REGISTRATOR(AnimSrcWorkspaceClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspacePreviewModelClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceChildPreviewModelClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceAttachmentTestClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceAttachmentTestingClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceAudioProjectClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceAudioTestingClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceIkTargetTestClass, kAnimationGroup);
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceIkTargetPlaneTestClass, kAnimationGroup);
// At equal order this last registrator is the first of the group that the module reaches, so its
// descriptor is made first and destroyed last. A line added below would take over that place; one
// inserted higher up leaves the relative order of the others as it is.
TSR_CLASS_REGISTRATOR(AnimSrcWorkspaceIkTestingClass, kAnimationGroup);

// Empty on purpose: a call from another file makes the linker take this object file out of a
// static library, and the registrators come with it. Without such a reference the linker may leave
// the file out, and the module would find none of these classes. The reference does the work, not
// the running of the body.
void LinkAnimationClasses() {}

}  // namespace tsr
