#pragma once
// HostEngine: the engine programs' start-up (the engine profile of HostStartup); every program
// of src/host/programs but the crash reporter runs it first. It installs itself, a disk file
// system (with a "$profile:" root when a profile folder is given), a software renderer with one
// output and its material face, the input manager, the animation names and pose executor, the
// decal pool, the callback registry, the default shape manager, a resource name table and the
// reader of the game project's user settings; it makes one module per class group by walking the
// class registrator list, calls every library's Install… function, and takes the parameters from
// the command line. What a program loads stays the program's: it adds its roots to the engine's
// file system and installs its resource manager and sound output on top. Screenshots are written as
// PNG files; a display mode resizes the output.
//
//   HostEngineOptions options;
//   options.profile_folder = "/home/user/.tessaryn";
//   HostEngine engine(argc, argv, options);
//   engine.RequestScreenshot("$screenshot");

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/names/anim_system.h"
#include "animation/pose/reference_pose_executor.h"
#include "config/user/project_user_settings_reader.h"
#include "host/host_input_manager.h"
#include "host/host_module.h"
#include "host/host_name_table.h"
#include "host/render/host_material_renderer.h"
#include "host/startup/host_startup.h"
#include "platform/render/software_renderer.h"
#include "script/callbacks/callback_registry.h"
#include "script/context/script_context.h"
#include "system/core/engine.h"
#include "system/io/disk_file_system.h"
#include "visual/decals/decal_pool.h"
#include "visual/shapes/shape_manager.h"

namespace tsr {

class FileSystem;
class Renderer;

struct HostEngineOptions {
  // The folder "$profile:" stands for; created when missing. Empty: no "$profile:" root.
  std::string profile_folder;
  uint32_t output_width = 1280;
  uint32_t output_height = 720;
};

class HostEngine final : public Engine {
 public:
  // Installs everything above; the engine, file system and renderer it replaces come back
  // when it is destroyed.
  HostEngine(int argc, const char* const* argv, const HostEngineOptions& options);
  ~HostEngine() override;

  // Makes `mode` current and gives the current output a back buffer of its size.
  void ApplyDisplayMode(const DisplayMode& mode) override;
  // Writes the image as PNG to `path` (an engine path; ".png" is added when missing). A
  // failure is logged as an ERROR and nothing is kept.
  void SaveScreenshot(const RenderTargetCopy& copy, const char* path) override;

  // The module of the group `group_key`; null when no registrator named it.
  HostModule* FindHostModule(uint32_t group_key);
  size_t GetModuleCount() const { return modules_.size(); }

  HostNameTable& GetNameTable() { return names_; }
  DiskFileSystem& GetFileSystem() { return file_system_; }
  SoftwareRenderer& GetRenderer() { return renderer_; }
  // The native path of the last screenshot written; empty before the first.
  const std::string& GetLastScreenshotFile() const { return last_screenshot_file_; }

 private:
  void CreateModules();

  HostStartup startup_;
  HostNameTable names_;
  DiskFileSystem file_system_;
  SoftwareRenderer renderer_;
  // The renderer's material face, installed beside it.
  HostMaterialRenderer material_renderer_{renderer_};
  ProjectUserSettingsReader settings_reader_;
  std::vector<std::unique_ptr<HostModule>> modules_;
  std::string last_screenshot_file_;
  // The engine's input manager, installed while the engine lives.
  HostInputManager input_manager_;
  // Animation names and the pose evaluator, installed while the engine lives.
  AnimSystem anim_system_;
  ReferencePoseExecutor pose_executor_;
  // The process's decal pool: decals can be made while the engine lives.
  DecalPool decal_pool_;
  // Empty until a script context fills it with the callback kinds.
  CallbackRegistry callback_registry_;
  // Where debug shapes are made when their maker names no manager.
  ShapeManager shape_manager_;

  Engine* previous_engine_ = nullptr;
  AnimSystem* previous_anim_system_ = nullptr;
  PoseExecutor* previous_pose_executor_ = nullptr;
  FileSystem* previous_file_system_ = nullptr;
  Renderer* previous_renderer_ = nullptr;
  MaterialRenderer* previous_material_renderer_ = nullptr;
  DecalPool* previous_decal_pool_ = nullptr;
  CallbackRegistry* previous_callback_registry_ = nullptr;
  ShapeManager* previous_shape_manager_ = nullptr;
};

}  // namespace tsr
