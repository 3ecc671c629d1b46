/*
 * Hands out replication ids by row and maps them back to records and items. An allocation takes a
 * freed index before it grows the row; a removal resets the record in place and queues its index,
 * so a record's address outlasts its item. Lookups by id go through GetItemRecord, which treats a
 * reset record as absent.
 */
#include "replication/service/item_table.h"

#include "system/core/base_item.h"

namespace tsr::il {

void FreeIndexQueue::Push(uint32_t index) {
  // The counters run past the ring size and the mask picks the slot, so their difference is the
  // fill. A ring of size 0 counts as full, which gives the first push its 8 slots.
  if (write_ - read_ == ring_.size()) {
    // Full: unroll into a ring twice the size.
    std::vector<uint32_t> grown(ring_.empty() ? 8 : ring_.size() * 2);
    // With 8 slots, read 3 and write 11, entries 3 to 10 move to 0 to 7 and write becomes 8.
    for (uint64_t i = read_; i < write_; ++i) grown[i - read_] = ring_[i & (ring_.size() - 1)];
    write_ -= read_;
    read_ = 0;
    ring_.swap(grown);
  }
  ring_[write_++ & (ring_.size() - 1)] = index;
}

bool FreeIndexQueue::Pop(uint32_t* index) {
  if (empty()) return false;
  *index = ring_[read_++ & (ring_.size() - 1)];
  return true;
}

uint32_t ItemTable::AllocateItemId(BaseItem* item, uint32_t row) {
  if (row >= kRplRowCount) return kInvalidRplId;
  uint32_t index = 0;
  if (!freed_[row].Pop(&index)) {
    if (rows_[row].size() >= kMaxItemsPerRow) return kInvalidRplId;
    index = static_cast<uint32_t>(rows_[row].size());
    rows_[row].push_back(std::make_unique<ItemRecord>());
  }
  ItemRecord& record = *rows_[row][index];
  record.item = item;
  record.name = item != nullptr ? item->GetClassName().c_str() : "";
  const uint32_t id = MakeRplId(row, index);
  ids_[item] = id;
  return id;
}

uint32_t ItemTable::FindItemId(const BaseItem* item) const {
  auto found = ids_.find(item);
  return found != ids_.end() ? found->second : kInvalidRplId;
}

ItemRecord* ItemTable::GetItemRecord(uint32_t id) const {
  const uint32_t row = RplIdRow(id);
  if (row >= kRplRowCount || RplIdIndex(id) >= rows_[row].size()) return nullptr;
  ItemRecord* record = rows_[row][RplIdIndex(id)].get();
  return record->IsLive() ? record : nullptr;
}

BaseItem* ItemTable::FindItem(uint32_t id) const {
  const ItemRecord* record = GetItemRecord(id);
  return record != nullptr ? record->item : nullptr;
}

int32_t ItemTable::FindOwner(uint32_t id) const {
  const ItemRecord* record = GetItemRecord(id);
  return record != nullptr ? record->owner() : -1;
}

bool ItemTable::RemoveItem(uint32_t id) {
  ItemRecord* record = GetItemRecord(id);
  if (record == nullptr) return false;
  if (record->item != nullptr) {
    auto found = ids_.find(record->item);
    // An item allocated twice maps to its newer id, so removing the older id must keep that
    // mapping.
    if (found != ids_.end() && found->second == id) ids_.erase(found);
  }
  *record = ItemRecord();
  freed_[RplIdRow(id)].Push(RplIdIndex(id));
  return true;
}

}  // namespace tsr::il
