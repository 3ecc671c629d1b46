/*
 * Files draw items into growable per-face tables and reads them back by number. PushDrawItem packs
 * the key and a count of 1 into the item's word, then marks the face's summary for list 0.
 */
#include "visual/render/draw_lists.h"

namespace tsr {

bool DrawLists::Push(uint32_t face, uint32_t list, const DrawItem& item) {
  if (face >= kDrawFaceCount || list > kMaxDrawList) return false;
  std::vector<std::vector<DrawItem>>& block = faces_[face];
  // Filing first into list 1990 makes 1991 slots, the lower ones empty; UsedLists skips those.
  if (list >= block.size()) block.resize(list + 1);
  block[list].push_back(item);
  return true;
}

std::span<const DrawItem> DrawLists::List(uint32_t face, uint32_t list) const {
  if (face >= kDrawFaceCount || list >= faces_[face].size()) return {};
  return faces_[face][list];
}

std::vector<uint32_t> DrawLists::UsedLists(uint32_t face) const {
  std::vector<uint32_t> used;
  if (face >= kDrawFaceCount) return used;
  for (uint32_t list = 0; list < faces_[face].size(); ++list) {
    if (!faces_[face][list].empty()) used.push_back(list);
  }
  return used;
}

void DrawLists::Clear() {
  for (auto& block : faces_) {
    for (auto& list : block) list.clear();
  }
  summary_.fill(0);
}

void PushDrawItem(DrawLists& lists, const GeometryDrawRecord* record,
                  const InstanceDrawRecord* instance, uint32_t list, uint64_t key, uint32_t face) {
  if (!lists.Push(face, list, {record, instance, key << 16 | 1})) return;
  // Runs only once the item is filed. The cast keeps key bits 27 to 58.
  if (list == 0) lists.OrSummary(face, static_cast<uint32_t>(key >> 27));
}

}  // namespace tsr
