// A layout file of nested frames loaded through the widget manager: the
// tree it builds, the flags and extras each entry gives its widget, and the
// rectangles after one layout pass.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/support/config_variable_table.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/containers/base_source.h"
#include "reflection/containers/property_set.h"
#include "script/callbacks/callback_registry.h"
#include "support/files/test_paths.h"
#include "system/io/disk_file_system.h"
#include "system/resources/resource_name.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_flags.h"
#include "widgets/core/widget_tooltip.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_class.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/frame/frame_widget_slot_class.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/slots/alignable_slot.h"
#include "widgets/slots/slot_source.h"
#include "widgets/slots/widget_slot_class.h"
#include "widgets/slots/widget_tooltip_class.h"

namespace tsr {
namespace {

class LabelTooltip : public WidgetTooltip {
 public:
  // Keeps its own copy of the text, so the tooltip does not depend on the container the text was
  // read from.
  explicit LabelTooltip(const char* text) : text(text) {}
  std::string text;
};

// A tooltip kind with a text, as the text widgets' tooltip class has.
class LabelTooltipClass : public WidgetTooltipClass {
  TSR_TYPED_ITEM(LabelTooltipClass, WidgetTooltipClass);

 public:
  using WidgetTooltipClass::WidgetTooltipClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    // The row holds the address of text_index, which ties the "Text" variable to the index that
    // CreateTooltip and the tests read it by. That index is static, so it is shared by every
    // descriptor of this class, and it means nothing until the variables have been registered.
    static const ConfigVariable kRows[] = {
        {.type = VariableType::kString, .name = "Text", .index = &text_index}};
    RegisterConfigVariables<WidgetTooltipClass>(*this, registry, parent, kRows, &FindObjectClass);
  }
  // The new tooltip belongs to the caller.
  WidgetTooltip* CreateTooltip(BaseContainer* container) override {
    return new LabelTooltip(container->GetString(text_index));
  }

  static inline uint32_t text_index = 0;
};

// A widget manager with the widget module's classes as the start-up walk
// makes them, plus the tooltip kind and the callback class layouts name.
class WidgetModuleTest : public testing::Test {
 protected:
  WidgetModuleTest() {
    // The registrator list is process-wide and holds other groups as well, so only entries of the
    // widget manager's group are made into descriptors.
    for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
      if (r->GetGroupKey() == ClassHash("WidgetManager")) Add(r->CreateClass());
    }
    Add(new LabelTooltipClass("LabelTooltip", nullptr));
    Add(new CallbackClass("Callback", nullptr));
    // Registration is a second step, after every class has been added, so a class that looks up
    // another by name can find it whatever their order in the list. Registering inside the first
    // loop would hide the classes that come later.
    for (const std::unique_ptr<BaseClass>& descriptor : descriptors_) {
      descriptor->RegisterVariables(manager_.GetWidgetClasses(), nullptr);
    }
  }

  // Takes ownership of the descriptor. The manager's registry gets just the raw pointer.
  void Add(BaseClass* descriptor) {
    descriptors_.emplace_back(descriptor);
    manager_.GetWidgetClasses()->AddClass(descriptor);
  }
  BaseClass* Find(const char* name) { return manager_.GetWidgetClasses()->FindByName(name); }

  // Declared before the manager so that it is destroyed after it: the registry inside the manager
  // points at these descriptors and must not outlive them.
  std::vector<std::unique_ptr<BaseClass>> descriptors_;
  WidgetManager manager_;
};

void ExpectRect(const Widget* widget, float x, float y, float width, float height) {
  SCOPED_TRACE(widget->GetName());
  const WidgetRect& rect = widget->GetScreenRect();
  EXPECT_FLOAT_EQ(rect.x, x);
  EXPECT_FLOAT_EQ(rect.y, y);
  EXPECT_FLOAT_EQ(rect.width, width);
  EXPECT_FLOAT_EQ(rect.height, height);
}

