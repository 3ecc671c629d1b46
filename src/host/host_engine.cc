#include "host/host_engine.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "animation/animation_registrators.h"
#include "animation/expr/anim_context_functions.h"
#include "entity_runtime/entity_runtime_hooks.h"
#include "host/png_file.h"
#include "physics/physics_hooks.h"
#include "physics/physics_registrators.h"
#include "platform/render.h"
#include "reflection/classes/class_registrator.h"
#include "system/io/file_system.h"
#include "system/log/log.h"
#include "visual/render/subsurface_profiles.h"
#include "world_api/workspace_world_projection.h"

namespace tsr {
namespace {

constexpr char kPngExtension[] = ".png";

bool EndsWithPng(const std::string& path) {
  const size_t length = std::strlen(kPngExtension);
  return path.size() >= length && path.compare(path.size() - length, length, kPngExtension) == 0;
}

}  // namespace

HostEngine::HostEngine(int argc, const char* const* argv, const HostEngineOptions& options)
    : startup_(HostProfile::kEngine, argc, argv) {
  SetCommandLine(argc, argv);

  if (!options.profile_folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(options.profile_folder, ignored);
    file_system_.AddRoot("profile", options.profile_folder);
  }
  renderer_.AddOutput(options.output_width, options.output_height);
  renderer_.SetRenderTarget(0, kBackBufferTarget);
  renderer_.currentWidth = options.output_width;
  renderer_.currentHeight = options.output_height;
  display_mode.width = options.output_width;
  display_mode.height = options.output_height;

  name_table = &names_;
  user_settings = &settings_reader_;
  previous_engine_ = Engine::Install(this);
  previous_file_system_ = SetFileSystem(&file_system_);
  previous_renderer_ = SetRenderer(&renderer_);
  previous_material_renderer_ = SetMaterialRenderer(&material_renderer_);
  // No material names a subsurface profile until one is registered.
  ResetSubsurfaceSlots();
  previous_anim_system_ = SetAnimSystem(&anim_system_);
  previous_pose_executor_ = SetPoseExecutor(&pose_executor_);
  previous_decal_pool_ = SetDecalPool(&decal_pool_);
  previous_callback_registry_ = SetCallbackRegistry(&callback_registry_);
  previous_shape_manager_ = SetDefaultShapeManager(&shape_manager_);
  // The physics classes come from registrators the host never names.
  LinkPhysicsClasses();
  LinkAnimationClasses();
  // Expressions see the running graph through these; every compile comes after.
  RegisterAnimContextFunctions();
  // Descriptors look object classes up through the installed engine while they declare.
  CreateModules();
  // Each library's answers to the layers below it, before any script runs: the end of a
  // debugger break, the physics library's hooks (mesh trace surfaces, material surfaces,
  // particle presets, model collision, and the library's contact and job hooks), the workspace
  // natives' world projection.
  InstallEntityRuntimeHooks();
  InstallPhysicsHooks();
  InstallWorkspaceWorldProjection();
}

HostEngine::~HostEngine() {
  SetDefaultShapeManager(previous_shape_manager_);
  SetCallbackRegistry(previous_callback_registry_);
  SetDecalPool(previous_decal_pool_);
  SetPoseExecutor(previous_pose_executor_);
  SetAnimSystem(previous_anim_system_);
  SetMaterialRenderer(previous_material_renderer_);
  SetRenderer(previous_renderer_);
  SetFileSystem(previous_file_system_);
  Engine::Install(previous_engine_);
  // Descriptors go before the registries that list them.
  while (!modules_.empty()) modules_.pop_back();
}

void HostEngine::CreateModules() {
  for (const BaseClassRegistrator* registrator = BaseClassRegistrator::GetFirst();
       registrator != nullptr; registrator = registrator->GetNext()) {
    const auto group_key = static_cast<uint32_t>(registrator->GetGroupKey());
    HostModule* module = FindHostModule(group_key);
    if (module == nullptr) {
      modules_.push_back(std::make_unique<HostModule>(group_key));
      module = modules_.back().get();
      AddModule(module);
    }
    module->AddClassFrom(*registrator);
  }
}

HostModule* HostEngine::FindHostModule(uint32_t group_key) {
  for (const std::unique_ptr<HostModule>& module : modules_) {
    if (module->GetGroupKey() == group_key) return module.get();
  }
  return nullptr;
}

void HostEngine::ApplyDisplayMode(const DisplayMode& mode) {
  Engine::ApplyDisplayMode(mode);
  if (mode.width == 0 || mode.height == 0) return;
  if (!renderer_.ResizeOutput(renderer_.currentOutput, mode.width, mode.height)) {
    LogPrintf(ERROR, ENGINE, "Cannot switch the output to %ux%u", mode.width, mode.height);
    return;
  }
  renderer_.currentWidth = mode.width;
  renderer_.currentHeight = mode.height;
}

void HostEngine::SaveScreenshot(const RenderTargetCopy& copy, const char* path) {
  std::string engine_path = path != nullptr ? path : "";
  if (engine_path.empty()) return;
  if (!EndsWithPng(engine_path)) engine_path += kPngExtension;

  char native_path[4096];
  if (!file_system_.ResolvePath(StringView(engine_path.c_str()), native_path,
                                sizeof(native_path))) {
    LogPrintf(ERROR, ENGINE, "Cannot save screenshot (%s): no such location", engine_path.c_str());
    return;
  }
  std::string error;
  if (!WritePngFile(native_path, copy, error)) {
    LogPrintf(ERROR, ENGINE, "Cannot save screenshot (%s): %s", native_path, error.c_str());
    return;
  }
  last_screenshot_file_ = native_path;
}

}  // namespace tsr
