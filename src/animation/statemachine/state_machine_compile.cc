// The compile of the state machine definitions into their runtime nodes.
#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "animation/compile/anim_compile_context.h"
#include "animation/definitions/event_classes.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/statemachine/anim_node_state_machine.h"
#include "animation/statemachine/state_machine_classes.h"
#include "reflection/variables/typed_variable.h"
#include "system/log/log.h"

namespace tsr {
namespace {

const char* NameOf(const BaseContainer& container) {
  return ResourceName::GetPath(container.GetName()).c_str();
}

const char* ResourceText(const BaseContainer& container, uint32_t index) {
  const ResourceName* name = container.GetResourceName(index);
  return name ? ResourceName::GetPath(*name).c_str() : "";
}

// The items of an object array as counted references: compiling an item may run code that
// changes the array.
std::vector<RefPtr<SharedItem>> ItemsOf(const BaseContainer& container, uint32_t index) {
  // A missing array gives an empty list, so callers can loop over the result without a null check.
  const GenericArray<RefPtr<SharedItem>>* items =
      container.GetArray<VariableType::kObjectArray>(index);
  if (items == nullptr) return {};
  return std::vector<RefPtr<SharedItem>>(items->begin(), items->end());
}

// An empty text leaves the expression empty, which evaluates to 0.
bool CompileExprText(AnimExpr& out, const char* text, AnimCompileContext& context,
                     const char* caption, bool post_eval) {
  if (text == nullptr || text[0] == '\0') return true;
  return CompileAnimExpr(out, text, context, caption, post_eval);
}

// The first state of each name id: every transition looks up two states, and a machine may
// hold tens of thousands of both.
using StateIndex = std::unordered_map<int32_t, int16_t>;

// Skips slots without a name, which belong to states that could not be created, so a transition
// naming such a state fails its lookup. emplace keeps the entry already there, which makes the
// first of two equally named states win. The caller has checked the count against kAnimMaxStates
// before the index is narrowed to 16 bits.
StateIndex IndexStates(const std::vector<int32_t>& name_ids) {
  StateIndex index;
  index.reserve(name_ids.size());
  for (size_t i = 0; i < name_ids.size(); ++i) {
    if (name_ids[i] != kNoNameId) index.emplace(name_ids[i], static_cast<int16_t>(i));
  }
  return index;
}

// Returns -1 both for a name with no id and for one that is no state of this machine. An empty
// FromState must be handled by the caller, because there -1 means any state and not a failure.
int16_t FindState(const StateIndex& states, const char* name) {
  const int32_t id = AnimSystem::FindNameId(name);
  if (id == kNoNameId) return -1;
  const auto found = states.find(id);
  return found == states.end() ? -1 : found->second;
}

// Reads record.postEval, so the caller must set that first. A failed condition does not stop the
// loop: the remaining events are still compiled and their errors reported, and the failed event
// stays in the record.
bool CompileTransitionEvents(const AnimSrcNodeTransition& definition,
                             StateMachineTransition& record, AnimCompileContext& context) {
  bool ok = true;
  for (const RefPtr<SharedItem>& item :
       ItemsOf(definition, AnimSrcNodeTransitionClass::events_index)) {
    const auto* event = ItemCast<BaseContainer>(item.Get());
    // Items of another class are passed over without an error and do not fail the transition.
    if (event == nullptr || !HasClassOf<AnimSrcEventClass>(*event)) continue;
    TransitionEvent& added = record.events.emplace_back();
    added.event.name = AnimSystem::NameId(event->GetString(AnimSrcEventClass::name_index));
    added.event.text = AnimSystem::NameId(event->GetString(AnimSrcEventClass::user_string_index));
    added.event.value = event->GetInt(AnimSrcEventClass::user_int_index);
    const char* condition = event->GetString(AnimSrcEventClass::condition_index);
    // An event without a condition must fire, so empty text becomes "true". CompileExprText would
    // leave it empty, which evaluates to 0.
    ok &= CompileAnimExpr(added.condition, condition[0] ? condition : "true", context,
                          "Event condition", record.postEval != 0);
  }
  return ok;
}

// Fills a record that already sits in the machine's transition list. A broken link returns at
// once, while a bad expression or event only clears `ok`, so one compile reports as many errors as
// it can.
bool CompileStateTransition(const AnimSrcNodeTransition& definition, const StateIndex& states,
                            StateMachineTransition& record, AnimCompileContext& context) {
  using Class = AnimSrcNodeTransitionClass;
  const char* from_text = ResourceText(definition, Class::from_state_index);
  const char* to_text = ResourceText(definition, Class::to_state_index);
  record.from = from_text[0] ? FindState(states, from_text) : -1;
  // Both an empty and an unknown FromState give -1; only the text tells them apart, and only the
  // unknown name is an error.
  if (from_text[0] != '\0' && record.from == -1) {
    context.ErrorF("Invalid 'From' link\n in transition %s->%s.", from_text, to_text);
    return false;
  }
  record.to = FindState(states, to_text);
  if (record.to == -1) {
    context.ErrorF("Invalid 'To' link\n in transition %s->%s.", from_text, to_text);
    return false;
  }
  // Set before the expressions and events, since both are compiled for the phase it selects.
  record.postEval = definition.GetBool(Class::post_eval_index) ? 1 : 0;
  const bool post_eval = record.postEval != 0;
  bool ok = true;
  // `out` is a reference into the record, so the loop below compiles straight into its fields.
  const struct {
    AnimExpr& out;
    uint32_t index;
    const char* caption;
  } kExpressions[] = {
      {record.duration, Class::duration_index, "Duration"},
      {record.startTime, Class::start_time_index, "Start Time"},
      {record.condition, Class::condition_index, "Condition"},
  };
  for (const auto& expression : kExpressions) {
    if (!CompileExprText(expression.out, definition.GetString(expression.index), context,
                         expression.caption, post_eval)) {
      // The expression compile knows only the caption, so the transition's ends are added to the
      // error it left.
      context.AppendToLastErrorF("\nin transition %s->%s.", from_text, to_text);
      ok = false;
    }
  }
  record.reentering = static_cast<uint8_t>(definition.GetInt(Class::reentering_index));
  record.blendFunction = static_cast<uint8_t>(definition.GetInt(Class::blend_fn_index));
  record.motionFlags = static_cast<uint8_t>(definition.GetFlags(Class::motion_vec_blend_index));
  // Shifts the signed priority into an unsigned 16-bit value without changing the order: -1000
  // becomes 31768, 0 becomes 32768 and 1000 becomes 33768. The sum is taken in 64 bits because a
  // priority near the int32 maximum would overflow before the clamp.
  record.priority = static_cast<uint16_t>(
      std::clamp<int64_t>(int64_t{definition.GetInt(Class::priority_index)} + 32768, 0, 65535));
  ok &= CompileTransitionEvents(definition, record, context);
  const GenericArray<DynStringBase>* tags =
      definition.GetArray<VariableType::kStringArray>(Class::tags_index);
  for (uint32_t i = 0; tags != nullptr && i < tags->Count(); ++i) {
    record.tags.push_back(AnimSystem::NameId((*tags)[i].c_str()));
  }
  return ok;
}

}  // namespace

// Constructs the node in the arena's memory, or returns null when the arena gives none. Compile
// fills it in later.
AnimNode* AnimSrcNodeState::CreateRuntimeNode(AnimNodeArena& allocator, AnimCompileContext&) {
  void* memory = allocator.Allocate(sizeof(AnimNodeState));
  return memory ? ::new (memory) AnimNodeState() : nullptr;
}

// Fills the runtime state from its definition. The start condition is left out because it lives in
// the machine's startConditions, and the machine compiles it.
bool AnimSrcNodeState::Compile(AnimNode* node, AnimCompileContext& context) {
  if (node == nullptr || !node->IsA(AnimNodeState::kClassHash)) return false;
  auto* state = static_cast<AnimNodeState*>(node);
  context.SetCurrentNodeName(NameOf(*this));
  ResolveNodeLink(state->child, GetChild(0), context);
  // A refused mode leaves the node's own value in place and fails the compile, but the flags below
  // are still set.
  const bool ok =
      SetTimeStorageMode(state->timeStorageMode, GetInt(AnimSrcNodeStateClass::time_storage_index));
  state->exit = GetBool(AnimSrcNodeStateClass::is_exit_index) ? 1 : 0;
  state->passThrough = GetBool(AnimSrcNodeStateClass::pass_through_index) ? 1 : 0;
  // A state has to play something, so a child link still at -1 fails it.
  return ok && state->child != -1;
}

AnimNode* AnimSrcNodeStateMachine::CreateRuntimeNode(AnimNodeArena& allocator,
                                                     AnimCompileContext&) {
  void* memory = allocator.Allocate(sizeof(AnimNodeStateMachine));
  return memory ? ::new (memory) AnimNodeStateMachine() : nullptr;
}

// Compiles the states first and the transitions second, because transitions find their states by
// the name ids the first loop stores. Exceeding a limit returns at once; other failures are
// gathered in `ok` so that later items still report their errors.
bool AnimSrcNodeStateMachine::Compile(AnimNode* node, AnimCompileContext& context) {
  if (node == nullptr || !node->IsA(AnimNodeStateMachine::kClassHash) || context.graph == nullptr) {
    return false;
  }
  auto& machine = *static_cast<AnimNodeStateMachine*>(node);
  // Held as a string for the whole compile, since context.sheetName points into it while states
  // compile.
  const std::string machine_name = NameOf(*this);
  context.SetCurrentNodeName(machine_name.c_str());
  const std::vector<RefPtr<SharedItem>> states =
      ItemsOf(*this, AnimSrcNodeStateMachineClass::states_index);
  if (states.size() > kAnimMaxStates) {
    context.ErrorF("Too many states (more than %u)", kAnimMaxStates);
    return false;
  }
  // The three arrays share the state's position as index, and transitions refer to states by it.
  // They are filled up front so that a state that fails keeps its slot, with -1 and kNoNameId, and
  // the ones after it do not shift.
  machine.stateNodes.assign(states.size(), -1);
  machine.stateNameIds.assign(states.size(), kNoNameId);
  machine.startConditions.assign(states.size(), AnimExpr(kAnimExprInt));
  bool ok = true;
  for (size_t i = 0; i < states.size(); ++i) {
    auto* state = ItemCast<AnimSrcNodeState>(states[i].Get());
    if (state == nullptr) {
      context.ErrorF("State %zu of %s is not a state", i, machine_name.c_str());
      ok = false;
      continue;
    }
    AnimNode* runtime = context.CreateRuntimeNode(*state);
    if (runtime == nullptr) {
      ok = false;
      continue;
    }
    // The low bits of the definition's status hold its runtime index at this point; the status is
    // rebuilt with the same kind of index after the compile.
    machine.stateNodes[i] = static_cast<int32_t>(state->status & kAnimNodeStatusIndexMask);
    const std::string state_name = NameOf(*state);
    machine.stateNameIds[i] = AnimSystem::NameId(state_name.c_str());
    // The graph gets a qualified name, such as "Walk.Idle" for state Idle in machine Walk, while
    // stateNameIds holds the bare name that transitions use.
    context.graph->SetNodeNameId(static_cast<uint32_t>(runtime->runtimeIndex),
                                 AnimSystem::NameId((machine_name + "." + state_name).c_str()));
    context.sheetName = machine_name.c_str();
    // Taken before the compile so that only warnings raised by this state mark it: a count going
    // from 2 to 3 sets the flag, one that stays at 2 does not.
    const int32_t warnings_before = context.warningCount;
    const bool state_ok = context.CompileNode(*state, runtime);
    // Compiled even when the state itself failed, so both sets of errors show up.
    const bool condition_ok = CompileExprText(
        machine.startConditions[i], state->GetString(AnimSrcNodeStateClass::start_condition_index),
        context, "Start Condition", false);
    state->status = (context.warningCount > warnings_before ? kAnimNodeStatusWarnings : 0) |
                    (state_ok && condition_ok ? 0 : kAnimNodeStatusInvalid) |
                    (static_cast<uint32_t>(runtime->runtimeIndex) & kAnimNodeStatusIndexMask);
    context.sheetName = "";
    ok &= state_ok && condition_ok;
  }
  if (states.empty()) {
    context.AddError("State machine contains no states.");
    ok = false;
  }

  const std::vector<RefPtr<SharedItem>> definitions =
      ItemsOf(*this, AnimSrcNodeStateMachineClass::transitions_index);
  if (definitions.size() > kAnimMaxStateTransitions) {
    context.ErrorF("Too many transitions (more than %u)", kAnimMaxStateTransitions);
    return false;
  }
  machine.transitions.clear();
  machine.transitions.reserve(definitions.size());
  // Must follow the state loop, which fills in stateNameIds.
  const StateIndex state_index = IndexStates(machine.stateNameIds);
  // Each state's Compile sets the current node name to its own, so it is set back here for the
  // transition errors.
  context.SetCurrentNodeName(machine_name.c_str());
  for (size_t i = 0; i < definitions.size(); ++i) {
    auto* definition = ItemCast<AnimSrcNodeTransition>(definitions[i].Get());
    if (definition == nullptr) {
      context.ErrorF("Transition %zu of %s is not a transition", i, machine_name.c_str());
      ok = false;
      continue;
    }
    StateMachineTransition& record = machine.transitions.emplace_back();
    // Keeps the position in the definition list, which can differ from the record's: if item 0 is
    // not a transition, item 1 becomes record 0 with definitionIndex 1.
    record.definitionIndex = static_cast<uint32_t>(i);
    const bool transition_ok = CompileStateTransition(*definition, state_index, record, context);
    definition->status = transition_ok ? 0 : kAnimNodeStatusInvalid;
    ok &= transition_ok;
  }
  // Runs once all records are in. A true result only raises a warning and leaves `ok` as it is.
  if (machine.FinishTransitions()) {
    LogPrintf(WARNING, ANIMATION, "Invalid transitions in anim state machine were removed");
    context.WarningF("Invalid transitions in anim state machine were removed");
  }
  return ok;
}

}  // namespace tsr