class LayoutFileTest : public WidgetModuleTest {
 protected:
  LayoutFileTest() {
    // Makes "$tests:" paths resolve to the test data directory. The file system has to be
    // installed before a layout is loaded.
    files_.AddRoot("tests", test::TestDataDir());
    previous_ = SetFileSystem(&files_);
  }
  // Runs before files_ is destroyed, so the global pointer is not left on a dead file system.
  ~LayoutFileTest() override { SetFileSystem(previous_); }

  // Loads the layout and then builds widgets from it with no parent. Returns an empty pointer when
  // the layout can't be loaded, so callers assert on the result before using it.
  RefPtr<Widget> Load(const char* path) {
    ResourceName name;
    ResourceNameFromTextUnregistered(name, path);
    RefPtr<WidgetLayout> layout;
    manager_.LoadLayout(layout, name, 0);
    RefPtr<Widget> root;
    if (layout) manager_.CreateWidgetsFromLayout(root, layout.Get(), nullptr, 0);
    return root;
  }

  DiskFileSystem files_;
  FileSystem* previous_ = nullptr;
};

TEST_F(LayoutFileTest, NestedFramesBuildTheirTreeAndPlaceIt) {
  RefPtr<Widget> root = Load("$tests:widgets/nested_frames.layout");
  ASSERT_TRUE(root);
  ASSERT_NE(ItemCast<FrameWidget>(root.Get()), nullptr);
  Widget* panel = root->FindWidget("Panel");
  ASSERT_NE(panel, nullptr);
  // Z order 2 puts the stretched child last.
  std::string order;
  // Sibling order is the order the panel keeps its children in, so it shows the effect of the Z
  // order directly.
  for (Widget* child = panel->GetFirstChild(); child; child = child->GetNextSibling()) {
    order += std::string(child->GetName()) + " ";
  }
  EXPECT_EQ(order, "Hidden Aligned Inner Stretched ");
  Widget* stretched = panel->FindWidget("Stretched");
  Widget* hidden = panel->FindWidget("Hidden");
  Widget* aligned = panel->FindWidget("Aligned");
  Widget* inner = panel->FindWidget("Inner");
  // A dotted name walks down the tree one level per part, here from the root through Panel and
  // Inner to Leaf.
  Widget* leaf = root->FindWidget("Panel.Inner.Leaf");
  ASSERT_NE(leaf, nullptr);

  // Every widget comes without focus; the clipping option picks the bits.
  constexpr uint32_t kClipBits =
      WidgetFlags::CLIPCHILDREN | WidgetFlags::INHERIT_CLIPPING | WidgetFlags::DO_NOT_CLIP_RECT;
  // One row per widget. The clip bits are compared as an exact set within kClipBits, so a bit that
  // should be absent fails as surely as a missing one; 0 means none of the three is set.
  struct FlagCase {
    Widget* widget;
    uint32_t clip_bits;
    bool visible;
    bool ignores_cursor;
  };
  const FlagCase kFlags[] = {
      {root.Get(), WidgetFlags::CLIPCHILDREN, true, true},
      {panel, WidgetFlags::CLIPCHILDREN | WidgetFlags::DO_NOT_CLIP_RECT, true, true},
      {stretched, WidgetFlags::INHERIT_CLIPPING, true, false},
      {hidden, WidgetFlags::INHERIT_CLIPPING, false, true},
      {aligned, 0, true, true},
  };
  for (const FlagCase& c : kFlags) {
    SCOPED_TRACE(c.widget->GetName());
    const uint32_t flags = c.widget->GetFlags();
    EXPECT_NE(flags & WidgetFlags::NOFOCUS, 0u);
    EXPECT_EQ(flags & kClipBits, c.clip_bits);
    EXPECT_EQ((flags & WidgetFlags::VISIBLE) != 0, c.visible);
    EXPECT_EQ((flags & WidgetFlags::IGNORE_CURSOR) != 0, c.ignores_cursor);
  }
  EXPECT_NE(leaf->GetFlags() & WidgetFlags::NO_PIXEL_PERFECT, 0u);
  EXPECT_EQ(panel->GetFlags() & WidgetFlags::NO_PIXEL_PERFECT, 0u);

  // The tooltip made by its class, the navigation rules, the callbacks.
  auto* tooltip = static_cast<LabelTooltip*>(panel->GetTooltip());
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(tooltip->text, "Panel help");
  EXPECT_EQ(stretched->GetTooltip(), nullptr);
  // Navigation rules exist only on widgets whose entry gives some: Panel has them, while Stretched
  // returns null.
  const WidgetNavigation* navigation = panel->GetNavigation();
  ASSERT_NE(navigation, nullptr);
  EXPECT_EQ(navigation->entries[0].rule, 3);
  EXPECT_STREQ(navigation->entries[0].target.c_str(), "Inner");
  EXPECT_EQ(navigation->entries[3].rule, 2);
  EXPECT_EQ(stretched->GetNavigation(), nullptr);
  // Stretched has callbacks in the file and so has a table; Aligned has none and gets null.
  EXPECT_NE(stretched->GetCallbackTable(false), nullptr);
  EXPECT_EQ(aligned->GetCallbackTable(false), nullptr);

  // A frame's children carry frame slots: an alignable slot entry gives way
  // to the default one.
  EXPECT_NE(ItemCast<FrameWidgetSlot>(aligned->GetSlot()), nullptr);

  // A marker rectangle, to show below that the layout pass leaves a hidden widget alone.
  hidden->SetScreenRect({-1, -1, -1, -1});
  // The root has no parent to size it, so it gets its rectangle by hand before the pass.
  root->SetScreenRect({0, 0, 800, 600});
  root->UpdateLayoutRecursive();
  ExpectRect(root.Get(), 0, 0, 800, 600);
  // Rectangles are in screen coordinates, not relative to the parent. The panel sits in the middle
  // of the root: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
  ExpectRect(panel, 300, 250, 200, 100);
  // Inset by 10 on each side of the panel: it starts at (310, 260) and keeps 200 - 20 = 180 by 100
  // - 20 = 80.
  ExpectRect(stretched, 310, 260, 180, 80);
  ExpectRect(hidden, -1, -1, -1, -1);
  // The default slot puts its 100 x 30 box at the panel's top left corner, which confirms that the
  // alignable slot entry had no effect.
  ExpectRect(aligned, 300, 250, 100, 30);
  // Sized by its content: the leaf's 40 x 20 box.
  ExpectRect(inner, 305, 255, 40, 20);
  // The leaf fills Inner exactly, so the two share one rectangle, 5 in from the panel's corner.
  ExpectRect(leaf, 305, 255, 40, 20);

  // A widget's destruction frees its handler list without detaching the
  // handlers; the callback handler goes when it is detached.
  stretched->RemoveAllHandlers();
}

