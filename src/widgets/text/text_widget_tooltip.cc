/*
 * Shows a short text in a small panel beside the mouse, building the panel on first use and
 * keeping it for later showings. The class object copies the text out of a container into a
 * tooltip; on Show the tooltip asks the class for a panel, turns the mouse position into layout
 * units and lets ShowIn fill, size and place it. The panel's first child has to be the text
 * widget, since that is how it is found again. Hiding only tells the workspace to stop showing the
 * panel, which stays a child until the tooltip is destroyed.
 */
#include "widgets/text/text_widget_tooltip.h"

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/layout/panel_widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

// Tooltips stand above whatever else the workspace shows.
static constexpr int32_t kTooltipZOrder = 1000000;

// The class is kept as a plain pointer and used again at the first Show, so it must live at least
// that long. A null text counts as empty.
TextWidgetTooltip::TextWidgetTooltip(TextWidgetTooltipClass* tooltip_class, const char* text)
    : class_(tooltip_class), text_(text != nullptr ? text : "") {}

TextWidgetTooltip::~TextWidgetTooltip() {
  // A tooltip dies with its widget; its text widget goes with it.
  if (tooltip_widget_) {
    // Hide finds the workspace through the panel, so it has to run while the panel is still in the
    // hierarchy.
    Hide();
    tooltip_widget_->RemoveFromHierarchy();
  }
}

// Relies on CreateTooltipWidget putting the text into a panel that has no other child before it.
TextWidget* TextWidgetTooltip::GetTextWidget() const {
  return tooltip_widget_ ? ItemCast<TextWidget>(tooltip_widget_->GetFirstChild()) : nullptr;
}

void TextWidgetTooltip::Show(Widget* widget, void* argument) {
  WidgetManager* manager = GetWidgetManager();
  auto* workspace = widget != nullptr ? ItemCast<WorkspaceWidget>(widget->GetWorkspace()) : nullptr;
  if (manager == nullptr || workspace == nullptr) return;
  // A failed creation leaves the pointer null, so ShowIn shows nothing and the next Show tries
  // again.
  if (!tooltip_widget_ && class_ != nullptr) {
    tooltip_widget_ = RefPtr<Widget>(class_->CreateTooltipWidget(manager));
  }
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  manager->GetMousePos(&mouse_x, &mouse_y);
  // The mouse is divided by the scale to get layout units: at x 400 and scale 2 the box starts at
  // 400 / 2 + 16 = 216. A scale of zero or less counts as 1, which avoids dividing by zero.
  const float scale = workspace->GetDpiScale() > 0.0f ? workspace->GetDpiScale() : 1.0f;
  ShowIn(workspace, tooltip_widget_.Get(),
         {static_cast<float>(mouse_x) / scale + kCursorOffset,
          static_cast<float>(mouse_y) / scale + kCursorOffset});
}

void TextWidgetTooltip::ShowIn(WorkspaceWidget* workspace, Widget* panel, Vector2 position) {
  if (workspace == nullptr || panel == nullptr || !panel->IsA(PanelWidget::kClassHash)) return;
  // Adding the panel runs child-add handlers, which may release either widget.
  RefPtr<Widget> hold_panel(panel);
  RefPtr<TextWidget> text(ItemCast<TextWidget>(panel->GetFirstChild()));
  // An empty text returns before the workspace is touched, so whatever it shows stays as it is.
  if (!text || text_.c_str()[0] == '\0') return;
  // The text is set before it is measured, as the size comes from the widget's current lines.
  text->SetText(text_.c_str());
  const Vector2 text_size = text->GetTextSize();
  // Leaves a margin of 2 on each side: a text of 100 x 20 gives a panel of 104 x 24, and the
  // offsets below become 2, 2, -102 and -22.
  const Vector2 size{text_size.x + 4.0f, text_size.y + 4.0f};
  text->InvalidateLayout();
  if (auto* text_slot = dynamic_cast<FrameWidgetSlot*>(text->GetSlot())) {
    text_slot->SetOffsets(2.0f, 2.0f, -2.0f - text_size.x, -2.0f - text_size.y);
  }
  // Clamping uses the padded panel size, not the text size, so the margin stays inside too.
  const Vector2 moved = ClampPosToWorkspace(workspace, position, size);
  // A panel kept from an earlier showing is already a child and must not be added twice.
  if (panel->GetParent() != workspace) {
    WidgetSlotPtr slot(new FrameWidgetSlot(moved.x, moved.y, size.x, size.y));
    workspace->AddChild(panel, slot);
  }
  workspace->ShowTooltip(panel);
  panel->InvalidateLayout();
  // The slot is fetched again because a reused panel skips the branch above and still has its
  // previous rectangle. Slots of another kind are left alone.
  if (auto* slot = dynamic_cast<FrameWidgetSlot*>(panel->GetSlot())) {
    slot->SetRect(moved.x, moved.y, size.x, size.y);
  }
}

// The panel and its text are kept, so the next Show only fills and moves them.
void TextWidgetTooltip::Hide() {
  Widget* shown = tooltip_widget_.Get();
  if (shown == nullptr) return;
  // Another tooltip shown since is not this one's to hide.
  auto* workspace = ItemCast<WorkspaceWidget>(shown->GetWorkspace());
  if (workspace != nullptr && workspace->GetShownTooltip() == shown)
    workspace->ShowTooltip(nullptr);
}

void TextWidgetTooltipClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Text",
       .default_text = "",
       .editor_kind = "editbox",
       .description = "Tooltip text",
       .index = &text_index},
  };
  RegisterConfigVariables<WidgetTooltipClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// An index still at kNotFound means the variable was never registered; the tooltip then gets an
// empty text instead of a read with a bad index.
WidgetTooltip* TextWidgetTooltipClass::CreateTooltip(BaseContainer* container) {
  const char* text = container != nullptr && text_index != kNotFound
                         ? container->GetValue<VariableType::kString>(text_index)
                         : "";
  return new TextWidgetTooltip(this, text);
}

// The result is a plain pointer and the local reference ends on return, so a caller that keeps the
// panel takes its own reference, as Show does.
Widget* TextWidgetTooltipClass::CreateTooltipWidget(WidgetManager* manager) {
  if (manager == nullptr) return nullptr;
  const WidgetColor panel_colour{10.0f / 255.0f, 10.0f / 255.0f, 10.0f / 255.0f, 1.0f};
  // Hidden until shown; the manager's root list holds it until it joins a workspace.
  RefPtr<Widget> made =
      manager->CreateWidget(PanelWidget::kClassHash, nullptr, nullptr, WidgetFlags::IGNORE_CURSOR,
                            &panel_colour, kTooltipZOrder);
  auto* panel = ItemCast<PanelWidget>(made.Get());
  if (panel == nullptr) return nullptr;
  panel->SetName("Text tooltip panel");
  panel->ApplyDefaultStyle();
  const WidgetColor text_colour{238.0f / 255.0f, 238.0f / 255.0f, 238.0f / 255.0f, 1.0f};
  // The 128 x 32 slot is only a starting size; ShowIn replaces its offsets from the measured text.
  WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, 128.0f, 32.0f));
  RefPtr<TextWidget> text = CreateTextWidget(
      *manager, panel, &slot, WidgetFlags::VISIBLE | WidgetFlags::IGNORE_CURSOR, &text_colour, 0);
  // The panel is returned even when no text widget was made; ShowIn then finds no text child and
  // shows nothing.
  if (text) text->SetFont(nullptr, ResourceName());  // the default font
  return panel;
}

}  // namespace tsr
