/*
 * Declares the properties that widget classes have in common and answers basic questions about a
 * widget kind. RegisterVariables feeds rows to DeclareRow in a fixed sequence: the leading table,
 * the navigation pairs, then the event callbacks. DeclareRow opens the editor category, registers
 * the variable and stores its index in a static member of WidgetClass. Those statics are shared by
 * the widget classes and written again at each declaration, so the common rows must get the same
 * positions in each class. The current category is shared state too, and is reset to -1 at the
 * end.
 */
#include "widgets/classes/widget_class.h"

#include <cstring>

#include "reflection/containers/base_container.h"
#include "system/resources/resource_name.h"
#include "widgets/classes/widget_source.h"
#include "widgets/core/widget.h"
#include "widgets/events/widget_event.h"

namespace tsr {

// Runs parallel to kEventTypeIds and event_indices: position 7 is "OnKeyDown" here and the KeyDown
// event's hash there. A new event needs its row at the same position in both tables and a larger
// kEventPropertyCount; with too few initializers the rest would silently be null names or zero
// ids.
const char* const WidgetClass::kEventPropertyNames[kEventPropertyCount] = {
    "OnMouseEnter",
    "OnMouseLeave",
    "OnMouseMove",
    "OnMouseButtonDown",
    "OnMouseButtonUp",
    "OnMouseWheel",
    "OnMouseDoubleClick",
    "OnKeyDown",
    "OnKeyUp",
    "OnKeyPress",
    "OnController",
    "OnDrag",
    "OnDrop",
    "OnDropReceived",
    "OnDragging",
    "OnDraggingOver",
    "OnResize",
    "OnChildAdd",
    "OnChildRemove",
    "OnUpdate",
    "OnModalResult",
    "OnModalClickOut",
    "OnFocus",
    "OnFocusLost",
};

// Must keep the order of kEventPropertyNames, since nothing but the position ties an id to its
// name.
const uint32_t WidgetClass::kEventTypeIds[kEventPropertyCount] = {
    WidgetEventMouseEnter::kClassHash,
    WidgetEventMouseLeave::kClassHash,
    WidgetEventMouseMove::kClassHash,
    WidgetEventMouseButtonDown::kClassHash,
    WidgetEventMouseButtonUp::kClassHash,
    WidgetEventMouseWheel::kClassHash,
    WidgetEventMouseDoubleClick::kClassHash,
    WidgetEventKeyDown::kClassHash,
    WidgetEventKeyUp::kClassHash,
    WidgetEventKeyPress::kClassHash,
    WidgetEventController::kClassHash,
    WidgetEventDrag::kClassHash,
    WidgetEventDrop::kClassHash,
    WidgetEventDropReceived::kClassHash,
    WidgetEventDragging::kClassHash,
    WidgetEventDraggingOver::kClassHash,
    WidgetEventResize::kClassHash,
    WidgetEventChildAdd::kClassHash,
    WidgetEventChildRemove::kClassHash,
    WidgetEventUpdate::kClassHash,
    WidgetEventModalResult::kClassHash,
    WidgetEventModalClickOut::kClassHash,
    WidgetEventFocus::kClassHash,
    WidgetEventFocusLost::kClassHash,
};

namespace {

// The values match WidgetClipping, and the default text "0" of the "Clipping" row therefore means
// Inherit. The list is passed as a bare pointer without a count, so the empty last element marks
// its end.
const ParmEnumInteger kClippingOptions[] = {
    {"Inherit", 0}, {"True", 1}, {"False", 2}, {"Ancestor", 3}, {}};
// Shared by the four direction rules, whose default "0" is Escape. It ends with an empty element
// as well.
const ParmEnumInteger kRuleOptions[] = {
    {"Escape", 0}, {"Stop", 1}, {"Wrap", 2}, {"Explicit", 3}, {}};

// An editor group. DeclareRow compares groups by address, so rows of one group must point to the
// same constant.
struct Category {
  const char* name;
  int32_t sort_order;
};

// The sort orders rise from -100 to -20 in the sequence in which the rows open these groups.
constexpr Category kTransform = {"Transform", -100};
constexpr Category kBehavior = {"Behavior", -80};
constexpr Category kAppearance = {"Appearance", -60};
constexpr Category kScript = {"Script", -40};
constexpr Category kNavigation = {"Navigation", -30};
constexpr Category kEvents = {"Events", -20};

// One row of the property tables: the arguments of a variable declaration, plus what DeclareRow
// needs around it. Null stands for a part the row does not have, such as default text, options or
// a category.
struct CommonProperty {
  VariableType type;
  const char* name;
  const char* default_text;
  const char* editor_kind;
  const char* range_text;
  uint8_t decimals;
  const char* description;
  const ParmEnumInteger* options;
  // The name of the class that an object or object array property holds; DeclareRow looks it up in
  // the registry. Null for plain values.
  const char* object_class;
  // Null leaves the row outside the categories, as with "Prefab" and "Name".
  const Category* category;
  // Where the registered index is stored; DeclareRow writes through it without a null test, so a
  // row must supply it.
  uint32_t* index;
};

// The rows before the navigation and event properties.
const CommonProperty kLeadingRows[] = {
    {VariableType::kResourceName, "Prefab", nullptr, "", nullptr, 0, nullptr, nullptr, nullptr,
     nullptr, &WidgetClass::prefab_index},
    {VariableType::kString, "Name", nullptr, "", nullptr, 0, nullptr, nullptr, nullptr, nullptr,
     &WidgetClass::name_index},
    {VariableType::kObject, "Slot", nullptr, "object", nullptr, 0, nullptr, nullptr, "WidgetSlot",
     &kTransform, &WidgetClass::slot_index},
    {VariableType::kInteger, "Z Order", "0", "editbox", nullptr, 0,
     "Sort order, higher number is more in front", nullptr, nullptr, &kTransform,
     &WidgetClass::z_order_index},
    {VariableType::kBoolean, "Is Enabled", "1", "checkbox", nullptr, 0,
     "Enables this widget and its descendants", nullptr, nullptr, &kBehavior,
     &WidgetClass::is_enabled_index},
    {VariableType::kBoolean, "Is Visible", "1", "checkbox", nullptr, 0,
     "Sets visibility for this widget and its descendants", nullptr, nullptr, &kBehavior,
     &WidgetClass::is_visible_index},
    {VariableType::kBoolean, "IsPixelPerfect", "1", "checkbox", nullptr, 0,
     "Widget position & size is rounded to be aligned on exact pixel", nullptr, nullptr, &kBehavior,
     &WidgetClass::is_pixel_perfect_index},
    {VariableType::kScalar, "Opacity", "1", "slider", "0 1 0.01", 3,
     "Opacity of this widget and all its descendants", nullptr, nullptr, &kBehavior,
     &WidgetClass::opacity_index},
    {VariableType::kInteger, "Clipping", "0", "combobox", nullptr, 0, "Clip children",
     kClippingOptions, nullptr, &kBehavior, &WidgetClass::clipping_index},
    {VariableType::kObject, "Tooltip", nullptr, "object", nullptr, 0, nullptr, nullptr,
     "WidgetTooltip", &kBehavior, &WidgetClass::tooltip_index},
    {VariableType::kBoolean, "Ignore Cursor", "1", "checkbox", nullptr, 0, "Ignore mouse cursor",
     nullptr, nullptr, &kBehavior, &WidgetClass::ignore_cursor_index},
    {VariableType::kColor, "Color", "1 1 1 1", "colorPicker", nullptr, 3, "Color", nullptr, nullptr,
     &kAppearance, &WidgetClass::color_index},
    {VariableType::kBoolean, "Inherit Color", "0", "checkbox", nullptr, 0,
     "Inherits color from parent", nullptr, nullptr, &kAppearance,
     &WidgetClass::inherit_color_index},
    {VariableType::kObjectArray, "components", nullptr, "object", nullptr, 0,
     "Widget components array", nullptr, "WidgetComponent", &kScript,
     &WidgetClass::components_index},
};

// Left, right, up, down.
const char* const kRuleNames[4] = {"Left rule", "Right rule", "Up rule", "Down rule"};
// This and the next two tables follow the order of kRuleNames; one loop index reads them together
// with rule_indices and target_indices.
const char* const kRuleTexts[4] = {
    "How to behave when left is pressed", "How to behave when right is pressed",
    "How to behave when up is pressed", "How to behave when down is pressed"};
const char* const kTargetNames[4] = {"Left target", "Right target", "Up target", "Down target"};
const char* const kTargetTexts[4] = {
    "Where to go when left is pressed", "Where to go when right is pressed",
    "Where to go when up is pressed", "Where to go when down is pressed"};

}  // namespace

// Opens the row's category when it differs from the current group, declares the row and
// resolves its object class.
static void DeclareRow(WidgetClass& descriptor, ClassRegistry* registry, const CommonProperty& row,
                       const Category*& group,
                       BaseClass* (*find_class)(ClassRegistry*, const char*)) {
  // Consecutive rows of a category share one opening. "Prefab" and "Name" open nothing, "Slot"
  // opens Transform, and "Is Enabled" closes that and opens Behavior. Rows of one category should
  // stay together, or it would be opened a second time.
  if (row.category != group) {
    if (group != nullptr) VariableCategories::SetCurrentCategory(-1);
    if (row.category != nullptr)
      descriptor.SetCategory(row.category->name, row.category->sort_order);
    group = row.category;
  }
  VariableDecl decl;
  decl.ConstructIntEnum(row.type, row.name, row.decimals, row.default_text, row.editor_kind,
                        row.range_text, row.description, row.options, 0);
  const uint32_t index = descriptor.RegisterVariable(decl);
  *row.index = index;
  // The class is set on the stored variable, not on `decl`, so the row has to be registered first.
  if (row.object_class != nullptr) {
    descriptor.GetVariable(index).object_class = find_class(registry, row.object_class);
  }
}

// The declaration order is part of the contract. The 14 leading rows take places 0 to 13, the
// navigation rows 14 to 21 and the events 22 to 45, counted within this function, which makes the
// 46 of kCommonPropertyCount. A row added here needs that constant raised.
void WidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    // On this return nothing is declared, and the static indices keep the values of an earlier
    // declaration.
    if (InheritVariables(parent)) return;
  } else {
    // Leaves whatever category was current before, so that "Prefab" and "Name" do not land in it.
    VariableCategories::SetCurrentCategory(-1);
  }
  // Null means that no category has been opened by this call yet; DeclareRow updates it from row
  // to row.
  const Category* group = nullptr;
  for (const CommonProperty& row : kLeadingRows) {
    DeclareRow(*this, registry, row, group, &FindObjectClass);
  }
  // Rule and target alternate for each direction: Left rule, Left target, Right rule, Right target
  // and so on. Two separate loops would give the properties other indices.
  for (uint32_t i = 0; i < 4; ++i) {
    // The row is a local that serves one DeclareRow call; its texts, options, category and index
    // slot are static and outlive it.
    const CommonProperty rule = {
        VariableType::kInteger, kRuleNames[i], "0",     "combobox",   nullptr,         0,
        kRuleTexts[i],          kRuleOptions,  nullptr, &kNavigation, &rule_indices[i]};
    const CommonProperty target = {
        VariableType::kString, kTargetNames[i], "",      "editbox",    nullptr,           0,
        kTargetTexts[i],       kRuleOptions,    nullptr, &kNavigation, &target_indices[i]};
    DeclareRow(*this, registry, rule, group, &FindObjectClass);
    DeclareRow(*this, registry, target, group, &FindObjectClass);
  }
  // Event rows differ in name and index slot alone; each holds an array of "Callback" objects and
  // has no default.
  for (uint32_t i = 0; i < kEventPropertyCount; ++i) {
    const CommonProperty event = {VariableType::kObjectArray,
                                  kEventPropertyNames[i],
                                  nullptr,
                                  "callback",
                                  nullptr,
                                  0,
                                  nullptr,
                                  nullptr,
                                  "Callback",
                                  &kEvents,
                                  &event_indices[i]};
    DeclareRow(*this, registry, event, group, &FindObjectClass);
  }
  // Closes Events, so that variables a derived class registers next do not fall into it.
  VariableCategories::SetCurrentCategory(-1);
}

bool WidgetClass::ShouldWriteInheritance(const BaseContainer* container) const {
  // A missing container and one without an ancestor both end as false; the ancestor's name is read
  // after that test.
  const BaseContainer* ancestor = container != nullptr ? container->GetAncestor() : nullptr;
  return ancestor != nullptr && IsResourceNameSet(ancestor->GetName());
}

RefPtr<BaseContainer> WidgetClass::CreateContainer(const ResourceName& name) {
  // The RefPtr takes hold of the new source at once, before its name is set, so it is released if
  // a later step throws.
  RefPtr<BaseContainer> source(new WidgetSource(this));
  source->SetResourceName(name);
  return source;
}

bool WidgetClass::SetNameFromClass() {
  const char* name = GetName();
  // Compares the text, not the pointers. The null test comes first because strcmp must not get a
  // null pointer.
  return name != nullptr && std::strcmp(name, GetClassName().c_str()) == 0;
}

uint32_t WidgetClass::GetWidgetTypeId() const {
  // The answer for a class that stands for no particular kind; WidgetClassOf overrides it with the
  // hash of its own widget type.
  return Widget::kClassHash;
}

}  // namespace tsr
