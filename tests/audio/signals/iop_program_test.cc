/*
 * Tests the interpreter that walks a list of 16-bit words over an instance's input, operation and
 * output tables, the checks made on those words beforehand, and the rule for when a run happens at
 * all. Fill builds small tables with predictable values, each test adds words, arguments and links
 * by hand, and listeners hooked into the program report which steps ran. Validate is separate from
 * running: Evaluate and EvaluateIfDirty are also called without it. The last tests change the
 * instance or the listener list from inside a callback, while a run is under way.
 */
#include "audio/signals/iop_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "audio/signals/builtin_signal_functions.h"
#include "audio/signals/iop_instance.h"
#include "audio/signals/signal_registries.h"

namespace tsr::iop {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Records every step a run takes, and the parameters each operation saw.
struct Recorder : IOPProgramListener {
  void BeginEvaluate() override { ++runs; }
  void OnInput(IOPInputSlot* slot, const uint16_t* word, float*) override {
    // The bits above the low seven are the slot's index in its table, so 0x0081 is recorded as
    // in1.
    steps.push_back("in" + std::to_string(*word >> 7));
  }
  void OnOp(IOPOpSlot* slot, const uint16_t* word, float* params) override {
    steps.push_back("op" + std::to_string(*word >> 7) + "m" + std::to_string(OpMode(*word)));
    // Copies the whole scratch area, not just the positions the arguments filled. Each operation
    // replaces the copy, so it belongs to the latest one.
    seen.assign(params, params + kSignalParamCount);
  }
  void OnOutput(IOPOutputSlot*, const uint16_t* word, float*) override {
    steps.push_back("out" + std::to_string(*word >> 7));
  }
  int runs = 0;
  std::vector<std::string> steps;
  std::vector<float> seen;
};

// An operation of a type index no registry entry has.
struct StrayOp : SignalOpFunction {
  StrayOp() : SignalOpFunction(99) {}
  // The 7 is a marker: a result of 0 shows that this value was not used.
  float Evaluate(const float*, uint32_t) override { return 7.0f; }
};

// Inputs are plain signals with ids 100 + i holding value i + 1; operations are Db2Gain;
// outputs have ids 10 + i.
void Fill(IOPInstance& instance, uint32_t inputs, uint32_t ops, uint32_t outputs) {
  // Must come before CreateOpFunction, which gives null for an index the registry does not hold.
  RegisterBuiltinSignalFunctions();
  instance.inputs.resize(inputs);
  for (uint32_t i = 0; i < inputs; ++i) {
    instance.inputs[i].function = CreateInFunction(kInputSignal, 100 + i, 0.0f);
    // Counting from 1 keeps each input apart from its neighbours and from an unwritten 0.
    instance.inputs[i].value = static_cast<float>(i + 1);
  }
  instance.ops.resize(ops);
  for (uint32_t i = 0; i < ops; ++i) instance.ops[i].function = CreateOpFunction(0);
  instance.outputs.resize(outputs);
  for (uint32_t i = 0; i < outputs; ++i) instance.outputs[i].target.id = 10 + i;
}

TEST(IOPProgramTest, OpWordsPickTheirTableSlotAndMode) {
  IOPInstance instance;
  Fill(instance, 2, 2, 2);
  Recorder recorder;
  instance.program().AddListener(&recorder);
  // The low two bits pick the table: 1 input, 2 output, 3 operation, while the 0 word takes no
  // step. 0x0083 is operation 1 in mode 0; 0x008F adds 0x0C, which makes it mode 3.
  instance.op_words = {0x0083, 0x0081, 0x0000, 0x008F, 0x0082};
  ASSERT_TRUE(instance.Validate());
  instance.program().Evaluate(instance.op_words);
  EXPECT_EQ(recorder.runs, 1);
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"op1m0", "in1", "op1m3", "out1"}));
}

TEST(IOPProgramTest, ArgumentsFillExplicitAndSequentialPositions) {
  IOPInstance instance;
  Fill(instance, 6, 6, 0);
  // No word runs operation 5, so this stored result is still there when the argument reads it.
  instance.ops[5].result = 42.0f;
  // 0x0C05: input 5 to position 2, not advancing; 0x0001 then takes position 0; 0x0205:
  // operation 5's result at position 1.
  instance.ops[0].args = {0x0C05, 0x0001, 0x0205};
  Recorder recorder;
  instance.program().AddListener(&recorder);
  instance.op_words = {0x0003};
  ASSERT_TRUE(instance.Validate());
  instance.program().Evaluate(instance.op_words);
  ASSERT_EQ(recorder.seen.size(), kSignalParamCount);
  // The bits from 10 up hold the position plus one, and 0 there means the next sequential
  // position: 0x0C05 >> 10 is 3, hence position 2. Bit 9 selects the operation table instead of
  // the inputs.
  EXPECT_EQ(recorder.seen[0], 2.0f);
  EXPECT_EQ(recorder.seen[1], 42.0f);
  EXPECT_EQ(recorder.seen[2], 6.0f);
  EXPECT_NEAR(instance.ops[0].result, Db2Gain(2.0f), 1e-6f);
}

