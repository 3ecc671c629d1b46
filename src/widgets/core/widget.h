#pragma once
// Widget: the node of the retained user-interface tree and the base of every widget kind. A
// parent owns its first child and each child its next sibling (counted references); parent and
// workspace links are weak. Children stand in ascending z-order, equal z-orders in insertion
// order. Widgets without a parent stand in the widget manager's root list.
//
//   RefPtr<Widget> frame(frame_class->CreateWidget());
//   frame->AddChild(button);            // the button gets the frame's default slot
//   frame->FindWidget("Panel.Close");   // a path of child names
//
// Widgets belong to the user-interface thread. Their memory comes from the GlobalAllocator.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "script/instances/instance.h"
#include "system/containers/generic_array.h"
#include "system/containers/listener_list.h"
#include "system/core/base_item.h"
#include "system/core/disable_copy.h"
#include "system/math/math_types.h"
#include "system/strings/dyn_string.h"
#include "widgets/core/widget_flags.h"
#include "widgets/core/widget_weak_ref.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/layout/widget_slot.h"

namespace tsr {

class BaseContainer;
class CallbackTable;
class WidgetClass;
class WidgetDrawContext;
class WidgetTooltip;

// The owning holder of a slot that is handed to a widget: the widget empties it when it takes
// the slot.
using WidgetSlotPtr = std::unique_ptr<WidgetSlot>;

// One direction's navigation rule (WidgetNavigationRuleType) and its target name.
struct WidgetNavigationEntry {
  int32_t rule = 0;
  DynStringBase target;
};

// The rules of the four directions, in the order left, right, up, down.
struct WidgetNavigation {
  WidgetNavigationEntry entries[4];
};

// The colour of a widget: red, green, blue and alpha from 0 to 1.
struct WidgetColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

class Widget : public ManagedNativeInstance,
               public BaseItem,
               public WidgetEventHandler,
               private CDisableCopy {
  TSR_TYPED_ITEM(Widget, BaseItem);

 public:
  // The unbounded clip rectangle's width and height.
  static constexpr float kUnboundedExtent = 3.4028235e38f;
  // GetChildCapacity of containers with any number of children.
  static constexpr int32_t kUnlimitedChildren = 2147483647;

  // Clears every field but the opacity (1). The instance gets the "Widget" script class the
  // bound script context declared (GetWidgetScriptClass); without one it has none.
  Widget();
  ~Widget() override;

  // Bit 1: the memory goes back to the GlobalAllocator; without it the object is only destroyed.
  void Destroy(uint32_t flags);

  // Widgets come from the GlobalAllocator (the engine heap for kinds too large for its blocks).
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  // ---- Main interface (kinds override these) ----
  virtual WidgetRect GetClipRect() const;
  virtual WidgetRect GetChildClipRect() const { return GetClipRect(); }
  // Refuses null, a widget that accepts no more children, and the widget itself or one of its
  // ancestors (which would make a cycle). `slot` is emptied only when the child takes it.
  virtual void AddChild(Widget* child, WidgetSlotPtr& slot);
  void AddChild(Widget* child);
  virtual void RemoveChild(Widget* child);
  virtual void RefreshText() {}
  // Reads the common properties from a widget source.
  virtual void LoadFromSource(BaseContainer* source);
  virtual void SetRotation(float angle);
  virtual float GetRotation() const;
  virtual void SetPivot(Vector2 pivot);
  virtual Vector2 GetPivot() const;
  virtual bool IsFocusableByDefault() const { return false; }
  virtual bool HasOwnRenderTarget() const { return false; }
  virtual bool SizeDependsOnChildren() const { return true; }
  virtual float GetSaturation() const { return 1.0f; }
  virtual bool IsScrollContainer() const { return false; }
  // Scroll containers bring `rect` (pixels) into view; nothing in the base.
  virtual void ScrollIntoView(const WidgetRect& rect) {}
  virtual const char* GetStyleName() const { return ""; }
  // Hands the first tooltip on the chain of this widget and its ancestors to the manager.
  virtual void RequestTooltip(void* argument);
  virtual void SetScreenRect(const WidgetRect& rect) { screen_rect_ = rect; }
  // How many more children the widget accepts; 0 in the base.
  virtual int32_t GetChildCapacity() const { return 0; }
  virtual Vector2 Measure(Vector2 available, uint32_t constraint_flags);
  virtual bool PrepareDraw() { return true; }
  virtual void Draw(WidgetDrawContext* context) {}
  virtual void DrawRenderTarget() {}
  virtual void OnLayoutUpdated() {}
  virtual void OnSetup() {}
  // Detaches every handler, last first.
  virtual void RemoveAllHandlers();
  // The default slot of a new child; none in the base.
  virtual WidgetSlotPtr CreateChildSlot() { return nullptr; }
  // The class hash of the slot kind children must carry; 0 in the base.
  virtual uint32_t GetChildSlotTypeId() const { return 0; }
  virtual void ArrangeChildren() {}
  virtual void RelayoutChild(Widget* child);

  // ---- Handler part ----
  // Routes the event by its type id to the typed operation.
  bool OnEvent(WidgetEvent& event) override;
  // Moves the focus by a controller direction when this widget is its workspace's focus.
  bool OnController(WidgetEventController& event) override;

  // ---- Events and handlers ----
  // Offers the event to the attached handlers (all of them), then to the widget's own
  // operations, then bubbles to the parent. False without a widget manager.
  bool DispatchEvent(WidgetEvent& event);
  void AddHandler(WidgetEventHandler* handler);
  // Removes every entry of the handler; HandlerDeattached once when any went.
  void RemoveHandler(WidgetEventHandler* handler);
  uint32_t GetHandlerCount() const;
  // The attached handler at `index` among those still attached; null past the end.
  WidgetEventHandler* GetHandler(uint32_t index) const {
    WidgetEventHandler* const* found =
        handlers_.FindIf([&index](WidgetEventHandler*) { return index-- == 0; });
    return found != nullptr ? *found : nullptr;
  }
  // The callback handler's table; with `create`, a handler is attached when there is none.
  CallbackTable* GetCallbackTable(bool create);
  // Adds the callbacks of a callback-list property (own, inherited or default) under the id.
  void BindSourceCallback(uint32_t event_id, BaseContainer* source, uint32_t property_index);

  // ---- Tree ----
  Widget* GetParent() const { return parent_.Get(); }
  Widget* GetFirstChild() const { return first_child_.Get(); }
  Widget* GetNextSibling() const { return next_sibling_.Get(); }
  WidgetSlot* GetSlot() const { return slot_.get(); }
  // Takes the slot (the holder is emptied), destroys the old one, invalidates the layout.
  void SetSlot(WidgetSlotPtr& slot);
  int32_t GetZOrder() const { return z_order_; }
  void SetZOrder(int32_t z_order);
  void RemoveFromHierarchy();
  bool AcceptsChildren() const { return GetChildCapacity() > 0; }
  // True when `widget` is this widget or one of its ancestors.
  bool IsSelfOrAncestor(const Widget* widget) const;

  // The root workspace, cached; null when the tree has none.
  Widget* GetWorkspace();
  // Stores the workspace in every descendant (not in this widget).
  void SetWorkspaceRecursive(Widget* workspace);
  // The cached workspace reference itself (a workspace's points at itself).
  WidgetWeakRef& GetWorkspaceRef() { return workspace_; }

  WidgetClass* GetWidgetClass() const { return widget_class_; }
  void SetWidgetClass(WidgetClass* widget_class) { widget_class_ = widget_class; }

  // ---- Searches (names compare exactly; an unnamed widget's name is "") ----
  Widget* FindAnyWidget(const char* name);
  Widget* FindAnyWidgetExcept(const char* name, const Widget* excluded_child);
  Widget* FindWidgetNear(const char* name, const Widget* excluded_child);
  Widget* FindNearestWidget(const char* name);
  Widget* FindAnyWidgetById(int32_t id);
  // A path of names separated by "."; null or "" gives the first child.
  Widget* FindWidget(const char* path);

  // ---- Queries and setters ----
  bool IsVisible() const { return (flags_ & WidgetFlags::VISIBLE) != 0; }
  bool SetVisible(bool visible);
  bool IsVisibleInHierarchy() const;
  bool IsEnabled() const { return (flags_ & WidgetFlags::DISABLED) == 0; }
  bool IsEnabledInHierarchy() const;
  bool SetEnabled(bool enabled);
  bool IsClippingChildren() const;
  bool IsDoNotClipRect() const;
  bool CanFocus() const;

  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t bits) { flags_ |= bits; }
  void ClearFlags(uint32_t bits) { flags_ &= ~bits; }

