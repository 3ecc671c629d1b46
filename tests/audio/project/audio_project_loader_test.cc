/*
 * Checks that project text becomes the expected records and that malformed text is refused with a
 * message. Most tests build the text from small helpers and pass it straight to the parser; the
 * others load a file by resource name, which goes through the installed file system and, for
 * ancestors, the resource manager. Both of those are global, so a test that replaces them keeps
 * the previous pointer and puts it back as its last step, before its own local objects are
 * destroyed.
 */
#include "audio/project/audio_project_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/project/audio_output_state.h"
#include "audio/project/audio_variable_registry.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "support/media/audio_projects.h"
#include "support/process/capture_log.h"
#include "system/io/disk_file_system.h"

namespace tsr {
namespace {

// Parses under an empty resource name, so no file stands behind the text. `error` may stay null
// when the caller wants only the result.
RefPtr<AudioOutputStateRes> Parse(const std::string& text, std::string* error = nullptr) {
  return ParseAudioProject(text, ResourceName(), error);
}

// Wraps `members` in the single top-level object. Calling it twice and joining the results gives
// the text with two projects that must be refused.
std::string Project(const std::string& members) {
  return "AudioProject {\n" + members + "\n}\n";
}

// One output (id 7) whose instance has the Signal input 3 and then `slots`.
std::string OneOutput(const std::string& slots) {
  // `slots` is spliced in after the Inputs list and inside the instance, so a case can add Ops,
  // Program, OutputIds or PollInputs. The instance has exactly one input, at position 0, which
  // makes any higher position out of range.
  return Project(
      "Outputs { AudioProjectOutput { Id 7 InputIds { 3 } Instance AudioProjectInstance {\n"
      "Inputs { AudioProjectInput { InputId 3 Function \"Signal\" } }\n" +
      slots + "\n} } }");
}

// An output (no instance) whose input 3 is bound to output `reads`, slot `reads`.
std::string BoundOutput(int id, int reads) {
  // The same number serves as Reference and Slot: the reference has to be of the Signal kind, and
  // the slot is the id of the output that is read. BoundOutput(13, 269) therefore makes output 13
  // depend on output 269.
  const std::string r = std::to_string(reads);
  return "AudioProjectOutput { Id " + std::to_string(id) +
         " InputIds { 3 } Bindings { AudioProjectBinding { InputId 3 Links { AudioProjectLink { "
         "Reference " +
         r + " Slot " + r + " } } } } }\n";
}

// Joins the copies with nothing between them, so callers put a leading space in `text` to keep the
// tokens apart.
std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// The project built in memory is the reference: the loaded file is compared with it field by
// field, then evaluated to show that the records also work together.
TEST(AudioProjectLoaderTest, TheToneSampleLoadsThroughAnEngineRootAsTheProjectBuiltInMemory) {
  DiskFileSystem files;
  files.AddRoot("audio", test::TestDataDir() + "/audio");
  // SetFileSystem returns the one it replaces, which is put back at the end. `files` is a local
  // object and must not stay installed after the test.
  FileSystem* previous = SetFileSystem(&files);
  ResourceName name;
  ResourceNameParse(name, "$audio:tone.acp");
  RefPtr<AudioOutputStateRes> project = LoadAudioProject(name);
  ASSERT_NE(project, nullptr);
  const RefPtr<AudioOutputStateRes> built = test::MakeToneProject();
  // The size checks are ASSERTs because the lines after them index into the vectors.
  ASSERT_EQ(project->outputs.size(), 1u);
  EXPECT_EQ(project->outputs[0].id, built->outputs[0].id);
  EXPECT_EQ(project->outputs[0].input_ids, built->outputs[0].input_ids);
  ASSERT_EQ(project->instances.size(), 1u);
  const AudioInstanceData& instance = project->instances[0];
  const AudioInstanceData& expected = built->instances[0];
  ASSERT_EQ(instance.inputs.size(), 1u);
  EXPECT_EQ(instance.inputs[0].function, expected.inputs[0].function);
  EXPECT_EQ(instance.inputs[0].input_id, expected.inputs[0].input_id);
  ASSERT_EQ(instance.ops.size(), 1u);
  EXPECT_EQ(instance.ops[0].function, expected.ops[0].function);
  EXPECT_EQ(instance.ops[0].args, expected.ops[0].args);
  EXPECT_EQ(instance.ops[0].links, expected.ops[0].links);
  EXPECT_EQ(instance.output_ids, expected.output_ids);
  EXPECT_EQ(instance.op_words, expected.op_words);
  ASSERT_EQ(project->signals.size(), 1u);
  EXPECT_EQ(project->signals[0].name, "Volume");
  EXPECT_EQ(project->signals[0].targets, built->signals[0].targets);
  ASSERT_EQ(project->items.size(), 1u);
  EXPECT_EQ(project->items[0].kind, built->items[0].kind);
  EXPECT_EQ(project->items[0].id, 40u);
  EXPECT_EQ(project->items[0].channels, 2u);
  // The id of the output checked above, the same one that is evaluated below.
  EXPECT_EQ(project->items[0].gain_output, 7);
  ASSERT_EQ(project->sounds.size(), 1u);
  ASSERT_EQ(project->sounds[0].entries.size(), 1u);
  const AudioSoundEntryData& tone = project->sounds[0].entries[0];
  EXPECT_EQ(tone.kind, built->sounds[0].entries[0].kind);
  EXPECT_EQ(tone.hertz, 440.0f);
  EXPECT_EQ(tone.volume, 1.0f);
  EXPECT_EQ(tone.fade_ms, 100u);
  EXPECT_EQ(tone.curve, 1u);
  // Matches the id of item 40 above, so the reference from the sound entry to its item survives
  // loading.
  EXPECT_EQ(tone.bus, 40u);
  RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
  // Volume is in decibels and the output is a gain: 10^(-6.0206 / 20) = 0.5.
  state->SetSignal(state->FindSignalIndex("Volume"), -6.0206f);
  EXPECT_NEAR(state->GetValue(7, 0), 0.5f, 1e-4f);

  // Paths that could leave the roots are refused before or by the file system.
  for (const char* path : {"/etc/hosts", "tone.acp", "$audio:../audio/tone.acp", "$audio:/x",
                           "$audio:C:/x", "$nowhere:tone.acp"}) {
    ResourceName outside;
    ResourceNameParse(outside, path);
    RefPtr<AudioOutputStateRes> refused;
    // A null result alone would say little, since `refused` starts out null. The log line shows
    // that the loader itself turned the path down.
    const std::string log = test::CaptureLog([&] { refused = LoadAudioProject(outside); });
    EXPECT_EQ(refused, nullptr) << path;
    EXPECT_NE(log.find("Signal project"), std::string::npos) << path;
  }
  SetFileSystem(previous);
}

// Parses text read directly from disk, so no engine root is needed. The values are compared as
// literals, since no project built in memory matches this sample.
TEST(AudioProjectLoaderTest, BindingsVariablesPollListsAndEntriesKeepWhatTheFileSays) {
  std::string error;
  RefPtr<AudioOutputStateRes> project =
      Parse(test::ReadFile(test::TestDataDir() + "/audio/bindings.acp"), &error);
  ASSERT_NE(project, nullptr) << error;
  ASSERT_EQ(project->outputs.size(), 1u);
  const AudioOutputRecord& output = project->outputs[0];
  EXPECT_EQ(output.input_ids, (std::vector<uint32_t>{3, 5}));
  ASSERT_EQ(output.bindings.size(), 1u);
  const AudioBinding& binding = output.bindings[0];
  // Bound to the second of the two input ids, so a loader that mixed up an id and its position
  // would show here.
  EXPECT_EQ(binding.input_id, 5u);
  // A binding has three separate link lists. Each link must stay in the list it was written for,
  // and a list that the file leaves out stays empty.
  ASSERT_EQ(binding.links[0].size(), 1u);
  EXPECT_EQ(binding.links[0][0].reference, 30u);
  ASSERT_EQ(binding.links[1].size(), 1u);
  EXPECT_EQ(binding.links[1][0].reference, 13u);
  EXPECT_EQ(binding.links[1][0].slot, 7);
  EXPECT_TRUE(binding.links[2].empty());
  const AudioInstanceData& instance = project->instances[0];
  ASSERT_EQ(instance.inputs.size(), 2u);
  EXPECT_EQ(instance.inputs[1].value, 2.0f);
  // Argument and program words are 16-bit values and must arrive unchanged and in file order, as
  // evaluation depends on both.
  EXPECT_EQ(instance.ops[0].args, (std::vector<uint16_t>{0x0C01, 0x0000}));
  EXPECT_EQ(instance.op_words, (std::vector<uint16_t>{0x0001, 0x0081, 0x0003, 0x0002, 0x0082}));
  // Poll lists hold positions in the instance's tables, not ids: 0 is the first input or the first
  // operation.
  EXPECT_EQ(instance.poll_inputs, std::vector<uint32_t>{0});
  EXPECT_EQ(instance.poll_ops, std::vector<uint32_t>{0});
  ASSERT_EQ(project->variables.size(), 1u);
  const AudioVariable& intensity = project->variables[0];
  EXPECT_EQ(intensity.id, 30u);
  ASSERT_TRUE(intensity.has_curve);
  ASSERT_EQ(intensity.curve.points.size(), 3u);
  // Each point keeps its own shape, so the three points use three different ones to show that none
  // spreads to its neighbours.
  EXPECT_EQ(intensity.curve.points[0].shape, kCurveLogarithm);
  EXPECT_EQ(intensity.curve.points[1].shape, kCurveExponential);
  EXPECT_EQ(intensity.curve.points[1].modifier, 2.0f);
  EXPECT_EQ(intensity.curve.points[2].shape, kCurveLinear);
  EXPECT_EQ(project->items[0].channels, 2u);
  ASSERT_EQ(project->sounds[0].entries.size(), 2u);
  EXPECT_EQ(project->sounds[0].entries[0].generator, 1u);
  EXPECT_EQ(project->sounds[0].entries[1].kind, iop::kItemFile);
}

// Many cases sit just past a limit, so that moving the limit by one shows: instance 512 after 511,
// word 65536 after 65535, and input 4194304, which is 2^22 and needs a 23rd bit. The oversized
// file has a tail of kMaxFileBytes characters behind a project, so its length is over the limit
// whatever the project itself takes.
TEST(AudioProjectLoaderTest, MalformedProjectsAreRefused) {
  // Leaves two braces open, the operation's and the Ops list's. Each case adds its Args or Links
  // and then closes both.
  const std::string op = "Ops { AudioProjectOp { Function \"Db2Gain\" ";
  // `what` is only the label printed when a case fails; `text` is the whole input. A new case
  // should break one rule only, or it may be refused for another reason than its label says.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the former line text", "acp 1\noutput 7 inputs 3\n"},
      {"empty", ""},
      {"binary containers", "TBIN\x01\x00\x00\x00"},
      {"unknown class", "Speaker { }"},
      {"a class of another kind at the top", "AudioProjectSound { Name \"Tone\" }"},
      {"two projects", Project("") + Project("")},
      {"unknown member", Project("Speakers 1")},
      {"an ancestor", "AudioProject : \"{5E1F0000000000AC}$audio:tone.acp\" { }"},
      {"an element of another class", Project("Outputs { AudioProjectSound { } }")},
      {"op word past its table", OneOutput("Program { 131 }")},
      {"argument position 62", OneOutput(op + "Args { 64512 } } } Program { 3 }")},
      {"49 sequential arguments", OneOutput(op + "Args {" + Repeat(" 0", 49) + " } } }")},
      {"argument slot past the inputs", OneOutput(op + "Args { 5 } } }")},
      {"link past the outputs", OneOutput(op + "Links { 1025 } } } OutputIds { 7 }")},
      {"polled slot past the table", OneOutput("PollInputs { 4 }")},
      {"word past 16 bits", OneOutput(op + "Args { 65536 } } }")},
      {"negative word", OneOutput("Program { -1 }")},
      {"unknown input function",
       Project("Outputs { AudioProjectOutput { Instance AudioProjectInstance { Inputs { "
               "AudioProjectInput { Function \"Wobble\" } } } } }")},
      {"input without a function",
       Project("Outputs { AudioProjectOutput { Instance AudioProjectInstance { Inputs { "
               "AudioProjectInput { InputId 3 } } } } }")},
      {"signal instance past 511",
       Project("Signals { AudioProjectSignal { Name \"V\" Targets { AudioProjectTarget { "
               "Instance 512 } } } }")},
      {"signal input past 22 bits",
       Project("Signals { AudioProjectSignal { Name \"V\" Targets { AudioProjectTarget { "
               "Input 4194304 } } } }")},
      {"signal without a name", Project("Signals { AudioProjectSignal { } }")},
      {"infinite value", Project("Variables { AudioProjectVariable { Name \"V\" Value 1e999 } }")},
      {"link list 3",
       Project("Outputs { AudioProjectOutput { Bindings { AudioProjectBinding { Links { "
               "AudioProjectLink { List 3 } } } } } }")},
      {"unknown item kind", Project("Items { AudioProjectItem { Kind \"Speaker\" } }")},
      {"group past 4", Project("Items { AudioProjectItem { Kind \"Bus\" Group 5 } }")},
      {"no channels", Project("Items { AudioProjectItem { Kind \"Bus\" Channels 0 } }")},
      {"entry of no kind",
       Project(
           "Sounds { AudioProjectSound { Name \"S\" Entries { AudioProjectSoundEntry { } } } }")},
      {"silent hertz",
       Project("Sounds { AudioProjectSound { Name \"S\" Entries { AudioProjectSoundEntry { Kind "
               "\"Generator\" Hertz 0 } } } }")},
      {"too many outputs", Project("Outputs {" + Repeat(" AudioProjectOutput { }", 257) + " }")},
      {"too many words", OneOutput("Program {" + Repeat(" 0", 1025) + " }")},
      {"too many curve points",
       Project("Variables { AudioProjectVariable { Name \"V\" Curve CurveDefinition { Points {" +
               Repeat(" CurvePoint { }", 65) + " } } } }")},
      {"name too long",
       Project("Sounds { AudioProjectSound { Name \"" + std::string(200, 'n') + "\" } }")},
      {"file too large", Project("") + "//" + std::string(AudioProjectLimits::kMaxFileBytes, 'x')},
      // Outputs 13, 269 and 525 are Signal references ((id - 4) & 0xFF = 9).
      {"an output bound to itself", Project("Outputs { " + BoundOutput(13, 13) + "}")},
      {"a ring of bound outputs", Project("Outputs { " + BoundOutput(13, 269) +
                                          BoundOutput(269, 525) + BoundOutput(525, 13) + "}")},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left by an earlier case can't satisfy the check below.
    std::string error;
    RefPtr<AudioOutputStateRes> project;
    // Captures the log only to keep the expected complaints out of the test output; the text is
    // not looked at.
    test::CaptureLog([&] { project = Parse(c.text, &error); });
    EXPECT_EQ(project, nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // A chain of bound outputs is no cycle.
  EXPECT_NE(Parse(Project("Outputs { " + BoundOutput(13, 269) + BoundOutput(269, 525) +
                          "AudioProjectOutput { Id 525 } }")),
            nullptr);
  // An unknown operation loads: it is never ready.
  EXPECT_NE(Parse(OneOutput("Ops { AudioProjectOp { Function \"Wobble\" Args { 0 } } }")), nullptr);
}

// A curve may name an ancestor container through the resource manager; a project file that
// names itself there ends with the inner read refused instead of recursing.
TEST(AudioProjectLoaderTest, AProjectThatNamesItselfAsAnAncestorEnds) {
  // The file has to exist on disk under a root, because its ancestor reference names it as
  // $dir:self.acp and is resolved by name.
  test::TempDir dir;
  dir.Write("self.acp",
            Project("Variables { AudioProjectVariable { Name \"V\" Id 1 Curve CurveDefinition : "
                    "\"{5E1F0000000000AC}$dir:self.acp\" { } } }"));
  DiskFileSystem files;
  files.AddRoot("dir", dir.path());
  FileSystem* previous_files = SetFileSystem(&files);
  AudioProjectResourceManager resources;
  // Read separately before the replacement, so that it can be restored at the end.
  ResourceManager* previous_resources = GetResourceManager();
  // Must be installed before the load, since the curve's ancestor is looked up through it while
  // the outer file is still being parsed.
  SetResourceManager(&resources);
  ResourceName name;
  ResourceNameParse(name, "$dir:self.acp");
  RefPtr<AudioOutputStateRes> project;
  const std::string log = test::CaptureLog([&] { project = LoadAudioProject(name); });
  // This message comes from the inner read. Without that refusal the file would open itself again
  // and again until the stack ran out.
  EXPECT_NE(log.find("a project read while another is read"), std::string::npos) << log;
  // Only the inner read fails. The outer project still loads, with its variable present and a
  // curve that inherited no points.
  ASSERT_NE(project, nullptr);
  EXPECT_TRUE(project->variables[0].curve.points.empty());
  // Both globals point at local objects here, so they are restored before the function returns and
  // those objects are destroyed.
  SetResourceManager(previous_resources);
  SetFileSystem(previous_files);
}

}  // namespace
}  // namespace tsr
