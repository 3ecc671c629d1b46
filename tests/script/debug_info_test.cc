// Line tables: the entry a code offset falls in, the source line of a frame, and the location
// text that names where the running script is.

#include "script/interpreter/debug_info.h"

#include <gtest/gtest.h>

#include <memory>

#include "script/context/script_context.h"
#include "script/interpreter/script_location.h"
#include "script/interpreter/script_thread.h"
#include "script/types/funct.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ScriptModule;

DebugInfo* MakeInfo(std::initializer_list<LineEntry> entries) {
  auto* info = new DebugInfo;
  info->fileNames.Push("game/player.c");
  info->fileNames.Push(nullptr);
  for (const LineEntry& entry : entries) info->lines.Push(entry);
  return info;
}

TEST(DebugInfoTest, FindsTheEntryAtOrBeforeTheOffset) {
  const std::unique_ptr<DebugInfo> info(MakeInfo({{16, 10, 0}, {32, 11, 0}, {64, 12, 1}}));
  struct Case {
    uint32_t offset;
    int32_t index;
  };
  const Case cases[] = {
      {0, 2},  // below the first entry: the last one
      {15, 2}, {16, 0}, {31, 0}, {32, 1}, {63, 1}, {64, 2}, {100000, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(info->FindLineIndex(c.offset), c.index) << c.offset;

  const std::unique_ptr<DebugInfo> empty(MakeInfo({}));
  EXPECT_EQ(empty->FindLineIndex(16), -1);
  const char* name = "untouched";
  int32_t line = -7;
  EXPECT_FALSE(empty->GetSourceLine(16, &name, &line));
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(line, -7);
}

TEST(DebugInfoTest, SourceLineNamesTheFile) {
  const std::unique_ptr<DebugInfo> info(MakeInfo({{16, 10, 0}, {32, 11, 1}, {48, 12, 9}}));
  struct Case {
    uint32_t offset;
    const char* name;
    int32_t line;
  };
  // A null name, or a file index without a name, reads as the empty text.
  const Case cases[] = {{20, "game/player.c", 10}, {40, "", 11}, {50, "", 12}};
  for (const Case& c : cases) {
    const char* name = nullptr;
    int32_t line = 0;
    EXPECT_TRUE(info->GetSourceLine(c.offset, &name, &line));
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(line, c.line);
  }
  EXPECT_TRUE(info->GetSourceLine(20, nullptr, nullptr));

  // Code before the first entry has no line (the index search still answers the last entry).
  const char* name = "untouched";
  EXPECT_FALSE(info->GetSourceLine(15, &name, nullptr));
  EXPECT_STREQ(name, "untouched");
}

class ScriptLocationTest : public ::testing::Test {
 protected:
  ScriptLocationTest() {
    // Code in the module's pool; its second line starts 8 bytes in.
    code_ = static_cast<uint32_t*>(m_.module()->pool.Allocate(64));
    code_offset_ =
        static_cast<uint32_t>(reinterpret_cast<const char*>(code_) - m_.module()->pool.GetStart());
    m_.module()->debugInfo = MakeInfo({{0, 3, 0}, {code_offset_ + 8, 42, 0}});
  }

  ScriptModule m_;
  uint32_t* code_ = nullptr;
  uint32_t code_offset_ = 0;
};

TEST_F(ScriptLocationTest, NamesTheTopmostScriptFrameWithALine) {
  ScriptContext* root = m_.root();
  DynStringBase text("old");
  EXPECT_FALSE(GetScriptLocationText(text));
  EXPECT_STREQ(text.data(), "script");

  ScriptThread* thread = root->AcquireThread(m_.module(), ThreadStartOptions{0, 0});
  EXPECT_FALSE(GetScriptLocationText(text));

  // The script frame stands at the second line's instruction; a native runs above it.
  Funct* script = m_.AddFunction("Update", FUNC_SCRIPT, code_);
  Funct* native = m_.AddFunction("Print", FUNC_NATIVE, code_);
  ScriptFrame* frame = root->PushFrame(thread, script, nullptr);
  frame->instructionPointer = code_ + 4;
  EXPECT_EQ(frame->GetCodeOffset(), code_offset_ + 16);
  EXPECT_EQ(frame->GetLineIndex(), 1);
  root->PushFrame(thread, native, nullptr);
  EXPECT_TRUE(GetScriptLocationText(text));
  EXPECT_STREQ(text.data(), "game/player.c,42");

  // Only natives on the stack: no script position.
  root->PopFrame(thread, thread->TopFrame());
  root->PopFrame(thread, thread->TopFrame());
  root->PushFrame(thread, native, nullptr);
  EXPECT_FALSE(GetScriptLocationText(text));
  EXPECT_STREQ(text.data(), "script");
  root->PopFrame(thread, thread->TopFrame());
  root->EndThread();
}

}  // namespace
}  // namespace tsr