TEST_F(WidgetModuleTest, DefaultSlotSourcesStartAtThePosition) {
  auto* frame_class = ItemCast<FrameWidgetClass>(Find("FrameWidgetClass"));
  ASSERT_NE(frame_class, nullptr);
  RefPtr<BaseContainer> source;
  const Vector2 position{20, 30};
  // The position is passed by pointer and goes into the source as slot values, which the slot
  // below then loads.
  frame_class->CreateSlotSource(source, &position);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetClass(), Find("FrameWidgetSlot"));
  FrameWidgetSlot slot;
  slot.LoadFromSource(source.Get());
  const float* offsets = slot.GetOffsetsRef();
  // The default 100 x 30 box is moved without changing its size. As right and bottom count back
  // from the anchor, they become -(20 + 100) = -120 and -(30 + 30) = -60.
  EXPECT_EQ(offsets[0], 20);
  EXPECT_EQ(offsets[1], 30);
  EXPECT_EQ(offsets[2], -120);
  EXPECT_EQ(offsets[3], -60);
  // The position is stored in its own variables besides the offsets, so the two have to agree.
  EXPECT_EQ(source->GetFloat(FrameWidgetSlotClass::position_x_index), 20);
  EXPECT_EQ(source->GetFloat(FrameWidgetSlotClass::position_y_index), 30);

  // At (0, 0) the class defaults stay unset.
  RefPtr<BaseContainer> at_origin;
  const Vector2 origin{0, 0};
  frame_class->CreateSlotSource(at_origin, &origin);
  ASSERT_TRUE(at_origin);
  // An origin position writes nothing into the container, so the offset still comes from the class
  // default and is not pinned to 0 here.
  EXPECT_FALSE(at_origin->IsSetHere(FrameWidgetSlotClass::offset_left_index));

  RefPtr<BaseContainer> alignable;
  // No manager is passed in: the function finds the live one itself, which here is the fixture's.
  CreateSlotSourceOfClass<AlignableSlotClass>(alignable);
  ASSERT_TRUE(alignable);
  EXPECT_EQ(alignable->GetClass(), Find("AlignableSlot"));
}

