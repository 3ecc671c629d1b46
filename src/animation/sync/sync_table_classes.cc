/*
 * Declares the variables of the sync table's three nested definitions. The levels are tied
 * together by class name: the table's row names the line class and the line's row names the event
 * class. Each row also carries the address of a static index in its class.
 */
#include "animation/sync/sync_table_classes.h"

#include "animation/definitions/definition_rows.h"

namespace tsr {

using anim_rows::Objects;
using anim_rows::Row;

void AnimSrcSyncTableClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {Objects("SyncLines", "AnimSrcSyncLine", &sync_lines_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcSyncLineClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {Objects("SyncPoints", "AnimSrcSyncEvent", &sync_points_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcSyncEventClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  VariableRow ntime = Row(VariableType::kScalar, "Ntime", "editbox", &ntime_index);
  // Has to be set before ntime is copied into kRows below.
  ntime.range_text = "0 1";
  const VariableRow kRows[] = {Row(VariableType::kString, "Event", "editbox", &event_index), ntime};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
