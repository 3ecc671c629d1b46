// The after-break hook: the interpreter runs it at each return of Execute, when the thread that
// ran has left the frames of the run.

#include <gtest/gtest.h>

#include <cstdint>

#include "interpreter_fixture.h"
#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/interpreter/script_break_state.h"

namespace tsr::test {
namespace {

struct HookSighting {
  int runs = 0;
  ScriptThread* thread = nullptr;
  uint32_t frames = UINT32_MAX;
};
HookSighting g_sighting;

void RecordSighting() {
  ++g_sighting.runs;
  g_sighting.thread = CurrentScriptVM->currentThread;
  g_sighting.frames = g_sighting.thread != nullptr ? g_sighting.thread->frameCount : UINT32_MAX;
}

class AfterBreakHookTest : public InterpreterFixture {
 protected:
  AfterBreakHookTest() : previous_(SetAfterBreakHook(&RecordSighting)) { g_sighting = {}; }
  ~AfterBreakHookTest() override { SetAfterBreakHook(previous_); }

 private:
  AfterBreakHook previous_;
};

// Outer calls Inner: one run of the interpreter, one return, no frame left at it.
TEST_F(AfterBreakHookTest, RunsOnceWhenTheOutermostRunReturns) {
  Funct* inner = ScriptFunction("Inner");
  a->Return();
  a->Finish(inner);
  Funct* outer = ScriptFunction("Outer");
  a->CallScript(a->CallSite(module, IndexOf(inner)), 0, {});
  a->Return();
  a->Finish(outer);

  EXPECT_EQ(Run(outer), 0u);
  EXPECT_EQ(g_sighting.runs, 1);
  EXPECT_NE(g_sighting.thread, nullptr);
  EXPECT_EQ(g_sighting.frames, 0u);

  SetAfterBreakHook(nullptr);
  EXPECT_EQ(Run(outer), 0u);
  EXPECT_EQ(g_sighting.runs, 1);
}

}  // namespace
}  // namespace tsr::test