  const char* GetName() const { return name_.c_str(); }
  void SetName(const char* name) { name_ = name; }
  const WidgetColor& GetColor() const { return color_; }
  void SetColor(const WidgetColor& color) { color_ = color; }
  float GetOpacity() const { return opacity_; }
  // A non-finite opacity is refused.
  void SetOpacity(float opacity) {
    if (std::isfinite(opacity)) opacity_ = opacity;
  }
  int32_t GetUserId() const { return user_id_; }
  void SetUserId(int32_t id) { user_id_ = id; }
  const WidgetRect& GetScreenRect() const { return screen_rect_; }
  Vector2 GetScreenSize() const { return {screen_rect_.width, screen_rect_.height}; }
  WidgetTooltip* GetTooltip() const { return tooltip_; }
  // Takes the tooltip; the old one is released.
  void SetTooltip(WidgetTooltip* tooltip);
  const WidgetNavigation* GetNavigation() const { return navigation_.get(); }
  // The rule of a direction (index 0 left, 1 right, 2 up, 3 down) from the record, or the
  // default (ESCAPE, "") without one or for an index outside 0 to 3.
  const WidgetNavigationEntry& GetNavigation(int32_t index) const;
  // Creates the record (four default rules) when needed; an index outside 0 to 3 is ignored.
  void SetNavigation(int32_t index, int32_t rule, const char* target);
  // The rule for the direction (dx, dy): right, left, up, or down (also for (0, 0)).
  const WidgetNavigationEntry& GetNavigationRule(int32_t dx, int32_t dy) const;
  // The child clip rectangle narrowed by every clipping ancestor's.
  WidgetRect GetVisibleRect() const;

