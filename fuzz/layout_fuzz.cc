// libFuzzer target: layout files. The input holds up to three files separated by NUL bytes: a
// layout ("$layout:fuzz.layout"), an image set ("$layout:fuzz.imageset") and a styles file
// ("$layout:fuzz.styles"), served from memory beside the widget test files (under "$tests:" and,
// for the sample folder, "$layout:"). The layout is loaded through the widget manager twice:
// into a workspace that the frame update lays out and draws into its render target with the
// default font, and as root widgets laid out and drawn into the back buffer by the draw walk,
// as the layout render tool does.
//
// Switches (TSR_FUZZ_OFF): "tiling" renames every "Flags" property of the files, so no image is
// tiled.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/ui_fuzz_support.h"
#include "host/layout_styles.h"
#include "host/ui_host.h"
#include "platform/render/software_widget_renderer.h"
#include "system/log/log.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"
#include "widgets/core/widget_draw.h"
#include "widgets/draw/draw_context.h"
#include "widgets/imageset/file_texture_manager.h"
#include "widgets/imageset/image_set_loader.h"

namespace tsr {
namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kFrames = 2;
constexpr const char* kPartPaths[] = {"$layout:fuzz.layout", "$layout:fuzz.imageset",
                                      "$layout:fuzz.styles"};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The widget test files: "$tests:widgets/<name>", and the sample folder's also as "$layout:".
const fuzz::MemoryFileSystem& StoredFiles() {
  static const fuzz::MemoryFileSystem files = [] {
    fuzz::MemoryFileSystem made;
    const std::filesystem::path root = std::filesystem::path(TSR_TEST_DATA_DIR) / "widgets";
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = entry.path().lexically_relative(root).generic_string();
      const std::string bytes = ReadFile(entry.path());
      made.Put("$tests:widgets/" + relative, bytes);
      if (entry.path().parent_path().filename() == "sample") {
        made.Put("$layout:" + entry.path().filename().string(), bytes);
      }
    }
    return made;
  }();
  return files;
}

void RenameFlags(std::string& text) {
  for (size_t at = text.find("Flags"); at != std::string::npos; at = text.find("Flags", at)) {
    text[at + 4] = 'x';
  }
}

ResourceName NameOf(const char* path) {
  ResourceName name;
  ResourceNameFromTextUnregistered(name, path);
  return name;
}

// The layout's widgets under the workspace, through the frame update.
void ShowInWorkspace(UiHost& host, WidgetLayout* layout) {
  RefPtr<Widget> first;
  host.GetManager().CreateWidgetsFromLayout(first, layout, &host.GetWorkspace(), 0);
  for (int frame = 0; frame < kFrames; ++frame) host.OnFrame();
}

// The layout's widgets as roots, laid out and drawn by the caller, as the render tool does.
void DrawAsRoots(UiHost& host, WidgetLayout* layout) {
  WidgetManager& manager = host.GetManager();
  RefPtr<Widget> first;
  manager.CreateWidgetsFromLayout(first, layout, nullptr, 0);
  SoftwareRenderer& renderer = host.GetRenderer();
  renderer.AddOutput(kWidth, kHeight);
  renderer.SetRenderTarget(0, kBackBufferTarget);
  renderer.Clear(0, kClearColor, nullptr, nullptr);
  SoftwareWidgetRenderer widgets(renderer);
  WidgetDrawContext context;
  context.renderer = &widgets;
  // The walk's widgets may change the root list: the roots are held while they are drawn.
  const GenericArray<RefPtr<Widget>> roots(manager.GetRootWidgets());
  for (const RefPtr<Widget>& root : roots) {
    if (root.Get() == &host.GetWorkspace()) continue;
    root->SetScreenRect({0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)});
    root->UpdateLayoutRecursive();
    DrawWidgetTree(root.Get(), context);
  }
  context.EndAndReleaseFont();
  for (const RefPtr<Widget>& root : roots) {
    if (root.Get() != &host.GetWorkspace()) root->RemoveFromHierarchy();
  }
}

void RunLayout(const uint8_t* data, size_t size) {
  const fuzz::FuzzSwitches switches;
  fuzz::MemoryFileSystem files = StoredFiles();
  const std::string input(reinterpret_cast<const char*>(data), std::min(size, kMaxInput));
  size_t start = 0;
  for (const char* path : kPartPaths) {
    const size_t end = std::min(input.find('\0', start), input.size());
    std::string part = start <= input.size() ? input.substr(start, end - start) : std::string();
    if (!switches.On("tiling")) RenameFlags(part);
    files.Put(path, std::move(part));
    start = end + 1;
  }
  fuzz::FileSystemInstall install(&files);
  FileTextureManager textures;
  ResourceManager* previous_resources = SetResourceManager(&textures);
  {
    UiHost host(kWidth, kHeight);
    ApplyLayoutStyles(host.GetManager(), NameOf(kPartPaths[2]));
    RefPtr<WidgetLayout> layout;
    host.GetManager().LoadLayout(layout, NameOf(kPartPaths[0]), 0);
    if (layout) {
      ShowInWorkspace(host, layout.Get());
      DrawAsRoots(host, layout.Get());
    }
  }
  // Image sets are cached by name: the next input's files must be read again.
  ReleaseImageSetCache();
  SetResourceManager(previous_resources);
}

}  // namespace
}  // namespace tsr

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Loader messages are expected on every input; printing them would slow the run down.
  tsr::SetLogMinimumLevel(tsr::FATAL + 1);
  tsr::StoredFiles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsr::RunLayout(data, size);
  return 0;
}
