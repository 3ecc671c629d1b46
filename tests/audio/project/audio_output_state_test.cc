#include "audio/project/audio_output_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/counted_new.h"
#include "audio/project/audio_variable_registry.h"
#include "audio/signals/builtin_signal_functions.h"
#include "audio/signals/iop_program.h"
#include "support/media/audio_projects.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

struct RunCounter : iop::IOPProgramListener {
  void BeginEvaluate() override { ++runs; }
  int runs = 0;
};

TEST(AudioOutputStateTest, SignalsAreFoundIgnoringCaseAndDriveTheProgram) {
  RefPtr<AudioOutputStateRes> project = test::MakeToneProject();
  RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
  EXPECT_EQ(project->RefCount(), 2);
  EXPECT_EQ(state->FindSignalIndex("volume"), 0);
  EXPECT_EQ(state->FindSignalIndex("Volume"), 0);
  EXPECT_EQ(state->FindSignalIndex(""), -1);
  EXPECT_EQ(state->FindSignalIndex(nullptr), -1);
  EXPECT_EQ(state->FindSignalIndex("Pitch"), -1);

  RunCounter counter;
  state->instances[0]->program().AddListener(&counter);
  state->SetSignal(0, -6.0206f);
  EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);
  EXPECT_EQ(counter.runs, 1);
  state->SetSignal(0, -6.0206f);  // unchanged: not evaluated again
  EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);
  EXPECT_EQ(counter.runs, 1);
  state->SetSignal(1, 0.0f);  // index = count: nothing
  EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);
  EXPECT_EQ(counter.runs, 1);
  state->SetSignal(0, 0.0f);
  EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 1.0f, 1e-6f);
  EXPECT_EQ(state->GetValue(test::kToneOutputId, 1), 0.0f);  // instance = count
  EXPECT_EQ(state->GetValue(99, 0), 0.0f);
}

TEST(AudioOutputStateTest, InputValuesReportTheDirtyFlagAndRespectLocks) {
  RefPtr<AudioOutputState> state(new AudioOutputState(test::MakeToneProject().Get()));
  iop::IOPInstance& instance = *state->instances[0];
  instance.EvaluateIfDirty();
  ASSERT_FALSE(instance.dirty());
  EXPECT_FALSE(state->SetInputValue(0, test::kToneVolumeInput, 0.0f));  // the stored value
  EXPECT_FALSE(state->SetInputValue(0, 99, 1.0f));                      // no such input
  EXPECT_FALSE(state->SetInputValue(1, test::kToneVolumeInput, 1.0f));  // no such instance
  EXPECT_FALSE(
      state->SetInputValue(0, test::kToneVolumeInput, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(instance.dirty());
  EXPECT_TRUE(state->SetInputValue(0, test::kToneVolumeInput, 2.0f));
  EXPECT_TRUE(state->SetInputValue(0, test::kToneVolumeInput, 2.0f));  // still dirty
  instance.EvaluateIfDirty();
  EXPECT_TRUE(state->SetInputValueLocked(0, test::kToneVolumeInput, -20.0f, 1));
  EXPECT_FALSE(state->SetInputValue(0, test::kToneVolumeInput, 0.0f));
  EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 0.1f, 1e-5f);
}

// Output 13 (a Signal reference: (13 - 4) & 0xFF = 9) and output 7 of the tone project; a
// binding of output 7's input 3 reads what `reference` names.
RefPtr<AudioOutputStateRes> BoundProject(uint32_t reference, int32_t slot) {
  RefPtr<AudioOutputStateRes> project = test::MakeToneProject();
  AudioBinding binding;
  binding.input_id = test::kToneVolumeInput;
  binding.links[0] = {{0xFFFFFFFFu, 0}, {reference, -1}};  // both skipped
  binding.links[2] = {{reference, slot}};
  project->outputs[0].bindings.push_back(binding);
  AudioOutputRecord second;
  second.id = 13;
  second.input_ids = {test::kToneVolumeInput};
  project->outputs.push_back(second);
  project->instances.push_back(project->instances[0]);
  project->instances[1].output_ids = {13};
  return project;
}

TEST(AudioOutputStateTest, BindingsReadVariablesAndOtherOutputs) {
  {
    RefPtr<AudioOutputStateRes> project = BoundProject(30, 0);  // Variable: (30 - 4) = 26
    AudioVariable variable;
    variable.id = 30;
    variable.value = -6.0206f;
    project->variables.push_back(variable);
    RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
    EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 1.0f, 1e-6f);  // no curve: 0 dB
    project->variables[0].has_curve = true;
    project->variables[0].curve.points = {{0, 0, 1, 1}, {10, 1, 1, 1}};
    EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);  // its own value
    EXPECT_NEAR(state->input_values()[0][0], -6.0206f, 1e-6f);
    // The bound input is locked: a signal no longer moves it.
    state->SetSignal(0, 0.0f);
    EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);
  }
  {
    RefPtr<AudioOutputStateRes> project = BoundProject(13, 13);
    RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
    state->SetInputValue(1, test::kToneVolumeInput, -6.0206f);
    // Output 7 takes Db2Gain of output 13's value (0.5).
    EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), iop::Db2Gain(0.5f), 1e-5f);
  }
}

