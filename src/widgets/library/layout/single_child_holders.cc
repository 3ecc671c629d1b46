/*
 * Gives a holder's whole rectangle to its one child, aligned and padded by the child's slot, and
 * separately keeps a count of live menu widgets in the engine. Measuring adds the same slot
 * padding that placing uses. SocketWidget treats a hidden child as absent, while UserWidget
 * measures and places it regardless of visibility. The count depends on OnSetup and
 * RemoveAllHandlers being paired through counted_.
 */
#include "widgets/library/layout/single_child_holders.h"

#include "system/core/engine.h"
#include "system/log/log.h"
#include "widgets/library/layout/scale_widget.h"
#include "widgets/slots/slot_source.h"
#include "widgets/slots/widget_slot_class.h"

namespace tsr {
namespace {

// Padding is added on top of what the child reports: a child 40 wide with 5 on both sides makes
// the holder ask for 50.
Vector2 MeasurePadded(Widget* child, Vector2 available, uint32_t constraint_flags) {
  const Vector2 measured = child->Measure(available, constraint_flags);
  const WidgetPadding& padding = SingleChildSlotOf(child).GetPadding();
  return {measured.x + padding.left + padding.right, measured.y + padding.top + padding.bottom};
}

void PlaceOnlyChild(Widget* holder, Widget* child, const char* message) {
  // A second child is an error but does not stop the layout: the first is still placed and the
  // rest are left as they were.
  if (child->GetNextSibling() != nullptr) LogPrintf(ERROR, GUI, "%s", message);
  const AlignableSlot& slot = SingleChildSlotOf(child);
  child->SetScreenRect(AlignChildRect(holder->GetScreenRect(), slot.GetPadding(),
                                      slot.GetHorizontalAlign(), slot.GetVerticalAlign(), child,
                                      nullptr, nullptr));
}

}  // namespace

Vector2 SocketWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Widget* child = GetFirstChild();
  if (child == nullptr || !child->IsVisible()) return Widget::Measure(available, constraint_flags);
  return MeasurePadded(child, available, constraint_flags);
}

void SocketWidget::ArrangeChildren() {
  Widget* child = GetFirstChild();
  if (child == nullptr || !child->IsVisible()) return;
  PlaceOnlyChild(this, child, "SocketWidget must have only one child");
}

Vector2 UserWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Widget* child = GetFirstChild();
  if (child == nullptr) return Widget::Measure(available, constraint_flags);
  return MeasurePadded(child, available, constraint_flags);
}

void UserWidget::ArrangeChildren() {
  Widget* child = GetFirstChild();
  if (child == nullptr) return;
  PlaceOnlyChild(this, child, "UserWidget must have only one child");
}

void DiagMenuWidget::OnSetup() {
  Widget::OnSetup();
  Engine* engine = Engine::Get();
  // counted_ makes repeated setup count once. Without an engine the flag stays false, so a later
  // setup can still be counted.
  if (engine == nullptr || counted_) return;
  ++engine->diag_menu_widget_count;
  counted_ = true;
}

void DiagMenuWidget::RemoveAllHandlers() {
  Widget::RemoveAllHandlers();
  Engine* engine = Engine::Get();
  // Only a widget that was counted is taken off, so repeated calls cannot lower the total twice.
  // Clearing the flag lets a later setup count it again.
  if (engine == nullptr || !counted_) return;
  --engine->diag_menu_widget_count;
  counted_ = false;
}

template <class Kind>
void SingleChildHolderClass<Kind>::CreateSlotSource(RefPtr<BaseContainer>& out,
                                                    const Vector2* position) {
  CreateSlotSourceOfClass<AlignableSlotClass>(out);
}

// The member template is defined in this source file, so other files can link against it only for
// the kinds instantiated here. A new holder kind needs its own line.
template class SingleChildHolderClass<SocketWidget>;
template class SingleChildHolderClass<UserWidget>;

}  // namespace tsr
