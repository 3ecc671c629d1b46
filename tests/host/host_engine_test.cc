/*
 * Builds a real HostEngine in every test and checks what it puts in place: modules for the
 * registered classes, process-wide services and hooks, a table of resource names, and screenshots
 * on disk. The fixture supplies a temporary profile folder and a command line. Two tests keep the
 * engine in an inner block, so that its destructor has run before the last expectations compare
 * the global getters with their earlier values. The screenshot tests go through the files
 * themselves, reading sizes back with libpng, or through the log when nothing can be written.
 */
#include "host/host_engine.h"

#include <gtest/gtest.h>

#include <png.h>
#include "visual/materials/material_renderer.h"

#include <filesystem>
#include <set>
#include <string>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/world/default_trace_surface.h"
#include "physics/settings/physics_settings.h"
#include "platform/render.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "script/interpreter/script_break_state.h"
#include "support/files/resource_names.h"
#include "support/files/temp_dir.h"
#include "support/process/capture_log.h"
#include "system/io/file_system.h"
#include "visual/materials/material_renderer.h"
#include "widgets/script/workspace_widget_natives.h"
#include "world_api/workspace_world_projection.h"

namespace tsr {
namespace {

class HostEngineTest : public ::testing::Test {
 protected:
  // Points the profile at a subfolder that nothing here creates, so a test that finds it on disk
  // knows the engine made it.
  HostEngineOptions Options(uint32_t width = 64, uint32_t height = 32) {
    HostEngineOptions options;
    options.profile_folder = profile_.path() + "/profile";
    options.output_width = width;
    options.output_height = height;
    return options;
  }

  test::TempDir profile_;
  // Tests pass 4 to use the parameters, or 1 to offer the program name alone. The null closes the
  // array as it does for main and is not counted.
  const char* argv_[5] = {"game", "-Profile", "saves", "-SERVER", nullptr};
};

// The size of a PNG file, read back with libpng; 0 x 0 when it does not decode.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  // libpng's simplified reader refuses an image whose version is not set, and the rest of the
  // structure has to start as zeros.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
  // Only the header has been read, so the read state must be released by hand; width and height
  // stay in the structure.
  png_image_free(&image);
  return {image.width, image.height};
}

TEST_F(HostEngineTest, MakesOneModulePerRegistratorGroupWithItsClassesDeclared) {
  std::set<uint32_t> groups;
  size_t registrators = 0;
  // The set keeps a group once while the counter takes every registrator: three registrators in
  // two groups give 2 and 3, so the engine must have two modules whose registries hold three
  // classes together.
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    groups.insert(static_cast<uint32_t>(r->GetGroupKey()));
    ++registrators;
  }
  // With an empty list the comparisons below would be 0 against 0 and prove nothing.
  ASSERT_GT(registrators, 0u);

  Engine* before = Engine::Get();
  {
    HostEngine engine(4, argv_, Options());
    EXPECT_EQ(Engine::Get(), &engine);
    EXPECT_EQ(engine.GetModuleCount(), groups.size());
    size_t classes = 0;
    for (uint32_t group : groups) {
      HostModule* module = engine.FindHostModule(group);
      ASSERT_NE(module, nullptr);
      EXPECT_EQ(engine.FindModule(group), module);
      classes += module->GetRegistry().GetCount();
    }
    // The sum catches a class left out of its module as well as one declared in two of them.
    EXPECT_EQ(classes, registrators);

    // The game project's group holds the video user settings, declared in its module.
    HostModule* project = engine.FindHostModule(ClassHash("GameProject"));
    ASSERT_NE(project, nullptr);
    BaseClass* video = engine.FindClass(nullptr, "VideoUserSettings");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(project->GetRegistry().FindByName("VideoUserSettings"), video);
    EXPECT_NE(video->FindVariable("SuperWidth"), BaseClass::kNotFound);
    EXPECT_EQ(engine.FindModule(ClassHash("NoSuchModule")), nullptr);

    // The physics classes reach the host although it names none of them.
    HostModule* physics = engine.FindHostModule(ClassHash("PhysicsModule"));
    ASSERT_NE(physics, nullptr);
    EXPECT_NE(physics->GetRegistry().FindByName("SurfaceProperties"), nullptr);
    EXPECT_NE(physics->GetRegistry().FindByName("PhysicsBoxGeometry"), nullptr);
    // These settings are registered in the project's group, not among the physics module's
    // classes.
    EXPECT_NE(project->GetRegistry().FindByName("PhysicsSettings"), nullptr);
  }
  EXPECT_EQ(Engine::Get(), before);
}

