// The registrator and the natives of "DbgUI": the texts, the out arguments the widgets write back,
// and the id stack.

#include "world_api/debug/dbgui_api.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "widgets/dbgui/dbgui.h"

namespace tsr {
namespace {

using test::NativeCall;
using test::ScriptModule;

// Works out the id expected for a 32-bit value: XOR with the constant, multiply by 435 in 64 bits,
// keep the low 32. For 0 that is 0x84222325 * 435, cut to 0x8601B7DF.
uint32_t IdOf(uint32_t value) {
  return static_cast<uint32_t>((uint64_t{value} ^ 0x84222325u) * 435u);
}

// Copies the static stack into a vector, so a test can compare it with a list in one step and keep
// the copy while the stack changes.
std::vector<uint32_t> Ids() {
  const GenericArray<uint32_t>& stack = DbgUI::GetIdStack();
  return std::vector<uint32_t>(stack.begin(), stack.end());
}

TEST(DbgUIApiTest, TheRegistratorBindsItsNativesInOrderToTheDeclaredClass) {
  // The order of the names is part of the check, so a native added to or moved within the
  // registrator needs the same change here.
  test::ExpectStaticNativesBoundInOrder(API::DbgUIAPIRegistrator, "DbgUI",
                                        {"DoUnitTest",
                                         "Text",
                                         "SameLine",
                                         "SameSpot",
                                         "PlotLive",
                                         "PlotLiveClamped",
                                         "Check",
                                         "Combo",
                                         "List",
                                         "SliderFloat",
                                         "Spacer",
                                         "Panel",
                                         "Button",
                                         "InputText",
                                         "InputInt",
                                         "InputFloat",
                                         "BeginCleanupScope",
                                         "EndCleanupScope",
                                         "Begin",
                                         "End",
                                         "PushID",
                                         "PopID"});
}

TEST(DbgUIApiTest, TextGoesToThePanelAsGiven) {
  ScriptModule m;
  // The recorded texts are static and outlive each test, so they are cleared both before and
  // after. Without the first clear, the size check could count texts from elsewhere.
  DbgUI::ClearRecordedTexts();
  NativeCall(m, DbgUINatives::Text, nullptr).Text("hp %d 100%").Run();
  ASSERT_EQ(DbgUI::GetRecordedTexts().size(), 1u);
  // No Begin was called in this test, and the text is recorded with window -1.
  EXPECT_EQ(DbgUI::GetRecordedTexts()[0].window, -1);
  EXPECT_EQ(DbgUI::GetRecordedTexts()[0].text, "hp %d 100%");
  DbgUI::ClearRecordedTexts();
}

TEST(DbgUIApiTest, IntOutArgumentsAreWrittenBackByTheirWidget) {
  ScriptModule m;
  struct Case {
    ScriptNative native;
    bool is_bool;
    uint32_t flags;
    int32_t value;
    int32_t expected;
  };
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // An int counts as checked when any of its bits is set, so 0x100 becomes 1, while the same bits
  // in a bool have a zero low byte and give 0. With VAR_NO_STORAGE the 5 stays, where a write by
  // Check would have left 1. InputInt must return both ends of the int range unchanged.
  const Case cases[] = {
      {DbgUINatives::Check, false, 0, 5, 1},
      {DbgUINatives::Check, false, 0, 0x100, 1},
      {DbgUINatives::Check, false, 0, 0, 0},
      {DbgUINatives::Check, true, 0, 0x100, 0},  // a bool is its low byte
      {DbgUINatives::Check, true, 0, 1, 1},
      {DbgUINatives::Check, false, VAR_NO_STORAGE, 5, 5},
      {DbgUINatives::KeepInt, false, 0, -7, -7},
      {DbgUINatives::InputInt, false, 0, kMin, kMin},
      {DbgUINatives::InputInt, false, 0, -1, -1},
      {DbgUINatives::InputInt, false, 0, 123456789, 123456789},
      {DbgUINatives::InputInt, false, 0, kMax, kMax},
      {DbgUINatives::InputInt, false, VAR_NO_STORAGE, 5, 5},
  };
  for (const Case& c : cases) {
    NativeCall call(m, c.native, nullptr);
    call.Text("label").Param(c.is_bool ? m.root()->boolType : m.root()->intType, c.flags);
    // The value is set directly after the parameter is made, because Param takes only a type and
    // flags.
    call.LastParam()->value.i = c.value;
    call.Run();
    EXPECT_EQ(call.LastParam()->value.i, c.expected) << c.value;
  }
  // A float argument, and a null argument, are left alone.
  NativeCall on_float(m, DbgUINatives::Check, nullptr);
  on_float.Text("label").Float(2.5f).Run();
  EXPECT_EQ(on_float.LastParam()->value.f, 2.5f);
  // The null argument belongs to the module and is shared by its calls. It is set to 5 so a write
  // by Check, which would leave 1, can be seen, and is put back to 0 afterwards.
  m.root()->nullArg->value.i = 5;
  NativeCall(m, DbgUINatives::Check, nullptr).Text("label").Null(m.root()->intType).Run();
  EXPECT_EQ(m.root()->nullArg->value.i, 5);
  m.root()->nullArg->value.i = 0;
}

TEST(DbgUIApiTest, FloatOutArgumentsKeepSixDecimalsThroughInputFloat) {
  ScriptModule m;
  struct Case {
    ScriptNative native;
    float value;
    float expected;
  };
  // Six decimals turn 0.1234567 into 0.123457 and 1e-7 into 0. The largest float must survive as
  // well, so its long run of digits can't be cut short. KeepFloat returns its value unrounded.
  const Case cases[] = {
      {DbgUINatives::InputFloat, 0.1234567f, 0.123457f},
      {DbgUINatives::InputFloat, 1e-7f, 0.0f},
      {DbgUINatives::InputFloat, -2.5f, -2.5f},
      {DbgUINatives::InputFloat, std::numeric_limits<float>::max(),
       std::numeric_limits<float>::max()},
      {DbgUINatives::KeepFloat, 0.1234567f, 0.1234567f},
  };
  for (const Case& c : cases) {
    NativeCall call(m, c.native, nullptr);
    call.Text("label").Float(c.value).Run();
    EXPECT_EQ(call.LastParam()->value.f, c.expected) << c.value;
  }
  // An int argument must keep its 3: had a float been written into it, the same bits read as an
  // int would be a different number.
  NativeCall on_int(m, DbgUINatives::InputFloat, nullptr);
  on_int.Text("label").Int(3).Run();
  EXPECT_EQ(on_int.LastParam()->value.i, 3);
}

TEST(DbgUIApiTest, InputTextKeepsItsTextAndButtonsAreNeverPressed) {
  ScriptModule m;
  NativeCall call(m, DbgUINatives::InputText, nullptr);
  call.Text("label").Param(m.root()->stringType);
  m.root()->AssignStringValue("typed text", &call.LastParam()->value, true);  // a VM block
  call.Run();
  EXPECT_STREQ(call.LastParam()->value.text, "typed text");
  // The text was assigned by hand above, so it is also let go by hand once it has been compared.
  call.LastParam()->ClearValue(&call.LastParam()->value);

  NativeCall button(m, DbgUINatives::Button, m.root()->boolType);
  button.Text("label").Int(0);
  EXPECT_EQ(button.RunInt(1), 0);
}

TEST(DbgUIApiTest, PushIDMakesAnIdFromEachKindOfValue) {
  ScriptModule m;
  // The id stack is static too, so it is emptied first. The pop that follows then really meets an
  // empty stack, and the later comparison sees only this test's ids.
  DbgUI::ClearIdStack();
  NativeCall(m, DbgUINatives::PopID, nullptr).Run();  // empty: nothing happens
  EXPECT_TRUE(Ids().empty());

  float vector[3] = {1, 2, 3};
  // An invented address that must never be followed: PushID may use only the number itself. It is
  // wider than 32 bits, so the test can see that the upper part is dropped, leaving 0x23456789.
  Instance* instance = reinterpret_cast<Instance*>(uintptr_t{0x123456789});
  NativeCall(m, DbgUINatives::PushID, nullptr).Int(0).Run();
  NativeCall(m, DbgUINatives::PushID, nullptr).Float(1.0f).Run();
  NativeCall(m, DbgUINatives::PushID, nullptr).Text("ab").Run();
  NativeCall with_vector(m, DbgUINatives::PushID, nullptr);
  with_vector.Param(m.root()->vectorType);
  // The parameter's own storage is remembered and put back after the call, so the local array is
  // never treated as belonging to the parameter. The swap gives the test a known address to
  // expect.
  float* storage = static_cast<float*>(with_vector.LastParam()->value.pointer);
  with_vector.LastParam()->value.pointer = vector;
  with_vector.Run();
  with_vector.LastParam()->value.pointer = storage;
  NativeCall with_object(m, DbgUINatives::PushID, nullptr);
  with_object.Param(m.AddClass("Thing"));
  with_object.LastParam()->value.pointer = instance;
  with_object.Run();
  // Cleared before the call object goes away, so nothing tries to release an instance at the
  // invented address.
  with_object.LastParam()->value.pointer = nullptr;

  // A float goes in by its bits, so 1.0 is 0x3F800000. A vector goes in by the low half of its
  // address, not by its contents. A string has its own rule: "ab" gives 97 * 37 + 98 = 3687,
  // without the constant used by IdOf.
  const std::vector<uint32_t> expected = {
      IdOf(0),           IdOf(0x3F800000u),
      'a' * 37u + 'b',   IdOf(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vector))),
      IdOf(0x23456789u),
  };
  EXPECT_EQ(Ids(), expected);
  // Spells out the id for 0 without IdOf, so a mistake in that helper can't confirm itself.
  EXPECT_EQ(Ids()[0], 0x84222325u * 435u);

  NativeCall(m, DbgUINatives::PopID, nullptr).Run();
  // A pop removes only the id pushed last and leaves the other four in order.
  EXPECT_EQ(Ids(), std::vector<uint32_t>(expected.begin(), expected.end() - 1));
  DbgUI::ClearIdStack();
}

}  // namespace
}  // namespace tsr
