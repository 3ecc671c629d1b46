// The script classes "UIWidget" and "FrameWidget": their declaration and the text style natives,
// called the way a script call reaches them.

#include "widgets/script/ui_widget_natives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/native_call.h"
#include "support/script/script_test_tools.h"
#include "widget_script_fixture.h"
#include "widgets/script/frame_widget_natives.h"
#include "widgets/ui/ui_widget.h"
#include "widgets/widget_test_kinds.h"

namespace tsr {
namespace {

using test::NativeCall;

// Runs the text style natives the way a script would and checks them against the widget's own
// style record. The constructor declares both script classes into the fixture's module, so the
// tests can look natives up by name through Call and run them on widget_. Setter tests write
// through a native and read the C++ record back through Style, while getter tests fill the record
// from C++ and read the native's result variable. The remaining tests cover the class
// declarations, the outline limit, and receivers that are null or another kind of widget.
class UIWidgetNativesTest : public test::WidgetScriptTest {
 protected:
  UIWidgetNativesTest() {
    // With the bind flag the registrators keep the class they declare here, which is what
    // GetScriptClass answers later. The registrators outlive a single test but the module does
    // not, so each fixture has to bind again.
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    UIWidgetRegistrator.Declare(args);
    FrameWidgetRegistrator.Declare(args);
    ui_class_ = m_.module()->FindClass("UIWidget");
  }
  // Setters leave result_type null. Getter tests pass a type, sometimes deliberately the wrong
  // one, to see how the native treats a result variable of that kind.
  NativeCall Call(const char* name, VarType* result_type = nullptr) {
    return NativeCall(m_, ui_class_, name, result_type);
  }
  // Returns the live record by reference, so a check made after a native has run sees the new
  // values.
  const WidgetTextStyle& Style() const { return widget_->GetFontProperties().style; }

