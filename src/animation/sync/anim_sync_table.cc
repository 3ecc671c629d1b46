/*
 * Compiles a sync table definition into lines of named events at rising normalized positions.
 * BuildAnimSyncTable checks the table and passes each line to BuildLine, which turns names into
 * ids and validates the points. Lines that fail are left out, and the others are still added.
 */
#include "animation/sync/anim_sync_table.h"

#include <algorithm>
#include <vector>

#include "animation/compile/anim_compile_context.h"
#include "animation/names/anim_system.h"
#include "animation/sync/sync_table_classes.h"
#include "reflection/variables/typed_variable.h"

namespace tsr {
namespace {

std::vector<RefPtr<SharedItem>> ItemsOf(const BaseContainer& container, uint32_t index) {
  const GenericArray<RefPtr<SharedItem>>* items =
      container.GetArray<VariableType::kObjectArray>(index);
  if (items == nullptr) return {};
  return std::vector<RefPtr<SharedItem>>(items->begin(), items->end());
}

// Expects `line` with no points yet. On failure it may be partly filled, and the caller drops it.
bool BuildLine(const BaseContainer& source, AnimSyncLine& line, AnimCompileContext& context) {
  const char* name = ResourceName::GetPath(source.GetName()).c_str();
  line.nameId = AnimSystem::NameId(name);
  const std::vector<RefPtr<SharedItem>> points =
      ItemsOf(source, AnimSrcSyncLineClass::sync_points_index);
  // Checked before the loop because points are written by index into the line's arrays.
  if (points.empty() || points.size() > kAnimSyncLinePoints) {
    context.ErrorF("Sync line %s needs 1 to %u points, has %zu", name, kAnimSyncLinePoints,
                   points.size());
    return false;
  }
  for (const RefPtr<SharedItem>& item : points) {
    const auto* point = ItemCast<BaseContainer>(item.Get());
    if (point == nullptr || !HasClassOf<AnimSrcSyncEventClass>(*point)) {
      context.ErrorF("Sync line %s holds a point of another class", name);
      return false;
    }
    const float position = point->GetFloat(AnimSrcSyncEventClass::ntime_index);
    // Starting from -1 lets the first point sit at 0. After that the rise is strict: 0, 0.5, 0.5
    // fails at the third point.
    const float previous = line.pointCount ? line.positions[line.pointCount - 1] : -1.0f;
    // Also false for NaN.
    if (!(position >= 0.0f && position <= 1.0f && position > previous)) {
      context.ErrorF("Sync line %s: positions must rise within 0 to 1", name);
      return false;
    }
    line.eventIds[line.pointCount] =
        AnimSystem::NameId(point->GetString(AnimSrcSyncEventClass::event_index));
    // The count goes up last, so the event id and position land in the same slot.
    line.positions[line.pointCount++] = position;
  }
  return true;
}

}  // namespace

// Scans in order and returns the first match, or -1 when no line has the name.
int32_t AnimSyncTable::FindLine(int32_t name_id) const {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].nameId == name_id) return static_cast<int32_t>(i);
  }
  return -1;
}

bool BuildAnimSyncTable(const BaseContainer& source, AnimSyncTable& out,
                        AnimCompileContext& context) {
  // Cleared before any check, so a failed build never leaves lines from an earlier one.
  out.lines.clear();
  if (!HasClassOf<AnimSrcSyncTableClass>(source)) {
    context.ErrorF("The sync table is not of class AnimSrcSyncTable");
    return false;
  }
  const std::vector<RefPtr<SharedItem>> lines =
      ItemsOf(source, AnimSrcSyncTableClass::sync_lines_index);
  if (lines.size() > kAnimMaxSyncLines) {
    context.ErrorF("Too many sync lines (%zu, at most %u)", lines.size(), kAnimMaxSyncLines);
    return false;
  }
  bool ok = true;
  for (const RefPtr<SharedItem>& item : lines) {
    const auto* line = ItemCast<BaseContainer>(item.Get());
    AnimSyncLine compiled;
    if (line == nullptr || !HasClassOf<AnimSrcSyncLineClass>(*line)) {
      context.ErrorF("A sync line is of another class");
      ok = false;
    } else if (BuildLine(*line, compiled, context)) {
      // After a failed line the later ones move up, so an index here need not match the
      // definition's.
      out.lines.push_back(compiled);
    } else {
      ok = false;
    }
  }
  // False if even one line failed, though `out` still holds the ones that compiled.
  return ok;
}

}  // namespace tsr
