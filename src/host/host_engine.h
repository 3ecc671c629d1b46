#pragma once
// HostEngine: the engine as a program that drives it sets it up. It installs itself, a disk
// file system with a "$profile:" root, a software renderer with one output, a resource name
// table and the reader of the game project's user settings; it makes one module per class
// group by walking the class registrator list, installs the workspace natives' world projection,
// and takes the parameters from the command line.
// Screenshots are written as PNG files; a display mode resizes the output.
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
#include "platform/render/software_renderer.h"
#include "system/core/engine.h"
#include "system/io/disk_file_system.h"
#include "visual/decals/decal_pool.h"

namespace tsr {

class FileSystem;
class Renderer;

struct HostEngineOptions {
  // The folder "$profile:" stands for; created when missing.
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

  Engine* previous_engine_ = nullptr;
  AnimSystem* previous_anim_system_ = nullptr;
  PoseExecutor* previous_pose_executor_ = nullptr;
  FileSystem* previous_file_system_ = nullptr;
  Renderer* previous_renderer_ = nullptr;
  MaterialRenderer* previous_material_renderer_ = nullptr;
  DecalPool* previous_decal_pool_ = nullptr;
};

}  // namespace tsr
