/*
 * Checks how styled controls pick a style and a font, and how a container of font values is turned
 * into a font record. Controls are made from a class with three styles and loaded from a
 * container, so the tests can compare class defaults with written values. Font requests end in a
 * manager that logs them and knows a single font, which makes both successful and failed lookups
 * visible. The last tests call ApplyFontProperties directly and pin the declared variables, their
 * order and their defaults.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_class.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/style/style_test_kinds.h"
#include "widgets/ui/font_properties_class.h"

namespace tsr::test {
namespace {

// Resolves one font name (any size and flag) and records what it was asked.
class FontManager : public WidgetManager {
 public:
  // The font is given the address of calls, which is declared before it and so is built earlier
  // and destroyed later.
  FontManager() : font(&calls, 16.0f) {}
  // Logs the request before the lookup, so a font that is not found is recorded too. An entry is
  // path, size and flag, as in "fonts/known.fnt 0 1"; a path other than fonts/known.fnt gives
  // null.
  WidgetFont* GetFont(const ResourceName& name, int32_t size, uint32_t flag) override {
    asked.push_back(std::string(ResourceName::GetPath(name).c_str()) + " " + std::to_string(size) +
                    " " + std::to_string(flag));
    return ResourceName::GetPath(name).view() == StringView("fonts/known.fnt") ? &font : nullptr;
  }

  std::vector<std::string> calls;
  std::vector<std::string> asked;
  RecordingFont font;
};

// A button class with two styles (Default 0 with an image set, Dark 1) and a third without an
// image set ("Bare" 2).
struct UIFixture {
  UIFixture() {
    styled.Load(
        {{"Default", "ui/buttons.imageset", {}, "fonts/known.fnt"}, {"Dark"}, {"Bare", ""}});
  }
  // Makes a control and loads it from a fresh container. A null argument leaves that value at its
  // class default, which differs from writing a text such as "0". The container goes away on
  // return, while the widget lives on.
  RefPtr<UIWidget> Load(const char* style_text, const char* no_focus_text) {
    RefPtr<BaseContainer> source = styled.kind.CreateContainer(ResourceName());
    if (style_text != nullptr) source->SetValueFromText(StyledWidgetClass::style_index, style_text);
    if (no_focus_text != nullptr) {
      source->SetValueFromText(UIWidgetClass::no_focus_index, no_focus_text);
    }
    RefPtr<UIWidget> widget(static_cast<UIWidget*>(styled.kind.CreateWidget()));
    widget->LoadFromSource(source.Get());
    return widget;
  }

  StyledKind styled;
};

TEST(UIWidgetTest, TheStyleIndexMustLieWithinTheClassStyles) {
  UIFixture fixture;
  // Three styles give the indices 0 to 2, so "3" is the first one past the end and "-2147483648"
  // is the lowest 32-bit value. A null text stands for the class default, which selects style 0.
  const struct {
    const char* text;
    int32_t expected;  // -1: none
  } kCases[] = {{nullptr, 0}, {"1", 1}, {"-1", -1}, {"3", -1}, {"2", -1}, {"-2147483648", -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text ? c.text : "default");
    RefPtr<UIWidget> widget = fixture.Load(c.text, nullptr);
    // A case without a style must not reach GetStyle with -1, so it is turned into null here.
    WidgetStyle* expected = c.expected < 0 ? nullptr : fixture.styled.kind.GetStyle(c.expected);
    EXPECT_EQ(widget->GetStyle(), expected);
  }
  // Style 2 exists but has no image set, which counts as none.
  EXPECT_NE(fixture.styled.kind.GetStyle(2), nullptr);
  EXPECT_EQ(fixture.Load("1", nullptr)->GetStyleName(), std::string("Dark"));
  EXPECT_EQ(fixture.Load("-1", nullptr)->GetStyleName(), std::string(""));
}

TEST(UIWidgetTest, ALoadedControlTakesTheFocusUnlessItsLayoutSaysNoFocus) {
  UIFixture fixture;
  EXPECT_EQ(fixture.Load(nullptr, nullptr)->GetFlags() & WidgetFlags::NOFOCUS, 0u);
  EXPECT_NE(fixture.Load(nullptr, "1")->GetFlags() & WidgetFlags::NOFOCUS, 0u);

  // For contrast, a plain frame loaded from its class defaults ends up with NOFOCUS set, where the
  // control above does not.
  FrameWidgetClass frame_kind("FrameWidgetClass", nullptr);
  frame_kind.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> frame_source = frame_kind.CreateContainer(ResourceName());
  RefPtr<Widget> frame(frame_kind.CreateWidget());
  frame->LoadFromSource(frame_source.Get());
  EXPECT_NE(frame->GetFlags() & WidgetFlags::NOFOCUS, 0u);
}

TEST(UIWidgetTest, StylesByNameAndTheirFonts) {
  // The manager is not passed to the widget in this test. The font lookup reaches it all the same,
  // as the asked list shows further down.
  FontManager manager;
  UIFixture fixture;
  RefPtr<UIWidget> widget(static_cast<UIWidget*>(fixture.styled.kind.CreateWidget()));
  // The lookup ignores case: "DARK" finds the style named "Dark".
  widget->SetStyleByName("DARK");
  EXPECT_EQ(widget->GetStyle(), fixture.styled.kind.GetStyle(1));
  EXPECT_EQ(widget->GetFontProperties().font, nullptr);  // Dark names no font
  // An unknown name clears the style; the Dark style set before does not stay.
  widget->SetStyleByName("missing");
  EXPECT_EQ(widget->GetStyle(), nullptr);

  // This flag becomes the last number of the request, so the log below ends in 1. The request size
  // is 0.
  widget->GetFontProperties().style.force_font = true;
  widget->ApplyDefaultStyle();
  EXPECT_EQ(widget->GetStyle(), fixture.styled.kind.GetStyle(0));
  EXPECT_EQ(widget->GetFontProperties().font, &manager.font);
  EXPECT_EQ(manager.asked, std::vector<std::string>{"fonts/known.fnt 0 1"});
  // The one reference is held by the widget's font properties; the font itself is a plain member
  // of the manager.
  EXPECT_EQ(manager.font.RefCount(), 1);

  // Loading ends with the manager's default font, whatever the style named.
  RefPtr<UIWidget> loaded = fixture.Load("0", nullptr);
  EXPECT_EQ(loaded->GetStyle(), fixture.styled.kind.GetStyle(0));
  EXPECT_EQ(loaded->GetFontProperties().font, manager.GetDefaultFont());
  // Dropping the widget gives its font reference back. The count reaches 0 while the loaded widget
  // still exists, because that one uses the default font.
  widget.Release();
  EXPECT_EQ(manager.font.RefCount(), 0);
}

TEST(UIWidgetTest, TextStyleSettersTouchOnlyTheirBits) {
  UIFixture fixture;
  RefPtr<UIWidget> widget(static_cast<UIWidget*>(fixture.styled.kind.CreateWidget()));
  // A reference into the widget, so the checks below see what the setters change.
  const WidgetTextStyle& style = widget->GetFontProperties().style;
  EXPECT_EQ(style.color, 0xFFFFFFFFu);
  EXPECT_EQ(style.disabled_color, 0xFF999999u);
  widget->SetTextItalic(true);
  widget->SetTextBold(true);
  // Italic is cleared after bold was set: clearing must take out its own bit and leave the bold
  // one.
  widget->SetTextItalic(false);
  EXPECT_TRUE(widget->GetTextBold());
  EXPECT_FALSE(widget->GetTextItalic());
  // The last argument is the vertical shadow offset, and a negative value is kept as it is.
  widget->SetTextShadow(3, 0xFF112233u, 0.5f, 1.0f, -2.0f);
  widget->SetTextOutline(2, 0xFF445566u);
  EXPECT_EQ(style.shadow_size, 3);
  EXPECT_EQ(style.shadow_offset_y, -2.0f);
  EXPECT_EQ(style.outline_color, 0xFF445566u);
}

// Holds a font properties class whose variables are registered once per test, and a manager that
// logs font requests. Container gives a new container with the class defaults each time, so values
// written by one step do not leak into another.
class FontPropertiesTest : public testing::Test {
 protected:
  FontPropertiesTest() { kind_.RegisterVariables(nullptr, nullptr); }

  RefPtr<BaseContainer> Container() { return kind_.CreateContainer(ResourceName()); }

  FontManager manager_;
  FontPropertiesClass kind_{"FontProperties", nullptr};
};

TEST_F(FontPropertiesTest, TheClassDefaultsPackToTheRecordDefaults) {
  FontProperties record;
  record.style.style_bits = 0x80;  // bits other than italic and bold stay
  RefPtr<BaseContainer> container = Container();
  ApplyFontProperties(record, container.Get(), &manager_, MakeName(0, "fonts/known.fnt"));
  EXPECT_EQ(record.style.color, 0xFFFFFFFFu);
  // The default text 0.6 gives 0.6 * 255 = 153 = 0x99 for each colour channel, and alpha 1 gives
  // the leading 0xFF.
  EXPECT_EQ(record.style.disabled_color, 0xFF999999u);
  EXPECT_EQ(record.style.outline_color, 0xFF000000u);
  EXPECT_EQ(record.style.shadow_color, 0xFF000000u);
  EXPECT_EQ(record.style.shadow_opacity, 1.0f);
  EXPECT_EQ(record.style.sharpness, 1.0f);
  EXPECT_EQ(record.style.style_bits, 0x80);
  EXPECT_EQ(record.font, &manager_.font);
  EXPECT_EQ(manager_.asked, std::vector<std::string>{"fonts/known.fnt 0 0"});
}

TEST_F(FontPropertiesTest, OwnValuesAreApplied) {
  FontProperties record;
  RefPtr<BaseContainer> container = Container();
  using C = FontPropertiesClass;
  // The text lists red, green, blue and alpha, while the packed value starts with alpha: 0.2 * 255
  // = 51 = 0x33, then 0x99, 0x00 and 0xFF, which gives 0x339900FF.
  container->SetValueFromText(C::color_index, "0.6 0 1 0.2");
  container->SetValueFromText(C::outline_size_index, "4");
  container->SetValueFromText(C::shadow_offset_index, "1.5 -3");
  container->SetValueFromText(C::bold_index, "1");
  container->SetValueFromText(C::force_font_index, "1");
  *container->GetWritableValue<VariableType::kResourceName>(C::font_index) =
      MakeName(0x1, "fonts/other.fnt");
  // The container names a font of its own, so the default name passed here is not asked for.
  ApplyFontProperties(record, container.Get(), &manager_, MakeName(0, "fonts/known.fnt"));
  EXPECT_EQ(record.style.color, 0x339900FFu);
  EXPECT_EQ(record.style.outline_size, 4);
  EXPECT_EQ(record.style.shadow_offset_x, 1.5f);
  EXPECT_EQ(record.style.shadow_offset_y, -3.0f);
  // The record started with no style bits, so bold is the whole value here.
  EXPECT_EQ(record.style.style_bits, kTextBold);
  EXPECT_TRUE(record.style.force_font);
  // The name is stored even though the lookup fails; only the font pointer stays null.
  EXPECT_EQ(ResourceName::GetPath(record.font_name).c_str(), std::string("fonts/other.fnt"));
  EXPECT_EQ(record.font, nullptr);  // the manager does not know that font
  EXPECT_EQ(manager_.asked, std::vector<std::string>{"fonts/other.fnt 0 1"});
}

// A layout file is held to the outline scripts may ask for: a huge stroke takes seconds a draw.
TEST_F(FontPropertiesTest, OutlineSizesFromALayoutAreClamped) {
  // Covers the largest 32-bit value, a smaller one that is still capped, a negative one that is
  // raised to 0 and one in range that passes unchanged.
  const std::pair<const char*, int32_t> cases[] = {
      {"2147483647", kMaxTextOutlineSize}, {"257", kMaxTextOutlineSize}, {"-5", 0}, {"3", 3}};
  for (const auto& [text, expected] : cases) {
    FontProperties record;
    RefPtr<BaseContainer> container = Container();
    container->SetValueFromText(FontPropertiesClass::outline_size_index, text);
    ApplyFontProperties(record, container.Get(), &manager_, ResourceName());
    EXPECT_EQ(record.style.outline_size, expected) << text;
  }
}

TEST_F(FontPropertiesTest, TheFontNameFallsBackToTheDefaultThenStays) {
  FontProperties record;
  record.font_name = MakeName(0x2, "fonts/previous.fnt");
  RefPtr<BaseContainer> container = Container();
  // Neither the container nor the default names a font, so the record keeps the name it had.
  ApplyFontProperties(record, container.Get(), &manager_, ResourceName());
  EXPECT_EQ(ResourceName::GetPath(record.font_name).c_str(), std::string("fonts/previous.fnt"));

  // Without a container the record is reset and takes the default name.
  record.style.color = 0x12345678u;
  record.style.style_bits = kTextItalic;
  // Besides the colour, the reset clears the style bits: italic was set just above and is gone
  // afterwards.
  ApplyFontProperties(record, nullptr, &manager_, MakeName(0, "fonts/known.fnt"));
  EXPECT_EQ(record.style.color, 0xFFFFFFFFu);
  EXPECT_EQ(record.style.style_bits, 0);
  EXPECT_EQ(ResourceName::GetPath(record.font_name).c_str(), std::string("fonts/known.fnt"));
  EXPECT_EQ(record.font, &manager_.font);

  // A container of another class counts as none.
  WSItemClass other("WSItem", nullptr);
  other.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> foreign = other.CreateContainer(ResourceName());
  record.style.color = 0x12345678u;
  ApplyFontProperties(record, foreign.Get(), &manager_, ResourceName());
  EXPECT_EQ(record.style.color, 0xFFFFFFFFu);
  // The reset drops the earlier name as well. That differs from a matching container without a
  // font, which kept the previous name at the start of this test.
  EXPECT_EQ(record.font_name.Get(), nullptr);
}

TEST_F(FontPropertiesTest, TheVariablesAreDeclaredInOrder) {
  struct Row {
    const char* name;
    VariableType type;
    const char* default_text;  // null: none
    const char* editor_kind;
    const char* range_text;  // null: none
    uint8_t decimals;
    const char* description;
  };
  using VT = VariableType;
  // Row i describes variable i. The index constants of the class are used to address container
  // values, so moving a declaration has to move its constant with it.
  const Row kRows[] = {
      {"Font", VT::kResourceName, nullptr, "resourcePickerSimple", "fnt", 0, "Font"},
      {"ForceFont", VT::kBoolean, nullptr, "checkbox", nullptr, 0,
       "Disable font override by language settings"},
      {"Color", VT::kColor, "1 1 1 1", "colorPicker", nullptr, 3, "Text color"},
      {"Italic", VT::kBoolean, nullptr, "checkbox", nullptr, 0, "Italic text"},
      {"Bold", VT::kBoolean, nullptr, "checkbox", nullptr, 0, "Bold text"},
      {"DisabledColor", VT::kColor, "0.6 0.6 0.6 1", "colorPicker", nullptr, 3,
       "Disabled text color"},
      {"OutlineSize", VT::kInteger, "0", "slider", "0 32 1", 0, "Text outline size"},
      {"OutlineColor", VT::kColor, "0 0 0 1", "colorPicker", nullptr, 3, "Text outline color"},
      {"ShadowSize", VT::kInteger, "0", "slider", "0 32 1", 0, "Text shadow size"},
      {"ShadowColor", VT::kColor, "0 0 0 1", "colorPicker", nullptr, 3, "Text shadow color"},
      {"ShadowOffset", VT::kVector2, nullptr, "editbox", nullptr, 3, "Text shadow offset"},
      {"ShadowOpacity", VT::kScalar, "1", "slider", "0 1 0.01", 3, "Text shadow opacity"},
      {"Sharpness", VT::kScalar, "1", "slider", "0 3 0.01", 3, "Text sharpness"},
  };
  // Turns null into a marker text, since a std::string must not be built from a null pointer and
  // "no default" has to differ from an empty one.
  const auto text = [](const char* value) { return std::string(value ? value : "<none>"); };
  // Stops here on a different count, so the loop does not ask for a variable that is not there.
  ASSERT_EQ(kind_.GetVariableCount(), std::size(kRows));
  for (uint32_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    const VariableDecl& decl = kind_.GetVariable(i);
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(decl.name, row.name);
    EXPECT_EQ(decl.type, row.type);
    EXPECT_EQ(text(decl.default_text), text(row.default_text));
    EXPECT_STREQ(decl.editor_kind, row.editor_kind);
    EXPECT_EQ(text(decl.range_text), text(row.range_text));
    EXPECT_EQ(decl.decimals, row.decimals);
    EXPECT_STREQ(decl.description, row.description);
    EXPECT_EQ(decl.category, kNoCategory);
  }
  // Thirteen variables make 12 the last index, which ties the constants to the rows above.
  EXPECT_EQ(FontPropertiesClass::sharpness_index, 12u);
}

}  // namespace
}  // namespace tsr::test
