/*
 * Exercises CheckEntityNotDeleted, which hands back the pointer it was given and raises a script
 * exception when the entity's deleted bit is set. A ScriptModule supplies the main script context,
 * whose exception counter shows whether a raise took place, and a debug hook on that context
 * captures the reported text. The tests cover which flag bits matter, which of two contexts takes
 * the exception, and the quiet paths for a null entity or an absent main context.
 */
#include "entity_runtime/entities/entity_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "script/context/script_context.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

struct FlaggedEntity : Entity {
  // Writes the flags directly, so a test can set up any bit pattern without running the real
  // deletion path.
  explicit FlaggedEntity(uint32_t flags) { flags_ = flags; }
};

class ReportingHook : public ScriptDebugHook {
 public:
  void Report(int32_t /*level*/, const char* text) override { reports.emplace_back(text); }
  uint32_t Ask(int32_t /*level*/, const char* /*text*/, const char* /*name*/) override { return 1; }
  bool Notify(const char* /*text*/) override { return false; }

  std::vector<std::string> reports;
};

TEST(EntityCheckTest, OnlyADeletedEntityRaisesAndEveryEntityIsReturned) {
  struct Case {
    uint32_t flags;
    bool raises;
  };
  // Only the top bit decides: 0x7FFFFFFF has every other bit set and stays quiet, while 0x80000000
  // alone raises.
  const Case cases[] = {
      {0, false},          {0x20800000, false},  // as made
      {0x40000000, false},                       // being destroyed, not yet deleted
      {0x7FFFFFFF, false}, {0x80000000, true},  {0xC0000201, true},
  };
  for (const Case& c : cases) {
    // A new module for each case starts the exception count afresh, so the expected value is
    // exactly 0 or 1.
    test::ScriptModule m;
    ReportingHook hook;
    m.root()->debugHook = &hook;
    m.root()->debugHookMode = 1;
    FlaggedEntity entity(c.flags);

    EXPECT_EQ(CheckEntityNotDeleted(&entity), &entity) << std::hex << c.flags;
    EXPECT_EQ(m.root()->exceptionCount, c.raises ? 1u : 0u) << std::hex << c.flags;
    if (c.raises) {
      EXPECT_EQ(m.root()->lastExceptionCode, 1u);
      ASSERT_EQ(hook.reports.size(), 1u);
      EXPECT_EQ(hook.reports[0],
                "Virtual Machine Exception\n\nReason: Entity is already deleted\n");
    } else {
      EXPECT_TRUE(hook.reports.empty());
    }
    // The hook is declared after the module and so is destroyed first; clearing the pointer keeps
    // the context from holding a dangling hook.
    m.root()->debugHook = nullptr;
  }
}

TEST(EntityCheckTest, RaisesOnTheMainVmNotTheCurrentOne) {
  test::ScriptModule m;
  RefPtr<ScriptContext> other = ScriptContext::CreateRoot();
  // Makes the current context differ from the main one, so the two counters below show which of
  // them the check uses.
  CurrentScriptVM = other.Get();
  FlaggedEntity entity(Entity::DELETED);
  CheckEntityNotDeleted(&entity);
  EXPECT_EQ(m.root()->exceptionCount, 1u);
  EXPECT_EQ(other->exceptionCount, 0u);
  CurrentScriptVM = m.root();
}

TEST(EntityCheckTest, NullAndAMissingVmPassQuietly) {
  EXPECT_EQ(CheckEntityNotDeleted(nullptr), nullptr);
  // This half needs the main context to be absent, so it has to run before the ScriptModule below
  // is constructed.
  ASSERT_EQ(MainScriptVM.Get(), nullptr);
  FlaggedEntity entity(Entity::DELETED);
  EXPECT_EQ(CheckEntityNotDeleted(&entity), &entity);

  test::ScriptModule m;
  EXPECT_EQ(CheckEntityNotDeleted(nullptr), nullptr);
  EXPECT_EQ(m.root()->exceptionCount, 0u);
}

}  // namespace
}  // namespace tsr
