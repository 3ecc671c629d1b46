/*
 * Declares the properties of the container slots as static tables, each row carrying the address
 * of the class static by which the slots later read that value. Box and grid slots extend the
 * alignable declarations and then change the inherited alignment defaults to stretch, which can
 * only happen once registration has put those declarations in place. Uniform grid and wrap slots
 * extend the plain slot class and list all they need themselves.
 */
#include "widgets/library/layout/layout_slot_classes.h"

#include "config/support/config_variable_table.h"
#include "reflection/values/value_text.h"
#include "reflection/variables/variable_type.h"

namespace tsr {
namespace {

const ParmEnumInteger kSizeModeOptions[] = {{"Auto", 0}, {"Fill", 1}, {}};
// The numbers, not the positions, are the alignment values: Right is listed second but is 2, and
// Center third but is 1.
const ParmEnumInteger kHorizontalOptions[] = {
    {"Left", 0}, {"Right", 2}, {"Center", 1}, {"Stretch", 3}, {}};
const ParmEnumInteger kVerticalOptions[] = {
    {"Top", 0}, {"Bottom", 2}, {"Center", 1}, {"Stretch", 3}, {}};

// Box layouts and grids stretch a child over its cell unless its slot says otherwise.
void StretchByDefault(BaseClass& descriptor) {
  // These indices belong to AlignableSlotClass but are applied to a derived descriptor, which
  // relies on inherited declarations keeping their positions.
  ChangeInheritedDefault(descriptor, AlignableSlotClass::horizontal_align_index, "3");
  ChangeInheritedDefault(descriptor, AlignableSlotClass::vertical_align_index, "3");
}

}  // namespace

// Changing the text alone would leave the parsed default at its old value, so that value is
// released and parsed again from the new text. The parse must come last. An index past the
// declarations changes nothing.
void ChangeInheritedDefault(BaseClass& descriptor, uint32_t index, const char* default_text) {
  if (index >= descriptor.GetVariableCount()) return;
  VariableDecl& decl = descriptor.GetVariable(index);
  decl.default_text = default_text;
  decl.ReleaseDefaultValue();
  ParseVariableDefault(decl);
}

void LayoutSlotClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "SizeMode",
       .default_text = "0",
       .editor_kind = "combobox",
       .options = kSizeModeOptions,
       .index = &size_mode_index},
      {.type = VariableType::kScalar,
       .name = "FillWeight",
       .default_text = "1.0",
       .editor_kind = "editbox",
       .index = &fill_weight_index},
  };
  // False when the parent has this same type key. The alignment defaults are then left as
  // inherited, so whatever such a parent has set is not overwritten with stretch.
  const bool own_declarations = parent == nullptr || parent->GetTypeKey() != GetTypeKey();
  RegisterConfigVariables<AlignableSlotClass>(*this, registry, parent, kRows, &FindObjectClass);
  if (own_declarations) StretchByDefault(*this);
}

void GridWidgetSlotClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The upper end of both span ranges equals kMaxGridSpan, where the grid solver caps a span, so
  // the two should change together. Row and Column declare no range.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Row",
       .default_text = "0",
       .editor_kind = "spinbox",
       .index = &row_index},
      {.type = VariableType::kInteger,
       .name = "Column",
       .default_text = "0",
       .editor_kind = "spinbox",
       .index = &column_index},
      {.type = VariableType::kInteger,
       .name = "RowSpan",
       .default_text = "1",
       .editor_kind = "spinbox",
       .range_text = "1 1000000",
       .index = &row_span_index},
      {.type = VariableType::kInteger,
       .name = "ColumnSpan",
       .default_text = "1",
       .editor_kind = "spinbox",
       .range_text = "1 1000000",
       .index = &column_span_index},
  };
  // As for LayoutSlotClass, stretch is applied only where the parent is of another type or absent.
  const bool own_declarations = parent == nullptr || parent->GetTypeKey() != GetTypeKey();
  RegisterConfigVariables<AlignableSlotClass>(*this, registry, parent, kRows, &FindObjectClass);
  if (own_declarations) StretchByDefault(*this);
}

// The alignments are declared here with default 3, in index statics separate from those of
// AlignableSlotClass. No inherited default needs changing, so there is no parent test.
void UniformGridWidgetSlotClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "HorizontalAlign",
       .default_text = "3",
       .editor_kind = "combobox",
       .options = kHorizontalOptions,
       .index = &horizontal_align_index},
      {.type = VariableType::kInteger,
       .name = "VerticalAlign",
       .default_text = "3",
       .editor_kind = "combobox",
       .options = kVerticalOptions,
       .index = &vertical_align_index},
      {.type = VariableType::kInteger,
       .name = "Row",
       .default_text = "0",
       .editor_kind = "spinbox",
       .index = &row_index},
      {.type = VariableType::kInteger,
       .name = "Column",
       .default_text = "0",
       .editor_kind = "spinbox",
       .index = &column_index},
  };
  RegisterConfigVariables<WidgetSlotClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// The four numbers are read back as one vector by WrapLayoutWidgetSlot::LoadFromSource.
void WrapLayoutWidgetSlotClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector4,
       .name = "Padding",
       .default_text = "0 0 0 0",
       .editor_kind = "widgetOffset",
       .index = &padding_index},
  };
  RegisterConfigVariables<WidgetSlotClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
