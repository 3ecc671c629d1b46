/*
 * Tests the tables that turn item kinds into names, the registries that find signal functions by
 * name or index, and the unit conversions behind the built-in operations. The shared registries
 * must be filled by RegisterBuiltinSignalFunctions before they are queried.
 */
#include "audio/signals/signal_registries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "audio/signals/builtin_signal_functions.h"
#include "audio/signals/item_kinds.h"

namespace tsr::iop {
namespace {

TEST(ItemKindsTest, NamesComeFromTheirTablesAndUnknownKindsAreUnknown) {
  struct Case {
    uint8_t kind;
    const char* item;
    const char* input;
  };
  // Lowercase "unknown" is the answer past a table's end, while "Unknown" is an entry of its own:
  // the input names end at kind 3, the item names at 30. Kinds 3 and 28 share a name, so a name
  // does not identify a kind.
  const Case cases[] = {{0, "Bank", "Signal"},      {2, "Selector", "Function"},
                        {3, "Bus", "Unknown"},      {4, "Dummy", "unknown"},
                        {28, "Bus", "unknown"},     {30, "Unknown", "unknown"},
                        {31, "unknown", "unknown"}, {255, "unknown", "unknown"}};
  for (const Case& c : cases) {
    // The cast makes a failure print the kind as a number, not as a character.
    EXPECT_STREQ(GetItemKindName(c.kind), c.item) << int(c.kind);
    EXPECT_STREQ(GetInputKindName(c.kind), c.input) << int(c.kind);
  }
  EXPECT_STREQ(GetAudioRangeText(), "-60 60 3");
}

TEST(FuncManagerTest, AnEmptyRegistryFindsNothing) {
  // A local registry, so functions registered in the shared one cannot show up here.
  SignalOpFunctionManager registry;
  EXPECT_EQ(registry.FindIndex("Db2Gain"), -1);
  EXPECT_EQ(registry.FindByName("Db2Gain"), nullptr);
  EXPECT_EQ(registry.GetCount(), 0u);
  EXPECT_EQ(registry.GetNextId(), 0u);
  EXPECT_FALSE(registry.IsValidIndex(0));
  EXPECT_EQ(registry.GetByIndex(0), nullptr);
}

TEST(FuncManagerTest, TheEngineFunctionsAreFoundByExactNameAndCheckedIndex) {
  RegisterBuiltinSignalFunctions();
  const auto& ops = SignalOpFunctionManager::Get();
  // The order matters: each position is the type index the function must have.
  const char* names[] = {"Db2Gain", "Gain2Db", "St2Gain", "Gain2St", "Freq2Oc"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ops.FindIndex(names[i]), i);
    EXPECT_EQ(ops.GetByIndex(i)->GetId(), i);
    EXPECT_EQ(std::string(ops.GetByIndex(i)->def()->class_name()),
              std::string("SignalOp") + names[i] + "Class");
  }
  EXPECT_EQ(ops.FindIndex("db2gain"), -1);
  EXPECT_EQ(ops.FindIndex(nullptr), -1);
  EXPECT_EQ(ops.GetNextId(), 5u);
  EXPECT_EQ(ops.GetByIndex(5), nullptr);
  EXPECT_EQ(ops.GetByIndex(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(CreateOpFunction(5), nullptr);
  // FindIndex reports a miss as -1, so passing a miss straight on gives null.
  EXPECT_EQ(CreateOpFunction(-1), nullptr);
  const auto& inputs = SignalFuncInManager::Get();
  EXPECT_EQ(inputs.FindIndex("Signal"), kInputSignal);
  EXPECT_EQ(inputs.FindIndex("Constant"), kInputConstant);
  EXPECT_EQ(inputs.FindIndex("Function"), kInputFunction);
}

TEST(SignalConversionsTest, GainsDecibelsAndSemitones) {
  EXPECT_NEAR(Db2Gain(-6.0206f), 0.5f, 1e-5f);
  EXPECT_NEAR(Db2Gain(0.0f), 1.0f, 1e-6f);
  EXPECT_NEAR(Gain2Db(0.5f), -6.0206f, 1e-3f);
  // The logarithm of 0 is minus infinity, so zero gain needs a finite floor.
  EXPECT_TRUE(std::isfinite(Gain2Db(0.0f)));
  // Twelve semitones double the gain: 12 * log2(4) is 24.
  EXPECT_NEAR(Gain2St(4.0f), 24.0f, 1e-4f);
  EXPECT_NEAR(Gain2St(0.25f), -24.0f, 1e-4f);
  EXPECT_NEAR(Gain2St(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(St2Gain(12.0f), 2.0f, 1e-6f);
  EXPECT_NEAR(Freq2Oc(440.0f), std::log2(440.0f), 1e-5f);
}

}  // namespace
}  // namespace tsr::iop
