/*
 * Checks how widget styles are loaded from definitions, looked up, offered as property options and
 * drawn. The loading tests give a kind a list of style definitions, then compare the log text, the
 * option list and the image numbers kept per state and part. A style's index ties these together:
 * GetStyle takes it, and the option with the style's name has it as value. Loads on one kind add
 * to or replace what earlier ones left, so their order within a test matters. The remaining tests
 * cover the declared properties, class registration order and the drawing of one frame.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/class_registrator.h"
#include "support/process/capture_log.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/style/style_test_kinds.h"
#include "widgets/style/styled_widget_class.h"

namespace tsr::test {
namespace {

// Joins name and value into one string per option, so that a single vector comparison checks
// names, values, order and count: "Dark" with value 1 becomes "Dark 1".
std::vector<std::string> OptionNames(const StyledWidgetClass& kind) {
  std::vector<std::string> names;
  for (const ParmEnumInteger& option : kind.GetStyleOptions()) {
    names.push_back(std::string(option.name) + " " + std::to_string(option.value));
  }
  return names;
}

// Neither item is part 0 ("Center" is part 8, and part 0 is "LeftTop"). Part 0 is left out of a
// state's item count, so a state that sets only that part could not serve for the duplicate case
// below.
const StateDef kNormal = {"Normal", {{"Center", "button"}, {"Left", "button"}}};

struct MessageCase {
  const char* label;
  StyleDef style;
  const char* message;  // the one line logged
  // Tells at which level the entry was skipped: 0 when the whole style was dropped, 1 when the
  // style stayed without the bad state, item or image.
  uint32_t style_count;
};

// A missing style or state name drops the whole style. The other faults cost only the part they
// concern, so the style still counts.
TEST(StyledWidgetClassTest, EachMalformedEntryLogsItsMessageAndIsSkippedAtItsLevel) {
  const MessageCase kCases[] = {
      {"unnamed style",
       {""},
       "Widget style for class 'TestButtonWidget' has no 'Name' attribute",
       0},
      {"unknown image set",
       {"S", "ui/missing.imageset"},
       "Widget style 'S' for class 'TestButtonWidget' cannot find ImageSet - wrong resource?",
       1},
      {"unnamed state",
       {"S", "ui/buttons.imageset", {{"", {}}}},
       "Widget style 'S' for class 'TestButtonWidget' has no State/Name attribute",
       0},
      {"unknown state",
       {"S", "ui/buttons.imageset", {{"Bogus", {}}}},
       "Widget style 'S' for class 'TestButtonWidget' has unknown State 'Bogus'",
       1},
      {"duplicate state",
       {"S", "ui/buttons.imageset", {kNormal, kNormal}},
       "Widget style 'S' for class 'TestButtonWidget' has duplicate State 'Normal'",
       1},
      {"unnamed item",
       {"S", "ui/buttons.imageset", {{"Normal", {{"", "button"}}}}},
       "Widget style 'S' for class 'TestButtonWidget' has no Item/Name attribute",
       1},
      {"unknown item",
       {"S", "ui/buttons.imageset", {{"Normal", {{"Middle", "button"}}}}},
       "Widget style 'S' for class 'TestButtonWidget' using unknown item 'Middle'",
       1},
      {"image without image set",
       {"S", "", {{"Normal", {{"Center", "button"}}}}},
       "Widget style 'S' for class 'TestButtonWidget' is referencing image 'button' of invalid "
       "ImageSet ''",
       1},
      {"unknown image",
       {"S", "ui/buttons.imageset", {{"Normal", {{"Center", "nope"}}}}},
       "Widget style 'S' for class 'TestButtonWidget' has Item 'Center' referencing unknown "
       "Image 'nope'",
       1},
  };
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.label);
    // A new kind for each case keeps the style count and the duplicate check free of what earlier
    // cases loaded; several cases reuse the name "S".
    StyledKind styled;
    const std::string log = CaptureLog([&] { styled.Load({c.style}); });
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    // Each expected message begins with "Widget style", so another hit one character past the
    // start of the found one is a further message. If the expected message is absent, npos + 1
    // wraps to 0 and the whole log is searched.
    EXPECT_EQ(log.find("Widget style", log.find(c.message) + 1), std::string::npos)
        << "more than one message: " << log;
    EXPECT_EQ(styled.kind.GetStyleCount(), c.style_count);
  }
}

TEST(StyledWidgetClassTest, StylesTakeTheirIndexAsOptionAndALaterDefinitionReplacesInPlace) {
  StyledKind styled;
  styled.Load({});
  // Elements that are not style entries, and a container that is no "WSWidget", add nothing.
  WSItemClass item_kind("WSItem", nullptr);
  item_kind.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> foreign = item_kind.CreateContainer(ResourceName());
  // Carries a plausible style name, so that taking this item for a style would show up both in the
  // count and in FindStyle("Default").
  foreign->SetValueFromText(WSItemClass::name_index, "Default");
  RefPtr<BaseContainer> odd = styled.resources.Widget({});
  auto* elements = odd->GetWritableArray<VariableType::kObjectArray>(WSWidgetClass::styles_index);
  elements->Push(ObjectRef(foreign.Get()));
  // A finished WidgetStyle is what loading produces, not a definition to load from, so it has to
  // be passed over like the foreign item.
  elements->Push(ObjectRef(new WidgetStyle(0, 0)));
  styled.kind.LoadStyles(odd.Get());
  styled.kind.LoadStyles(foreign.Get());
  styled.kind.LoadStyles(nullptr);
  EXPECT_EQ(styled.kind.GetStyleCount(), 0u);
  EXPECT_EQ(styled.kind.FindStyle("Default"), nullptr);

  styled.Load({{"Default", "ui/buttons.imageset", {kNormal}}, {"Dark"}});
  EXPECT_EQ(OptionNames(styled.kind), (std::vector<std::string>{"Default 0", "Dark 1"}));
  // Kept as a raw pointer to compare with the object found at index 1 after the second load.
  WidgetStyle* first_dark = styled.kind.GetStyle(1);
  ASSERT_NE(first_dark, nullptr);
  // State 0 is "Normal", part 8 is "Center" and image 1 is "button"; 0 would mean that no image
  // was set.
  EXPECT_EQ(styled.kind.GetStyle(0)->GetStateImage(0, 8), 1);
  EXPECT_EQ(styled.kind.GetStyle(0)->GetImageSet(), styled.images.Set());

  // The declaration offers the class's own options, in order.
  const VariableDecl& decl = styled.kind.GetVariable(StyledWidgetClass::style_index);
  ASSERT_EQ(decl.options.Count(), 2u);
  // Compares addresses, not text: the declaration points at the class's own option entries instead
  // of at copies.
  EXPECT_EQ(decl.options[1], &styled.kind.GetStyleOptions()[1]);
  EXPECT_STREQ(decl.FindEnumNameByInt(1), "Dark");

  // "Dark" again replaces style 1; "dark" is another name to the loader.
  RefPtr<WidgetStyle> held(first_dark);
  styled.Load(
      {{"Dark", "ui/buttons.imageset", {{"Pushed", {{"Center", "button_pushed"}}}}}, {"dark"}});
  EXPECT_EQ(OptionNames(styled.kind), (std::vector<std::string>{"Default 0", "Dark 1", "dark 2"}));
  WidgetStyle* second_dark = styled.kind.GetStyle(1);
  // The held reference keeps the first style alive, so its address cannot be reused and different
  // pointers really mean different objects.
  EXPECT_NE(second_dark, first_dark);
  EXPECT_EQ(second_dark->GetStateImage(1, 8), 2);
  EXPECT_EQ(held->RefCount(), 1);  // the class let go of the replaced style
  // The option list has grown from two entries to three and may have moved in memory, so the
  // declaration's pointers have to follow it after each load.
  EXPECT_EQ(decl.options[1], &styled.kind.GetStyleOptions()[1]);
  EXPECT_STREQ(styled.kind.GetStyleOptions()[1].name, second_dark->GetNameText());
}

TEST(StyledWidgetClassTest, FindStyleIgnoresAsciiCaseAndTakesTheFirstMatch) {
  StyledKind styled;
  EXPECT_EQ(styled.kind.FindStyle("dark"), nullptr);  // no styles at all
  // "Dark" and "DARK" are two styles to the loader, which compares names exactly, yet equal to
  // FindStyle. The lower index wins, so style 2 cannot be reached by name.
  styled.Load({{"Default"}, {"Dark"}, {"DARK"}});
  EXPECT_EQ(styled.kind.FindStyle("dark"), styled.kind.GetStyle(1));
  EXPECT_EQ(styled.kind.FindStyle("DEFAULT"), styled.kind.GetStyle(0));
  EXPECT_EQ(styled.kind.FindStyle("Dar"), nullptr);
  EXPECT_EQ(styled.kind.FindStyle(""), nullptr);
  EXPECT_EQ(styled.kind.FindStyle(nullptr), nullptr);
  EXPECT_EQ(styled.kind.GetStyle(-1), nullptr);
  EXPECT_EQ(styled.kind.GetStyle(3), nullptr);
}

TEST(StyledWidgetClassTest, StateImagesOutsideTheCountsAreIgnored) {
  StyledKind styled;
  // An empty image leaves 0; "Normal" listed again after setting only part 0 is no duplicate.
  const std::string log = CaptureLog([&] {
    // The first "Normal" puts image 1 in part 0 and leaves part 1 at 0. Its item count is still 0,
    // so the second "Normal" is accepted and overwrites part 0 with image 2.
    styled.Load({{"S",
                  "ui/buttons.imageset",
                  {{"Normal", {{"LeftTop", "button"}, {"Top", ""}}},
                   {"Normal", {{"LeftTop", "button_pushed"}}}}}});
  });
  EXPECT_EQ(log.find("duplicate"), std::string::npos) << log;
  WidgetStyle* style = styled.kind.GetStyle(0);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetStateImage(0, 0), 2);
  EXPECT_EQ(style->GetStateImage(0, 1), 0);

  // Two states of three parts: valid states are 0 and 1, valid parts 0 to 2. Each index needs its
  // own check, since (0, 3) is past the last part though 3 is below the total of six images.
  WidgetStyle direct(2, 3);
  const struct {
    int32_t state, part;
    bool stored;
  } kCases[] = {{0, 0, true},  {1, 2, true},   {0, -1, false}, {0, 3, false},
                {2, 0, false}, {-1, 0, false}, {-2, 1, false}};
  for (const auto& c : kCases) {
    direct.SetStateImage(c.state, c.part, 7);
    // Reading outside the ranges gives 0, the same answer as a valid slot without an image.
    EXPECT_EQ(direct.GetStateImage(c.state, c.part), c.stored ? 7 : 0) << c.state << "," << c.part;
  }
  EXPECT_EQ(direct.GetStateItemCount(0), 0u);  // part 0 is not counted
  // Only (1, 2) counts here. The two counts also show that no rejected write ended up in a counted
  // slot of either state.
  EXPECT_EQ(direct.GetStateItemCount(1), 1u);
}

// A styled kind without states or parts, as the text kinds are.
class TestTextWidgetClass : public StyledWidgetClass {
  TSR_TYPED_ITEM(TestTextWidgetClass, StyledWidgetClass);

 public:
  using StyledWidgetClass::StyledWidgetClass;
};

TEST(StyledWidgetClassTest, AKindWithoutStateNamesReportsEveryState) {
  TestTextWidgetClass text_kind("TestTextWidgetClass", nullptr);
  text_kind.RegisterVariables(nullptr, nullptr);
  TestImageSetSource images;
  text_kind.SetImageSetSource(&images);
  StyleResources resources;
  const std::string log = CaptureLog([&] {
    // The temporary reference returned by Widget lives until the end of this full expression, so
    // the raw pointer stays valid throughout LoadStyles.
    text_kind.LoadStyles(resources.Widget({{"Plain", "ui/buttons.imageset", {kNormal}}}).Get());
  });
  EXPECT_NE(log.find("Widget style 'Plain' for class 'TestTextWidget' has unknown State 'Normal'"),
            std::string::npos)
      << log;
  // The style survives its unknown state, and its table is sized by the kind's own names, not by
  // the definition: no names give zero states and zero parts.
  ASSERT_EQ(text_kind.GetStyleCount(), 1u);
  EXPECT_EQ(text_kind.GetStyle(0)->GetPartCount(), 0u);
  EXPECT_EQ(text_kind.GetStyle(0)->GetStateCount(), 0u);
}

TEST(StyledWidgetClassTest, TheStylePropertyFollowsTheCommonOnesAndNoFocusFollowsIt) {
  StyledKind styled;
  const TestButtonWidgetClass& kind = styled.kind;
  // The two extra properties are "style", which sits directly at the common count, and "no focus".
  ASSERT_EQ(kind.GetVariableCount(), WidgetClass::kCommonPropertyCount + 2);
  const VariableDecl& style = kind.GetVariable(StyledWidgetClass::style_index);
  EXPECT_EQ(StyledWidgetClass::style_index, WidgetClass::kCommonPropertyCount);
  EXPECT_STREQ(style.name, "style");
  EXPECT_STREQ(style.default_text, "0");  // the option "Default" names 0
  EXPECT_STREQ(style.editor_kind, "combobox");
  EXPECT_STREQ(style.description, "Style");
  EXPECT_STREQ(style.FindEnumNameByInt(0), "Default");  // before any style is loaded
  const VariableDecl& no_focus = kind.GetVariable(UIWidgetClass::no_focus_index);
  EXPECT_STREQ(no_focus.name, "no focus");
  EXPECT_STREQ(no_focus.description, "Won't get focus");
  EXPECT_STREQ(kind.GetCategories()[style.category].name, "Widget");
  EXPECT_EQ(kind.GetCategories()[no_focus.category].sort_order, -45);
  // Registration must leave no category open, or properties declared later would fall into it.
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), -1);
  EXPECT_EQ(kind.FindStateIndex("Focus"), 4);
  EXPECT_EQ(kind.FindPartIndex("Center"), 8);
  // Part names match by exact case, unlike the style names in FindStyle.
  EXPECT_EQ(kind.FindPartIndex("center"), -1);
}

TEST(StyledWidgetClassTest, TheDefinitionAndFontClassesRegisterInStartUpOrder) {
  const char* const kExpected[] = {"WSWidget", "WSStyle", "WSState", "WSItem", "FontProperties"};
  std::vector<std::string> found;
  for (BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
    // CreateClass hands over a new descriptor; the unique_ptr deletes it at the end of each round,
    // also when the round is cut short by continue.
    std::unique_ptr<BaseClass> descriptor(r->CreateClass());
    ASSERT_NE(descriptor, nullptr);
    for (const char* name : kExpected) {
      // A missing name is turned into "" because building a std::string from null is undefined; ""
      // matches none of the expected names.
      if (std::string(descriptor->GetName() ? descriptor->GetName() : "") != name) continue;
      found.push_back(name);
      EXPECT_EQ(r->GetOrder(), 2u) << name;
    }
  }
  // All five share order 2, so the order value cannot rank them; their sequence in the registrator
  // list is what counts. A class registered twice would also fail here.
  EXPECT_EQ(found, std::vector<std::string>(std::begin(kExpected), std::end(kExpected)));
}

TEST(WidgetStyleTest, AFrameDrawsTheImagesOfItsOwnState) {
  ResetWidgetDrawState();
  RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  // Large enough to contain the whole frame, so clipping does not change the recorded corners.
  context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
  RefPtr<ImageSet> set(new ImageSet());
  const int32_t centre = set->AddImage("centre", ImageSetEntry{0, 0, 0, 1, 1, 4.0f, 4.0f});
  WidgetStyle style(3, 9);
  style.SetImageSet(set.Get());
  style.SetStateImage(1, 8, centre);
  const int32_t parts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};  // the centre position shows part 8

  DrawStyledFrame(context, {10, 20, 30, 40}, style, 0, 0xFFFFFFFFu, parts);
  context.EndPrimitive();
  EXPECT_TRUE(renderer.drawn.empty());  // state 0 has no images

  DrawStyledFrame(context, {10, 20, 30, 40}, style, 1, 0xFFFFFFFFu, parts);
  context.EndPrimitive();
  // Six vertices are two triangles. Only the centre position has an image in state 1, so the other
  // eight draw nothing, and the centre begins at the frame's own corner (10, 20).
  ASSERT_EQ(renderer.drawn.size(), 6u);  // one quad
  EXPECT_EQ(renderer.drawn[0].x, 10.0f);
  EXPECT_EQ(renderer.drawn[0].y, 20.0f);
  context.EndAndReleaseFont();
}

}  // namespace
}  // namespace tsr::test
