/*
 * Checks which script paths may be opened in which mode and how a refusal can be turned into a
 * grant. A table of path and mode pairs goes through CheckScriptFilePath on a VM without a hook,
 * so the result is the bare policy. IsAbsoluteScriptPath is then tried alone, and last a hook that
 * grants what it hears shows which calls reach it. CheckScriptFilePath takes no VM argument yet
 * answers by the root's debugHook and debugHookMode, so its tests create a ScriptModule first.
 */
#include "script/files/script_file_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

constexpr int32_t kRead = 1;
constexpr int32_t kOpenWrite = 2;
constexpr int32_t kWrite = 4;
constexpr int32_t kAppend = 8;
// 257 is 256 + 1, so it contains the kRead bit. The table still expects it to be refused for
// data/config.conf, where plain kRead passes: having the bit is not enough there.
constexpr int32_t kReadNoPreread = 257;

TEST(ScriptFilePolicyTest, RootsExtensionsAndAbsolutePaths) {
  test::ScriptModule m;  // a main VM without a debugger hook: refusals stay refusals
  struct Case {
    const char* path;
    int32_t mode;
    bool allowed;
  };
  const Case cases[] = {
      {"$profile:", kWrite, true},
      {"$saves:a/b.txt", kAppend, true},
      {"$logs:x", kOpenWrite, true},
      {"$PROFILE:x", kRead, false},
      {"$profile", kWrite, false},  // shorter than the root
      {"data/config.conf", kRead, true},
      {"data/config.conf", kWrite, false},
      {"data/config.conf", kOpenWrite, false},
      {"data/config.conf", kAppend, false},
      {"data/config.conf", kReadNoPreread, false},
      {"scripts/Game/file.c", kRead, true},
      {"file.C", kRead, false},
      {"a.conf.bak", kRead, false},
      {"dir.conf/file", kRead, false},
      {"$profile:../x.txt", kWrite, false},
      // What follows a root is inside it: an absolute place there is refused, not passed on.
      {"$profile:/etc/passwd", kRead, false},
      {"$saves:\\\\host\\share", kWrite, false},
      {"$logs:C:/x", kAppend, false},
      {"$profile:c:x", kWrite, false},
      {"$profile:a/b:\\c", kWrite, false},
      {"$profile:sub/a.txt", kWrite, true},
      {"$profile:.hidden", kWrite, true},
      {"a/../b.conf", kRead, false},
      {"./a.conf", kRead, false},
      {"/a.conf", kRead, false},
      {"\\a.conf", kRead, false},
      {"C:/a.conf", kRead, false},
      {"c:\\a.conf", kRead, false},
      {"ab:c.conf", kRead, true},
      {"", kRead, false},
      {nullptr, kRead, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckScriptFilePath(c.path, c.mode, "Test.Open"), c.allowed)
        << (c.path != nullptr ? c.path : "(null)") << " mode " << c.mode;
  }
}

TEST(ScriptFilePolicyTest, AbsolutePathTest) {
  EXPECT_FALSE(IsAbsoluteScriptPath("a:"));  // shorter than 3
  EXPECT_FALSE(IsAbsoluteScriptPath("$x:/a"));
  EXPECT_FALSE(IsAbsoluteScriptPath("ab:c/d:/e"));  // only the first colon counts
  EXPECT_TRUE(IsAbsoluteScriptPath("ab:/c"));
  // A leading dot counts as absolute here, although the table above accepts "$profile:.hidden" for
  // writing.
  EXPECT_TRUE(IsAbsoluteScriptPath(".hidden"));
  EXPECT_FALSE(IsAbsoluteScriptPath(""));
  EXPECT_FALSE(IsAbsoluteScriptPath(nullptr));
}

// A debugger that grants what it is told about, keeping the texts.
class GrantingHook : public ScriptDebugHook {
 public:
  void Report(int32_t, const char*) override {}
  uint32_t Ask(int32_t, const char*, const char*) override { return 0; }
  bool Notify(const char* text) override {
    told.emplace_back(text);
    return true;
  }
  std::vector<std::string> told;
};

TEST(ScriptFilePolicyTest, RefusalsGoToTheDebuggerHook) {
  test::ScriptModule m;
  GrantingHook hook;
  m.root()->debugHook = &hook;
  m.root()->debugHookMode = 1;
  EXPECT_TRUE(CheckScriptFilePath("/etc/passwd", kRead, "FileIO.OpenFile"));
  EXPECT_TRUE(CheckScriptFilePath("$profile:a", kWrite, "FileIO.OpenFile"));  // no question
  // One entry after two calls: the refused path was reported by its operation name, and the
  // allowed one never reached the hook.
  EXPECT_EQ(hook.told, std::vector<std::string>{"FileIO.OpenFile"});
  m.root()->debugHookMode = 0;  // installed but disabled
  EXPECT_FALSE(CheckScriptFilePath("/etc/passwd", kRead, "FileIO.OpenFile"));
  // The hook is declared after the module and so is destroyed before it; detaching it keeps the
  // root from holding a dangling pointer.
  m.root()->debugHook = nullptr;
}

}  // namespace
}  // namespace tsr
