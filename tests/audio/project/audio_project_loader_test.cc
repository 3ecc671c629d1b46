#include "audio/project/audio_project_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/project/audio_output_state.h"
#include "audio/project/audio_variable_registry.h"
#include "support/capture_log.h"
#include "support/test_paths.h"
#include "system/io/disk_file_system.h"

namespace tsr {
namespace {

RefPtr<AudioOutputStateRes> Parse(const std::string& text, std::string* error = nullptr) {
  return ParseAudioProject(text, ResourceName(), error);
}

TEST(AudioProjectLoaderTest, TheToneSampleLoadsThroughAnEngineRoot) {
  DiskFileSystem files;
  files.AddRoot("audio", test::TestDataDir() + "/audio");
  FileSystem* previous = SetFileSystem(&files);
  ResourceName name;
  ResourceNameParse(name, "$audio:tone.acp");
  RefPtr<AudioOutputStateRes> project = LoadAudioProject(name);
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->outputs.size(), 1u);
  ASSERT_EQ(project->items.size(), 1u);
  EXPECT_EQ(project->items[0].gain_output, 7);
  ASSERT_EQ(project->sounds.size(), 1u);
  EXPECT_EQ(project->sounds[0].entries[0].hertz, 440.0f);
  RefPtr<AudioOutputState> state(new AudioOutputState(project.Get()));
  state->SetSignal(state->FindSignalIndex("Volume"), -6.0206f);
  EXPECT_NEAR(state->GetValue(7, 0), 0.5f, 1e-4f);

  // Paths that could leave the roots are refused before or by the file system.
  for (const char* path : {"/etc/hosts", "tone.acp", "$audio:../audio/tone.acp", "$audio:/x",
                           "$audio:C:/x", "$nowhere:tone.acp"}) {
    ResourceName outside;
    ResourceNameParse(outside, path);
    RefPtr<AudioOutputStateRes> refused;
    const std::string log = test::CaptureLog([&] { refused = LoadAudioProject(outside); });
    EXPECT_EQ(refused, nullptr) << path;
    EXPECT_NE(log.find("Signal project"), std::string::npos) << path;
  }
  SetFileSystem(previous);
}

TEST(AudioProjectLoaderTest, VariablesKeepTheirCurves) {
  RefPtr<AudioOutputStateRes> project =
      Parse("acp 1\nvariable Intensity 30 0.5 curve 0 0 1 1 10 1 1 1 20 0 1 1\n");
  ASSERT_NE(project, nullptr);
  ASSERT_EQ(project->variables.size(), 1u);
  EXPECT_EQ(project->variables[0].curve.points.size(), 3u);
  EXPECT_NEAR(project->variables[0].GetValue(), 0.05f, 1e-6f);
}

TEST(AudioProjectLoaderTest, MalformedProjectsAreRefused) {
  const std::string head = "acp 1\noutput 7 inputs 3\ninput 3 Signal 0 links\nop Db2Gain ";
  std::string many_outputs = "acp 1\n";
  for (int i = 0; i < 257; ++i) many_outputs += "output " + std::to_string(i) + " inputs\n";
  std::string forty_nine_args;
  for (int i = 0; i < 49; ++i) forty_nine_args += " 0x0000";
  std::string long_program = "acp 1\noutput 1 inputs\nprogram";
  for (int i = 0; i < 1025; ++i) long_program += " 0";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no header", "output 7 inputs 3\n"},
      {"another version", "acp 2\n"},
      {"empty", ""},
      {"unknown record", "acp 1\nspeaker 1\n"},
      {"op word past its table", head + "\nprogram 0x0083\n"},
      {"argument position 62", head + "args 0xFC00\nprogram 0x0003\n"},
      {"49 sequential arguments", head + "args" + forty_nine_args + "\n"},
      {"argument slot past the inputs", head + "args 0x0005\n"},
      {"link past the outputs", head + "links 0x0401\noutslot 7\n"},
      {"polled slot past the table", head + "\npoll inputs 4\n"},
      {"unknown input function", "acp 1\noutput 7 inputs 3\ninput 3 Wobble 0\n"},
      {"word out of range", head + "args 0x10000\n"},
      {"input before output", "acp 1\ninput 3 Signal 0\n"},
      {"signal instance past 511", "acp 1\nsignal Volume 512:3\n"},
      {"signal input past 22 bits", "acp 1\nsignal Volume 0:4194304\n"},
      {"curve point missing", "acp 1\nvariable V 30 0 curve 0 0 1\n"},
      {"NaN value", "acp 1\nvariable V 30 nan\n"},
      {"unknown item kind", "acp 1\nitem Speaker 1\n"},
      {"group past 4", "acp 1\nitem Bus 1 group 5\n"},
      {"entry before sound", "acp 1\nentry Generator\n"},
      {"too many outputs", many_outputs},
      {"too many words", long_program},
      {"line too long", "acp 1\n# " + std::string(9000, 'x') + "\n"},
      {"name too long", "acp 1\nsound " + std::string(200, 'n') + "\n"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(Parse(c.text, &error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // An unknown operation loads: it is never ready.
  EXPECT_NE(Parse(head.substr(0, head.size() - 11) + "op Wobble args 0x0000\n"), nullptr);
}

}  // namespace
}  // namespace tsr