TEST(IOPProgramTest, OnlyOutputLinksWriteAndReadinessSetsTheChangedByte) {
  IOPInstance instance;
  Fill(instance, 2, 2, 4);
  // Marks outputs that no link writes; one written by an operation that is not ready reads 0
  // instead.
  for (auto& output : instance.outputs) output.value = -1.0f;
  instance.ops[0].args = {0x0000};
  // All three name slot 3, but only 0x0403 has the value 2 in the bits from 9 up, which means an
  // output. The others have 3 and 1 there.
  instance.ops[0].links = {0x0403, 0x0603, 0x0203};
  instance.inputs[1].links = {0x0400};
  // Operation 0 reads input 0 straight from the table, although no word steps through that input.
  instance.op_words = {0x0081, 0x0003};
  ASSERT_TRUE(instance.Validate());
  instance.program().Evaluate(instance.op_words);
  EXPECT_NEAR(instance.outputs[3].value, Db2Gain(1.0f), 1e-6f);
  EXPECT_EQ(instance.outputs[3].target.changed, 1);
  EXPECT_EQ(instance.outputs[0].value, 2.0f);
  EXPECT_EQ(instance.outputs[1].value, -1.0f);
  EXPECT_EQ(instance.outputs[2].value, -1.0f);
  EXPECT_EQ(instance.GetOutputValue(13), instance.outputs[3].value);
  EXPECT_EQ(instance.GetOutputValue(99), 0.0f);

  // Not ready: a NaN argument, or a function the registry does not know.
  instance.inputs[0].value = kNaN;
  instance.program().Evaluate(instance.op_words);
  // An operation that is not ready still writes: its result and linked output become 0, and the
  // cleared changed byte tells this 0 from a computed one.
  EXPECT_EQ(instance.ops[0].result, 0.0f);
  EXPECT_EQ(instance.outputs[3].value, 0.0f);
  EXPECT_EQ(instance.outputs[3].target.changed, 0);
  // With the argument valid again, the unregistered function is the only cause left for a 0.
  instance.inputs[0].value = 1.0f;
  instance.ops[0].function = std::make_unique<StrayOp>();
  instance.program().Evaluate(instance.op_words);
  EXPECT_EQ(instance.ops[0].result, 0.0f);
  EXPECT_EQ(instance.outputs[3].target.changed, 0);
}

TEST(IOPProgramTest, InputsOtherThanPlainSignalsPullTheirFunctionValue) {
  IOPInstance instance;
  Fill(instance, 2, 0, 2);
  // Fill stored 1 in this slot, so 0.25 at the output can only come from the function.
  instance.inputs[0].function = CreateInFunction(kInputConstant, 100, 0.25f);
  instance.inputs[0].links = {0x0400};
  instance.inputs[1].links = {0x0401};
  instance.op_words = {0x0001, 0x0081};
  instance.program().Evaluate(instance.op_words);
  EXPECT_EQ(instance.outputs[0].value, 0.25f);
  EXPECT_EQ(instance.outputs[1].value, 2.0f);  // type index 0 keeps the stored value
}

TEST(IOPProgramTest, OnlyADirtyOrPolledChangeEvaluates) {
  IOPInstance instance;
  Fill(instance, 1, 0, 1);
  instance.inputs[0].function = CreateInFunction(kInputFunction, 100, 0.0f);
  instance.inputs[0].links = {0x0400};
  instance.op_words = {0x0001};
  Recorder recorder;
  instance.program().AddListener(&recorder);
  instance.EvaluateIfDirty();
  EXPECT_EQ(recorder.runs, 0);  // clean, and the unpolled function is not asked

  // Once polled, the function's 3 against the stored 1 counts as a change and starts a run. The
  // call after that finds nothing new and stays idle.
  instance.poll_inputs = {0};
  static_cast<FunctionInput*>(instance.inputs[0].function.get())->Set(3.0f);
  instance.EvaluateIfDirty();
  EXPECT_EQ(recorder.runs, 1);
  EXPECT_EQ(instance.GetOutputValue(10), 3.0f);
  instance.EvaluateIfDirty();
  EXPECT_EQ(recorder.runs, 1);

  instance.MarkDirty();
  instance.EvaluateIfDirty();
  EXPECT_EQ(recorder.runs, 2);
  EXPECT_FALSE(instance.dirty());
}

