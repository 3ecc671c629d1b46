// The interpreter fuzz target's module generator on fixed inputs: every input gives a module
// whose entry runs to its end (or to the VM's error) within the fuel, no thread is left current,
// and releasing the world's globals afterwards leaves no instance. Taken together the inputs
// still reach VM errors, script calls and thread stops with their resumption, so the generator
// keeps covering them.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "script/context/script_context.h"
#include "script_fuzz_world.h"
#include "script_module_generator.h"

namespace tsr::fuzz {
namespace {

std::vector<uint8_t> RandomBytes(uint32_t seed, size_t size) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

TEST(GeneratedModuleTest, FixedInputsRunAndLeaveNoInstance) {
  std::vector<std::vector<uint8_t>> inputs = {{}, {0}, std::vector<uint8_t>(64, 0xFF)};
  for (uint32_t seed = 1; seed <= 60; ++seed) inputs.push_back(RandomBytes(seed, 768));

  uint32_t exceptions = 0;
  uint64_t calls = 0;
  uint32_t resumed_threads = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    ScriptFuzzWorld world(/*guard_destructor_containers=*/true);
    Funct* entry = ScriptModuleGenerator(&world, GeneratorOptions{})
                       .Generate(inputs[i].data(), inputs[i].size());
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->code, nullptr);
    EXPECT_EQ(entry->paramCount, 0);

    const ScriptRunReport report = world.Run(entry);
    EXPECT_GT(report.instructions, 0u);
    EXPECT_EQ(world.root()->currentThread, nullptr);
    EXPECT_EQ(world.ReleaseAll(), 0);
    exceptions += report.exceptions;
    calls += world.root()->callCount;
    resumed_threads += report.resumed_threads;
  }
  EXPECT_GT(exceptions, 0u);
  EXPECT_GT(calls, 0u);
  EXPECT_GT(resumed_threads, 0u);
}

}  // namespace
}  // namespace tsr::fuzz
