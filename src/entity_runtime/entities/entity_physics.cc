// Merging a child's body into its parent's, and traces against an entity.
#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/default_trace_surface.h"
#include "entity_runtime/world/trace_result.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// The refusal texts of one direction (merge or split), checked in this order.
struct PhysicsMoveTexts {
  const char* invalid_parent;
  const char* static_parent;
  const char* unsupported_parent;
  const char* invalid_child;
  const char* static_child;
};

// Each text names the child first and the parent second, the order in which Refused passes them. A
// changed text must keep exactly two %s in that order, because it is used as the format string
// itself.
constexpr PhysicsMoveTexts kMergeTexts = {
    "Trying to merge physics from '%s' into invalid physics object '%s'",
    "Trying to merge physics from '%s' into non-dynamic physics object '%s'",
    "Trying to merge physics from '%s' into unsupported physics object '%s'",
    "Trying to merge invalid physics from '%s' into '%s'",
    "Trying to merge non-dynamic physics from '%s' into '%s'",
};
constexpr PhysicsMoveTexts kSplitTexts = {
    "Trying to split physics of '%s' from an invalid physics object '%s'",
    "Trying to split physics of '%s' from non-dynamic physics object '%s'",
    "Trying to split physics of '%s' from unsupported physics object '%s'",
    "Trying to split invalid physics of '%s' from '%s'",
    "Trying to split non-dynamic physics of '%s' from '%s'",
};

// The text of the first refusal, or null when the bodies can be merged.
const char* FindRefusal(const Entity* parent, const Entity* child, const PhysicsMoveTexts& texts) {
  // The parent is checked completely before the child's body is looked at, so when both lack a
  // body the parent's text is the one reported.
  const EntityPhysics* own = parent->GetPhysics();
  if (own == nullptr) return texts.invalid_parent;
  if (!own->IsDynamic()) return texts.static_parent;
  if (!own->HasCompoundShape()) return texts.unsupported_parent;
  const EntityPhysics* other = child->GetPhysics();
  if (other == nullptr) return texts.invalid_child;
  if (!other->IsDynamic()) return texts.static_child;
  return nullptr;
}

// True means the refusal is already logged and the caller must return without touching either
// body. The descriptions are built only on refusal, and as locals they keep their characters alive
// through the log call.
bool Refused(const Entity* parent, const Entity* child, const PhysicsMoveTexts& texts) {
  const char* refusal = FindRefusal(parent, child, texts);
  if (refusal == nullptr) return false;
  const DynStringBase child_text = DescribeEntity(child);
  const DynStringBase parent_text = DescribeEntity(parent);
  LogPrintf(ERROR, PHYSICS, refusal, child_text.c_str(), parent_text.c_str());
  return true;
}

// The hit reaches the trace: its callback first, then the best-hit rule.
void AcceptTraceHit(BaseTrace& trace, const TraceResult& hit) {
  // The callback runs before AcceptHit, so it sees the trace as it stood before this hit was put
  // to it.
  if ((trace.flags & BaseTrace::kHitCallback) && trace.callback != 0) trace.OnHit(hit);
  trace.AcceptHit(hit);
}

}  // namespace

void Entity::MergePhysics(Entity* child, const EntityTransform* transform) {
  if (Refused(this, child, kMergeTexts)) return;
  // The child is placed before the merge, so MergeChild runs with the new placement; a null
  // transform leaves the child where it is. A refused merge returns earlier and so does not move
  // the child either.
  if (transform != nullptr) child->SetLocalTransform(*transform);
  physics_->MergeChild(child, false);
}

void Entity::SplitPhysics(Entity* child) {
  if (Refused(this, child, kSplitTexts)) return;
  physics_->SplitChild(child, false);
}

// A physics body decides alone: when it misses, the answer is false and the visuals are not tried.
// They are tested only for an entity without a body, and only when the trace sets kTestVisuals.
bool Entity::TraceAgainst(BaseTrace& trace, uint32_t extra) {
  TraceResult hit;
  if (physics_ != nullptr) {
    if (physics_->TraceAgainst(this, trace, hit, extra)) {
      AcceptTraceHit(trace, hit);
      return true;
    }
    return false;
  }
  // Visuals take their own trace record; only the fraction comes back.
  EntityVisual* visual = GetVisualComponent();
  if ((trace.flags & BaseTrace::kTestVisuals) == 0 || visual == nullptr) return false;
  hit = TraceResult{};
  VisualTrace line{trace.start, trace.end};
  TraceLineResult visual_hit;
  visual_hit.fraction = hit.fraction;
  if (!visual->TraceAgainst(this, line, visual_hit, extra)) return false;
  // The one visual fraction fills both fraction fields; with the surface and this entity set as
  // well, the other fields keep their TraceResult defaults.
  hit.fraction = visual_hit.fraction;
  hit.second_fraction = visual_hit.fraction;
  hit.surface = visual_hit.surface;
  hit.entity = this;
  AcceptTraceHit(trace, hit);
  return true;
}

// False with tested unset means there was no mesh to trace; false with tested set means the mesh
// was traced without a usable hit. Distance and surface are written only when the result is true.
bool Entity::TraceVisualMesh(const Vector3& start, const Vector3& end, bool& tested,
                             float& distance, const SharedItem*& surface) {
  tested = false;
  const EntityVisualObject* mesh = visual_ != nullptr ? visual_->GetShownMesh() : nullptr;
  if (mesh == nullptr || !mesh->CanTrace()) return false;
  tested = true;
  TraceLineResult result;
  result.fraction = 0.0f;
  const SharedItem* default_surface = GetDefaultTraceSurface();
  result.surface = default_surface;
  // The negated comparison turns down a NaN fraction as well as 0, so a hit exactly at the start
  // point counts as a miss.
  if (!mesh->TraceLine(this, start, end, result) || !(result.fraction > 0.0f)) return false;
  // The fraction runs along the segment: 0.25 of a segment 40 long gives a distance of 10.
  distance = result.fraction * VectorLength(end - start);
  surface = result.surface != nullptr ? result.surface : default_surface;
  return true;
}

}  // namespace tsr
