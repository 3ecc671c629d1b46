/*
 * Exercises the native functions through which scripts reach the audio system, calling them
 * directly with prepared arguments and, in one test, through assembled script code. The fixture
 * builds the system over a recording voice engine, registers one resource, "sounds/tone.acp", and
 * installs an Engine that points to the system, which is how the natives find it. Results are
 * seeded before a call with values the tests do not expect as answers, so an untouched result can
 * be told from a written one. Arguments that the system would otherwise swallow are read from a
 * subclass that records them and then lets the base class answer.
 */
#include "world_api/audio/audio_system_api.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/commands/command_page_pool.h"
#include "audio/system/audio_system.h"
#include "script/containers/script_string.h"
#include "script/types/funct.h"
#include "support/media/audio_projects.h"
#include "support/media/audio_resources.h"
#include "support/media/voice_commands.h"
#include "support/script/bound_natives.h"
#include "support/script/native_call.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"
#include "system/core/engine.h"

namespace tsr {
namespace {

using test::NativeCall;

// Keeps what the natives hand to the operations that answer fixed values.
class WatchedAudioSystem : public AudioSystem {
 public:
  using AudioSystem::AudioSystem;
  // The list is replaced on each call, so it holds the signals of the last call that got this far.
  // It stays empty as long as the native refuses its arguments first.
  int32_t PlayEvent(const ResourceName& name, const char* event, const Matrix34& transform,
                    std::span<const AudioEventSignal> signals, bool flag) override {
    event_signals.assign(signals.begin(), signals.end());
    return AudioSystem::PlayEvent(name, event, transform, signals, flag);
  }
  // Appends instead of replacing, so a test can check how many calls arrived as well as their
  // arguments.
  bool TerminateSound(int32_t id, uint8_t fade, float time) override {
    terminations.push_back({id, fade, time});
    return AudioSystem::TerminateSound(id, fade, time);
  }
  struct Termination {
    int32_t id;
    uint8_t fade;
    float time;
  };
  std::vector<AudioEventSignal> event_signals;
  std::vector<Termination> terminations;
};

class AudioSystemApiTest : public testing::Test {
 protected:
  // The member initializer has already built audio_ when this body runs, so the engine can take
  // its pointer. Install hands back the engine that was there before, which the destructor needs.
  AudioSystemApiTest() {
    ResourceName tone;
    ResourceNameParse(tone, "sounds/tone.acp");
    resources_.Add(tone, test::MakeToneProject("sounds/tone.acp"));
    previous_engine_ = Engine::Install(&engine_);
    engine_.audio_system = audio_.get();
  }
  // The previous engine goes back first, so the installed one no longer leads to a system that is
  // being destroyed. The explicit reset matters because members are otherwise destroyed only after
  // this body, which would be after FreeAll.
  ~AudioSystemApiTest() override {
    Engine::Install(previous_engine_);
    audio_.reset();
    GetCommandPagePool().FreeAll();
  }

  VarType* IntType() { return m_.root()->intType; }
  VarType* FloatType() { return m_.root()->floatType; }
  VarType* BoolType() { return m_.root()->boolType; }
  // The seed 7 reads as true, so an expected false proves that the native wrote 0. An expected
  // true does not by itself prove a write.
  bool RunBool(NativeCall& call) {
    call.result()->value.i = 7;
    return call.Run().result()->value.i != 0;
  }
  float RunFloat(NativeCall& call) {
    call.result()->value.f = -99.0f;
    return call.Run().result()->value.f;
  }
  // An empty list gives an array with no elements, not a null variable.
  Variable* Strings(const std::vector<const char*>& texts) {
    Variable* v = arrays_.Make(m_.root()->stringType, "array<string>");
    for (const char* text : texts) {
      ScriptString cell;
      ScriptStrings::FromText(&cell, text);
      test::ScriptArrayVars::Elements<ScriptString>(v).Push(cell);
    }
    return v;
  }
  // Element i holds the value i, so Floats(3) is 0, 1, 2 and a value shows which position it came
  // from.
  Variable* Floats(size_t count) {
    Variable* v = arrays_.Make(m_.root()->floatType, "array<float>");
    for (size_t i = 0; i < count; ++i) {
      test::ScriptArrayVars::Elements<ScriptFloat>(v).Push(static_cast<float>(i));
    }
    return v;
  }
  // PlayEvent with the given texts and arrays; its int result.
  int32_t PlayEvent(const char* event, Variable* names, Variable* values) {
    Funct* funct = m_.AddFunction("PlayEvent", FUNC_NATIVE | FUNC_STATIC);
    m_.SetResult(funct, IntType());
    Variable* resource = m_.AddParam(funct, m_.root()->stringType, 0, "resource");
    resource->value.text = const_cast<char*>(m_.module()->InternString("sounds/tone.acp"));
    Variable* event_text = m_.AddParam(funct, m_.root()->stringType, 0, "event");
    event_text->value.text = const_cast<char*>(m_.module()->InternString(event));
    // Tells three outcomes apart together with event_signals: 99 means the native wrote nothing,
    // -1 with no recorded signals means it refused, and -1 with signals means the system was
    // asked.
    funct->result->value.i = 99;
    // The null stands where the system's PlayEvent takes its transform. It does not stop the call,
    // as the test with 40 signals shows.
    test::CallNative(AudioSystemNatives::PlayEvent, funct,
                     {resource, event_text, nullptr, names, values}, funct->result);
    return funct->result->value.i;
  }

