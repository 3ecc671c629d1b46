// The "Debug" and "DiagMenu" registrators, and the natives of "Debug": stack dumps,
// VM errors, the log lines, and the input queries.

#include "scriptapi/debug/debug_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/input/recording_input_device_manager.h"
#include "script/context/script_context.h"
#include "script/registration/api_registrator.h"
#include "script/registration/script_registrator.h"
#include "script/script_stack_fixture.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "scriptapi/debug/diag_menu_api.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::NativeCall;
using test::ScriptModule;
using test::ScriptStackFixture;

// Runs natives directly, with no script around them: a NativeCall builds the parameters, Run
// executes the native, and the test then reads the written parameter, the result, the counters of
// the script root or the log. Log checks take the history's entry count first, so that they see
// just what the call added. Stack dumps depend on the frames pushed for the same module, and input
// queries on a global device manager that has to be null before and after the test.
TEST(DebugRegistratorsTest, BindTheirNativesInOrderToTheDeclaredClass) {
  test::ExpectStaticNativesBoundInOrder(
      API::DebugRegistrator, "Debug",
      {"DumpStack", "DumpInstances", "Error2", "Error", "BeginTimeMeasure", "EndTimeMeasure",
       "DPrint", "Break", "CompileBreak", "KeyState", "GetMouseState", "ClearKey"});
  test::ExpectStaticNativesBoundInOrder(
      API::DiagMenuAPIRegistrator, "DiagMenu",
      {"RegisterMenu", "RegisterItem", "Unregister", "RegisterBool", "RegisterRange", "SetValue",
       "SetRangeValue", "SetEngineValue", "SetEngineRangeValue", "SelectMenuByName",
       "SelectMenuById", "GetBool", "GetValue", "GetEngineValue", "GetRangeValue",
       "GetEngineRangeValue"});
}

TEST(DebugApiTest, DumpStackRunsTheListedFramesTogetherInnermostFirst) {
  ScriptModule m;
  {
    // The parameter starts as "old", so an empty text afterwards shows that DumpStack wrote it.
    NativeCall empty(m, DebugNatives::DumpStack, nullptr);
    empty.Text("old");
    empty.Run();
    EXPECT_STREQ(empty.LastParam()->value.text, "");  // no running script: no frame qualifies
  }
  ScriptStackFixture stack(m);
  // Frames go in outermost first and are listed the other way round. Helper has no line and
  // DumpStack is a native, so neither appears: four frames give two entries, Update at 42 and then
  // Main at 7, with nothing between them.
  stack.PushScript("Main", 7);
  stack.PushScriptWithoutLine("Helper");
  stack.PushScript("Update", 42);
  stack.PushNative("DumpStack");

  NativeCall call(m, DebugNatives::DumpStack, nullptr);
  call.Text("old");
  call.Run();
  EXPECT_STREQ(call.LastParam()->value.text, "Update() game/player.c : 42Main() game/player.c : 7");

  // Nothing to write into: the stack goes to the log instead.
  NativeCall logged(m, DebugNatives::DumpStack, nullptr);
  logged.Param(m.root()->stringType, VAR_NO_STORAGE);
  const uint32_t first = GetLogHistory().GetEntryCount();
  logged.Run();
  const std::string log = test::LogTextSince(first);
  // In the log a frame gets an indented line of its own, unlike the joined text above.
  EXPECT_NE(log.find("   -- Stack trace --\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   Update() game/player.c : 42\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   Main() game/player.c : 7\n"), std::string::npos) << log;
}

TEST(DebugApiTest, ErrorsRaiseAnExceptionWithTheReason) {
  struct Case {
    ScriptNative native;
    std::vector<const char*> texts;
    const char* reason;
  };
  // Error2 takes two texts and reports the second as the reason.
  const Case cases[] = {
      {DebugNatives::Error, {"x"}, "Reason: x\n"},
      {DebugNatives::Error2, {"Player.Update", "bad state"}, "Reason: bad state\n"},
  };
  for (const Case& c : cases) {
    // A new module per case lets the exception count be compared with 1.
    ScriptModule m;
    test::ReportRecorder hook(m.root());
    NativeCall call(m, c.native, nullptr);
    for (const char* text : c.texts) call.Text(text);
    call.Run();
    EXPECT_EQ(m.root()->exceptionCount, 1u);
    EXPECT_EQ(m.root()->lastExceptionCode, 1u);
    ASSERT_EQ(hook.reports.size(), 1u);
    EXPECT_NE(hook.reports[0].find(c.reason), std::string::npos) << hook.reports[0];
  }
}

TEST(DebugApiTest, DumpInstancesSaysItIsUnavailableAndDebugPrintsAreDropped) {
  ScriptModule m;
  const uint32_t first = GetLogHistory().GetEntryCount();
  NativeCall(m, DebugNatives::DumpInstances, nullptr).Run();
  EXPECT_NE(test::LogTextSince(first).find("DumpInstances: not available in this configuration."),
            std::string::npos);

  // Counted anew, because DumpInstances has just added to the log; DPrint has to leave this number
  // as it is.
  const uint32_t after = GetLogHistory().GetEntryCount();
  NativeCall(m, DebugNatives::DPrint, nullptr).Text("hello").Run();
  EXPECT_EQ(GetLogHistory().GetEntryCount(), after);
}

TEST(DebugApiTest, InputQueriesAskTheInputDevices) {
  ScriptModule m;
  auto key_state = [&](int32_t key) {
    return NativeCall(m, DebugNatives::KeyState, m.root()->intType).Int(key).RunInt();
  };
  auto mouse_state = [&](int32_t which) {
    return NativeCall(m, DebugNatives::GetMouseState, m.root()->intType).Int(which).RunInt();
  };
  // The null checks below mean nothing if an earlier test left a manager installed, so that stops
  // the test here.
  ASSERT_EQ(GetInputDeviceManager(), nullptr);
  EXPECT_EQ(key_state(30), 0);
  EXPECT_EQ(mouse_state(0), 0);
  NativeCall(m, DebugNatives::ClearKey, nullptr).Int(30).Run();  // nothing to clear

  RecordingInputDeviceManager input;
  // 0x381 is 0x300 + 0x81; the bits above the low byte have to be dropped from the answer.
  input.key_states[30] = 0x381;
  input.mouse_buttons = {1, 2, 3};
  input.mouse_x = 640;
  input.mouse_y = 360;
  input.mouse_wheel = -2;
  SetInputDeviceManager(&input);
  EXPECT_EQ(key_state(30), 0x81);  // the low 8 bits
  EXPECT_EQ(key_state(31), 0);
  // The position in this table is the argument: 0 to 2 are the buttons, 3 and 4 the x and y, 5 the
  // signed wheel; 6 is past the last query and answers 0.
  const int32_t expected[] = {1, 2, 3, 640, 360, -2, 0};
  for (int32_t which = 0; which < 7; ++which) {
    EXPECT_EQ(mouse_state(which), expected[which]) << which;
  }
  EXPECT_EQ(mouse_state(-1), 0);
  NativeCall(m, DebugNatives::ClearKey, nullptr).Int(30).Run();
  EXPECT_EQ(input.cleared_keys, std::vector<uint32_t>{30});
  EXPECT_EQ(key_state(30), 0);
  // The manager is a local, so the global pointer has to be reset before it goes out of scope.
  SetInputDeviceManager(nullptr);
}

}  // namespace
}  // namespace tsr
