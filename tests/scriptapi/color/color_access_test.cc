// The widget natives with the real "Color": what they read of a colour object and what they make.

#include "scriptapi/color/color_access.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/registration/script_registrator.h"
#include "script/values/value_rules.h"
#include "scriptapi/color/color_api.h"
#include "support/native_call.h"
#include "widgets/script/widget_script_fixture.h"
#include "widgets/widget_test_kinds.h"

namespace tsr {
namespace {

using API::Color;
using test::NativeCall;

class ColorAccessTest : public test::WidgetScriptTest {
 protected:
  // The order matters: Declare creates the class, clearing TYPE_NATIVE marks it as completed by a
  // script, and only then can Link bind to it. FindClass may give null, which the first test
  // checks.
  ColorAccessTest() : WidgetScriptTest(/*stand_in_color=*/false) {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    API::ColorClassRegistrator.Declare(args);
    color_ = m_.module()->FindClass("Color");
    if (color_ != nullptr) color_->typeFlags &= ~TYPE_NATIVE;  // as a script declaration does
    API::ColorClassRegistrator.Link(args);
  }

  // Looks the native up by name in the widget class, so the tests run what a script would call.
  NativeCall Call(const char* name, VarType* result_type = nullptr) {
    return NativeCall(m_, widget_class_, name, result_type);
  }

  Class* color_ = nullptr;
};

// Puts the four channels into one vector, so that one comparison covers them all and a failure
// prints them all.
std::vector<float> Channels(const WidgetColor& c) {
  return {c.r, c.g, c.b, c.a};
}

TEST_F(ColorAccessTest, SetColorAndGetColorUseTheScriptColour) {
  ASSERT_NE(color_, nullptr);
  EXPECT_EQ(GetScriptColorAccess(), &API::GetColorAccess());
  RefPtr<Widget> frame = test::MakeFrame("a");
  // Alpha is 2.0, outside the range 0 to 1, so the comparisons with kSet also show that no channel
  // is clamped on the way.
  RefPtr<ManagedInstance> color = MakeInstanceRef(Color::NewInstance(0.25f, 0.5f, 0.75f, 2.0f));
  ASSERT_NE(color.Get(), nullptr);
  const std::vector<float> kSet{0.25f, 0.5f, 0.75f, 2.0f};

  Call("SetColor").Object(widget_class_, frame.Get()).Object(color_, color.Get()).Run();
  EXPECT_EQ(Channels(frame->GetColor()), kSet);
  // An object that is no colour is not read as one.
  RefPtr<Widget> other = test::MakeFrame("b");
  // The widget passed as the colour is a valid object of the wrong class. The frame has to keep
  // the channels set before.
  Call("SetColor").Object(widget_class_, frame.Get()).Object(widget_class_, other.Get()).Run();
  EXPECT_EQ(Channels(frame->GetColor()), kSet);

  NativeCall get = Call("GetColor", color_).StrongResult();
  get.Run(frame.Get());
  const auto* made = dynamic_cast<const Color*>(get.ResultObject());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClass(), color_);
  EXPECT_EQ((std::vector<float>{made->r, made->g, made->b, made->a}), kSet);
  // Releases the new colour that the strong result owns.
  get.result()->ClearValue(get.result());
}

// A context whose "Color" is a script class of its own cannot make the engine's colour.
TEST_F(ColorAccessTest, MakingNeedsTheNativeColourClassOfTheContext) {
  // The child context has a script-made Color of its own, so Make has to return null there. With
  // the module whose Color was linked, the same channels are made and read back unchanged.
  RefPtr<ScriptContext> other = ScriptContext::CreateChild(m_.root());
  other->AddType(
      new ManagedClass(other.Get(), "Color", sizeof(ManagedScriptInstance), vm()->managedRootClass),
      0);
  const float rgba[4] = {1, 2, 3, 4};
  EXPECT_EQ(API::GetColorAccess().Make(other.Get(), rgba), nullptr);
  RefPtr<ManagedInstance> made = MakeInstanceRef(API::GetColorAccess().Make(m_.module(), rgba));
  float back[4] = {};
  ASSERT_TRUE(API::GetColorAccess().Read(made.Get(), back));
  EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(rgba, rgba + 4));
}

}  // namespace
}  // namespace tsr
