/*
 * Builds font records from the configuration at load time and hands them, with the script's
 * command array, to the command drawer on each draw. The array is held through its weak-reference
 * tracker, so it is looked up anew for every draw and a dead one draws nothing. Registration fills
 * the index by which loading finds the font list, so it has to run before a load.
 */
#include "widgets/library/canvas/canvas_widget.h"

#include "config/support/config_variable_table.h"
#include "reflection/containers/base_container.h"
#include "script/instances/weak_ptr.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"
#include "widgets/draw/draw_context.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/ui/font_properties_class.h"

namespace tsr {
namespace {

constexpr uint32_t kShadowColour = 0xFF999999u;

// The record a font list entry or the default starts as.
FontProperties FreshFontRecord() {
  FontProperties record;
  record.style.color = 0xFFFFFFFFu;
  record.style.shadow_color = kShadowColour;
  return record;
}

}  // namespace

CanvasWidget::CanvasWidget() : default_font_(FreshFontRecord()) {}

CanvasWidget::~CanvasWidget() = default;

void CanvasWidget::LoadFromSource(BaseContainer* source) {
  CanvasWidgetBase::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // A null source, or one of another class, leaves the fonts of an earlier load in place.
  if (source_class == nullptr || !source_class->IsA(CanvasWidgetClass::kClassHash)) return;
  // A second load replaces the list.
  fonts_.clear();
  const auto* array = source->GetArray<VariableType::kObjectArray>(CanvasWidgetClass::fonts_index);
  if (array == nullptr) return;
  for (const RefPtr<SharedItem>& item : *array) {
    // An element that is no container still adds a default record, so positions in fonts_, by
    // which text commands choose, stay those of the configured list.
    FontProperties record = FreshFontRecord();
    if (const auto* element = ItemCast<BaseContainer>(item.Get())) {
      ApplyFontProperties(record, element, GetWidgetManager(), record.font_name);
    }
    fonts_.push_back(record);
  }
}

void CanvasWidget::SetDrawCommands(Instance* commands) {
  ManagedInstance* managed = AsManagedInstance(commands);
  commands_ = managed != nullptr ? RefPtr<WeakPtrTracker>(managed->GetWeakRef()) : nullptr;
}

Instance* CanvasWidget::GetDrawCommands() const {
  return commands_ ? GetTrackedInstance(commands_.Get()) : nullptr;
}

void CanvasWidget::DrawContent(WidgetDrawContext& context) {
  Instance* commands = GetDrawCommands();
  if (commands == nullptr) return;
  WidgetManager* manager = GetWidgetManager();
  WidgetFont* default_font = manager != nullptr ? manager->GetDefaultFont() : nullptr;
  // Compared on every draw so that a changed default font, or a missing manager, is picked up,
  // while SetFont runs only on a difference.
  if (default_font_.font != default_font) default_font_.SetFont(default_font);
  drawer_.DrawArray(commands, {&context, GetDrawOrigin(), fonts_, &default_font_});
}

void CanvasWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "FontProperties",
       .editor_kind = "object",
       .object_class = "FontProperties",
       .category = "Canvas",
       .index = &fonts_index},
  };
  RegisterConfigVariables<CanvasWidgetBaseClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
