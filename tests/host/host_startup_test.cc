// The start-up profiles: the engine's installs every service and hook a program of the engine
// uses, and puts the services back when it ends; the crash reporter's hands on the command line
// and installs nothing of the engine.

#include "host/startup/host_startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/names/anim_system.h"
#include "animation/pose/pose_executor.h"
#include "entity_runtime/world/default_trace_surface.h"
#include "host/host_engine.h"
#include "physics/geometry/model_collision.h"
#include "platform/input_manager.h"
#include "platform/process/arguments.h"
#include "platform/render.h"
#include "script/callbacks/callback_registry.h"
#include "script/interpreter/script_break_state.h"
#include "system/core/engine.h"
#include "system/io/file_system.h"
#include "visual/decals/decal_pool.h"
#include "visual/materials/material.h"
#include "visual/materials/material_renderer.h"
#include "visual/model/mesh_collision_builder.h"
#include "visual/particles/particle_collision_preset.h"
#include "visual/shapes/shape_manager.h"
#include "widgets/script/workspace_widget_natives.h"

namespace tsr {
namespace {

// Whether a hook is installed, asked through its setter: the hook is taken out and put back.
template <typename Hook>
bool Installed(Hook (*set)(Hook)) {
  const Hook previous = set(Hook{});
  set(previous);
  return previous != Hook{};
}

struct Probe {
  const char* name;
  // Services go when the engine ends; hooks stay for the process.
  bool service;
  std::function<bool()> installed;
};

const std::vector<Probe>& Probes() {
  static const std::vector<Probe> probes = {
      {"engine", true, [] { return Engine::Get() != nullptr; }},
      {"file system", true, [] { return GetFileSystem() != nullptr; }},
      {"renderer", true, [] { return GetRenderer() != nullptr; }},
      {"material renderer", true, [] { return GetMaterialRenderer() != nullptr; }},
      {"input manager", true, [] { return GetInputManager() != nullptr; }},
      {"animation system", true, [] { return GetAnimSystem() != nullptr; }},
      {"pose executor", true, [] { return GetPoseExecutor() != nullptr; }},
      {"decal pool", true, [] { return GetDecalPool() != nullptr; }},
      {"callback registry", true, [] { return GetCallbackRegistry() != nullptr; }},
      {"default shape manager", true, [] { return GetDefaultShapeManager() != nullptr; }},
      {"after-break hook", false, [] { return GetAfterBreakHook() != nullptr; }},
      {"trace surface", false, [] { return Installed(&SetDefaultTraceSurfaceSource); }},
      {"material surface", false, [] { return Installed(&SetDefaultSurfacePropertiesProvider); }},
      {"particle presets", false, [] { return Installed(&SetParticleCollisionPresetResolver); }},
      {"model collision", false, [] { return GetMeshCollisionBuilder() != nullptr; }},
      {"workspace projection", false,
       [] { return GetWorkspaceWorldProjection().world_to_screen != nullptr; }},
  };
  return probes;
}

TEST(HostStartupTest, TheEngineProfileInstallsEveryServiceAndHook) {
  // Each test runs in a process of its own: nothing is installed yet.
  for (const Probe& probe : Probes()) EXPECT_FALSE(probe.installed()) << probe.name;
  const char* argv[] = {"tsr_tone", "--device"};
  {
    const HostEngine engine(2, argv, {});
    for (const Probe& probe : Probes()) EXPECT_TRUE(probe.installed()) << probe.name;
    EXPECT_EQ(GetMeshCollisionBuilder(), &BuildModelCollision);
    EXPECT_EQ(platform::GetArguments(), (std::vector<std::string>{"tsr_tone", "--device"}));
  }
  for (const Probe& probe : Probes()) {
    EXPECT_EQ(probe.installed(), !probe.service) << probe.name;
  }
}

TEST(HostStartupTest, TheReporterProfileHandsOnTheCommandLineAndInstallsNothing) {
  std::vector<bool> before;
  for (const Probe& probe : Probes()) before.push_back(probe.installed());
  const char* argv[] = {"crashreporter", "--input", "in.txt"};
  const HostStartup startup(HostProfile::kReporter, 3, argv);
  EXPECT_EQ(startup.GetProfile(), HostProfile::kReporter);
  EXPECT_EQ(platform::GetArguments(),
            (std::vector<std::string>{"crashreporter", "--input", "in.txt"}));
  for (size_t i = 0; i < Probes().size(); ++i) {
    EXPECT_EQ(Probes()[i].installed(), before[i]) << Probes()[i].name;
  }
  EXPECT_FALSE(Probes()[0].installed());  // no engine
}

}  // namespace
}  // namespace tsr
