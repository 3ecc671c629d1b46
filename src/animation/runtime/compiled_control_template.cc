/*
 * Keeps two views of the commands and variables: the vectors in order of adding, whose positions
 * are the indices handed out, and pairs sorted by name id for binary search. Adding updates both,
 * so an index stays valid however the pairs shift.
 */
#include "animation/runtime/compiled_control_template.h"

#include <algorithm>

namespace tsr {

namespace {

int32_t FindSorted(const std::vector<AnimNameIndex>& pairs, int32_t name_id) {
  // An entry added with a negative name id is therefore not found by name.
  if (name_id < 0) return -1;
  auto it =
      std::lower_bound(pairs.begin(), pairs.end(), name_id,
                       [](const AnimNameIndex& pair, int32_t id) { return pair.nameId < id; });
  return it != pairs.end() && it->nameId == name_id ? static_cast<int32_t>(it->index) : -1;
}

void InsertSorted(std::vector<AnimNameIndex>& pairs, int32_t name_id, uint32_t index) {
  // The upper bound puts a repeated name id after its equals, while FindSorted takes the lower
  // bound, so the first one added is found.
  auto it =
      std::upper_bound(pairs.begin(), pairs.end(), name_id,
                       [](int32_t id, const AnimNameIndex& pair) { return id < pair.nameId; });
  pairs.insert(it, AnimNameIndex{name_id, index});
}

}  // namespace

int32_t CompiledControlTemplate::FindVariable(int32_t name_id) const {
  return FindSorted(variablesByName, name_id);
}

int32_t CompiledControlTemplate::FindCommand(int32_t name_id) const {
  return FindSorted(commandsByName, name_id);
}

uint32_t CompiledControlTemplate::AddVariable(int32_t name_id, uint8_t kind) {
  const auto index = static_cast<uint32_t>(variables.size());
  variables.push_back({name_id, kind});
  InsertSorted(variablesByName, name_id, index);
  return index;
}

uint32_t CompiledControlTemplate::AddCommand(int32_t name_id) {
  const auto index = static_cast<uint32_t>(commands.size());
  commands.push_back({name_id});
  InsertSorted(commandsByName, name_id, index);
  return index;
}

}  // namespace tsr
