// The script stack in the engine log: which frames are listed, in which order, and the report of
// a released resource object that carries them.

#include "script/interpreter/print_script_stack_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "script/natives/resource_object_check.h"
#include "script/script_stack_fixture.h"
#include "support/script/script_module.h"
#include "system/log/log.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::ScriptModule;
using test::ScriptStackFixture;

class TestResource : public BaseResourceObject {
  TSR_TYPED_ITEM(TestResource, BaseResourceObject);
};

// The messages logged since entry `first`, each without the category and level in front.
std::vector<std::string> MessagesSince(uint32_t first, uint32_t level) {
  std::vector<std::string> messages;
  LogHistoryEntry entry;
  for (uint32_t i = first; GetLogHistory().GetEntry(i, &entry); ++i) {
    EXPECT_EQ(entry.level, level);
    EXPECT_EQ(entry.category, int32_t{SCRIPT});
    const std::string text = entry.text.c_str();
    const size_t start = text.find(": ");
    messages.push_back(start == std::string::npos ? text : text.substr(start + 2));
  }
  return messages;
}

TEST(PrintScriptStackTraceTest, ListsScriptFramesWithALineInnermostFirst) {
  ScriptModule m;
  ScriptStackFixture stack(m);
  stack.PushScript("Main", 7);
  stack.PushScriptWithoutLine("Helper");  // no line: not listed
  stack.PushScript("Update", 42);
  stack.PushNative("Print");  // natives are never listed

  const uint32_t first = GetLogHistory().GetEntryCount();
  PrintScriptStackTrace(WARNING);
  const std::vector<std::string> expected = {
      "   -- Stack trace --",
      "   Update() game/player.c : 42",
      "   Main() game/player.c : 7",
      "   -----------------",
  };
  EXPECT_EQ(MessagesSince(first, WARNING), expected);

  ScriptStackLine lines[kMaxScriptFrames];
  ASSERT_EQ(CollectScriptStackLines(lines), 2u);
  EXPECT_STREQ(lines[0].function, "Update");
  EXPECT_STREQ(lines[0].file, "game/player.c");
  EXPECT_EQ(lines[0].line, 42);
}

TEST(PrintScriptStackTraceTest, WithoutARunningScriptOnlyTheFramingLinesAppear) {
  ScriptModule m;
  const uint32_t first = GetLogHistory().GetEntryCount();
  PrintScriptStackTrace(ERROR);
  const std::vector<std::string> expected = {"   -- Stack trace --", "   -----------------"};
  EXPECT_EQ(MessagesSince(first, ERROR), expected);

  // Below NORMAL nothing reaches the log at all.
  const uint32_t after = GetLogHistory().GetEntryCount();
  PrintScriptStackTrace(DEBUG);
  EXPECT_EQ(GetLogHistory().GetEntryCount(), after);
}

TEST(PrintScriptStackTraceTest, ReleasedResourceReportCarriesTheTrace) {
  ScriptModule m;
  ScriptStackFixture stack(m);
  stack.PushScript("Load", 12);
  auto* released = new TestResource;  // never referenced: its count is zero

  const uint32_t first = GetLogHistory().GetEntryCount();
  EXPECT_FALSE(CheckResourceObjectAlive(released, BaseResourceObject::kClassHash));
  char report[64];
  std::snprintf(report, sizeof(report), "Usage of released BaseResourceObject 0x%016llX in:",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(released)));
  const std::vector<std::string> expected = {
      report,
      "   -- Stack trace --",
      "   Load() game/player.c : 12",
      "   -----------------",
  };
  EXPECT_EQ(MessagesSince(first, ERROR), expected);
  delete released;
}

}  // namespace
}  // namespace tsr
