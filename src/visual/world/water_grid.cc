/*
 * Indexes water bodies by x column and, inside a column, by minimum z. Insert turns a body's x
 * bounds into a run of keys and lists the body in each of those columns, creating missing ones;
 * Remove walks the same run and drops the columns that become empty. Columns and entries stay
 * sorted because lookups are binary searches. The grid holds bare body pointers and reads their
 * bounds again on removal, so a listed body must stay alive with unchanged bounds. The grid owns
 * its nodes, not the bodies.
 */
#include "visual/world/water_grid.h"

#include <cfloat>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "system/memory/small_block_allocator.h"
#include "visual/world/water_body.h"

namespace tsr {
namespace {

// Placement new into a block of GlobalAllocator, so a node goes back through FreeNode and not
// through delete.
WaterGridNode* NewNode(WaterBodyBase* body, WaterGridNode* next) {
  void* block = GlobalAllocator->Alloc(sizeof(WaterGridNode));
  return ::new (block) WaterGridNode{body, next};
}

void FreeNode(WaterGridNode* node) {
  GlobalAllocator->Free(node);
}

void FreeChain(WaterGridNode* node) {
  while (node != nullptr) {
    // The link is read before its node is freed.
    WaterGridNode* next = node->next;
    FreeNode(node);
    node = next;
  }
}

// The index of the entry with `min_z`, or the place to insert it (`found` false).
uint32_t FindEntry(const GenericArray<WaterGridEntry>& entries, float min_z, bool* found) {
  // The answer stays within [low, high]. For minimum z values 1, 3, 5 and a search for 4: middle 1
  // moves low to 2, middle 2 moves high to 2, and the result is 2, not found.
  uint32_t low = 0;
  uint32_t high = entries.Count();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (entries[middle].min_z < min_z) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *found = low < entries.Count() && entries[low].min_z == min_z;
  return low;
}

float DepthExtent(const WaterBodyBase* body) {
  return body->GetBounds().max.z - body->GetBounds().min.z;
}

// Unlinks `body` from the entry at `index` of `column`; answers whether it was there. The
// entry leaves the array when its last body goes.
bool UnlinkFromEntry(WaterGridColumn& column, uint32_t index, const WaterBodyBase* body) {
  WaterGridEntry& entry = column.entries[index];
  WaterGridNode& head = entry.head;
  if (head.body == body) {
    // The first node is embedded in the entry and cannot be freed alone, so a follower has to move
    // into it.
    if (WaterGridNode* follower = head.next) {
      // The head takes the follower's contents; the follower's node goes back to the
      // allocator.
      head = *follower;
      FreeNode(follower);
    } else {
      // The entry held this one body; `entry` and `head` must not be used after the removal.
      column.entries.RemoveAt(index);
    }
    return true;
  }
  for (WaterGridNode* previous = &head; previous->next != nullptr; previous = previous->next) {
    WaterGridNode* node = previous->next;
    if (node->body == body) {
      previous->next = node->next;
      FreeNode(node);
      return true;
    }
  }
  return false;
}

// Removes `body` from every entry of `column` and recomputes the column's depth extent from the
// bodies that stay.
void RemoveFromColumn(WaterGridColumn& column, const WaterBodyBase* body) {
  for (uint32_t i = 0; i < column.entries.Count();) {
    const uint32_t before = column.entries.Count();
    UnlinkFromEntry(column, i, body);
    // When the entry was removed, the next one has moved to index i, so i stays.
    if (column.entries.Count() == before) ++i;
  }
  // The largest extent may have been the removed body's, so it is found anew from the remaining
  // chains.
  float extent = -FLT_MAX;
  for (const WaterGridEntry& entry : column.entries) {
    for (const WaterGridNode* node = &entry.head; node != nullptr; node = node->next) {
      extent = std::fmax(extent, DepthExtent(node->body));
    }
  }
  column.max_depth_extent = extent;
}

}  // namespace

WaterGrid::~WaterGrid() {
  for (WaterGridColumn& column : columns_) {
    // Starts at head.next because the head is part of the entry and goes with the array.
    for (WaterGridEntry& entry : column.entries) FreeChain(entry.head.next);
  }
}

int32_t WaterGrid::KeyOf(float x) const {
  // floor keeps negative x in its own column: with cells of 64, x = -1 gives key -1 and x = 130
  // gives key 2.
  const float cell = std::floor(x / cell_size_);
  // Limits the value while it is still a float. The negated comparison is also true for NaN, which
  // therefore gets -kMaxKey.
  if (!(cell > -static_cast<float>(kMaxKey))) return -kMaxKey;
  if (!(cell < static_cast<float>(kMaxKey))) return kMaxKey;
  return SaturatingCast<int32_t>(cell);
}

uint32_t WaterGrid::LowerBound(int32_t key) const {
  // Same halving as in FindEntry: for keys -1, 0, 2, a search for 1 ends at index 2, where a
  // column 1 would be inserted.
  uint32_t low = 0;
  uint32_t high = columns_.Count();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (columns_[middle].key < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int32_t WaterGrid::FindColumn(int32_t key) const {
  const uint32_t low = LowerBound(key);
  return low < columns_.Count() && columns_[low].key == key ? static_cast<int32_t>(low) : -1;
}

void WaterGrid::Insert(WaterBodyBase* body) {
  const Aabb& bounds = body->GetBounds();
  // A NaN compares false with everything and would break the sorted order of the entries.
  if (std::isnan(bounds.min.z) || std::isnan(bounds.max.z)) return;
  // Both ends are inclusive: x from 60 to 130 with cells of 64 gives keys 0, 1 and 2.
  const int32_t first = KeyOf(bounds.min.x);
  const int32_t last = KeyOf(bounds.max.x);
  if (last < first) return;
  int32_t index = -1;
  for (int32_t key = first; key <= last; ++key) {
    // Columns run consecutively once found: try the next one before searching again.
    const bool next_fits = index >= 0 && static_cast<uint32_t>(index + 1) < columns_.Count() &&
                           columns_[static_cast<uint32_t>(index + 1)].key == key;
    index = next_fits ? index + 1 : FindColumn(key);
    if (index < 0) {
      const uint32_t place = LowerBound(key);
      WaterGridColumn column;
      column.key = key;
      columns_.InsertPtrAt(place, std::move(column));
      // The new column stands at its sorted place, so the next key is tried right after it.
      index = static_cast<int32_t>(place);
    }
    WaterGridColumn& column = columns_[static_cast<uint32_t>(index)];
    bool found = false;
    const uint32_t at = FindEntry(column.entries, bounds.min.z, &found);
    if (found) {
      WaterGridNode& head = column.entries[at].head;
      // The old head's contents move to a new node and the body becomes the head, so the entry
      // itself keeps its place in the array.
      head.next = NewNode(head.body, head.next);
      head.body = body;
    } else {
      WaterGridEntry entry;
      entry.min_z = bounds.min.z;
      entry.head.body = body;
      column.entries.InsertPtrAt(at, std::move(entry));
    }
    column.max_depth_extent = std::fmax(column.max_depth_extent, DepthExtent(body));
  }
}

void WaterGrid::Remove(WaterBodyBase* body) {
  const Aabb& bounds = body->GetBounds();
  const int32_t first_key = KeyOf(bounds.min.x);
  const int32_t last_key = KeyOf(bounds.max.x);
  const int32_t first = FindColumn(first_key);
  if (first < 0 || last_key < first_key) return;
  // One search is enough: Insert made a column for each key of the run, and a column stays while
  // it lists a body, so the run has no gaps.
  uint32_t index = static_cast<uint32_t>(first);
  for (int32_t key = first_key; key <= last_key && index < columns_.Count(); ++key) {
    WaterGridColumn& column = columns_[index];
    RemoveFromColumn(column, body);
    if (column.entries.IsEmpty()) {
      // The following column moves to this index, so index does not advance.
      columns_.RemoveAt(index);
    } else {
      ++index;
    }
  }
}

}  // namespace tsr
