// The library's kinds as one table: each kind's descriptor, identity, registration order,
// palette, slot kind, child limit and script class with its natives; then the slot kinds with
// their declarations and defaults.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "support/script/bound_natives.h"
#include "support/script/script_module.h"
#include "widgets/classes/widget_class.h"
#include "widgets/kind_registrations.h"
#include "widgets/library/library_ui.h"
#include "widgets/library/script/library_script_registrators.h"
#include "widgets/slots/widget_slot_class.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {
namespace {

constexpr int32_t kUnlimited = Widget::kUnlimitedChildren;

// What one kind is expected to be. The first test below compares every field with the descriptor,
// with a widget made from it and with the script class.
struct KindRow {
  const char* kind;
  std::vector<const char*> bases;  // between Widget and the kind
  // In this table kinds directly on Widget have 3, those on another library kind 4, and those on
  // UIWidget 5.
  uint32_t order;
  const char* palette;
  // An empty name stands for a slot type id of 0 and for no slot source being created.
  const char* slot;  // "" for none
  int32_t max_children;
  const char* script_class;  // null for none
  // Counted from WidgetClass, or from UIWidgetClass for kinds on UIWidget. Properties inherited
  // from another library kind are therefore listed again: CanvasWidget repeats the six of
  // CanvasWidgetBase and adds FontProperties.
  std::vector<const char*> own_properties;
  // In declaration order, and without the natives of a base: CanvasWidget lists its own two, not
  // the eleven of CanvasWidgetBase.
  std::vector<const char*> natives;
};

// This list and the next must stay above kKinds. Its rows copy them during static initialization,
// which runs in order of definition within a file, so a list defined further down would be copied
// before it was built.
const std::vector<const char*> kBoxNatives = {"GetFillOrigin", "SetFillOrigin"};
const std::vector<const char*> kCanvasBaseProperties = {
    "SizeInUnits", "ZoomLevel", "OffsetPixels", "Use own Render Target", "Clear", "ClearColor"};

// A new kind needs a row here and, if it has a script class, its registrator in
// FindScriptRegistrator as well.
const KindRow kKinds[] = {
    {"LayoutWidgetBase", {}, 3, "Hidden", "LayoutSlot", kUnlimited, "LayoutWidgetBase", {}, {}},
    {"HorizontalLayoutWidget",
     {"LayoutWidgetBase"},
     4,
     "Layout",
     "LayoutSlot",
     kUnlimited,
     "HorizontalLayoutWidget",
     {"Fill Origin"},
     kBoxNatives},
    {"VerticalLayoutWidget",
     {"LayoutWidgetBase"},
     4,
     "Layout",
     "LayoutSlot",
     kUnlimited,
     "VerticalLayoutWidget",
     {"Fill Origin"},
     kBoxNatives},
    {"GridLayoutWidget",
     {},
     3,
     "Layout",
     "GridWidgetSlot",
     kUnlimited,
     "GridLayoutWidget",
     {"RowFill", "ColumnFill"},
     {"GetRowFillWeight", "GetColumnFillWeight", "SetRowFillWeight", "SetColumnFillWeight"}},
    {"UniformGridLayoutWidget",
     {},
     3,
     "Layout",
     "UniformGridWidgetSlot",
     kUnlimited,
     "UniformGridLayoutWidget",
     {"Cell Padding"},
     {}},
    {"WrapLayoutWidget", {}, 3, "Layout", "WrapLayoutWidgetSlot", kUnlimited, nullptr, {}, {}},
    {"OverlayWidget", {}, 3, "Layout", "OverlayWidgetSlot", kUnlimited, "OverlayWidget", {}, {}},
    {"PanelWidget", {"UIWidget"}, 5, "Basic", "FrameWidgetSlot", kUnlimited, "PanelWidget", {}, {}},
    {"WindowWidget",
     {"UIWidget"},
     5,
     "Basic",
     "FrameWidgetSlot",
     kUnlimited,
     "WindowWidget",
     {"Title", "Title Visible", "Title Size", "Is Collapsible", "FontProperties"},
     {}},
    {"BasicGraphWidget", {"UIWidget"}, 5, "Hidden", "", 0, "BasicGraphWidget", {"graph color"}, {}},
    {"CanvasWidgetBase",
     {},
     3,
     "Hidden",
     "",
     0,
     "CanvasWidgetBase",
     kCanvasBaseProperties,
     {"PixelPerUnit", "ScaleByZoom", "GetZoom", "SetZoom", "PosToPixels", "SizeToPixels", "ZoomAt",
      "GetOffsetPx", "SetOffsetPx", "GetSizeInUnits", "SetSizeInUnits"}},
    {"CanvasWidget",
     {"CanvasWidgetBase"},
     4,
     "Special",
     "",
     0,
     "CanvasWidget",
     {"SizeInUnits", "ZoomLevel", "OffsetPixels", "Use own Render Target", "Clear", "ClearColor",
      "FontProperties"},
     {"SetDrawCommands", "LoadTexture"}},
    {"CanvasWidgetOld", {}, 3, "Special", "", 0, "CanvasWidgetOld", {}, {}},
    {"RenderTargetWidget",
     {},
     3,
     "Special",
     "",
     0,
     "RenderTargetWidget",
     {"camera", "refresh", "offset", "Use Engine Scale", "xscale", "yscale", "Filter", "Format",
      "Use clear color", "Clear Color", "Blend mode"},
     {"SetRefresh", "GetRefreshPeriod", "SetResolutionScale", "SetClearColor", "SetBlendMode",
      "SetFormat", "SetWorld"}},
    {"VideoWidget",
     {},
     3,
     "Special",
     "",
     0,
     "VideoWidget",
     {"video", "mode", "src alpha", "no wrap", "stretch", "flip u", "flip v", "filter"},
     {"LoadVideo", "Play"}},
    {"ScaleWidget",
     {},
     3,
     "Layout",
     "AlignableSlot",
     1,
     "ScaleWidget",
     {"Scale Mode", "Scale"},
     {"SetScaleMode", "GetScaleMode", "SetScale", "GetScale"}},
    {"SizeLayoutWidget",
     {},
     3,
     "Layout",
     "AlignableSlot",
     1,
     "SizeLayoutWidget",
     {"AllowWidthOverride", "WidthOverride", "AllowHeightOverride", "HeightOverride",
      "AllowMinDesiredWidth", "MinDesiredWidth", "AllowMinDesiredHeight", "MinDesiredHeight",
      "AllowMaxDesiredWidth", "MaxDesiredWidth", "AllowMaxDesiredHeight", "MaxDesiredHeight",
      "AllowAspectRatioForce", "AspectRatioForce"},
     {"EnableWidthOverride",
      "EnableHeightOverride",
      "EnableMinDesiredWidth",
      "EnableMinDesiredHeight",
      "EnableMaxDesiredWidth",
      "EnableMaxDesiredHeight",
      "EnableAspectRatio",
      "SetWidthOverride",
      "SetHeightOverride",
      "SetMinDesiredWidth",
      "SetMinDesiredHeight",
      "SetMaxDesiredWidth",
      "SetMaxDesiredHeight",
      "SetAspectRatio",
      "GetWidthOverride",
      "GetHeightOverride",
      "GetMinDesiredWidth",
      "GetMinDesiredHeight",
      "GetMaxDesiredWidth",
      "GetMaxDesiredHeight",
      "GetAspectRatio",
      "IsWidthOverride",
      "IsHeightOverride",
      "IsMinDesiredWidth",
      "IsMinDesiredHeight",
      "IsMaxDesiredWidth",
      "IsMaxDesiredHeight",
      "IsAspectRatio",
      "IsChildDesiredWidthClamped",
      "IsChildDesiredHeightClamped"}},
    {"SocketWidget", {}, 3, "Special", "AlignableSlot", 1, "SocketWidget", {}, {}},
    {"UserWidget", {}, 3, "Special", "AlignableSlot", 1, "UserWidget", {}, {}},
    {"ContentWidget", {}, 3, "Hidden", "", 0, "ContentWidget", {}, {}},
    {"DiagMenuWidget", {}, 3, "Hidden", "", 0, nullptr, {}, {}},
    {"ScrollLayoutWidget",
     {"UIWidget"},
     5,
     "Layout",
     "AlignableSlot",
     1,
     "ScrollLayoutWidget",
     {"ScrollDirection", "Scrollbar Always Visible"},
     {"ScrollToView", "GetSliderPos", "SetSliderPos", "GetSliderPosPixels", "SetSliderPosPixels"}},
};

// Finds the registrator by the script class name it reports, or returns null. A row that names a
// script class absent from this list fails the test's check that a registrator was found.
const LibraryKindRegistrator* FindScriptRegistrator(const char* class_name) {
  const LibraryKindRegistrator* all[] = {&LayoutWidgetBaseRegistrator,
                                         &HorizontalLayoutWidgetRegistrator,
                                         &VerticalLayoutWidgetRegistrator,
                                         &GridLayoutWidgetRegistrator,
                                         &UniformGridLayoutWidgetRegistrator,
                                         &OverlayWidgetRegistrator,
                                         &PanelWidgetRegistrator,
                                         &ScaleWidgetRegistrator,
                                         &SizeLayoutWidgetRegistrator,
                                         &SocketWidgetRegistrator,
                                         &UserWidgetRegistrator,
                                         &ContentWidgetRegistrator,
                                         &ScrollLayoutWidgetRegistrator,
                                         &WindowWidgetRegistrator,
                                         &BasicGraphWidgetRegistrator,
                                         &CanvasWidgetBaseRegistrator,
                                         &CanvasWidgetRegistrator,
                                         &CanvasWidgetOldRegistrator,
                                         &RenderTargetWidgetRegistrator,
                                         &VideoWidgetRegistrator};
  for (const LibraryKindRegistrator* registrator : all) {
    // Wrapped in std::string to compare the characters; two const char pointers would compare by
    // address.
    if (std::string(registrator->class_name()) == class_name) return registrator;
  }
  return nullptr;
}

// Returns the class hashes from the root down to the item's own class. GetDepth gives the size
// first, because GetClassHashes writes into the caller's buffer. A PanelWidget yields four:
// BaseItem, Widget, UIWidget, PanelWidget.
std::vector<uint64_t> Chain(const BaseItem& item) {
  std::vector<uint64_t> chain(item.GetDepth());
  item.GetClassHashes(chain.data());
  return chain;
}

// The names a descriptor declares beyond those of `base`.
std::vector<std::string> OwnProperties(const BaseClass& descriptor, const BaseClass& base) {
  std::vector<std::string> names;
  // Relies on a descriptor keeping the variables of its base first and in the same number, so its
  // own begin at the base's count. Only counts are used, the base's names are not compared. A
  // descriptor that adds nothing gives an empty list.
  for (uint32_t i = base.GetVariableCount(); i < descriptor.GetVariableCount(); ++i) {
    names.emplace_back(descriptor.GetVariable(i).name);
  }
  return names;
}

TEST(WidgetKindsTableTest, EachKindIsDeclaredMadeAndRegisteredAsItsRowSays) {
  test::LibraryUi ui;
  std::set<std::string> descriptor_names;
  // Descriptors are registered under the kind's name plus "Class", so "PanelWidget" is looked up
  // as "PanelWidgetClass".
  for (const KindRow& row : kKinds) descriptor_names.insert(std::string(row.kind) + "Class");
  const std::map<std::string, uint32_t> orders = test::WidgetManagerOrders(descriptor_names);
  const BaseClass* widget_class = ui.FindClass("WidgetClass");
  ASSERT_NE(widget_class, nullptr);
  // The styled level registers no descriptor of its own: one made here declares its set.
  UIWidgetClass ui_widget_base("UIWidgetClass", nullptr);
  // The variables have to be registered before the loop, since OwnProperties takes this
  // descriptor's variable count as its starting index.
  ui_widget_base.RegisterVariables(ui.manager.GetWidgetClasses(), nullptr);
  const BaseClass* ui_widget_class = &ui_widget_base;

  for (const KindRow& row : kKinds) {
    SCOPED_TRACE(row.kind);
    const std::string descriptor_name = std::string(row.kind) + "Class";
    // Stops the whole test for a missing name, because orders.at below would throw. The other
    // ASSERT lines in this loop guard pointers that are used right after them.
    ASSERT_EQ(orders.count(descriptor_name), 1u);
    EXPECT_EQ(orders.at(descriptor_name), row.order);
    auto* descriptor = ItemCast<WidgetClass>(ui.FindClass(descriptor_name.c_str()));
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->GetCategory(), row.palette);
    EXPECT_STREQ(descriptor->GetWidgetTypeName(), row.kind);
    // Type ids are hashes of the plain kind name, without "Class"; the slot type ids below are
    // made from the slot names in the same way.
    EXPECT_EQ(descriptor->GetWidgetTypeId(), ClassHash(row.kind));
    EXPECT_EQ(descriptor->GetMaxChildren(), row.max_children);
    const bool has_slot = row.slot[0] != '\0';
    EXPECT_EQ(descriptor->GetSlotTypeId(), has_slot ? ClassHash(row.slot) : 0u);
    RefPtr<BaseContainer> slot_source;
    // Called for kinds without a slot too: slot_source must then still be null afterwards.
    descriptor->CreateSlotSource(slot_source, nullptr);
    if (has_slot) {
      ASSERT_NE(slot_source.Get(), nullptr);
      EXPECT_STREQ(slot_source->GetClass()->GetName(), row.slot);
    } else {
      EXPECT_EQ(slot_source.Get(), nullptr);
    }
    // Only rows whose single base is UIWidget are measured against the styled descriptor.
    // HorizontalLayoutWidget has one base as well, LayoutWidgetBase, but falls to WidgetClass like
    // the rows with no base.
    const BaseClass& base = row.bases.size() == 1 && std::string(row.bases[0]) == "UIWidget"
                                ? *ui_widget_class
                                : *widget_class;
    const std::vector<std::string> own = OwnProperties(*descriptor, base);
    EXPECT_EQ(own, std::vector<std::string>(row.own_properties.begin(), row.own_properties.end()));

    RefPtr<Widget> widget(descriptor->CreateWidget());
    ASSERT_NE(widget.Get(), nullptr);
    // The expected chain is BaseItem, Widget, the bases of the row, then the kind itself. A
    // missing or swapped level in a class's declaration shows up as a different vector.
    std::vector<uint64_t> chain = {BaseItem::kClassHash, Widget::kClassHash};
    for (const char* widget_base : row.bases) chain.push_back(ClassHash(widget_base));
    chain.push_back(ClassHash(row.kind));
    EXPECT_EQ(Chain(*widget), chain);
    // BaseItem is part of the chain, yet IsA answers false for it; every other level must answer
    // true.
    for (uint64_t hash : chain) EXPECT_EQ(widget->IsA(hash), hash != BaseItem::kClassHash);
    EXPECT_EQ(widget->GetChildSlotTypeId(), has_slot ? ClassHash(row.slot) : 0u);
    // The new widget has no children, so its capacity still equals the limit of the descriptor.
    // With its one child added, a scroll layout reports 0.
    EXPECT_EQ(widget->GetChildCapacity(), row.max_children);

    const LibraryKindRegistrator* registrator =
        row.script_class != nullptr ? FindScriptRegistrator(row.script_class) : nullptr;
    // Fails when a row names a script class that has no registrator; for a row with null both
    // sides are false.
    EXPECT_EQ(registrator != nullptr, row.script_class != nullptr);
    // Kinds without a script class, such as WrapLayoutWidget, end here.
    if (registrator == nullptr) continue;
    // Each row gets a module of its own, so the class found below comes from this registrator and
    // not from an earlier row.
    test::ScriptModule m;
    ScriptRegistratorArgs args{nullptr, m.module(), kScriptRegistratorBind};
    // Declare is not a const call: after it script_class() returns the class it declared, which is
    // checked below. The cast is needed because the lookup hands out const pointers.
    const_cast<LibraryKindRegistrator*>(registrator)->Declare(args);
    Class* type = m.module()->FindClass(row.script_class);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(registrator->script_class(), type);
    std::vector<test::ExpectedNative> natives(row.natives.begin(), row.natives.end());
    test::ExpectNativesInOrder(type, natives);
  }
}