// Output 7 reads output 13 through a binding; output 13 takes the variable 30 through a second
// binding (its own input 3).
RefPtr<AudioOutputStateRes> ChainedProject() {
  RefPtr<AudioOutputStateRes> project = BoundProject(13, 13);
  AudioBinding variable_binding;
  variable_binding.input_id = test::kToneVolumeInput;
  variable_binding.links[0] = {{30, 0}};
  project->outputs[1].bindings.push_back(variable_binding);
  AudioVariable variable;
  variable.id = 30;
  variable.value = -6.0206f;
  variable.has_curve = true;
  variable.curve.points = {{0, 0, 1, 1}, {10, 1, 1, 1}};
  project->variables.push_back(variable);
  return project;
}

TEST(AudioOutputStateTest, AnUnchangedProjectIsNotEvaluatedAgainThroughItsBindings) {
  RefPtr<AudioOutputStateRes> project = ChainedProject();
  RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
  RunCounter first, second;
  state->instances[0]->program().AddListener(&first);
  state->instances[1]->program().AddListener(&second);
  const float expected = iop::Db2Gain(iop::Db2Gain(-6.0206f));
  EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), expected, 1e-5f);
  EXPECT_EQ(first.runs, 1);
  EXPECT_EQ(second.runs, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), expected, 1e-5f);
    EXPECT_NEAR(state->GetValue(13, 1), 0.5f, 1e-4f);
  }
  EXPECT_EQ(first.runs, 1);
  EXPECT_EQ(second.runs, 1);

  // A change at the far end of the chain runs both programs once more.
  project->variables[0].value = 0.0f;
  EXPECT_NEAR(state->GetValue(test::kToneOutputId, 0), iop::Db2Gain(1.0f), 1e-5f);
  EXPECT_EQ(first.runs, 2);
  EXPECT_EQ(second.runs, 2);
}

TEST(AudioOutputStateTest, ARunAllocatesNothingOnceWarmed) {
  RefPtr<AudioOutputStateRes> project = ChainedProject();
  RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
  RunCounter counter;
  state->instances[0]->program().AddListener(&counter);
  (void)state->GetValue(test::kToneOutputId, 0);
  const int64_t calls = test::NewCallsDuring([&] {
    for (int i = 0; i < 100; ++i) {
      project->variables[0].value = static_cast<float>(i % 7) - 6.0f;
      (void)state->GetValue(test::kToneOutputId, 0);
    }
  });
  EXPECT_EQ(counter.runs, 101);
  EXPECT_EQ(calls, 0);
  // The counter does see this thread's allocations. The pointer goes through a volatile: the
  // optimiser may drop a new-expression whose result nothing observes.
  EXPECT_GT(test::NewCallsDuring([] {
              int* volatile kept = new int(1);
              delete kept;
            }),
            0);
}

