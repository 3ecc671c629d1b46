// VM exceptions by hook mode, the ask loop, and the call-stack text they carry.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/debug_info.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ScriptModule;

class RecordingHook : public ScriptDebugHook {
 public:
  void Report(int32_t level, const char* text) override {
    levels.push_back(level);
    reports.emplace_back(text);
  }
  uint32_t Ask(int32_t level, const char* text, const char* function_name) override {
    levels.push_back(level);
    asked.emplace_back(text);
    asked_for.emplace_back(function_name != nullptr ? function_name : "(null)");
    const uint32_t answer = next_answer < answers.size() ? answers[next_answer] : answers.back();
    ++next_answer;
    return answer;
  }
  bool Notify(const char*) override { return false; }

  std::vector<uint32_t> answers{1};
  size_t next_answer = 0;
  std::vector<int32_t> levels;
  std::vector<std::string> reports;
  std::vector<std::string> asked;
  std::vector<std::string> asked_for;
};

// A reporting hook whose text goes to standard error, for the process that ends.
class StderrHook : public ScriptDebugHook {
 public:
  void Report(int32_t, const char* text) override { std::fprintf(stderr, "%s", text); }
  uint32_t Ask(int32_t, const char*, const char*) override { return 1; }
  bool Notify(const char*) override { return false; }
};

class VmExceptionTest : public ::testing::Test {
 protected:
  ~VmExceptionTest() override {
    vm()->debugHook = nullptr;
    if (thread_ != nullptr) {
      for (uint32_t k = 1; k <= thread_->frameCount; ++k) thread_->frames[k] = {};
      thread_->frameCount = 0;
      vm()->EndThread();
    }
  }
  ScriptContext* vm() { return m_.root(); }
  // Frames laid directly on a thread, innermost last; their positions are where the functions'
  // code starts.
  void SetFrames(const std::vector<Funct*>& functions) {
    thread_ = vm()->AcquireThread(m_.module(), ThreadStartOptions{0, 0});
    for (Funct* funct : functions) {
      ScriptFrame& frame = thread_->frames[++thread_->frameCount];
      frame.function = funct;
      frame.instructionPointer =
          funct != nullptr ? static_cast<const uint32_t*>(funct->code) : nullptr;
    }
  }
  // A script function whose code lies in the module's pool, as compiled code does.
  Funct* ScriptFunction(const char* name) {
    void* code = m_.module()->pool.Allocate(16);
    return m_.AddFunction(name, FUNC_SCRIPT, code);
  }
  std::string CallStack(uint32_t capacity = 4096) {
    std::vector<char> buffer(capacity + 1, '#');
    const uint32_t length = vm()->FormatCallStack(buffer.data(), capacity);
    EXPECT_EQ(buffer[capacity], '#');
    const std::string text = capacity > 0 ? buffer.data() : "";
    EXPECT_EQ(length, text.size());
    return text;
  }

  ScriptModule m_;
  RecordingHook hook_;
  ScriptThread* thread_ = nullptr;
};

TEST_F(VmExceptionTest, ModesZeroAndOneCountReportOnceAndKeepTheCode) {
  // Mode 0 (and no hook at all): only the count and the code.
  vm()->debugHookMode = 0;
  vm()->debugHook = &hook_;
  vm()->RaiseException("F", "first", 2);
  vm()->debugHook = nullptr;
  vm()->debugHookMode = 1;
  vm()->Error("second", 7);
  EXPECT_EQ(vm()->exceptionCount, 2u);
  EXPECT_EQ(vm()->lastExceptionCode, 7u);
  EXPECT_EQ(vm()->exceptionReported, 0);
  EXPECT_TRUE(hook_.reports.empty());

  // Mode 1: one report; a second exception before the interpreter clears the flag is counted
  // and sets the run state, unreported.
  vm()->debugHook = &hook_;
  vm()->Error("third", 1);
  vm()->Error("fourth", 2);
  ASSERT_EQ(hook_.reports.size(), 1u);
  EXPECT_EQ(hook_.reports[0], "Virtual Machine Exception\n\nReason: third\n");
  EXPECT_EQ(hook_.levels, std::vector<int32_t>{1});
  EXPECT_EQ(vm()->exceptionCount, 4u);
  EXPECT_EQ(vm()->lastExceptionCode, 2u);
  EXPECT_EQ(vm()->exceptionReported, 1);

  // A null reason leaves the reason empty.
  vm()->exceptionReported = 0;
  vm()->Error(nullptr, 1);
  EXPECT_EQ(hook_.reports.back(), "Virtual Machine Exception\n\nReason: \n");
}

