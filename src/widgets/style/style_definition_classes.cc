/*
 * Declares the variables of the four nested style definition classes. The nesting is tied together
 * by class names given as text: WSWidget lists WSStyle, which lists WSState, which lists WSItem.
 * Registration fills the static index members, and StyledWidgetClass reads the containers through
 * them, so the classes must be registered before styles are loaded.
 */
#include "widgets/style/style_definition_classes.h"

#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_table.h"

namespace tsr {

namespace {

// Each class passes its own name_index, because the position of "Name" is recorded separately for
// each class.
constexpr VariableRow NameRow(uint32_t* index) {
  return {.type = VariableType::kString, .name = "Name", .editor_kind = "editbox", .index = index};
}

// The object_class text must match the registered name of the element class, without "Class" at
// its end: "WSItem" for WSItemClass.
constexpr VariableRow ObjectArrayRow(const char* name, const char* object_class, uint32_t* index) {
  return {.type = VariableType::kObjectArray,
          .name = name,
          .editor_kind = "object",
          .object_class = object_class,
          .index = index};
}

constexpr VariableRow ResourceRow(const char* name, const char* range, uint32_t* index) {
  return {.type = VariableType::kResourceName,
          .name = name,
          .editor_kind = "resourcePickerSimple",
          .range_text = range,
          .index = index};
}

}  // namespace

void WSItemClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The table is built on the first call and reused by later ones, which is sound because the rows
  // point at static members.
  static const VariableRow kRows[] = {
      NameRow(&name_index),
      {.type = VariableType::kString,
       .name = "Image",
       .editor_kind = "editbox",
       .index = &image_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void WSStateClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const VariableRow kRows[] = {
      NameRow(&name_index),
      ObjectArrayRow("Items", "WSItem", &items_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void WSStyleClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const VariableRow kRows[] = {
      NameRow(&name_index),
      ResourceRow("Font", "fnt", &font_index),
      ResourceRow("ImageSet", "imageset", &image_set_index),
      ObjectArrayRow("States", "WSState", &states_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void WSWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const VariableRow kRows[] = {
      NameRow(&name_index),
      ObjectArrayRow("Styles", "WSStyle", &styles_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

RefPtr<BaseContainer> WSWidgetClass::LoadAncestor(ContainerSerializeInput& adapter,
                                                  const ResourceName& name) const {
  // Neither argument is read, so nothing is consumed from the adapter.
  return nullptr;
}

}  // namespace tsr