// A plain signal input that counts how often its instance asks it for a change.
struct PolledInput : iop::SignalInFunction {
  PolledInput(uint32_t input_id, int* polls)
      : SignalInFunction(iop::kInputSignal, input_id), polls(polls) {}
  bool Update(uint32_t) override {
    ++*polls;
    return false;
  }
  int* polls;
};

// Each instance's input is polled into polls[i], so every request that reaches it shows.
void PollEveryInput(AudioOutputState& state, std::vector<int>& polls) {
  polls.assign(state.instances.size(), 0);
  for (size_t i = 0; i < state.instances.size(); ++i) {
    iop::IOPInstance& instance = *state.instances[i];
    instance.inputs[0].function = std::make_unique<PolledInput>(test::kToneVolumeInput, &polls[i]);
    instance.poll_inputs = {0};
  }
}

TEST(AudioOutputStateTest, ARequestEvaluatesEachBoundOutputOnce) {
  // Six outputs, each bound three times to the next: a walk of every binding path reaches the
  // last one 3^5 times.
  constexpr uint32_t kOutputs = 6;
  RefPtr<AudioOutputStateRes> project = test::MakeBoundChainProject(kOutputs, 3);
  project->variables[0].value = -6.0206f;
  RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
  float expected = -6.0206f;
  for (uint32_t i = 0; i < kOutputs; ++i) expected = iop::Db2Gain(expected);
  EXPECT_NEAR(state->GetValue(test::ChainOutputId(0), 0), expected, 1e-5f);
  // Polling shows only on clean instances: after the first request.
  std::vector<int> polls;
  PollEveryInput(*state, polls);
  for (int request = 1; request <= 2; ++request) {
    (void)state->GetValue(test::ChainOutputId(0), 0);
    EXPECT_EQ(polls, std::vector<int>(kOutputs, request)) << request;
  }
}

TEST(AudioOutputStateTest, ACyclicBindingIsSkippedAndLoggedOnce) {
  RefPtr<AudioOutputStateRes> project = BoundProject(13, 13);
  // Output 7 reads output 13, which reads itself (a project not checked by the loader).
  AudioBinding back;
  back.input_id = test::kToneVolumeInput;
  back.links[0] = {{13, 13}};
  project->outputs[1].bindings.push_back(back);
  project->outputs[1].bindings.push_back(back);
  RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
  float value = -1.0f;
  const std::string log = test::CaptureLog([&] {
    for (int i = 0; i < 3; ++i) value = state->GetValue(test::kToneOutputId, 0);
  });
  EXPECT_TRUE(std::isfinite(value));
  EXPECT_NE(log.find("cycle"), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

TEST(AudioVariableRegistryTest, EntriesAreFoundByNameAndOwner) {
  AudioVariableRegistry registry;
  ResourceName owner;
  ResourceNameFromText(owner, "music.acp");
  ResourceName other;
  ResourceNameFromText(other, "sfx.acp");
  EXPECT_EQ(registry.Register("Intensity", owner, 0.5f), 0);
  EXPECT_EQ(registry.Register("Intensity", other, 0.7f), 1);
  EXPECT_EQ(registry.Register("Intensity", owner, 0.6f), 0);
  EXPECT_EQ(registry.Find("Intensity", other), 1);
  EXPECT_EQ(registry.GetEntry(0)->value, 0.6f);
  EXPECT_EQ(registry.Find("intensity", owner), -1);
  EXPECT_EQ(registry.Find("", owner), -1);
  EXPECT_EQ(registry.Find("Intensity", ResourceName()), -1);
  EXPECT_EQ(registry.GetEntry(-1), nullptr);
  EXPECT_EQ(registry.GetEntry(2), nullptr);
}

}  // namespace
}  // namespace tsr
