#include "replication/service/rpl_node.h"

#include "replication/layouts/layout_registry.h"
#include "replication/service/item_table.h"
#include "system/core/base_item.h"
#include "system/log/log.h"

namespace tsr::il {
namespace {

// The row of a subtree inserted as at runtime, and back to load time.
void SwitchToRuntime(NodeInsertInfo& info) {
  info.authority = true;
  info.state = 2;
  info.proxy = false;
  info.row = info.is_server ? 2 : 0;
}

void RestoreLoadTime(NodeInsertInfo& info) {
  info.state = 1;
  info.row = 1;
  info.proxy = !info.is_server;
  info.authority = info.is_server;
}

const char* LayoutName(const ComposedLayout* layout) {
  return layout != nullptr && layout->name.c_str() != nullptr ? layout->name.c_str() : "";
}

}  // namespace

RplNode::Frame::Frame(RplNode* node) : node(node), outer(node->frames_) {
  node->frames_ = this;
}

RplNode::Frame::~Frame() {
  if (!gone) node->frames_ = outer;
}

RplNode::RplNode() : items_(new RplItemList) {}

RplNode::~RplNode() {
  // Running calls on this node stop at their next check; walks over its children end.
  for (Frame* frame = frames_; frame != nullptr; frame = frame->outer) {
    frame->gone = true;
    frame->next = nullptr;
  }
  if (parent_ != nullptr) parent_->Unlink(this);
  RplNode* child = first_child_;
  while (child != nullptr) {
    RplNode* next = child->next_sibling_;
    child->parent_ = nullptr;
    child->next_sibling_ = nullptr;
    child = next;
  }
}

void RplNode::SetFlags(bool proxy, bool authority) {
  Frame frame(this);
  const uint8_t before = flags_;
  flags_ = static_cast<uint8_t>((flags_ & ~(kProxy | kAuthority)) | (proxy ? kProxy : 0) |
                                (authority ? kAuthority : 0));
  if ((before ^ flags_) & kProxy) OnProxyChanged();
  if (frame.gone) return;
  if ((before ^ flags_) & kAuthority) OnAuthorityChanged();
}

void RplNode::AddItem(BaseItem* item) {
  MakeItemsPrivate();
  items_->entries.push_back({item, kInvalidRplId});
}

void RplNode::ShareItems(RplItemList* list) {
  items_ = RefPtr<RplItemList>(list);
  items_private_ = false;
}

bool RplNode::AddChild(RplNode* child) {
  if (child == nullptr || child->parent_ != nullptr) return false;
  for (const RplNode* up = this; up != nullptr; up = up->parent_) {
    if (up == child) return false;
  }
  child->parent_ = this;
  child->next_sibling_ = first_child_;
  first_child_ = child;
  return true;
}

void RplNode::Unlink(RplNode* child) {
  // A walk about to visit the child visits the one after it instead.
  for (Frame* frame = frames_; frame != nullptr; frame = frame->outer) {
    if (frame->next == child) frame->next = child->next_sibling_;
  }
  RplNode** link = &first_child_;
  while (*link != nullptr && *link != child) link = &(*link)->next_sibling_;
  if (*link == child) *link = child->next_sibling_;
  child->parent_ = nullptr;
  child->next_sibling_ = nullptr;
}

void RplNode::MarkInsertedOnly() {
  flags_ |= kInserted;
  MakeItemsPrivate();
}

void RplNode::MakeItemsPrivate() {
  if (items_private_) return;
  // Copied exactly to its count; records then hold the node's own list.
  auto* own = new RplItemList;
  if (items_) own->entries = items_->entries;
  items_ = RefPtr<RplItemList>(own);
  items_private_ = true;
}

void RplNode::Insert(NodeInsertInfo& info, ItemTable& table) {
  Frame frame(this);
  const bool as_runtime = OnInsert(info, table) && info.state == 1;
  if (frame.gone) return;
  if (as_runtime) SwitchToRuntime(info);
  if (RegisterItems(info, table) && !frame.gone) {
    // The frame holds the next child: a hook that deletes it moves the walk on to the one after,
    // and one that deletes this node ends the walk.
    frame.next = first_child_;
    while (frame.next != nullptr) {
      RplNode* child = frame.next;
      frame.next = child->next_sibling_;
      child->Insert(info, table);
    }
  }
  if (as_runtime) RestoreLoadTime(info);
}

bool RplNode::RegisterItems(const NodeInsertInfo& info, ItemTable& table) {
  if (items_ && !items_->entries.empty() && items_->entries[0].id != kInvalidRplId) return false;
  Frame frame(this);
  flags_ |= kInserted;
  MakeItemsPrivate();
  SetFlags(info.proxy, info.authority);
  // A node deleted by its own hook registers nothing more.
  if (frame.gone) return false;
  // Held across the walk: a node hook run by SetFlags or a layout may share another list.
  const RefPtr<RplItemList> list = items_;
  for (size_t i = 0; i < list->entries.size(); ++i) {
    RplItemList::Entry& entry = list->entries[i];
    const ComposedLayout* layout = GetLayoutRegistry().GetComposedLayout(entry.item);
    const char* class_name = entry.item != nullptr ? entry.item->GetClassName().c_str() : "";
    if (layout == nullptr) {
      LogPrintf(ERROR, RPL,
                "IReplication::InsertionError: There is no layout for the inserted "
                "item! item=%s",
                class_name);
      continue;
    }
    const uint32_t existing = table.FindItemId(entry.item);
    if (existing == kInvalidRplId) {
      const uint32_t id = table.AllocateItemId(entry.item, info.row);
      entry.id = id;
      ItemRecord* record = table.GetItemRecord(id);
      if (record == nullptr) continue;
      record->layout = layout;
      record->node = this;
      record->item_list = list;
      const int32_t owner = info.authority ? kLocalRplIdentity : -1;
      record->owners[0] = owner;
      record->owners[1] = owner;
      ++record->insert_count;
      continue;
    }
    entry.id = existing;
    const ItemRecord* record = table.GetItemRecord(existing);
    if (record != nullptr && record->node != this) {
      LogPrintf(ERROR, RPL,
                "IReplication::InsertNodeError: Attempting to register one item from multiple "
                "RplNodes! This is a critical failure and should be brought to attention and "
                "resolved IMMEDIATELY! itemId=0x%08X name=%s node=%s current_node=%s, item=%s, "
                "current_item=%s",
                existing, class_name, record->node != nullptr ? record->node->GetName() : "",
                GetName(), LayoutName(record->layout), LayoutName(layout));
    }
  }
  return true;
}

}  // namespace tsr::il