  // ---- Layout pass ----
  // Marks the widget (and the containers sized by it) for a layout pass at its workspace;
  // nothing without a workspace.
  void InvalidateLayout();
  void UpdateLayoutRecursive();
  void Update();
  // Scales the rectangle to pixels; the workspace, or null (nothing done) without one.
  Widget* ApplyDpiScale();
  // Back to reference units; the new width, or 0 (nothing done) without a workspace.
  float RemoveDpiScale();

  // The last reference: children first, then unregistration and a deferred or immediate delete.
  // While an event dispatch runs, the delete waits for the outermost dispatch to end, so the
  // dispatch walks widgets whose memory stays valid without holding counted references.
  void OnLastReference();
  bool IsDying() const { return dying_; }

  // Counts the children that joined a parent anywhere in the process (from 1): whoever keeps
  // what it found in a tree knows when to look again.
  static uint64_t GetTreeGeneration() { return tree_generation_; }

 protected:
  // RefCountObject's last-reference action.
  void Delete() override { OnLastReference(); }

 private:
  friend class WidgetManager;

  // Inserts the child by z-order; false when it is in the list already.
  bool InsertChild(Widget* child);
  // Releases the first child and, iteratively, the sibling chain of children that die with it.
  void ReleaseChildren();
  Widget* FindAnyWidgetIf(const char* name, const Widget* excluded_child);
  // Destroys the widget now, or after the outermost running dispatch.
  void DestroyAfterDispatch();
  static void BeginDispatchScope() { ++dispatch_scopes_; }
  static void EndDispatchScope() {
    if (--dispatch_scopes_ == 0) DestroyDoomedWidgets();
  }
  static void DestroyDoomedWidgets();

  // Dispatches running on the user-interface thread.
  static uint32_t dispatch_scopes_;
  static uint64_t tree_generation_;
  // The nearest widget on the chain that does not inherit clipping; null when the chain ends.
  const Widget* ClippingSource() const;

  WidgetWeakRef workspace_;
  WidgetClass* widget_class_ = nullptr;
  WidgetWeakRef parent_;
  RefPtr<Widget> first_child_;
  RefPtr<Widget> next_sibling_;
  WidgetSlotPtr slot_;
  DynStringBase name_;
  uint32_t flags_ = 0;
  int32_t z_order_ = 0;
  WidgetColor color_;
  float opacity_ = 1.0f;
  int32_t user_id_ = 0;
  WidgetRect screen_rect_;
  WidgetTooltip* tooltip_ = nullptr;
  std::unique_ptr<WidgetNavigation> navigation_;
  // Attached handlers in attachment order; a handler attached twice has two entries.
  ListenerList<WidgetEventHandler*, ListenerRepeats::kAllowed> handlers_;
  // The callback handler GetCallbackTable made, while it is attached: the widget owns it, so
  // its death detaches (and so destroys) it. Other handlers belong to whoever attached them.
  WidgetEventHandler* own_callback_handler_ = nullptr;
  // One entry per attachment of a handler that holds a reference for it (a scripted handler):
  // such a handler lives at least as long as the entry, so the widget's death can give it back.
  GenericArray<WidgetEventHandler*> held_handlers_;
  // Takes the handler's entries (the first, or every one) out of held_handlers_; how many went.
  uint32_t ForgetHeldHandler(WidgetEventHandler* handler, bool every_entry);
  // Set when the last reference went: the widget only waits for its memory to be freed.
  bool dying_ = false;
};

Widget* WidgetWeakRef::Get() const {
  WeakPtrTracker* tracker = tracker_.Get();
  if (tracker == nullptr || tracker->target == nullptr) return nullptr;
  return static_cast<Widget*>(ManagedInstance::FromWeakBase(tracker->target));
}

}  // namespace tsr
