#include "widgets/core/widget.h"

#include <new>
#include <utility>

#include "system/log/log.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"
#include "widgets/core/widget_tooltip.h"
#include "widgets/events/widget_event.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/script/widget_script_class.h"

namespace tsr {
namespace {

// Widgets whose release was put off while another widget's release runs. A widget's destructor
// releases its next sibling; done at once, a long sibling chain would nest one destruction in
// the next until the stack runs out. Each entry holds one reference. User-interface thread only.
GenericArray<RefPtr<Widget>>& PendingReleases() {
  static GenericArray<RefPtr<Widget>> pending;
  return pending;
}
uint32_t g_release_depth = 0;

// The widgets whose last reference went while a dispatch ran: they are freed when the outermost
// dispatch ends.
GenericArray<Widget*>& DoomedWidgets() {
  static GenericArray<Widget*> doomed;
  return doomed;
}

// Releases the reference and then, last in first out, every release put off meanwhile, so the
// widgets go in the order the nested releases would have taken.
void ReleaseWithPending(RefPtr<Widget> widget) {
  GenericArray<RefPtr<Widget>>& pending = PendingReleases();
  const uint32_t mark = pending.Count();
  ++g_release_depth;
  widget.Release();
  while (pending.Count() > mark) {
    RefPtr<Widget> next = std::move(pending.Back());
    pending.PopBack();
    next.Release();
  }
  --g_release_depth;
}

// Puts the release off when one is running on this thread; otherwise runs it now.
void ReleaseSibling(RefPtr<Widget> widget) {
  if (!widget) return;
  if (g_release_depth > 0) {
    PendingReleases().Push(std::move(widget));
  } else {
    ReleaseWithPending(std::move(widget));
  }
}

}  // namespace

uint32_t Widget::dispatch_scopes_ = 0;
uint64_t Widget::tree_generation_ = 1;

Widget::Widget() : ManagedNativeInstance(GetWidgetScriptClass()) {}

Widget::~Widget() {
  // The callback handler lives only while attached: without this it would outlive the widget.
  if (own_callback_handler_ != nullptr) RemoveHandler(own_callback_handler_);
  handlers_.Clear();
  // Otherwise a scripted handler, and with it its script module, would never go.
  while (!held_handlers_.IsEmpty()) {
    WidgetEventHandler* handler = held_handlers_.Back();
    held_handlers_.PopBack();
    handler->WidgetGone(this);
  }
  held_handlers_.FreeStorage();
  navigation_.reset();
  SetTooltip(nullptr);
  name_.Release();
  slot_.reset();
  ReleaseSibling(std::move(next_sibling_));
  if (first_child_) ReleaseWithPending(std::move(first_child_));
  parent_.Reset();
  workspace_.Reset();
}

void Widget::Destroy(uint32_t flags) {
  if ((flags & 1) != 0) {
    delete this;
  } else {
    this->~Widget();
  }
}

void* Widget::operator new(size_t size) {
  void* block = size <= ISmallBlockAllocator::kMaxBlockSize
                    ? GlobalAllocator->Alloc(static_cast<uint32_t>(size))
                    : MemAlloc(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Widget::operator delete(void* block, size_t size) {
  if (block == nullptr) return;
  if (size <= ISmallBlockAllocator::kMaxBlockSize) {
    GlobalAllocator->Free(block);
  } else {
    MemFree(block);
  }
}

void Widget::OnLastReference() {
  // A widget whose release waits for a dispatch to end may be held and let go again meanwhile
  // (passes and dispatches hold what they walk): its destruction is already on its way.
  if (dying_) return;
  AddReference(this);
  ReleaseChildren();
  dying_ = true;
  WidgetManager* manager = GetWidgetManager();
  if (manager != nullptr && manager->IsWidgetRegistered(this)) {
    manager->UnregisterWidget(this);
    DropReference(this);
    if (manager->IsDeletionDeferred()) {
      manager->QueueWidgetDeletion(this);
    } else {
      DestroyAfterDispatch();
    }
    return;
  }
  DropReference(this);
  DestroyAfterDispatch();
}

void Widget::DestroyAfterDispatch() {
  if (dispatch_scopes_ == 0) return Destroy(1);
  // Dead from now on for weak references; freed when the outermost dispatch ends.
  if (WeakPtrTracker* tracker = GetTracker()) tracker->target = nullptr;
  DoomedWidgets().Push(this);
}

void Widget::DestroyDoomedWidgets() {
  GenericArray<Widget*>& doomed = DoomedWidgets();
  while (!doomed.IsEmpty()) {
    Widget* widget = doomed.Back();
    doomed.PopBack();
    widget->Destroy(1);
  }
}

void Widget::ReleaseChildren() {
  if (first_child_) ReleaseWithPending(std::move(first_child_));
}

// ---- Tree ----

bool Widget::IsSelfOrAncestor(const Widget* widget) const {
  for (const Widget* current = this; current != nullptr; current = current->GetParent()) {
    if (current == widget) return true;
  }
  return false;
}

void Widget::AddChild(Widget* child) {
  WidgetSlotPtr none;
  AddChild(child, none);
}

void Widget::AddChild(Widget* child, WidgetSlotPtr& slot) {
  // A widget whose last reference went while a dispatch runs is freed when the dispatch ends:
  // linked into a tree, it would be freed there.
  if (child == nullptr || child->IsDying() || IsDying()) return;
  if (GetChildCapacity() <= 0) {
    LogPrintf(ERROR, GUI, "Cannot add a child, the %s %s does not accept more children",
              GetClassName().c_str(), GetName());
    return;
  }
  if (IsSelfOrAncestor(child)) {
    LogPrintf(ERROR, GUI, "Cannot add a child, the %s %s is the parent itself or its ancestor",
              child->GetClassName().c_str(), child->GetName());
    return;
  }

  const uint32_t slot_type = GetChildSlotTypeId();
  if (slot) {
    if (slot->GetTypeKey() == slot_type) {
      child->slot_ = std::move(slot);
      child->InvalidateLayout();
    } else {
      LogPrintf(WARNING, GUI, "Invalid slot given, using default instead");
      WidgetSlotPtr made = CreateChildSlot();
      child->SetSlot(made);
    }
  } else if (!child->slot_ || child->slot_->GetTypeKey() != slot_type) {
    child->slot_ = CreateChildSlot();
    child->InvalidateLayout();
  }

  // Handlers of the old parent's removal and of the child-add event may drop the last reference
  // to the child or to this widget.
  RefPtr<Widget> hold(child);
  RefPtr<Widget> self_hold(this);
  WidgetManager* manager = GetWidgetManager();
  if (Widget* old_parent = child->GetParent()) {
    old_parent->RemoveChild(child);
    // A handler of the removal may have placed the child anew: that place stands, since a
    // child linked into a second list would tie the two sibling chains together.
    if (Widget* placed = child->GetParent(); placed != nullptr && placed != this) return;
    // Or it may have moved this widget below the child, where taking the child closes a loop.
    if (IsSelfOrAncestor(child)) {
      LogPrintf(ERROR, GUI, "Cannot add a child, the %s %s is the parent itself or its ancestor",
                child->GetClassName().c_str(), child->GetName());
      return;
    }
  } else if (manager != nullptr) {
    manager->RemoveRootWidget(child);
  }
  if (manager != nullptr && !manager->IsWidgetRegistered(child)) manager->RegisterWidget(child);

  Widget* own_workspace = workspace_.Get();
  if (Widget* child_workspace = child->workspace_.Get()) {
    if (child_workspace != own_workspace) {
      child->workspace_.SetTracker(own_workspace ? workspace_.GetTracker() : nullptr);
      child->SetWorkspaceRecursive(own_workspace);
    }
  } else {
    child->workspace_.SetTracker(workspace_.GetTracker());
  }

  if (!InsertChild(child)) return;
  WidgetEventChildAdd event(this, child);
  DispatchEvent(event);
  InvalidateLayout();
}

bool Widget::InsertChild(Widget* child) {
  // Linked children name their parent, so a child still in the list is known without a walk.
  if (child->GetParent() == this) return false;
  RefPtr<Widget>* link = &first_child_;
  while (*link && (*link)->z_order_ <= child->z_order_) link = &(*link)->next_sibling_;
  child->parent_.Set(this);
  child->next_sibling_ = std::move(*link);
  *link = RefPtr<Widget>(child);
  ++tree_generation_;
  return true;
}

void Widget::RemoveChild(Widget* child) {
  if (child == nullptr || child->GetParent() != this) return;
  // The child leaves the workspace with its subtree: a stale cache of its own would keep
  // queueing its layout at the old workspace after it joins another tree. A workspace's cache
  // names itself and stays.
  if (child->workspace_.Get() != child) child->workspace_.Reset();
  child->SetWorkspaceRecursive(nullptr);
  for (RefPtr<Widget>* link = &first_child_; *link; link = &(*link)->next_sibling_) {
    if (link->Get() != child) continue;
    RefPtr<Widget> hold(child);
    RefPtr<Widget> hold_self(this);  // a child-remove handler may drop this widget
    *link = std::move(child->next_sibling_);
    child->parent_.Reset();
    WidgetEventChildRemove event(this, child);
    DispatchEvent(event);
    InvalidateLayout();
    return;
  }
}

void Widget::SetSlot(WidgetSlotPtr& slot) {
  slot_ = std::move(slot);
  InvalidateLayout();
}

void Widget::SetZOrder(int32_t z_order) {
  if (z_order == z_order_) return;
  z_order_ = z_order;
  RefPtr<Widget> hold(this);
  if (Widget* parent = GetParent()) {
    RefPtr<Widget> parent_hold(parent);
    parent->RemoveChild(this);
    parent->AddChild(this);
  } else if (WidgetManager* manager = GetWidgetManager()) {
    if (manager->RemoveRootWidget(this)) manager->AddRootWidget(this);
  }
  InvalidateLayout();
}

void Widget::RemoveFromHierarchy() {
  RefPtr<Widget> hold(this);
  if (Widget* parent = GetParent()) {
    parent->RemoveChild(this);
  } else if (WidgetManager* manager = GetWidgetManager()) {
    manager->RemoveRootWidget(this);
  }
}

Widget* Widget::GetWorkspace() {
  if (Widget* workspace = workspace_.Get()) return workspace;
  Widget* parent = GetParent();
  if (parent == nullptr) return nullptr;
  Widget* workspace = parent->GetWorkspace();
  workspace_.Set(workspace);
  return workspace;
}

void Widget::SetWorkspaceRecursive(Widget* workspace) {
  WeakPtrTracker* tracker = workspace != nullptr ? workspace->GetWeakRef() : nullptr;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    child->workspace_.SetTracker(tracker);
    child->SetWorkspaceRecursive(workspace);
  }
}

void Widget::SetTooltip(WidgetTooltip* tooltip) {
  WidgetTooltip* old = std::exchange(tooltip_, tooltip);
  if (old != nullptr && old != tooltip) old->Release();
}

// ---- Queries ----

bool Widget::SetVisible(bool visible) {
  const bool was_visible = IsVisible();
  if (visible) {
    flags_ |= WidgetFlags::VISIBLE;
  } else {
    flags_ &= ~static_cast<uint32_t>(WidgetFlags::VISIBLE);
  }
  if (visible != was_visible) InvalidateLayout();
  return was_visible;
}

bool Widget::IsVisibleInHierarchy() const {
  for (const Widget* current = this; current != nullptr; current = current->GetParent()) {
    if (!current->IsVisible()) return false;
  }
  return true;
}

bool Widget::IsEnabledInHierarchy() const {
  for (const Widget* current = this; current != nullptr; current = current->GetParent()) {
    if (!current->IsEnabled()) return false;
  }
  return true;
}

bool Widget::SetEnabled(bool enabled) {
  const bool was_enabled = IsEnabled();
  if (enabled) {
    flags_ &= ~static_cast<uint32_t>(WidgetFlags::DISABLED);
  } else {
    flags_ |= WidgetFlags::DISABLED;
  }
  if (enabled != was_enabled) InvalidateLayout();
  return was_enabled;
}

const Widget* Widget::ClippingSource() const {
  const Widget* current = this;
  while (current != nullptr && (current->flags_ & WidgetFlags::INHERIT_CLIPPING) != 0) {
    current = current->GetParent();
  }
  return current;
}

bool Widget::IsClippingChildren() const {
  const Widget* source = ClippingSource();
  return source != nullptr && (source->flags_ & WidgetFlags::CLIPCHILDREN) != 0;
}

bool Widget::IsDoNotClipRect() const {
  const Widget* source = ClippingSource();
  return source != nullptr && (source->flags_ & WidgetFlags::DO_NOT_CLIP_RECT) != 0;
}

WidgetRect Widget::GetClipRect() const {
  if (IsDoNotClipRect()) return {0.0f, 0.0f, kUnboundedExtent, kUnboundedExtent};
  return screen_rect_;
}

bool Widget::CanFocus() const {
  if ((flags_ & (WidgetFlags::NOFOCUS | WidgetFlags::DISABLED)) != 0) return false;
  const Widget* parent = GetParent();
  if (parent != nullptr && !parent->IsEnabledInHierarchy()) return false;
  return IsFocusableByDefault() && IsVisible() &&
         (parent == nullptr || parent->IsVisibleInHierarchy());
}

void Widget::RequestTooltip(void* argument) {
  for (Widget* current = this; current != nullptr; current = current->GetParent()) {
    if (current->tooltip_ == nullptr) continue;
    if (WidgetManager* manager = GetWidgetManager()) {
      manager->ShowTooltip(current, current->tooltip_, argument);
    }
    return;
  }
}

void Widget::SetRotation(float angle) {
  LogPrintf(ERROR, GUI, "Rotation not supported for this widget");
}

float Widget::GetRotation() const {
  LogPrintf(ERROR, GUI, "Rotation not supported for this widget");
  return 0.0f;
}

void Widget::SetPivot(Vector2 pivot) {
  LogPrintf(ERROR, GUI, "Pivot not supported for this widget");
}

Vector2 Widget::GetPivot() const {
  LogPrintf(ERROR, GUI, "Pivot not supported for this widget");
  return {0.0f, 0.0f};
}

Vector2 Widget::Measure(Vector2 available, uint32_t constraint_flags) {
  return {32.0f, 32.0f};
}

}  // namespace tsr