  test::ScriptModule m_;
  // Initialized from m_, so it has to stay declared after it.
  test::ScriptArrayVars arrays_{m_.module()};
  test::RecordingVoiceEngine voices_;
  test::ScopedResources resources_;
  Engine engine_;
  Engine* previous_engine_ = nullptr;
  // Takes the address of voices_, so it must be declared later. It keeps the derived type so that
  // tests can read the records, while the engine uses it as an audio system.
  std::unique_ptr<WatchedAudioSystem> audio_ =
      std::make_unique<WatchedAudioSystem>(&voices_, 48000, 2);
};

// Names are compared as spelled and in sequence, so moving a native fails here even if its name is
// unchanged. Script declarations use the same spelling, as the compiled test does with
// "GetOutpuStateSignalIdx".
TEST_F(AudioSystemApiTest, TheRegistratorBindsTheNativesInOrder) {
  test::ExpectStaticNativesBoundInOrder(
      API::AudioSystemAPIRegistrator, "AudioSystem",
      {"PlaySound", "PlayEventInitialize", "PlayEvent", "IsSoundPlayed", "TerminateSound",
       "SetSoundTransformation", "IsAudible", "SetBoundingVolumeParams", "GetVariableValue",
       "OutputVolume", "SetMasterVolume", "GetMasterVolume", "CreateOutputState",
       "GetOutpuStateSignalIdx", "SetOutputStateSignal"});
}

TEST_F(AudioSystemApiTest, MasterVolumesPassTheSystemsAnswer) {
  struct Case {
    int32_t group;
    float volume;
    bool accepted;
  };
  // Groups -1 and 5 lie just outside the range that is accepted, 0 and 4 at its ends. The volume
  // 2.0 is accepted although it is above 1.0.
  const Case cases[] = {{-1, 0.5f, false}, {5, 0.5f, false}, {4, 2.0f, true}, {0, 0.25f, true}};
  for (const Case& c : cases) {
    NativeCall set(m_, AudioSystemNatives::SetMasterVolume, BoolType());
    set.Int(c.group).Float(c.volume);
    EXPECT_EQ(RunBool(set), c.accepted) << c.group;
  }
  // Group 4 was given 2.0 and reads back 1.0, so a true answer does not mean that the volume was
  // stored unchanged.
  NativeCall get4(m_, AudioSystemNatives::GetMasterVolume, FloatType());
  EXPECT_EQ(RunFloat(get4.Int(4)), 1.0f);
  // An unknown group still gets a written answer: 0.0 replaces the -99.0 seed.
  NativeCall get7(m_, AudioSystemNatives::GetMasterVolume, FloatType());
  EXPECT_EQ(RunFloat(get7.Int(7)), 0.0f);
  // A group that drives no voice refuses: the native says so.
  audio_->DetachGroup(3);
  // Group 3 is within the accepted range, so the refusal comes from the detach alone. Reading it
  // then gives 0.0, the same as for an unknown group.
  NativeCall detached(m_, AudioSystemNatives::SetMasterVolume, BoolType());
  EXPECT_FALSE(RunBool(detached.Int(3).Float(0.5f)));
  NativeCall get3(m_, AudioSystemNatives::GetMasterVolume, FloatType());
  EXPECT_EQ(RunFloat(get3.Int(3)), 0.0f);
}

TEST_F(AudioSystemApiTest, OutputStatesAndSignalsByIndex) {
  auto create = [&](const char* name) {
    NativeCall call(m_, AudioSystemNatives::CreateOutputState, IntType());
    return call.Text(name).RunInt();
  };
  // Asking twice for the same resource gives the same index, so the second call finds the existing
  // state instead of adding one.
  EXPECT_EQ(create("sounds/tone.acp"), 0);
  EXPECT_EQ(create("sounds/tone.acp"), 0);
  EXPECT_EQ(create("sounds/missing.acp"), -1);
  EXPECT_EQ(create(""), -1);
  auto find = [&](int32_t state, const char* name) {
    NativeCall call(m_, AudioSystemNatives::GetOutputStateSignalIndex, IntType());
    return call.Int(state).Text(name).RunInt();
  };
  EXPECT_EQ(find(0, "volume"), 0);
  EXPECT_EQ(find(0, "Pitch"), -1);
  // Only state 0 exists, so these two lookups fail on the state index, whatever the signal name.
  EXPECT_EQ(find(1, "Volume"), -1);
  EXPECT_EQ(find(-1, "Volume"), -1);
  auto set = [&](int32_t state, int32_t signal, float value) {
    NativeCall call(m_, AudioSystemNatives::SetOutputStateSignal, BoolType());
    return RunBool(call.Int(state).Int(signal).Float(value));
  };
  // The signal acts as decibels: -6.0206 / 20 = -0.30103, and 10 to that power is 0.5, the value
  // read from the output.
  EXPECT_TRUE(set(0, 0, -6.0206f));
  EXPECT_NEAR(audio_->GetOutputState(0)->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);
  // Each of these calls has one index out of range and the other valid, so both indices are shown
  // to be checked.
  EXPECT_FALSE(set(0, 1, 0.0f));
  EXPECT_FALSE(set(0, -1, 0.0f));
  EXPECT_FALSE(set(1, 0, 0.0f));
}

// Volumes, signals and event values that are not numbers never reach the system.
TEST_F(AudioSystemApiTest, FloatArgumentsThatAreNotNumbersAreRefused) {
  // Known finite values go in first; the loop then shows that they survive each bad one.
  NativeCall create(m_, AudioSystemNatives::CreateOutputState, IntType());
  ASSERT_EQ(create.Text("sounds/tone.acp").RunInt(), 0);
  NativeCall signal(m_, AudioSystemNatives::SetOutputStateSignal, BoolType());
  ASSERT_TRUE(RunBool(signal.Int(0).Int(0).Float(-6.0206f)));
  NativeCall volume(m_, AudioSystemNatives::SetMasterVolume, BoolType());
  ASSERT_TRUE(RunBool(volume.Int(0).Float(0.25f)));
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    NativeCall set_volume(m_, AudioSystemNatives::SetMasterVolume, BoolType());
    (void)RunBool(set_volume.Int(0).Float(bad));
    // Read from the system itself, not through the native, so the check is on the stored volume.
    // The native's own answer is deliberately not checked.
    float kept = -1.0f;
    ASSERT_TRUE(audio_->GetMasterVolume(0, &kept));
    EXPECT_EQ(kept, 0.25f);
    NativeCall set_signal(m_, AudioSystemNatives::SetOutputStateSignal, BoolType());
    (void)RunBool(set_signal.Int(0).Int(0).Float(bad));
    EXPECT_NEAR(audio_->GetOutputState(0)->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);
    // The array is 0 followed by the bad value, so a single bad element is enough to hold back the
    // whole event.
    Variable* values = Floats(2);
    test::ScriptArrayVars::Elements<ScriptFloat>(values)[1] = bad;
    EXPECT_EQ(PlayEvent("Start", Strings({"a", "b"}), values), 99);  // result left alone
    EXPECT_TRUE(audio_->event_signals.empty());
  }
}

TEST_F(AudioSystemApiTest, EventsNeedTextsAndMatchingArrays) {
  // Both arrays are empty and so match in length, which leaves the empty event text as the reason
  // for the refusal.
  EXPECT_EQ(PlayEvent("", Strings({}), Floats(0)), -1);
  EXPECT_EQ(PlayEvent("Start", Strings({"a", "b"}), Floats(3)), -1);
  EXPECT_TRUE(audio_->event_signals.empty());  // refused before the system was asked
  std::vector<std::string> names;
  std::vector<const char*> texts;
  for (int i = 0; i < 40; ++i) names.push_back("Signal" + std::to_string(i));
  // Pointers are taken in a second loop because growing the names vector may move its strings and
  // leave earlier c_str() results dangling.
  for (const std::string& name : names) texts.push_back(name.c_str());
  // Here -1 is the system's answer, not a refusal: the recorded signals show that the call went
  // through.
  EXPECT_EQ(PlayEvent("Start", Strings(texts), Floats(40)), -1);
  ASSERT_EQ(audio_->event_signals.size(), 40u);
  // The last entry shows that nothing was cut off and that name and value of the same index were
  // paired.
  EXPECT_STREQ(audio_->event_signals[39].name, "Signal39");
  EXPECT_EQ(audio_->event_signals[39].value, 39.0f);
}

TEST_F(AudioSystemApiTest, SoundNativesPassTheirFixedArguments) {
  // The script side passes only the id; the native adds fade 1 and time -1.0.
  NativeCall terminate(m_, AudioSystemNatives::TerminateSound, nullptr);
  terminate.Int(12).Run();
  ASSERT_EQ(audio_->terminations.size(), 1u);
  EXPECT_EQ(audio_->terminations[0].id, 12);
  EXPECT_EQ(audio_->terminations[0].fade, 1);
  EXPECT_EQ(audio_->terminations[0].time, -1.0f);
  NativeCall played(m_, AudioSystemNatives::IsSoundPlayed, BoolType());
  EXPECT_TRUE(RunBool(played.Int(-1)));
  // The resource is registered in the fixture, so -1 is not the answer to an unknown name.
  NativeCall play(m_, AudioSystemNatives::PlaySound, IntType());
  EXPECT_EQ(play.Text("sounds/tone.acp").RunInt(), -1);
  NativeCall audible(m_, AudioSystemNatives::IsAudible, FloatType());
  EXPECT_EQ(RunFloat(audible.Text("sounds/tone.acp").Text("Start").Vec(0, 0, 0)), -1.0f);
  NativeCall output(m_, AudioSystemNatives::OutputVolume, FloatType());
  EXPECT_EQ(RunFloat(output), 0.0f);
}

// Game scripts declare the class with its static natives; the registrator binds them when the
// module links, and compiled code reaches the system through call sites like any static native.
TEST_F(AudioSystemApiTest, CompiledScriptCodeReachesTheSystemThroughTheDeclaredClass) {
  ScriptContext* module = m_.module();
  VarType* text = m_.root()->stringType;
  Class* audio_class = m_.AddClass("AudioSystem");
  // Result and parameter types are declared by hand to suit each native. A null result type
  // declares a function that returns nothing.
  auto declare = [&](const char* name, VarType* result, std::vector<VarType*> params) {
    Funct* funct = m_.AddMethod(audio_class, name, FUNC_NATIVE | FUNC_STATIC);
    if (result != nullptr) m_.SetResult(funct, result);
    for (VarType* param : params) m_.AddParam(funct, param, 0, "p");
    return funct;
  };
  Funct* create = declare("CreateOutputState", IntType(), {text});
  Funct* find = declare("GetOutpuStateSignalIdx", IntType(), {IntType(), text});
  Funct* set_signal =
      declare("SetOutputStateSignal", BoolType(), {IntType(), IntType(), FloatType()});
  Funct* set_master = declare("SetMasterVolume", BoolType(), {IntType(), FloatType()});
  Funct* get_master = declare("GetMasterVolume", FloatType(), {IntType()});
  Funct* terminate = declare("TerminateSound", nullptr, {IntType()});
  ScriptRegistratorArgs args{nullptr, module, kScriptRegistratorBind};
  // Linking fills in the code pointers, so it must follow the declarations and precede the run.
  // The class declares six of the fifteen registered natives, and the link still succeeds.
  ASSERT_TRUE(API::AudioSystemAPIRegistrator.Link(args));
  ASSERT_EQ(create->code, reinterpret_cast<void*>(&AudioSystemNatives::CreateOutputState));

  test::ScriptValues values{module};
  // The seed -9 is none of the expected results, so a call that was skipped shows up in the
  // checks.
  Variable* state = values.Int(-9);
  Variable* signal = values.Int(-9);
  Variable* signal_set = values.Int(-9);
  Variable* refused = values.Int(-9);
  Variable* accepted = values.Int(-9);
  Variable* unknown_group = values.Float(-9.0f);
  test::ScriptAssembler a(module);
  auto call = [&](Funct* funct, std::initializer_list<uint32_t> operands, Variable* out) {
    // The call site takes the function index plus one, so the function at index 0 is passed as 1.
    const auto index = static_cast<uint16_t>(audio_class->FindFunctionIndex(funct->name) + 1);
    a.CallNative(a.CallSite(module, index, audio_class), operands, /*static_form=*/true);
    // The result lives in the function's own variable, which the next call to that function
    // reuses. Copying at once keeps the two SetMasterVolume answers apart.
    if (out != nullptr) a.Two(OP_MOV4, a.Record(funct->result), a.Record(out));
  };
  call(create, {a.Record(values.Text("sounds/tone.acp"))}, state);
  // The operand is the variable the previous call fills, so the index travels from call to call at
  // run time.
  call(find, {a.Record(state), a.Record(values.Text("volume"))}, signal);
  call(set_signal, {a.Record(state), a.Record(signal), a.Record(values.Float(-6.0206f))},
       signal_set);
  call(set_master, {a.Record(values.Int(-1)), a.Record(values.Float(0.5f))}, refused);
  call(set_master, {a.Record(values.Int(4)), a.Record(values.Float(2.0f))}, accepted);
  call(get_master, {a.Record(values.Int(7))}, unknown_group);
  call(terminate, {a.Record(values.Int(-1))}, nullptr);
  a.Return();
  Funct* code = m_.AddFunction("PlayTone", FUNC_SCRIPT);
  a.Finish(code);

  ScriptContext* vm = m_.root();
  ScriptThread* thread = vm->AcquireThread(module, ThreadStartOptions{0, 0});
  ScriptFrame* frame = vm->PushFrame(thread, code, nullptr);
  ASSERT_NE(frame, nullptr);
  // Frames left on the thread are unwound before the thread is ended.
  vm->Execute(thread, frame, 0);
  while (thread->frameCount > 0) vm->LeaveFrame(thread);
  vm->EndThread();

  EXPECT_EQ(vm->lastExceptionCode, 0u);
  EXPECT_EQ(state->value.i, 0);
  EXPECT_EQ(signal->value.i, 0);
  EXPECT_EQ(signal_set->value.i, 1);
  ASSERT_NE(audio_->GetOutputState(0), nullptr);
  EXPECT_NEAR(audio_->GetOutputState(0)->GetValue(test::kToneOutputId, 0), 0.5f, 1e-4f);
  EXPECT_EQ(refused->value.i, 0);
  EXPECT_EQ(accepted->value.i, 1);
  float master = 0.0f;
  // The script passed 2.0 for group 4, and the system holds 1.0, as with the direct call.
  ASSERT_TRUE(audio_->GetMasterVolume(4, &master));
  EXPECT_EQ(master, 1.0f);
  EXPECT_EQ(unknown_group->value.f, 0.0f);
  ASSERT_EQ(audio_->terminations.size(), 1u);
  EXPECT_EQ(audio_->terminations[0].id, -1);
  EXPECT_EQ(audio_->terminations[0].time, -1.0f);
}

TEST_F(AudioSystemApiTest, WithoutAnAudioSystemNothingIsWritten) {
  // Two stages are covered: an engine without an audio system, then no engine at all. In both, the
  // seeds 7, -5 and 99 must remain.
  engine_.audio_system = nullptr;
  NativeCall set(m_, AudioSystemNatives::SetMasterVolume, BoolType());
  set.result()->value.i = 7;
  set.Int(0).Float(0.5f).Run();
  EXPECT_EQ(set.result()->value.i, 7);
  Engine::Install(nullptr);
  NativeCall create(m_, AudioSystemNatives::CreateOutputState, IntType());
  EXPECT_EQ(create.Text("sounds/tone.acp").RunInt(-5), -5);
  // With a system present these arguments give -1. The 99 shows that the missing system is noticed
  // before the arguments are judged.
  EXPECT_EQ(PlayEvent("", Strings({}), Floats(0)), 99);
  // The system object is still alive, only unreachable for natives. Group 0 reads 1.0, so the 0.5
  // from above never arrived.
  float volume = -1.0f;
  EXPECT_TRUE(audio_->GetMasterVolume(0, &volume));
  EXPECT_EQ(volume, 1.0f);
}

}  // namespace
}  // namespace tsr