TEST_F(VmExceptionTest, ModeTwoAsksUntilAnsweredAndOneSwitchesToReporting) {
  Funct* update = ScriptFunction("Update");
  vm()->debugHook = &hook_;
  const struct {
    const char* what;
    bool with_frame;
    std::vector<uint32_t> answers;
    size_t asks;
    size_t reports;
    uint32_t mode_after;
  } cases[] = {
      {"answer 1: report from now on", true, {1}, 1, 1, 1},
      {"answer 2: no report", true, {2}, 1, 0, 2},
      {"0 asks again while a frame has a function", true, {0, 0, 3}, 3, 0, 2},
      {"0 without a script position stops asking", false, {0, 1}, 1, 0, 2},
  };
  for (const auto& c : cases) {
    hook_ = RecordingHook{};
    hook_.answers = c.answers;
    vm()->debugHookMode = 2;
    vm()->exceptionReported = 0;
    if (c.with_frame) SetFrames({update});
    vm()->RaiseException("Update", "asked", 1);
    EXPECT_EQ(hook_.asked.size(), c.asks) << c.what;
    EXPECT_EQ(hook_.reports.size(), c.reports) << c.what;
    EXPECT_EQ(vm()->debugHookMode, c.mode_after) << c.what;
    EXPECT_EQ(vm()->exceptionReported, 1) << c.what;
    for (const std::string& name : hook_.asked_for) EXPECT_EQ(name, "Update") << c.what;
    if (c.with_frame) {
      thread_->frames[1] = {};
      thread_->frameCount = 0;
      vm()->EndThread();
      thread_ = nullptr;
    }
  }
}

TEST_F(VmExceptionTest, ModeThreeReportsAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StderrHook hook;
        vm()->debugHook = &hook;
        vm()->debugHookMode = 3;
        vm()->Error("fatal script error", 1);
        std::fprintf(stderr, "still running");
      },
      ::testing::ExitedWithCode(1), "Virtual Machine Exception\n\nReason: fatal script error\n");
}

TEST_F(VmExceptionTest, CallStackNamesTheNativeAndListsScriptFrames) {
  // Nothing without a thread: the destination stays as it was.
  char untouched[8] = "keep";
  EXPECT_EQ(vm()->FormatCallStack(untouched, sizeof(untouched)), 0u);
  EXPECT_STREQ(untouched, "keep");

  // Tick comes from a module without line tables.
  RefPtr<ScriptContext> other = ScriptContext::CreateChild(vm());
  Funct* tick = other->NewFunct(FUNC_SCRIPT, other->InternString("Tick"));
  tick->code = other->pool.Allocate(16);
  Funct* update = ScriptFunction("Update");
  Funct* helper = m_.AddFunction("Helper", FUNC_NATIVE_DIRECT, reinterpret_cast<void*>(&abort));
  Funct* native = m_.AddFunction("Native", FUNC_NATIVE, reinterpret_cast<void*>(&abort));
  // Outermost first: a script function without a line, a direct native (listed by nothing), a
  // script function with a line, and a native of the argument-record form innermost.
  SetFrames({tick, helper, update, native});
  EXPECT_EQ(CallStack(),
            "\nFunction: 'Native'\nStack trace:\nFunction Update, No debug info"
            "\nFunction Tick, No debug info");

  m_.module()->debugInfo = new DebugInfo;
  DebugInfo& info = *m_.module()->debugInfo;
  info.fileNames.Push("scripts/game.c");
  const uint32_t update_offset = thread_->frames[3].GetCodeOffset();
  info.lines.Push({update_offset, 12, 0});
  info.lines.Push({update_offset + 8, 13, 0});

  Class* player = m_.AddClass("Player");
  Instance* self = player->NewInstance(false);
  vm()->thisVariable->value.pointer = self;
  const std::string expected =
      "\nClass:      'Player'\nFunction: 'Native'\nStack trace:"
      "\nscripts/game.c:12 Function Update\nFunction Tick, No debug info";
  EXPECT_EQ(CallStack(), expected);
  // Cut to the capacity.
  EXPECT_EQ(CallStack(10), expected.substr(0, 9));
  EXPECT_EQ(CallStack(1), "");

  // The text goes into the exception's report.
  vm()->debugHook = &hook_;
  vm()->debugHookMode = 1;
  vm()->Error("bad", 1);
  ASSERT_EQ(hook_.reports.size(), 1u);
  EXPECT_EQ(hook_.reports[0], "Virtual Machine Exception\n\nReason: bad\n" + expected);
  vm()->thisVariable->value.pointer = nullptr;
  self->DeleteObject();

  // A script function innermost is listed itself; a frame without function adds nothing.
  thread_->frames[4] = {};
  thread_->frames[4].function = update;
  thread_->frames[4].instructionPointer = static_cast<const uint32_t*>(update->code);
  EXPECT_EQ(CallStack(),
            "\nFunction: 'Update'\nStack trace:\nscripts/game.c:12 Function Update"
            "\nscripts/game.c:12 Function Update\nFunction Tick, No debug info");
  thread_->frames[4] = {};
  EXPECT_EQ(CallStack(),
            "\nStack trace:\nscripts/game.c:12 Function Update"
            "\nFunction Tick, No debug info");

  // A thread with no frames: an empty text.
  for (uint32_t k = 1; k <= thread_->frameCount; ++k) thread_->frames[k] = {};
  thread_->frameCount = 0;
  EXPECT_EQ(CallStack(), "");
}

}  // namespace
}  // namespace tsr