  Class* ui_class_ = nullptr;
  RefPtr<UIWidget> widget_{new UIWidget()};
};

TEST_F(UIWidgetNativesTest, TheKindClassesAreWidgetClassesWithoutABase) {
  ASSERT_NE(ui_class_, nullptr);
  EXPECT_EQ(UIWidgetRegistrator.GetScriptClass(), ui_class_);
  EXPECT_EQ(ui_class_->GetBaseClass(), nullptr);
  // The declared size and instance type name are those of Widget, although the natives only act on
  // a UIWidget.
  EXPECT_EQ(ui_class_->nativeSize, sizeof(Widget));
  EXPECT_STREQ(ui_class_->GetInstanceTypeName(), "Widget");
  // The position in this list is the function index the class must give the name, so reordering
  // the declarations fails here as well as adding or removing one.
  const char* const kOrder[] = {
      "SetTextColor",         "SetTextOutline",       "GetTextOutlineSize", "GetTextOutlineColor",
      "SetTextShadow",        "GetTextShadowSize",    "GetTextShadowColor", "GetTextShadowOpacity",
      "GetTextShadowOffsetX", "GetTextShadowOffsetY", "SetTextItalic",      "GetTextItalic",
      "SetTextBold",          "GetTextBold"};
  // Asserted before the loop: equal counts plus a match at every index leave no room for an extra
  // or duplicate native.
  ASSERT_EQ(ui_class_->functions.Count(), std::size(kOrder));
  for (uint32_t i = 0; i < std::size(kOrder); ++i) {
    EXPECT_EQ(ui_class_->FindFunctionIndex(kOrder[i]), static_cast<int32_t>(i)) << kOrder[i];
  }

  Class* frame_class = m_.module()->FindClass("FrameWidget");
  ASSERT_NE(frame_class, nullptr);
  EXPECT_EQ(FrameWidgetRegistrator.GetScriptClass(), frame_class);
  EXPECT_EQ(frame_class->functions.Count(), 0u);
  EXPECT_EQ(frame_class->GetBaseClass(), nullptr);

  // A second pass finds the classes it declared instead of making new ones; a pass that does
  // not bind leaves the kept class alone.
  ScriptRegistratorArgs again{nullptr, m_.module(), 0};
  UIWidgetRegistrator.Declare(again);
  FrameWidgetRegistrator.Declare(again);
  EXPECT_EQ(m_.module()->FindClass("UIWidget"), ui_class_);
  // Declaring again must not append the natives a second time: the count stays 14 and does not
  // become 28.
  EXPECT_EQ(ui_class_->functions.Count(), std::size(kOrder));
  EXPECT_EQ(m_.module()->FindClass("FrameWidget"), frame_class);
  EXPECT_EQ(UIWidgetRegistrator.GetScriptClass(), ui_class_);
}

TEST_F(UIWidgetNativesTest, TextStyleCallsAndTheirEffects) {
  const WidgetTextStyle defaults;
  // The call and its check are stored as functions, so the loop below can reset the style and note
  // the flags before the natives run.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::function<void(const WidgetTextStyle&)> expect;
  };
  const Case kCases[] = {
      {"colour: all 32 bits",
       [&] { Call("SetTextColor").Int(static_cast<int32_t>(0x80FF0102u)).Run(widget_.Get()); },
       [](const WidgetTextStyle& s) { EXPECT_EQ(s.color, 0x80FF0102u); }},
      {"outline",
       [&] {
         // Script integers are signed, so the colour crosses as a negative int32_t and must come
         // back with the same 32 bits.
         Call("SetTextOutline").Int(4).Int(static_cast<int32_t>(0xFF00FF00u)).Run(widget_.Get());
       },
       [](const WidgetTextStyle& s) {
         EXPECT_EQ(s.outline_size, 4);
         EXPECT_EQ(s.outline_color, 0xFF00FF00u);
       }},
      {"shadow with a negative offset",
       [&] {
         // Arguments are size, colour, opacity, x offset, y offset. All five values differ, so two
         // swapped arguments would show in the checks.
         Call("SetTextShadow")
             .Int(3)
             .Int(static_cast<int32_t>(0xAA112233u))
             .Float(0.25f)
             .Float(-1.5f)
             .Float(2.0f)
             .Run(widget_.Get());
       },
       [](const WidgetTextStyle& s) {
         EXPECT_EQ(s.shadow_size, 3);
         EXPECT_EQ(s.shadow_color, 0xAA112233u);
         EXPECT_EQ(s.shadow_opacity, 0.25f);
         EXPECT_EQ(s.shadow_offset_x, -1.5f);
         EXPECT_EQ(s.shadow_offset_y, 2.0f);
       }},
      {"italic then bold keeps both bits",
       [&] {
         Call("SetTextItalic").Bool(true).Run(widget_.Get());
         // The second call must add its bit to the one already set, not replace the whole field.
         Call("SetTextBold").Bool(true).Run(widget_.Get());
       },
       [](const WidgetTextStyle& s) { EXPECT_EQ(s.style_bits, kTextItalic | kTextBold); }},
      {"clearing bold keeps italic",
       [&] {
         Call("SetTextItalic").Bool(true).Run(widget_.Get());
         Call("SetTextBold").Bool(true).Run(widget_.Get());
         // Starts from both bits set, so the check shows that only the bold bit is taken away.
         Call("SetTextBold").Bool(false).Run(widget_.Get());
       },
       [](const WidgetTextStyle& s) { EXPECT_EQ(s.style_bits, kTextItalic); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the default style; otherwise bits left by the italic and bold case
    // would leak into the next one.
    widget_->GetFontProperties().style = defaults;
    const uint32_t flags = widget_->GetFlags();
    c.call();
    c.expect(Style());
    // Only the record changes: no layout request follows.
    EXPECT_EQ(widget_->GetFlags(), flags);
  }
}

// Every draw of the text strokes its outline: a size past the cap is refused with the VM's
// error and the outline stays as it was.
TEST_F(UIWidgetNativesTest, OutlineSizesKeepWithinTheCap) {
  test::RaisedErrors raised(m_.root());
  const auto set_outline = [&](int32_t size) {
    // By hands back the error text raised while the call runs, and an empty string when nothing
    // was raised.
    return raised.By([&] { Call("SetTextOutline").Int(size).Int(7).Run(widget_.Get()); });
  };
  // The limit itself is still accepted; refusal starts one above it, at 257.
  EXPECT_EQ(set_outline(kMaxTextOutlineSize), "");
  EXPECT_EQ(Style().outline_size, kMaxTextOutlineSize);
  // INT32_MAX covers the far end of the range. After each refusal the size must still be the 256
  // stored by the accepted call.
  for (int32_t size : {kMaxTextOutlineSize + 1, INT32_MAX}) {
    EXPECT_EQ(set_outline(size), "UIWidget.SetTextOutline: outline size " + std::to_string(size) +
                                     " is above the limit 256");
    EXPECT_EQ(Style().outline_size, kMaxTextOutlineSize);
  }
}

TEST_F(UIWidgetNativesTest, GettersAnswerTheRecordIntoResultsOfTheirKind) {
  // Written from C++, so the getters are tested apart from the setter natives. The size of -2
  // shows that the limit on outlines only bounds them from above.
  widget_->SetTextOutline(-2, 0xFFFFFFFEu);
  widget_->SetTextShadow(7, 0x01020304u, 0.5f, -3.0f, 4.5f);
  widget_->SetTextBold(true);

  const struct {
    const char* name;
    int32_t expected;
  } kInts[] = {{"GetTextOutlineSize", -2},
               {"GetTextOutlineColor", static_cast<int32_t>(0xFFFFFFFEu)},
               {"GetTextShadowSize", 7},
               {"GetTextShadowColor", 0x01020304}};
  for (const auto& c : kInts) {
    NativeCall get = Call(c.name, vm()->intType);
    get.Run(widget_.Get());
    EXPECT_EQ(get.result()->value.i, c.expected) << c.name;
    // A result of another kind stays as it was.
    NativeCall wrong = Call(c.name, vm()->floatType);
    wrong.result()->value.f = 9.0f;
    wrong.Run(widget_.Get());
    EXPECT_EQ(wrong.result()->value.f, 9.0f) << c.name;
  }
  const struct {
    const char* name;
    float expected;
  } kFloats[] = {{"GetTextShadowOpacity", 0.5f},
                 {"GetTextShadowOffsetX", -3.0f},
                 {"GetTextShadowOffsetY", 4.5f}};
  for (const auto& c : kFloats) {
    NativeCall get = Call(c.name, vm()->floatType);
    get.Run(widget_.Get());
    EXPECT_EQ(get.result()->value.f, c.expected) << c.name;
    NativeCall wrong = Call(c.name, vm()->intType);
    wrong.result()->value.i = 9;
    wrong.Run(widget_.Get());
    EXPECT_EQ(wrong.result()->value.i, 9) << c.name;
  }
  const struct {
    const char* name;
    int32_t expected;
  } kBools[] = {{"GetTextItalic", 0}, {"GetTextBold", 1}};
  for (const auto& c : kBools) {
    NativeCall get = Call(c.name, vm()->boolType);
    // Preset to a value that is neither 0 nor 1, so a getter that wrote nothing fails for both
    // answers.
    get.result()->value.i = 5;
    get.Run(widget_.Get());
    // Only the low byte is compared, so whatever the preset left in the upper bytes does not
    // matter.
    EXPECT_EQ(get.result()->value.i & 0xFF, c.expected) << c.name;
  }
}

TEST_F(UIWidgetNativesTest, AnInstanceThatIsNoUIWidgetIsLeftAlone) {
  RefPtr<Widget> frame = test::MakeFrame("plain");
  // One receiver is a real widget of another kind, the other is null. The setters only have to
  // return, while the getter must also leave its result at the preset 42 rather than write a
  // default.
  for (Instance* instance :
       {static_cast<Instance*>(frame.Get()), static_cast<Instance*>(nullptr)}) {
    Call("SetTextColor").Int(1).Run(instance);
    Call("SetTextShadow").Int(1).Int(1).Float(1).Float(1).Float(1).Run(instance);
    NativeCall get = Call("GetTextShadowSize", vm()->intType);
    get.result()->value.i = 42;
    get.Run(instance);
    EXPECT_EQ(get.result()->value.i, 42);
  }
}

}  // namespace
}  // namespace tsr