TEST(WidgetKindsTableTest, ChangedDefaultsOfTheScrollLayoutAndTheSlotKinds) {
  test::LibraryUi ui;
  RefPtr<BaseContainer> scroll = ui.FindClass("ScrollLayoutWidgetClass")->CreateContainer({});
  // The scroll layout starts with clipping set to 1 and does not ignore the cursor, read here from
  // a container in which nothing has been set.
  EXPECT_EQ(scroll->GetInt(WidgetClass::clipping_index), 1);
  EXPECT_FALSE(scroll->GetBool(WidgetClass::ignore_cursor_index));
  struct SlotRow {
    const char* name;
    uint32_t order;
    // Only what the slot adds to WidgetSlot, in declaration order.
    std::vector<const char*> variables;
    // One value expected for both HorizontalAlign and VerticalAlign; -1 marks a slot without
    // alignment.
    int32_t default_align;
  };
  // The slots that begin with both alignments and Padding have order 4, the other two 3.
  // ButtonWidgetSlot is checked here although no row of kKinds uses it.
  const SlotRow slots[] = {
      {"LayoutSlot",
       4,
       {"HorizontalAlign", "VerticalAlign", "Padding", "SizeMode", "FillWeight"},
       3},
      {"GridWidgetSlot",
       4,
       {"HorizontalAlign", "VerticalAlign", "Padding", "Row", "Column", "RowSpan", "ColumnSpan"},
       3},
      {"OverlayWidgetSlot", 4, {"HorizontalAlign", "VerticalAlign", "Padding"}, 1},
      {"ButtonWidgetSlot", 4, {"HorizontalAlign", "VerticalAlign", "Padding"}, 1},
      {"UniformGridWidgetSlot", 3, {"HorizontalAlign", "VerticalAlign", "Row", "Column"}, 3},
      {"WrapLayoutWidgetSlot", 3, {"Padding"}, -1},
  };
  std::set<std::string> names;
  // Slot descriptors are registered under the slot name itself, with no "Class" added as there is
  // for the widget kinds.
  for (const SlotRow& row : slots) names.insert(row.name);
  const std::map<std::string, uint32_t> orders = test::WidgetManagerOrders(names);
  for (const SlotRow& row : slots) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(orders.count(row.name), 1u);
    EXPECT_EQ(orders.at(row.name), row.order);
    BaseClass* descriptor = ui.FindClass(row.name);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(descriptor->IsA(WidgetSlotClass::kClassHash));
    // The same count-based comparison as for the widget kinds, with WidgetSlot as the base: for
    // WrapLayoutWidgetSlot only Padding is left.
    EXPECT_EQ(OwnProperties(*descriptor, *ui.FindClass("WidgetSlot")),
              std::vector<std::string>(row.variables.begin(), row.variables.end()));
    // WrapLayoutWidgetSlot has no alignment variables, so there is nothing to look up by name.
    if (row.default_align < 0) continue;
    RefPtr<BaseContainer> source = descriptor->CreateContainer({});
    // Looked up by name, so the same two checks serve every slot kind without its index constants.
    // The container is untouched, so these are the defaults: 3 for LayoutSlot, 1 for
    // OverlayWidgetSlot.
    EXPECT_EQ(source->GetIntByName("HorizontalAlign"), row.default_align);
    EXPECT_EQ(source->GetIntByName("VerticalAlign"), row.default_align);
  }
}

}  // namespace
}  // namespace tsr
