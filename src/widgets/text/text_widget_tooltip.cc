#include "widgets/text/text_widget_tooltip.h"

#include "config/support/config_variable_table.h"
#include "reflection/base_container.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

// Tooltips stand above whatever else the workspace shows.
static constexpr int32_t kTooltipZOrder = 1000000;

TextWidgetTooltip::TextWidgetTooltip(TextWidgetTooltipClass* tooltip_class, const char* text)
    : class_(tooltip_class), text_(text != nullptr ? text : "") {}

TextWidgetTooltip::~TextWidgetTooltip() {
  // A tooltip dies with its widget; its text widget goes with it.
  if (tooltip_widget_) {
    Hide();
    tooltip_widget_->RemoveFromHierarchy();
  }
}

TextWidget* TextWidgetTooltip::GetTooltipWidget() const {
  return ItemCast<TextWidget>(tooltip_widget_.Get());
}

void TextWidgetTooltip::Show(Widget* widget, void* argument) {
  WidgetManager* manager = GetWidgetManager();
  auto* workspace = widget != nullptr ? ItemCast<WorkspaceWidget>(widget->GetWorkspace()) : nullptr;
  if (manager == nullptr || workspace == nullptr) return;
  if (!tooltip_widget_ && class_ != nullptr) {
    tooltip_widget_ = RefPtr<Widget>(class_->CreateTooltipWidget(manager));
  }
  TextWidget* text = GetTooltipWidget();
  if (text == nullptr) return;
  text->SetText(text_.c_str());
  const Vector2 size = text->Measure(Vector2{0.0f, 0.0f}, 0);

  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  manager->GetMousePos(&mouse_x, &mouse_y);
  const float scale = workspace->GetDpiScale() > 0.0f ? workspace->GetDpiScale() : 1.0f;
  const Vector2 mouse{static_cast<float>(mouse_x) / scale + kCursorOffset,
                      static_cast<float>(mouse_y) / scale + kCursorOffset};
  const Vector2 position = ClampPosToWorkspace(workspace, mouse, size);

  workspace->ShowTooltip(nullptr);
  WidgetSlotPtr slot(new FrameWidgetSlot(position.x, position.y, size.x, size.y));
  if (text->GetParent() != workspace) {
    workspace->AddChild(text, slot);
  } else {
    text->SetSlot(slot);
  }
  workspace->ShowTooltip(text);
}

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

WidgetTooltip* TextWidgetTooltipClass::CreateTooltip(BaseContainer* container) {
  const char* text = container != nullptr && text_index != kNotFound
                         ? container->GetValue<VariableType::kString>(text_index)
                         : "";
  return new TextWidgetTooltip(this, text);
}

Widget* TextWidgetTooltipClass::CreateTooltipWidget(WidgetManager* manager) {
  if (manager == nullptr) return nullptr;
  // Hidden until shown; the manager's root list holds it until it joins a workspace.
  RefPtr<TextWidget> made = CreateTextWidget(*manager, nullptr, nullptr, WidgetFlags::IGNORE_CURSOR,
                                             nullptr, kTooltipZOrder);
  return made.Get();
}

}  // namespace tsr
