// The script class "TextWidget": its natives in declaration order, and what the calls do to a
// text widget, called the way a script call reaches them.

#include "widgets/text/script/text_widget_natives.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_test_tools.h"
#include "widgets/script/widget_script_fixture.h"
#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/text_widget.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

using test::NativeCall;

// Binds the natives into the fixture's script module and calls them on one text widget, which sits
// in a workspace and uses the fixed-advance font. Results are read back through getter natives or
// from the widget itself.
class TextWidgetNativesTest : public test::WidgetScriptTest {
 protected:
  // Declare has to come before FindClass, because the lookup must find the class that the
  // registrator has declared. Each call built later takes its native from text_class_.
  TextWidgetNativesTest() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    TextWidgetRegistrator.Declare(args);
    text_class_ = m_.module()->FindClass("TextWidget");
    widget_->GetFontProperties().SetFont(&font_);
    workspace_->AddChild(widget_.Get());
  }
  // A plain native, its widget argument already given.
  NativeCall On(const char* name, VarType* result_type = nullptr) {
    // The widget goes in as the first argument, so a test appends the script arguments in their
    // declared order and then runs the call.
    NativeCall call(m_, text_class_, name, result_type);
    call.Object(text_class_, widget_.Get());
    return call;
  }
  // Here the widget is not an argument: the test hands it to Run, and the argument list starts
  // with the native's own parameters.
  NativeCall Managed(const char* name) { return NativeCall(m_, text_class_, name, nullptr); }

  test::FixedAdvanceFont font_;
  Class* text_class_ = nullptr;
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
  RefPtr<TextWidget> widget_{new TextWidget()};
};

TEST_F(TextWidgetNativesTest, TheNativesAreDeclaredInTheScriptClassOrder) {
  ASSERT_NE(text_class_, nullptr);
  EXPECT_EQ(TextWidgetRegistrator.script_class(), text_class_);
  // The list is compared by position, so a native that is added or moved in the declaration must
  // be added or moved here too.
  test::ExpectNativesInOrder(
      text_class_, {"SetRotation",      "GetRotation",      "SetPivot",           "SetText",
                    "SetTextOffset",    "SetLineSpacing",   "SetDesiredFontSize", "SetMinFontSize",
                    "SetExactFontSize", "GetTextWrapping",  "SetTextWrapping",    "SetOutline",
                    "GetOutlineSize",   "GetOutlineColor",  "SetShadow",          "GetShadowSize",
                    "GetShadowColor",   "GetShadowOpacity", "SetItalic",          "GetItalic",
                    "SetBold",          "GetBold",          "SetForceFont",       "GetForceFont",
                    "SetFont",          "GetText",          "SetTextFormat",      "GetTextSize",
                    "GetShadowOffset"});
}

TEST_F(TextWidgetNativesTest, TextSizesAndStyleCalls) {
  EXPECT_EQ(On("SetText", vm()->intType).Text("one\ntwo").RunInt(), 2);
  // The exact size sets both sizes to 12. Raising the desired size to 30 afterwards leaves the
  // minimum at 12.
  On("SetExactFontSize").Int(12).Run();
  On("SetDesiredFontSize").Int(30).Run();
  EXPECT_EQ(widget_->GetMinFontSize(), 12);
  On("SetMinFontSize").Int(40).Run();  // the desired size follows up
  EXPECT_EQ(widget_->GetDesiredFontSize(), 40);

  On("SetTextWrapping").Bool(true).Run();
  EXPECT_EQ(On("GetTextWrapping", vm()->boolType).RunInt(), 1);
  // The arguments are size, colour, opacity and the x and y offset. Script integers are signed, so
  // a colour with its top bit set is cast on the way in and back again when read.
  On("SetShadow")
      .Int(2)
      .Int(static_cast<int32_t>(0xFF102030u))
      .Float(0.5f)
      .Float(3)
      .Float(-4)
      .Run();
  EXPECT_EQ(On("GetShadowSize", vm()->intType).RunInt(), 2);
  EXPECT_EQ(static_cast<uint32_t>(On("GetShadowColor", vm()->intType).RunInt()), 0xFF102030u);
  // The two floats are output parameters: Param reserves a slot of the given type, the native
  // fills it, and arg reads it after the run.
  NativeCall offset = Managed("GetShadowOffset");
  offset.Param(vm()->floatType).Param(vm()->floatType).Run(widget_.Get());
  EXPECT_EQ(offset.arg(0)->value.f, 3.0f);
  EXPECT_EQ(offset.arg(1)->value.f, -4.0f);

  // Bold changes the text's width, so it alone of the style bits lays out again.
  widget_->ClearFlags(WidgetFlags::DIRTY);
  On("SetItalic").Bool(true).Run();
  EXPECT_EQ(widget_->GetFlags() & WidgetFlags::DIRTY, 0u);
  On("SetBold").Bool(true).Run();
  EXPECT_NE(widget_->GetFlags() & WidgetFlags::DIRTY, 0u);
  // Both bits are set, so the bold call kept the italic bit set before it.
  EXPECT_EQ(widget_->GetFontProperties().style.style_bits, kTextItalic | kTextBold);
}