// A plain TEST without the fixture, because it needs no widget manager to be alive. The source
// then stays empty.
TEST(SlotSourceTest, NoManagerMakesNoSource) {
  RefPtr<BaseContainer> source;
  CreateSlotSourceOfClass<FrameWidgetSlotClass>(source);
  EXPECT_FALSE(source);
}

TEST_F(WidgetModuleTest, TooltipsComeOnlyFromSourcesOfTooltipClasses) {
  auto* label_class = ItemCast<LabelTooltipClass>(Find("LabelTooltip"));
  ASSERT_NE(label_class, nullptr);
  RefPtr<BaseContainer> source = label_class->CreateContainer(ResourceName());
  // The index is valid here because the fixture's constructor has registered the class's
  // variables.
  source->SetValueFromText(LabelTooltipClass::text_index, "hint");
  // The caller owns the tooltip, hence the unique_ptr.
  std::unique_ptr<WidgetTooltip> made(CreateWidgetTooltip(source.Get()));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<LabelTooltip*>(made.get())->text, "hint");

  // A null source, a source of a slot class and a bare property set each give no tooltip. The
  // property set is of the label class itself, so having the right class is not enough.
  EXPECT_EQ(CreateWidgetTooltip(nullptr), nullptr);
  RefPtr<BaseContainer> slot_source =
      ItemCast<BaseClass>(Find("FrameWidgetSlot"))->CreateContainer(ResourceName());
  EXPECT_EQ(CreateWidgetTooltip(slot_source.Get()), nullptr);
  RefPtr<PropertySet> set(new PropertySet(label_class));
  EXPECT_EQ(CreateWidgetTooltip(set.Get()), nullptr);

  // The base class makes neither tooltips nor their widgets.
  auto* base_class = ItemCast<WidgetTooltipClass>(Find("WidgetTooltip"));
  ASSERT_NE(base_class, nullptr);
  RefPtr<BaseContainer> base_source = base_class->CreateContainer(ResourceName());
  // This is a proper container of a tooltip class, so the null result comes from the base class
  // and not from a rejected source.
  EXPECT_EQ(CreateWidgetTooltip(base_source.Get()), nullptr);
  EXPECT_EQ(base_class->CreateTooltipWidget(&manager_), nullptr);
  // The type name is that of the C++ class, unlike the registered name "WidgetTooltip" it was
  // found by.
  EXPECT_STREQ(base_class->GetTypeName().c_str(), "WidgetTooltipClass");
  EXPECT_EQ(base_class->GetScriptClass(), nullptr);
}

}  // namespace
}  // namespace tsr
