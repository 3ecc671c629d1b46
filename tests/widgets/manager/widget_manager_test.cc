/*
 * Drives the widget manager through its public calls: capture and picking, the hover fade, the
 * caret blink, settings, layout files and languages. A WidgetManager installs itself as the one
 * GetWidgetManager returns and is removed when it is destroyed. Input goes in through ReportMouse
 * and NotifyTextInput, and time advances through Update, in seconds, while the fade and blink
 * lengths are in milliseconds. The settings fixture works on property containers without a
 * manager; the files fixture swaps in a disk file system so that layouts and string tables load
 * from a temporary directory.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>

#include "config/strings/string_tables.h"
#include "reflection/containers/base_container.h"
#include "support/files/resource_names.h"
#include "support/files/temp_dir.h"
#include "system/io/disk_file_system.h"
#include "widgets/manager/user_interface_settings.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/widget_test_kinds.h"

namespace tsr::test {
namespace {

TEST(WidgetManagerTest, MouseCaptureIsAWeakReference) {
  WidgetManager manager;
  EXPECT_EQ(GetWidgetManager(), &manager);
  RefPtr<Widget> widget = MakeFrame("dragged");
  manager.SetMouseCapture(widget.Get());
  EXPECT_EQ(manager.GetMouseCapture(), widget.Get());
  // The widget's own count stands for strong references and the tracker's for weak ones. Both are
  // noted after the first capture, so a repeated call that added a reference without dropping the
  // old one would show up in either.
  WeakPtrTracker* tracker = widget->GetTracker();
  const int32_t tracker_count = tracker->RefCount();
  const int32_t widget_count = widget->RefCount();
  manager.SetMouseCapture(widget.Get());  // the same widget: no count changes
  EXPECT_EQ(tracker->RefCount(), tracker_count);
  EXPECT_EQ(widget->RefCount(), widget_count);

  // The capture holds no strong reference, so this drops the last one. The manager must then
  // answer null instead of a pointer to the dead widget.
  widget.Release();  // the captured widget dies
  EXPECT_EQ(manager.GetMouseCapture(), nullptr);

  RefPtr<Widget> other = MakeFrame("other");
  manager.SetMouseCapture(other.Get());
  manager.SetMouseCapture(nullptr);
  EXPECT_EQ(manager.GetMouseCapture(), nullptr);
}

TEST(WidgetManagerTest, TheManagerIsUninstalledWithItsDestruction) {
  {
    WidgetManager manager;
    EXPECT_EQ(GetWidgetManager(), &manager);
  }
  // The global pointer has to be cleared with the manager, or later callers would reach a
  // destroyed object.
  EXPECT_EQ(GetWidgetManager(), nullptr);
}

TEST(WidgetManagerTest, CreatedWidgetsTakeTheGivenSlotAndAreFoundUnderTheCursor) {
  WidgetManager manager;
  TestFrameClass kind("TestFrameClass", nullptr);
  manager.GetWidgetClasses()->AddClass(&kind);
  EXPECT_EQ(manager.GetWidgetClassCount(), 1u);
  EXPECT_EQ(manager.GetWidgetClass(0), &kind);
  // Index 1 equals the class count, so it is just past the end and reads as null.
  EXPECT_EQ(manager.GetWidgetClass(1), nullptr);

  const WidgetColor red = {1, 0, 0, 1};
  RefPtr<Widget> root =
      manager.CreateWidget(TestFrame::kClassHash, nullptr, nullptr, WidgetFlags::VISIBLE, &red, 0);
  root->SetScreenRect({0, 0, 100, 100});
  WidgetSlotPtr slot(new TestSlot());
  // CreateWidget takes the slot over and leaves the caller's pointer null, so the raw address is
  // noted beforehand to recognise the slot on the button.
  WidgetSlot* given = slot.get();
  RefPtr<Widget> button =
      manager.CreateWidget(TestFrame::kClassHash, root.Get(), &slot,
                           WidgetFlags::VISIBLE | WidgetFlags::IGNORE_CURSOR, nullptr, 0);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(button->GetSlot(), given);
  EXPECT_EQ(button->GetParent(), root.Get());
  EXPECT_EQ(root->GetColor().r, 1.0f);
  button->SetScreenRect({10, 10, 20, 20});
  RefPtr<Widget> label = manager.CreateWidget(TestFrame::kClassHash, root.Get(), nullptr,
                                              WidgetFlags::VISIBLE, nullptr, 1);
  label->SetScreenRect({15, 15, 50, 50});

  GenericArray<Widget*> hits;
  // The point 16, 16 lies in all three rects: root 0 to 100, button 10 to 30, label 15 to 65. The
  // trace lists the parent first and counts the button too, although it ignores the cursor.
  manager.TraceWidgets(16, 16, root.Get(), hits);
  ASSERT_EQ(hits.Count(), 3u);
  EXPECT_EQ(hits[0], root.Get());
  EXPECT_EQ(hits[2], label.Get());

  // At 12, 12 the label, which starts at 15, is not reached, so passing over the button leaves the
  // root. At 40, 40 the button has ended at 30 and the label is hit.
  manager.ReportMouse(12, 12, WidgetMouseState(), root.Get());
  EXPECT_EQ(manager.GetWidgetUnderCursor(), root.Get());  // the button ignores the cursor
  manager.ReportMouse(40, 40, WidgetMouseState(), root.Get());
  EXPECT_EQ(manager.GetWidgetUnderCursor(), label.Get());
  int32_t x = 0;
  int32_t y = 0;
  manager.GetMousePos(&x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 40);
}

// The hover highlight fades in on the widget under the cursor and starts over when the cursor
// moves to another widget; every other widget has none.
TEST(WidgetManagerTest, TheHighlightFadesInOnTheWidgetUnderTheCursor) {
  WidgetManager manager;
  RefPtr<Widget> root = MakeFrame("root");
  root->SetFlags(WidgetFlags::VISIBLE);
  root->SetScreenRect({0, 0, 100, 100});
  RefPtr<Widget> pad = MakeFrame("pad");
  pad->SetFlags(WidgetFlags::VISIBLE);
  root->AddChild(pad.Get());
  pad->SetScreenRect({50, 50, 20, 20});

  manager.ReportMouse(10, 10, WidgetMouseState(), root.Get());
  EXPECT_EQ(manager.GetHighlightAlpha(root.Get()), 0xFF000000u) << "no fade time: full at once";
  EXPECT_EQ(manager.GetHighlightAlpha(pad.Get()), 0u);
  EXPECT_EQ(manager.GetHighlightAlpha(nullptr), 0u);

  manager.focus_fade_duration = 200;
  // Moving to the pad starts its fade at zero, because no time has passed since the cursor
  // arrived.
  manager.ReportMouse(55, 55, WidgetMouseState(), root.Get());
  EXPECT_EQ(manager.GetHighlightAlpha(pad.Get()), 0u);
  manager.Update(0.1f);
  // An update of 0.1 s is 100 of the 200 ms, half the fade: 255 / 2 = 127.5, which comes out as
  // 128 in the top byte.
  EXPECT_EQ(manager.GetHighlightAlpha(pad.Get()) >> 24, 128u);
  EXPECT_EQ(manager.GetHighlightAlpha(root.Get()), 0u);
  manager.ReportMouse(56, 56, WidgetMouseState(), root.Get());  // still the pad: no restart
  // If a negative slice ran the fade backwards, the one second after it could not make up for
  // five. The full alpha below shows that it does not, and also that the fade stops at 255 when
  // time runs past its end.
  manager.Update(-5.0f);
  manager.Update(1.0f);
  EXPECT_EQ(manager.GetHighlightAlpha(pad.Get()), 0xFF000000u);
  manager.ReportMouse(10, 10, WidgetMouseState(), root.Get());
  // The root was fully lit before the cursor left it, yet it starts from zero again on return.
  EXPECT_EQ(manager.GetHighlightAlpha(root.Get()), 0u);
}

// Text input restarts the caret's blink with the caret shown; it then shows for one blink time
// and hides for the next.
TEST(WidgetManagerTest, TextInputShowsTheCaretAndRestartsItsBlink) {
  WidgetManager manager;
  manager.SetTextCursorBlinkTime(500);
  // After 600 ms the blink is in its second 500 ms stretch, the hidden one.
  manager.Update(0.6f);
  EXPECT_FALSE(manager.IsCaretVisible());
  manager.NotifyTextInput();
  EXPECT_TRUE(manager.IsCaretVisible());
  // Counted from the input, 400 ms is still within the first 500 and shown; the next 200 make 600,
  // which is hidden.
  manager.Update(0.4f);
  EXPECT_TRUE(manager.IsCaretVisible());
  manager.Update(0.2f);
  EXPECT_FALSE(manager.IsCaretVisible());
  manager.SetTextCursorBlinkTime(0);
  EXPECT_TRUE(manager.IsCaretVisible()) << "no blink time: always shown";

  // Time slices past the integer milliseconds, or not numbers, saturate: the blink goes on.
  manager.SetTextCursorBlinkTime(500);
  // A slice of 3e9 s is 3e12 ms, far above the 32-bit limit of about 2.1e9, and the second one
  // meets a clock already pushed that far. NaN has no integer value and -3e9 leaves the range at
  // the other end. In C++, converting such a float straight to an integer is undefined behaviour.
  for (float slice : {3e9f, 3e9f, std::numeric_limits<float>::quiet_NaN(), -3e9f}) {
    manager.NotifyTextInput();
    manager.Update(slice);
    manager.Update(0.0f);
  }
  // After the extreme slices the ordinary rhythm must still hold: shown on input, hidden 600 ms
  // later.
  manager.NotifyTextInput();
  EXPECT_TRUE(manager.IsCaretVisible());
  manager.Update(0.6f);
  EXPECT_FALSE(manager.IsCaretVisible());
}

class UserInterfaceSettingsTest : public testing::Test {
 protected:
  UserInterfaceSettingsTest() {
    for (BaseClass* kind : std::initializer_list<BaseClass*>{&cursor_, &language_, &table_}) {
      registry_.AddClass(kind);
      kind->RegisterVariables(&registry_, nullptr);
    }
    // The settings class comes last, so the classes its object arrays refer to are already in the
    // registry when it registers its variables. The first test below checks that link for the
    // cursors.
    registry_.AddClass(&settings_);
    settings_.RegisterVariables(&registry_, nullptr);
  }

  // A settings source with one style, one cursor (its image named `tag`) and one table.
  RefPtr<BaseContainer> MakeSource(const char* tag, uint64_t guid) {
    RefPtr<BaseContainer> source = settings_.CreateContainer(ResourceName());
    source
        ->GetWritableArray<VariableType::kResourceNameArray>(
            WidgetManagerSettingsClass::widget_styles_index)
        ->Push(MakeName(guid, (std::string(tag) + ".styles").c_str()));
    // The array receives a RefPtr of its own, so the cursor lives on in the source when this local
    // one goes out of scope. The same holds for the table below.
    RefPtr<BaseContainer> cursor = cursor_.CreateContainer(ResourceName());
    cursor->SetValueFromText(WidgetMouseCursorClass::image_index, tag);
    source
        ->GetWritableArray<VariableType::kObjectArray>(
            WidgetManagerSettingsClass::mouse_cursors_index)
        ->Push(RefPtr<SharedItem>(cursor.Get()));
    RefPtr<BaseContainer> table = table_.CreateContainer(ResourceName());
    source
        ->GetWritableArray<VariableType::kObjectArray>(
            WidgetManagerSettingsClass::string_tables_index)
        ->Push(RefPtr<SharedItem>(table.Get()));
    return source;
  }

  ClassRegistry registry_;
  WidgetMouseCursorClass cursor_{"WidgetMouseCursor", nullptr};
  LanguageDefinitionClass language_{"LanguageDefinition", nullptr};
  StringTableDefinitionClass table_{"StringTableDefinition", nullptr};
  WidgetManagerSettingsClass settings_{"WidgetManagerSettings", nullptr};
};

TEST_F(UserInterfaceSettingsTest, ChainingAccumulatesStylesCursorsAndTablesInTheFirstSource) {
  EXPECT_EQ(settings_.GetVariable(WidgetManagerSettingsClass::mouse_cursors_index).object_class,
            &cursor_);
  RefPtr<BaseContainer> a = MakeSource("a", 1);
  RefPtr<BaseContainer> b = MakeSource("b", 2);
  RefPtr<BaseContainer> c = MakeSource("c", 3);
  // A chain of one gives back that source with its single style, neither doubled nor dropped, so a
  // can be used again for the longer chain.
  BaseContainer* const one[] = {a.Get()};
  EXPECT_EQ(settings_.ChainSources(one), a.Get());
  EXPECT_EQ(
      a->GetArray<VariableType::kResourceNameArray>(WidgetManagerSettingsClass::widget_styles_index)
          ->Count(),
      1u);

  BaseContainer* const sources[] = {a.Get(), b.Get(), c.Get()};
  // Noted before the chaining, to be compared with the element that ends up in a.
  const SharedItem* b_cursor =
      (*b->GetArray<VariableType::kObjectArray>(WidgetManagerSettingsClass::mouse_cursors_index))[0]
          .Get();
  EXPECT_EQ(settings_.ChainSources(sources), a.Get());
  // No ancestor link remains after the call: a holds the merged arrays itself and does not look
  // anything up in b or c.
  EXPECT_EQ(a->GetAncestor(), nullptr);
  EXPECT_EQ(b->GetAncestor(), nullptr);

  const auto& styles = *a->GetArray<VariableType::kResourceNameArray>(
      WidgetManagerSettingsClass::widget_styles_index);
  ASSERT_EQ(styles.Count(), 3u);
  // The guids 1, 2, 3 show that entries are appended in the order of the sources, with the first
  // source's own entry in front.
  EXPECT_EQ(styles[0]->guid, 1u);
  EXPECT_EQ(styles[1]->guid, 2u);
  EXPECT_EQ(styles[2]->guid, 3u);

  const auto& cursors =
      *a->GetArray<VariableType::kObjectArray>(WidgetManagerSettingsClass::mouse_cursors_index);
  ASSERT_EQ(cursors.Count(), 3u);
  const char* kImages[] = {"a", "b", "c"};
  for (uint32_t i = 0; i < 3; ++i) {
    // Each cursor is recognised by the image name its source was made with, so this loop checks
    // both the order and that a clone keeps its values.
    auto* cursor = ItemCast<BaseContainer>(cursors[i].Get());
    ASSERT_NE(cursor, nullptr);
    EXPECT_STREQ(cursor->GetValue<VariableType::kString>(WidgetMouseCursorClass::image_index),
                 kImages[i]);
  }
  EXPECT_NE(cursors[1].Get(), b_cursor);  // a clone, not B's own object
  EXPECT_EQ(a->GetArray<VariableType::kObjectArray>(WidgetManagerSettingsClass::string_tables_index)
                ->Count(),
            3u);
}

TEST_F(UserInterfaceSettingsTest, UnsetUserInterfaceSettingsReadTheirDefaults) {
  UserInterfaceSettingsClass kind("UserInterfaceSettings", nullptr);
  kind.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> user = kind.CreateContainer(ResourceName());
  EXPECT_TRUE(user->GetValue<VariableType::kBoolean>(
      UserInterfaceSettingsClass::use_software_cursor_index));
  EXPECT_STREQ(
      user->GetValue<VariableType::kString>(UserInterfaceSettingsClass::language_code_index),
      "en_us");
  EXPECT_STREQ(
      user->GetValue<VariableType::kString>(UserInterfaceSettingsClass::system_language_code_index),
      "");
  // The group is stored as a number and named through the variable's enum. The language test
  // further down sets the same group with the text "1".
  EXPECT_STREQ(
      language_.GetVariable(LanguageDefinitionClass::language_group_index).FindEnumNameByInt(1),
      "EastAsian");
}

class WidgetManagerFilesTest : public testing::Test {
 protected:
  WidgetManagerFilesTest() {
    // The file system in use is global, so the destructor puts the previous one back; otherwise
    // later tests would go through disk_ after its destruction.
    previous_ = SetFileSystem(&disk_);
    frame_class_.RegisterVariables(nullptr, nullptr);
    runtime_class_.RegisterVariables(nullptr, nullptr);
    manager_.GetWidgetClasses()->AddClass(&frame_class_);
    manager_.GetWidgetClasses()->AddClass(&runtime_class_);
  }
  ~WidgetManagerFilesTest() override { SetFileSystem(previous_); }

  TempDir dir_;
  DiskFileSystem disk_;
  FileSystem* previous_ = nullptr;
  TestFrameClass frame_class_{"TestFrameClass", nullptr};
  StringTableRuntimeClass runtime_class_{"StringTableRuntime", nullptr};
  // Declared last and so destroyed first, while the two classes added to it still exist.
  WidgetManager manager_;
};

TEST_F(WidgetManagerFilesTest, ALayoutFileBecomesATreeOfLoadedWidgets) {
  // The inner braces hold root's children. The text has second before first but gives it the
  // greater Z Order, so the sibling order checked below cannot be mere file order.
  const std::string path = dir_.Write("menu.layout", R"(TestFrameClass root {
 Name "root"
 "Z Order" 2
 Clipping 3
 "Is Enabled" 0
 "Left rule" 2
 "Left target" "next"
 {
  TestFrameClass second {
   Name "second"
   "Z Order" 1
  }
  TestFrameClass first {
   Name "first"
   "Is Visible" 0
   IsPixelPerfect 0
   Color 0.5 0.25 1 1
  }
 }
}
)");
  RefPtr<WidgetLayout> layout;
  manager_.LoadLayout(layout, MakeName(0x77, path.c_str()), 0);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->GetSources().Count(), 1u);

  RefPtr<Widget> root;
  manager_.CreateWidgetsFromLayout(root, layout.Get(), nullptr, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->GetName(), "root");
  EXPECT_EQ(root->GetWidgetClass(), &frame_class_);
  EXPECT_EQ(root->GetZOrder(), 2);
  // "Is Enabled" 0 turns into DISABLED and "Clipping" 3 into the last two bits. VISIBLE, NOFOCUS
  // and IGNORE_CURSOR come from properties the text does not set.
  EXPECT_EQ(root->GetFlags(), WidgetFlags::VISIBLE | WidgetFlags::DISABLED | WidgetFlags::NOFOCUS |
                                  WidgetFlags::IGNORE_CURSOR | WidgetFlags::CLIPCHILDREN |
                                  WidgetFlags::DO_NOT_CLIP_RECT);
  // Root has navigation because the file sets its Left rule and target, which land in entry 0,
  // while entry 1 keeps rule 0. The widget named first sets none and has a null pointer, so
  // callers must check before reading entries.
  ASSERT_NE(root->GetNavigation(), nullptr);
  EXPECT_EQ(root->GetNavigation()->entries[0].rule, 2);
  EXPECT_STREQ(root->GetNavigation()->entries[0].target.c_str(), "next");
  EXPECT_EQ(root->GetNavigation()->entries[1].rule, 0);
  EXPECT_EQ(manager_.GetRootWidgets().Count(), 1u);

  Widget* first = root->GetFirstChild();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->GetName(), "first");  // z-order 0 before 1
  // "Is Visible" 0 removes VISIBLE, while "IsPixelPerfect" 0 adds a bit, since that flag is stored
  // negated.
  EXPECT_EQ(first->GetFlags(), WidgetFlags::NOFOCUS | WidgetFlags::IGNORE_CURSOR |
                                   WidgetFlags::NO_PIXEL_PERFECT |
                                   WidgetFlags::INHERIT_CLIPPING);  // "Clipping" 0: Inherit
  EXPECT_EQ(first->GetColor().g, 0.25f);
  EXPECT_EQ(first->GetOpacity(), 1.0f);
  EXPECT_EQ(first->GetNavigation(), nullptr);
  ASSERT_NE(first->GetNextSibling(), nullptr);
  EXPECT_STREQ(first->GetNextSibling()->GetName(), "second");
  EXPECT_NE(first->GetSlot(), nullptr);
  EXPECT_EQ(root->FindWidget("second"), first->GetNextSibling());
  // Root and both children are registered, although only the one without a parent is listed among
  // the root widgets.
  EXPECT_EQ(manager_.GetRegisteredCount(), 3u);
}

TEST_F(WidgetManagerFilesTest, AMissingLayoutGivesNoLayout) {
  RefPtr<WidgetLayout> layout;
  // A path without a file leaves the layout null, and creating widgets from a null layout leaves
  // the root null in turn, so the two calls can follow each other without a check between them.
  manager_.LoadLayout(layout, MakeName(0x78, (dir_.path() + "/none.layout").c_str()), 0);
  EXPECT_EQ(layout, nullptr);
  RefPtr<Widget> root;
  manager_.CreateWidgetsFromLayout(root, nullptr, nullptr, 0);
  EXPECT_EQ(root, nullptr);
}

TEST_F(WidgetManagerFilesTest, SetLanguageLoadsTheRuntimeTablesOfThatLanguage) {
  ClassRegistry registry;
  LanguageDefinitionClass language("LanguageDefinition", nullptr);
  StringTableDefinitionClass table("StringTableDefinition", nullptr);
  WidgetManagerSettingsClass settings_class("WidgetManagerSettings", nullptr);
  // Classes are registered from the inside out: languages, then the tables that hold them, then
  // the settings that hold the tables.
  registry.AddClass(&language);
  language.RegisterVariables(&registry, nullptr);
  registry.AddClass(&table);
  table.RegisterVariables(&registry, nullptr);
  settings_class.RegisterVariables(&registry, nullptr);

  // Escapes are not read inside a raw string, so the two UTF-8 bytes of the umlaut stand in an
  // ordinary literal between two raw ones, and the three join into one text. Ids and Texts pair up
  // by position: "bye" is second in both.
  const std::string path = dir_.Write("de.conf", R"(StringTableRuntime {
 Ids {
  "hello" "bye"
 }
 Texts {
  "Hallo" "Tsch)"
                                                 "\xC3\xBC"
                                                 R"(ss"
 }
}
)");
  // The lookup follows a chain built here from its far end: the settings hold a table definition,
  // the definition holds the language, and the language names the file with the strings.
  RefPtr<BaseContainer> german = language.CreateContainer(ResourceName());
  german->SetValueFromText(LanguageDefinitionClass::code_index, "de_de");
  german->SetValueFromText(LanguageDefinitionClass::language_group_index, "1");
  *german->GetWritableValue<VariableType::kResourceName>(
      LanguageDefinitionClass::string_table_runtime_index) = MakeName(0x99, path.c_str());
  RefPtr<BaseContainer> definition = table.CreateContainer(ResourceName());
  definition
      ->GetWritableArray<VariableType::kObjectArray>(StringTableDefinitionClass::languages_index)
      ->Push(RefPtr<SharedItem>(german.Get()));
  RefPtr<BaseContainer> settings = settings_class.CreateContainer(ResourceName());
  settings
      ->GetWritableArray<VariableType::kObjectArray>(
          WidgetManagerSettingsClass::string_tables_index)
      ->Push(RefPtr<SharedItem>(definition.Get()));
  manager_.SetSettings(settings.Get());

  // No definition lists fr_fr, so the call reports failure, and it does not keep the next call
  // from loading de_de.
  EXPECT_FALSE(manager_.SetLanguage("fr_fr"));
  ASSERT_TRUE(manager_.SetLanguage("de_de"));
  LocalizationTable* strings = manager_.GetLocalizationTable();
  EXPECT_STREQ(strings->GetLanguageCode().c_str(), "de_de");
  ASSERT_NE(strings->FindText("bye"), nullptr);
  // The text is stored as UTF-16, so the two bytes C3 BC of the file have become the single unit
  // 00FC.
  EXPECT_EQ(std::u16string(strings->FindText("bye")), u"Tsch\u00fcss");
  EXPECT_EQ(strings->FindText("missing"), nullptr);
  EXPECT_EQ(manager_.GetLanguageGroup(), 1);
  EXPECT_EQ(manager_.GetFont(ResourceName(), 12, 0), nullptr);
}

}  // namespace
}  // namespace tsr::test
