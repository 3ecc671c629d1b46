/*
 * Runs child nodes on a clock of their own and appends the commands that go with it. Time and
 * state handles travel down in context fields, which are saved before a child runs and restored
 * after it; the child answers through returnedState, lowerTime and lowerStep. The real and
 * normalized modes keep their clock in a state slot, along with the child's handle, and return the
 * slot's own handle so that the next evaluation can find it again.
 */
#include "animation/runtime/anim_eval_context.h"

#include <cstring>

#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/stream/anim_command_stream.h"

namespace tsr {

namespace {

// The clock of a child run in real time; `child` is -1 until the child has returned its state
// handle.
struct RealTimeSlot {
  float localTime;
  int16_t child;
};
static_assert(sizeof(RealTimeSlot) == 8);

struct NormalizedTimeSlot {
  float previous;
  float current;
  int16_t child;
};
static_assert(sizeof(NormalizedTimeSlot) == 12);

void WriteFloat(uint8_t* at, float value) {
  std::memcpy(at, &value, sizeof(value));
}

}  // namespace

// The first -1 ends a node's tags, and an output list without capacity is skipped.
void AnimEvalContext::RecordTags(const AnimNode& node) {
  AnimOutputList<int32_t>& list = mainPath ? output->mainPathTags : output->otherTags;
  if (list.capacity == 0) return;
  for (int32_t tag : node.tags) {
    if (tag == -1) break;
    list.AddUnique(tag);
  }
}

void AnimEvalContext::CutEvaluation() {
  // The subtree is cut here; an empty pose keeps the executor's stack whole.
  ++truncatedEvaluations;
  AppendCommand(EmptyPose, 8);
}

// Returns null without a stream or when Alloc gives no memory, so callers must check before
// writing operands. Byte 3 holds the type and bytes 4 to 7 the debug id with its top bit cleared:
// 0x80000005 is stored as 5.
uint8_t* AnimEvalContext::AppendCommand(AnimCommandType type, uint32_t size) {
  uint8_t* header = commands ? commands->Alloc(size) : nullptr;
  if (header == nullptr) return nullptr;
  header[3] = type;
  if (debugInfo != nullptr) {
    const uint32_t id = debugInfo->id & 0x7FFFFFFFu;
    std::memcpy(header + 4, &id, sizeof(id));
  }
  return header;
}

// The values fill the block by position, so a new field needs its place here and a line in
// RestoreDownward. The child's answers are left out, which is why they survive the restore.
AnimEvalContext::DownwardBlock AnimEvalContext::SaveDownward() const {
  return {stateHandle, mainPath, normalizedTime, upperTime, deltaTime, startTime, prevUpperTime};
}

void AnimEvalContext::RestoreDownward(const DownwardBlock& block) {
  stateHandle = block.stateHandle;
  mainPath = block.mainPath;
  normalizedTime = block.normalizedTime;
  upperTime = block.upperTime;
  deltaTime = block.deltaTime;
  startTime = block.startTime;
  prevUpperTime = block.prevUpperTime;
}

void AnimEvalContext::EvaluateChildOwnTime(int32_t child, TimeStorageMode mode) {
  switch (mode) {
    case kTimeReal:
      EvaluateRealTime(child);
      break;
    case kTimeNormalized:
      EvaluateNormalizedTime(child);
      break;
    case kTimeGlobal:
      EvaluateGlobalTime(child);
      break;
    default:
      EvaluateChild(child);
      break;
  }
}

// Needs no slot, because the clock is the context's global one; the child's own handle stays in
// returnedState.
void AnimEvalContext::EvaluateGlobalTime(int32_t child) {
  const DownwardBlock saved = SaveDownward();
  normalizedTime = 0;
  upperTime = globalTime;
  deltaTime = globalDeltaTime;
  EvaluateChild(child);
  RestoreDownward(saved);
}

void AnimEvalContext::EvaluateRealTime(int32_t child) {
  int16_t own = stateHandle;
  auto* slot = stateStorage ? static_cast<RealTimeSlot*>(stateStorage->LocateState(own)) : nullptr;
  if (slot == nullptr) {
    own = stateStorage ? stateStorage->AllocateState(sizeof(RealTimeSlot)) : -1;
    slot = static_cast<RealTimeSlot*>(stateStorage ? stateStorage->LocateState(own) : nullptr);
    // Without room for a slot the child runs on the caller's time.
    if (slot == nullptr) return EvaluateChild(child);
    *slot = RealTimeSlot{startTime, -1};
  }
  const DownwardBlock saved = SaveDownward();
  const float old_time = slot->localTime;
  // With a stored time of 2 and a step of 0.5, the child sees upperTime 2 and the slot moves on to
  // 2.5.
  const float new_time = old_time + deltaTime;
  slot->localTime = new_time;
  stateHandle = slot->child;
  upperTime = old_time;
  // Taken from the stored times, so the child's step matches what the clock really moved: at
  // 16777216 a step of 0.5 is lost to float rounding and the child gets 0.
  deltaTime = new_time - old_time;
  EvaluateChild(child);
  const int16_t child_state = returnedState;
  RestoreDownward(saved);
  // The child may have allocated slots, which can move the pages: the slot is looked up again.
  slot = static_cast<RealTimeSlot*>(stateStorage->LocateState(own));
  slot->child = child_state;
  lowerTime = slot->localTime;
  // -FLT_MAX marks that no step is reported; EvaluateNormalizedTime reads it as 0.
  lowerStep = -FLT_MAX;
  returnedState = own;
}

// The clock advances by the step the child reports, which is known only after the child has run.
// The child therefore sees the times stored by the previous evaluation.
void AnimEvalContext::EvaluateNormalizedTime(int32_t child) {
  int16_t own = stateHandle;
  auto* slot =
      stateStorage ? static_cast<NormalizedTimeSlot*>(stateStorage->LocateState(own)) : nullptr;
  if (slot == nullptr) {
    own = stateStorage ? stateStorage->AllocateState(sizeof(NormalizedTimeSlot)) : -1;
    slot =
        static_cast<NormalizedTimeSlot*>(stateStorage ? stateStorage->LocateState(own) : nullptr);
    if (slot == nullptr) return EvaluateChild(child);
    *slot = NormalizedTimeSlot{startTime, startTime, -1};
  }
  const DownwardBlock saved = SaveDownward();
  stateHandle = slot->child;
  upperTime = slot->current;
  prevUpperTime = slot->previous;
  normalizedTime = 1;
  // The push must come before the child's commands in the stream, but its operands are filled in
  // after the child has run. This relies on the command staying at the same address while the
  // child appends more.
  uint8_t* push = AppendCommand(TimePush, 16);
  EvaluateChild(child);
  const int16_t child_state = returnedState;
  RestoreDownward(saved);
  slot = static_cast<NormalizedTimeSlot*>(stateStorage->LocateState(own));
  slot->child = child_state;
  const float step = lowerStep != -FLT_MAX ? lowerStep : 0.0f;
  const float current = slot->current;
  const float next = step + current;
  if (push != nullptr) {
    // With a current time of 0.5 and a reported step of 0.25, the scope gets time 0.75 and step
    // 0.25, and the slot keeps 0.5 as previous.
    WriteFloat(push + 8, next);
    WriteFloat(push + 12, next - current);
  }
  slot->previous = current;
  slot->current = next;
  AppendCommand(TimePop, 8);
  lowerStep = next - current;
  lowerTime = next;
  returnedState = own;
}

}  // namespace tsr
