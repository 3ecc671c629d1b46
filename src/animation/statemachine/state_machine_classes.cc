/*
 * Describes the state machine's definition classes to the reflection registry and gives a state
 * its child and time mode accessors. Each RegisterVariables builds a table of rows, and a row
 * pairs a variable's name, type and editor control with the address of a static index that is
 * later passed to getters such as GetInt or GetString. Those indices start as kNotFound, so
 * registration has to come before definitions are read or compiled. The option tables name the
 * integers that the compile copies into the runtime nodes and transitions.
 */
#include "animation/statemachine/state_machine_classes.h"

#include "animation/definitions/definition_rows.h"
#include "animation/names/anim_system.h"
#include "reflection/classes/class_registry.h"

namespace tsr {

using anim_rows::Default;
using anim_rows::Object;
using anim_rows::Objects;
using anim_rows::Row;

namespace {

// The empty last entry ends the list, since Choice takes a pointer and no count.
const ParmEnumInteger kTimeStorageOptions[] = {
    {"Inherit", 0}, {"Real Time", 1}, {"Normalized Time", 2}, {"Global Time", 3}, {},
};

// The values are the curve numbers EvaluateBlendCurve switches on, so a change here must be
// matched there. That function gives 5 to 8 one shared spring curve; whatever sets them apart is
// not decided in it.
const ParmEnumInteger kBlendFnOptions[] = {
    {"Linear", 0},
    {"Ease In", 1},
    {"Ease Out", 2},
    {"S", 3},
    {"S2", 4},
    {"Spring", 5},
    {"Fwd Spring, Back Spring", 6},
    {"Fwd Spring, Back Linear", 7},
    {"Fwd Spring, Back S", 8},
    {},
};

const ParmEnumInteger kReenteringOptions[] = {
    {"Forbidden", 0},
    {"Blendout Only", 1},
    {"Allowed", 2},
    {},
};

// Single bits that combine into one mask: MotionVecBlend's default of 51 is 0x33, which is 0x1 +
// 0x2 + 0x10 + 0x20, so all four start set.
const ParmEnumInteger kMotionVecOptions[] = {
    {"Pos From", 0x2}, {"Rot From", 0x1}, {"Pos To", 0x20}, {"Rot To", 0x10}, {},
};

// Takes the row by value and returns the changed copy, as Ranged and Choice do, so the calls can
// nest inside a const row table.
VariableRow Described(VariableRow row, const char* description) {
  row.description = description;
  return row;
}

VariableRow Ranged(VariableRow row, const char* range_text) {
  row.range_text = range_text;
  return row;
}

// The options go in as a bare pointer; the tables above have static storage, so it stays valid
// after registration.
VariableRow Choice(VariableRow row, const ParmEnumInteger* options) {
  row.options = options;
  return row;
}

}  // namespace

bool SetTimeStorageMode(uint8_t& out, int32_t value) {
  // Checked before the narrowing cast, since 256 would otherwise become 0 and pass as Inherit. On
  // a false return `out` keeps its old value.
  if (value < 0 || value > kTimeGlobal) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

// A state has a single child, so the index plays no part. A missing resource name reads as an
// empty string, not null.
const char* AnimSrcNodeState::GetChild(uint32_t index) const {
  const ResourceName* child = GetResourceName(AnimSrcNodeStateClass::child_index);
  return child ? ResourceName::GetPath(*child).c_str() : "";
}

// Index 0 is the only slot, in line with GetChildCount; another index changes nothing and returns
// false.
bool AnimSrcNodeState::SetChild(uint32_t index, const char* text) {
  if (index != 0) return false;
  SetValueText(AnimSrcNodeStateClass::child_index, text);
  return true;
}

// Casts the stored integer as it is; the range check belongs to SetTimeStorageMode, which the
// compile uses.
TimeStorageMode AnimSrcNodeState::GetTimeStorageMode() const {
  return static_cast<TimeStorageMode>(GetInt(AnimSrcNodeStateClass::time_storage_index));
}

bool AnimSrcNodeStateClass::GetRequiredParentClass(BaseClass** out) const {
  if (out == nullptr) return false;
  *out = nullptr;
  // `out` is already null here and stays so when there is no anim system or it has no class
  // resolver.
  ClassRegistry* registry = GetAnimSystem() ? GetAnimSystem()->class_resolver : nullptr;
  if (registry != nullptr) {
    *out = ItemCast<BaseClass>(registry->FindByClassHash(AnimSrcNodeStateMachineClass::kClassHash));
  }
  return false;
}

// StartCondition is only declared here as an int expression; the state machine's compile, not the
// state's own, turns it into an AnimExpr.
void AnimSrcNodeStateClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kResourceName, "Child", "searchcombobox", &child_index),
      Ranged(
          Row(VariableType::kString, "StartCondition", "editboxWithButton", &start_condition_index),
          "AnimExpr=int"),
      Described(Choice(Default(VariableType::kInteger, "TimeStorage", "combobox", "Inherit",
                               &time_storage_index),
                       kTimeStorageOptions),
                "By default, time is 'inherited' from parent nodes. Change if you want to "
                "measure time locally."),
      Row(VariableType::kBoolean, "IsExit", "checkbox", &is_exit_index),
      Described(Row(VariableType::kBoolean, "PassThrough", "checkbox", &pass_through_index),
                "State machine will try to leave this state even if it was just entered. Child "
                "nodes are still evaluated. Pass-through is ignored in post-eval."),
  };
  // AnimSrcNodeClass is named as the base here and for the state machine. The transition, its edit
  // object and the prediction derive from BaseClass directly and name none.
  RegisterVariableRows<AnimSrcNodeClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcNodeStateMachineClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  // Built as locals first, because the editor kind has to be blanked before the rows are copied
  // into the const table.
  VariableRow states = Objects("states", "AnimSrcNodeState", &states_index);
  VariableRow transitions = Objects("transitions", "AnimSrcNodeTransition", &transitions_index);
  states.editor_kind = "";
  transitions.editor_kind = "";
  const VariableRow kRows[] = {states, transitions};
  RegisterVariableRows<AnimSrcNodeClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcNodeTransitionClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  // Shared by Duration and StartTime; Condition has the same text with an int result. The compile
  // passes the PostEval value along with all three expressions.
  constexpr const char* kPostEvalFloat = "AnimExpr=float, PostEval=PostEval";
  // Defaults are given as text, and for a combobox that text is an option's name, such as
  // "Allowed", rather than its number. Priority's range of -1000 to 1000 fits easily in the 16
  // bits the compile stores it in.
  const VariableRow kRows[] = {
      Row(VariableType::kResourceName, "FromState", "searchcombobox", &from_state_index),
      Row(VariableType::kResourceName, "ToState", "searchcombobox", &to_state_index),
      Ranged(Row(VariableType::kString, "Duration", "editboxWithButton", &duration_index),
             kPostEvalFloat),
      Ranged(Row(VariableType::kString, "StartTime", "editboxWithButton", &start_time_index),
             kPostEvalFloat),
      Ranged(Row(VariableType::kString, "Condition", "editboxWithButton", &condition_index),
             "AnimExpr=int, PostEval=PostEval"),
      Choice(Default(VariableType::kInteger, "BlendFn", "combobox", "Linear", &blend_fn_index),
             kBlendFnOptions),
      Described(Row(VariableType::kBoolean, "PostEval", "checkbox", &post_eval_index),
                "Post-eval transition is evaluated in bottom-up phase of this part of animation "
                "graph."),
      Described(Choice(Default(VariableType::kInteger, "Reentering", "combobox", "Allowed",
                               &reentering_index),
                       kReenteringOptions),
                "Reentering an active (playing) state may be: allowed, allowed only when it is "
                "already being blended-out or disallowed completelly."),
      Described(Ranged(Default(VariableType::kInteger, "Priority", "spinbox", "0", &priority_index),
                       "-1000 1000"),
                "Set the order of evaluating transition conditions. Lower value is evaluated "
                "earlier."),
      Choice(
          Default(VariableType::kFlags, "MotionVecBlend", "flags", "51", &motion_vec_blend_index),
          kMotionVecOptions),
      Objects("Events", "AnimSrcEvent", &events_index),
      Row(VariableType::kStringArray, "Tags", "editbox", &tags_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcNodeTransitionEditClass::RegisterVariables(ClassRegistry* registry,
                                                       const BaseClass* parent) {
  // The one row holds a whole AnimSrcNodeTransition as an object, so this class repeats none of
  // the transition's variables.
  const VariableRow kRows[] = {
      Object("Transition Properties", "AnimSrcNodeTransition", &properties_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcNodePredictionClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kString, "Name", "editbox", &name_index),
      Described(Ranged(Row(VariableType::kString, "Bone", "editboxWithButton", &bone_index),
                       "AnimEditorBoneSelect"),
                "Name of channel to be sampled."),
      Described(Row(VariableType::kString, "Event", "editbox", &event_index),
                "Bind the time of this prediction to an event with matching name."),
      Described(Row(VariableType::kScalar, "PercentTime", "editbox", &percent_time_index),
                "Normalized time of the prediction [0 - 1]."),
      Described(Default(VariableType::kBoolean, "Translation", "checkbox", "1", &translation_index),
                "Select when translation should be sampled."),
      Described(Default(VariableType::kBoolean, "Rotation", "checkbox", "1", &rotation_index),
                "Select when rotation should be sampled."),
      Described(Row(VariableType::kBoolean, "MainPath", "checkbox", &main_path_index),
                "Select when the prediction should be sampled only on graph's main path."),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