TEST(IOPProgramTest, WordsOutsideTheTablesOrScratchAreaAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint16_t> op_words;
    std::vector<uint16_t> args;
    std::vector<uint16_t> links;
    std::vector<uint32_t> poll_inputs;
  };
  // Positions run from 0 to 47, so the 49th sequential argument would land on 48, one past the
  // scratch area.
  const std::vector<uint16_t> sequential_49(49, 0x0000);
  // Each case breaks one limit of an instance with two slots per table. 0xFF83 >> 7 is 511, the
  // highest slot a word can name, and 0xFC00 >> 10 is 63, which gives the highest explicit
  // position, 62.
  const Case cases[] = {
      {"input slot 2 of 2", {0x0101}, {}, {}, {}},
      {"operation slot 511", {0xFF83}, {}, {}, {}},
      {"output slot 2 of 2", {0x0102}, {}, {}, {}},
      {"argument input 2", {0x0003}, {0x0002}, {}, {}},
      {"argument operation 5", {0x0003}, {0x0205}, {}, {}},
      {"explicit position 62", {0x0003}, {0xFC00}, {}, {}},
      {"explicit position 48", {0x0003}, {0xC400}, {}, {}},
      {"49 sequential", {0x0003}, sequential_49, {}, {}},
      {"link to output 2", {0x0003}, {}, {0x0402}, {}},
      {"polled input 2", {}, {}, {}, {2}},
  };
  for (const Case& c : cases) {
    IOPInstance instance;
    Fill(instance, 2, 2, 2);
    instance.op_words = c.op_words;
    instance.ops[0].args = c.args;
    instance.ops[0].links = c.links;
    instance.poll_inputs = c.poll_inputs;
    std::string why;
    EXPECT_FALSE(instance.Validate(&why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    // Even unchecked, a run stays inside its tables.
    instance.MarkDirty();
    instance.EvaluateIfDirty();
  }
  IOPInstance fits;
  Fill(fits, 2, 2, 2);
  fits.op_words = {0x0081, 0x0083, 0x0082};
  // These 48 arguments fill positions 0 to 47 exactly. One more word still fits because it names
  // its position and takes no sequential one.
  fits.ops[1].args = std::vector<uint16_t>(48, 0x0201);
  fits.ops[1].args.push_back(0xC000);  // position 47
  EXPECT_TRUE(fits.Validate());
}

// Resets the instance from inside a run.
struct Resetter : IOPProgramListener {
  void OnInput(IOPInputSlot*, const uint16_t*, float*) override { instance->Reset(); }
  IOPInstance* instance = nullptr;
};

TEST(IOPProgramTest, AListenerThatResetsTheInstanceEndsTheRun) {
  IOPInstance instance;
  Fill(instance, 2, 2, 2);
  instance.ops[0].args = {0x0000};
  instance.ops[0].links = {0x0400};
  // Two operation steps follow the input step that resets; going on to them would index emptied
  // tables.
  instance.op_words = {0x0001, 0x0003, 0x0083};
  Resetter resetter;
  resetter.instance = &instance;
  instance.program().AddListener(&resetter);
  instance.MarkDirty();
  instance.EvaluateIfDirty();
  EXPECT_TRUE(instance.ops.empty());
  EXPECT_TRUE(instance.op_words.empty());
}

// Reads the slot it is handed: after a reset that slot is freed memory.
struct SlotReader : IOPProgramListener {
  void OnInput(IOPInputSlot* slot, const uint16_t*, float*) override {
    // The read lets a memory checker catch a call made after the reset; the test itself asserts
    // only the count.
    sum += slot->value;
    ++inputs;
  }
  float sum = 0.0f;
  int inputs = 0;
};

// Runs two input steps (inputs 0 and 1) with `first`, then `second`, listening.
void RunTwoInputs(IOPInstance& instance, IOPProgramListener& first, IOPProgramListener& second) {
  Fill(instance, 2, 0, 1);
  instance.op_words = {0x0001, 0x0081};
  // Listeners are called in the order they were added, so the first acts before the second hears
  // of the same step.
  instance.program().AddListener(&first);
  instance.program().AddListener(&second);
  instance.MarkDirty();
  instance.EvaluateIfDirty();
}

TEST(IOPProgramTest, ListenersAfterAResetInTheSameStepAreNotCalled) {
  IOPInstance instance;
  Resetter resetter;
  resetter.instance = &instance;
  SlotReader reader;
  RunTwoInputs(instance, resetter, reader);
  EXPECT_EQ(reader.inputs, 0);
  EXPECT_TRUE(instance.inputs.empty());
}

// Removes itself at its first input step.
struct LeavingListener : IOPProgramListener {
  void OnInput(IOPInputSlot*, const uint16_t*, float*) override {
    ++inputs;
    program->RemoveListener(this);
  }
  IOPProgram* program = nullptr;
  int inputs = 0;
};

TEST(IOPProgramTest, AListenerThatLeavesDoesNotMakeTheNextMissTheStep) {
  IOPInstance instance;
  LeavingListener leaving;
  leaving.program = &instance.program();
  Recorder recorder;
  RunTwoInputs(instance, leaving, recorder);
  EXPECT_EQ(leaving.inputs, 1);
  // Removing the first listener can move the second into its place. A walk that then went on to
  // the next index would skip it and lose in0.
  EXPECT_EQ(recorder.steps, (std::vector<std::string>{"in0", "in1"}));
}

}  // namespace
}  // namespace tsr::iop