TEST_F(TextWidgetNativesTest, NonFiniteFloatArgumentsRaiseAndChangeNothing) {
  // Finite values that differ from the rejected calls' arguments, so the checks at the end can
  // tell a refused call from one that took effect.
  widget_->SetOffset({1.0f, 2.0f});
  widget_->SetLineSpacing(3.0f);
  widget_->SetRotation(0.5f);
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* native;
    int32_t leading_ints;  // integer arguments before the floats
    std::vector<float> floats;
  };
  // The bad value is not in the first float each time, so a check of that one alone would not
  // pass.
  const Case cases[] = {
      {"SetTextOffset", 0, {kNaN, 0.0f}},   {"SetTextOffset", 0, {0.0f, -kInf}},
      {"SetLineSpacing", 0, {kInf}},        {"SetRotation", 0, {kNaN}},
      {"SetPivot", 0, {0.5f, kNaN}},        {"SetShadow", 2, {kNaN, 0.0f, 0.0f}},
      {"SetShadow", 2, {1.0f, kInf, 0.0f}},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so a message from an earlier native cannot satisfy this one's
    // check.
    test::ReportRecorder reports(vm());
    NativeCall call = On(c.native);
    // A size of 7 would show up in the final shadow size check, which expects 0.
    for (int32_t i = 0; i < c.leading_ints; ++i) call.Int(7);
    for (const float value : c.floats) call.Float(value);
    call.Run();
    EXPECT_NE(reports.AllText().find("is not a finite number"), std::string::npos) << c.native;
    vm()->exceptionReported = 0;  // the VM reports the first exception of a run only
  }
  EXPECT_EQ(widget_->GetOffset().x, 1.0f);
  EXPECT_EQ(widget_->GetOffset().y, 2.0f);
  EXPECT_EQ(widget_->GetLayoutStyle().line_spacing, 3.0f);
  EXPECT_EQ(widget_->GetRotation(), 0.5f);
  EXPECT_EQ(widget_->GetFontProperties().style.shadow_size, 0) << "SetShadow did not run";
}

TEST_F(TextWidgetNativesTest, FormatParametersOfAnyTypeAreFormattedAsText) {
  NativeCall format = Managed("SetTextFormat");
  format.Text("%1 %2 %3").Int(3).Text("four").Float(0.5f).Run(widget_.Get());
  EXPECT_EQ(std::u16string(widget_->GetText().sv()), u"3 four 0.5");

  NativeCall get = Managed("GetText");
  get.Param(vm()->stringType).Run(widget_.Get());
  // Stops the test here on a null text, which the string comparison below could not read.
  ASSERT_NE(get.arg(0)->value.text, nullptr);
  EXPECT_STREQ(get.arg(0)->value.text, "3 four 0.5");

  NativeCall size = Managed("GetTextSize");
  // The size comes from the laid-out lines, so they are built before the call. The check for a
  // positive width rules out two zeros that merely agree.
  widget_->BuildLines();
  size.Param(vm()->floatType).Param(vm()->floatType).Run(widget_.Get());
  EXPECT_EQ(size.arg(0)->value.f, widget_->GetTextSize().x);
  EXPECT_GT(size.arg(0)->value.f, 0.0f);
}

}  // namespace
}  // namespace tsr