TEST_F(HostEngineTest, TakesParametersNamesFilesAndRendererAsItsServices) {
  // Kept for the comparisons after the block: the engine has to put back whatever was installed
  // before it, null or not.
  FileSystem* file_system_before = GetFileSystem();
  Renderer* renderer_before = GetRenderer();
  MaterialRenderer* materials_before = GetMaterialRenderer();
  // Clears the three hooks first, since ones left by an earlier engine in the same process would
  // satisfy the checks below without this engine doing anything.
  SetWorkspaceWorldProjection({});
  SetAfterBreakHook(nullptr);
  SetDefaultTraceSurfaceSource(nullptr);
  {
    HostEngine engine(4, argv_, Options());
    // From start-up on, the end of a debugger break reaches the engine through the entity
    // runtime, mesh traces carry the physics default surface, and scripts' workspaces project
    // through the world's script API.
    EXPECT_EQ(GetAfterBreakHook(), &DispatchAfterGameBreakEvent);
    EXPECT_EQ(GetDefaultTraceSurface(), PhysicsSettings::GetDefaultSurfaceProperties().Get());
    EXPECT_EQ(GetWorkspaceWorldProjection().world_to_screen, &ProjectWorldToWorkspace);
    EXPECT_EQ(GetWorkspaceWorldProjection().screen_to_world, &ProjectWorkspaceToWorld);
    // Parameters are found whatever their case: "-Profile" answers to "profile", and the argument
    // after it is its value.
    EXPECT_STREQ(engine.GetCommandLineParam("profile"), "saves");
    // Nothing follows "-SERVER", so its value is an empty string; null is kept for a parameter
    // that was not given, as with the program name below.
    EXPECT_STREQ(engine.GetCommandLineParam("server"), "");
    EXPECT_EQ(engine.GetCommandLineParam("game"), nullptr);

    EXPECT_EQ(GetFileSystem(), &engine.GetFileSystem());
    EXPECT_EQ(GetRenderer(), &engine.GetRenderer());
    ASSERT_NE(GetMaterialRenderer(), nullptr);  // the renderer's material face, beside it
    EXPECT_EQ(GetMaterialRenderer()->GetMaterialFrame(), engine.GetRenderer().GetFrameCounter());
    // Animation names intern into the engine's pool; its poses come from the reference
    // evaluator.
    ASSERT_NE(GetAnimSystem(), nullptr);
    EXPECT_STREQ(AnimNameText(AnimSystem::NameId("Walk")), "Walk");
    // The cast yields null for a missing executor as well as for one of another type, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<ReferencePoseExecutor*>(GetPoseExecutor()), nullptr);
    EXPECT_EQ(engine.user_settings != nullptr, true);
    EXPECT_TRUE(std::filesystem::is_directory(profile_.path() + "/profile"));

    ASSERT_EQ(engine.name_table, &engine.GetNameTable());
    // An empty name is refused, which keeps it from being found later as if it were a resource.
    EXPECT_FALSE(engine.GetNameTable().Register(ResourceName()));
    ASSERT_TRUE(engine.GetNameTable().Register(test::MakeName(0x1234, "worlds/a.ent")));
    ResourceName found;
    ASSERT_TRUE(engine.name_table->FindByGuid(0x1234, found));
    EXPECT_STREQ(ResourceName::GetPath(found).c_str(), "worlds/a.ent");
    // One registration serves both lookups, by GUID and by path.
    EXPECT_TRUE(engine.name_table->FindByPath("worlds/a.ent", found));
    EXPECT_FALSE(engine.name_table->FindByPath("worlds/b.ent", found));
  }
  EXPECT_EQ(GetFileSystem(), file_system_before);
  EXPECT_EQ(GetRenderer(), renderer_before);
  EXPECT_EQ(GetMaterialRenderer(), materials_before);
  EXPECT_EQ(GetAnimSystem(), nullptr);
  EXPECT_EQ(GetPoseExecutor(), nullptr);
}

TEST_F(HostEngineTest, ScreenshotsBecomePngFilesOfTheOutput) {
  HostEngine engine(1, argv_, Options(64, 32));
  const uint32_t colour = 0xFF123456;
  ASSERT_TRUE(engine.GetRenderer().Clear(0, kClearColor, &colour, nullptr));

  // A name without an extension gets ".png" added; "resized.png" further down keeps its own and
  // does not get a second one.
  engine.RequestScreenshot("shot");
  const std::string expected = profile_.path() + "/profile/shot.png";
  EXPECT_EQ(engine.GetLastScreenshotFile(), expected);
  EXPECT_EQ(PngSize(expected), std::make_pair(64u, 32u));

  // A display mode resizes the output, and the next capture has its size.
  DisplayMode mode;
  // Both sides differ from the 64 x 32 start, so a width or height left over from the old output
  // would show.
  mode.width = 40;
  mode.height = 30;
  engine.ApplyDisplayMode(mode);
  EXPECT_EQ(engine.display_mode.width, 40u);
  EXPECT_EQ(engine.GetRenderer().GetOutputSize(0).width, 40u);
  EXPECT_EQ(engine.GetRenderer().GetOutputSize(0).height, 30u);
  engine.RequestScreenshot("resized.png");
  EXPECT_EQ(PngSize(profile_.path() + "/profile/resized.png"), std::make_pair(40u, 30u));

  // The default name lands in the profile's screenshot folder.
  engine.RequestScreenshot("$screenshot");
  // Only the folder is compared, because the engine picks the file name itself.
  EXPECT_EQ(std::filesystem::path(engine.GetLastScreenshotFile()).parent_path(),
            std::filesystem::path(profile_.path() + "/profile/screenshots"));
}

TEST_F(HostEngineTest, AScreenshotThatCannotBeWrittenIsLoggedAndKeepsNothing) {
  HostEngine engine(1, argv_, Options());
  // The logged name already ends in ".png", so the extension is added before the write is tried.
  const std::string log = test::CaptureLog([&] { engine.RequestScreenshot("$nowhere:shot"); });
  EXPECT_NE(log.find("Cannot save screenshot ($nowhere:shot.png)"), std::string::npos) << log;
  // This is the engine's first request, so an empty string shows that a failed capture is not
  // remembered as the last file.
  EXPECT_EQ(engine.GetLastScreenshotFile(), "");
}

}  // namespace
}  // namespace tsr
