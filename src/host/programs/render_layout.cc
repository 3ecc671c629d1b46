// tsr_render_layout: draws a layout file into a PNG without a display, so a person can look at
// what the widgets make of it.
//
//   tsr_render_layout LAYOUT OUTPUT.png [WIDTH HEIGHT]
//
// The layout's folder is the root "$layout:"; its image sets and textures are read from there
// (texture files as PNG or JPEG). The default font's folder is "$fonts:", where rich texts' font
// tags find fonts. The widgets are laid out at WIDTH x HEIGHT (default 720 x 920)
// and drawn over a dark grey background by the engine's draw walk;
// a caption line naming the layout and each image widget's name are written with the draw
// context's text call in the default font, which styled widgets without a font take too. A styles
// file beside the layout (the layout's name with the extension "styles") gives each widget kind its
// "WSWidget" entry names its styles. Empty list boxes get sample rows, which a layout cannot
// hold.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host_engine.h"
#include "host/layout_styles.h"
#include "host/png_file.h"
#include "host/programs/sample_lists.h"
#include "host/programs/sample_world.h"
#include "host/render/world_camera_painter.h"
#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "platform/render/software_widget_renderer.h"
#include "platform/render_target_copy.h"
#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/containers/base_container.h"
#include "system/io/disk_file_system.h"
#include "system/resources/resource_name.h"
#include "visual/device/software_renderer_device.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_draw.h"
#include "widgets/draw/draw_context.h"
#include "widgets/image/image_widget.h"
#include "widgets/imageset/file_texture_manager.h"
#include "widgets/imageset/image_set_loader.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/text_widget.h"
#include "widgets/ui/ui_widget.h"

namespace tsr {
namespace {

constexpr uint32_t kBackground = 0xFF202428;
constexpr uint32_t kCaptionColour = 0xFFE8E8E8;
constexpr float kCaptionSize = 14.0f;

struct Options {
  std::string layout;
  std::string output;
  uint32_t width = 720;
  uint32_t height = 920;
};

bool ParseOptions(int argc, char** argv, Options& out) {
  if (argc != 3 && argc != 5) return false;
  out.layout = argv[1];
  out.output = argv[2];
  if (argc == 5) {
    const long width = std::strtol(argv[3], nullptr, 10);
    const long height = std::strtol(argv[4], nullptr, 10);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
  }
  return true;
}

// The widget module's classes, made as the engine's start-up walk makes them.
class WidgetModuleClasses {
 public:
  explicit WidgetModuleClasses(WidgetManager& manager) {
    for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
      if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
      std::unique_ptr<BaseClass> descriptor(r->CreateClass());
      if (descriptor == nullptr) continue;
      manager.GetWidgetClasses()->AddClass(descriptor.get());
      descriptor->RegisterVariables(manager.GetWidgetClasses(), nullptr);
      descriptors_.push_back(std::move(descriptor));
    }
  }

 private:
  std::vector<std::unique_ptr<BaseClass>> descriptors_;
};

class LayoutPainter {
 public:
  LayoutPainter(SoftwareWidgetRenderer& renderer, WidgetFont* font) : font_(font) {
    context_.renderer = &renderer;
  }

  // The tree through the engine's draw walk, then a caption under each named image widget.
  void Draw(Widget* root) {
    DrawWidgetTree(root, context_);
    if (font_ != nullptr) CaptionImages(root);
  }

  void CaptionImages(Widget* widget) {
    if (!widget->IsVisible()) return;
    if (ItemCast<ImageWidget>(widget) != nullptr && *widget->GetName()) {
      const WidgetRect& rect = widget->GetScreenRect();
      SetClip({rect.x, rect.y + rect.height, rect.width + 200.0f, kCaptionSize * 2});
      Caption(widget->GetName(), rect.x, rect.y + rect.height + 2.0f);
    }
    for (Widget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
      CaptionImages(child);
    }
  }

  void Caption(const char* text, float x, float y) {
    context_.DrawTextWithFont(font_, Vector2{x, y}, kCaptionSize, text,
                              static_cast<int32_t>(std::string(text).size()), kCaptionColour, 0.0f);
  }

  // An open text primitive keeps the clip it began with: a new clip ends it first.
  void SetClip(const WidgetRect& clip) {
    if (clip == context_.clip_rect) return;
    context_.EndPrimitive();
    context_.clip_rect = clip;
  }

  void Finish() { context_.EndAndReleaseFont(); }

 private:
  WidgetFont* font_;
  WidgetDrawContext context_;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string FileOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Styled and text widgets without a font of their own take the tool's font (there is no font
// manager).
void GiveFonts(Widget* widget, WidgetFont* font) {
  if (widget == nullptr) return;
  FontProperties* properties = nullptr;
  if (auto* ui = ItemCast<UIWidget>(widget)) properties = &ui->GetFontProperties();
  if (auto* text = ItemCast<TextWidget>(widget)) properties = &text->GetFontProperties();
  if (properties != nullptr && properties->font == nullptr) properties->SetFont(font);
  for (Widget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    GiveFonts(child, font);
  }
}

// Holds one reference to a font for the tool's life (widgets take their own).
struct FontHold {
  explicit FontHold(SoftwareWidgetFont* held) : font(held) {
    if (font != nullptr) AddFontReference(font);
  }
  ~FontHold() {
    if (font != nullptr) ReleaseFontReference(font);
  }
  SoftwareWidgetFont* font;
};

// The render device over the renderer, with the host's camera painter and the sample world, so
// that render targets and world views draw as in a program; installed while it lives.
class SampleRendering {
 public:
  explicit SampleRendering(SoftwareRenderer& renderer)
      : device_(renderer),
        painter_(renderer),
        previous_device_(SetRenderTargetDevice(&device_)),
        previous_painter_(SetWorldCameraRenderer(&painter_)) {}
  ~SampleRendering() {
    SetWorldCameraRenderer(previous_painter_);
    SetRenderTargetDevice(previous_device_);
  }
  SampleRendering(const SampleRendering&) = delete;
  SampleRendering& operator=(const SampleRendering&) = delete;

  SampleWorld& World() { return world_; }

 private:
  SoftwareRendererDevice device_;
  WorldCameraPainter painter_;
  SampleWorld world_;
  RenderTargetDevice* previous_device_;
  WorldCameraRenderer* previous_painter_;
};

bool DrawLayout(const Options& options, SoftwareRenderer& renderer, SoftwareWidgetFont* font) {
  SampleRendering rendering(renderer);
  // Before the manager, whose fonts follow its transform.
  SoftwareWidgetRenderer widgets(renderer);
  WidgetManager manager;
  // Texts take the tool's font from their start, so rich texts parse with it; font resources
  // (a rich text's font tags) are drawn as it is.
  manager.SetDefaultFont(font);
  manager.SetFontFactory([&](std::vector<uint8_t> bytes) -> WidgetFont* {
    if (font == nullptr) return nullptr;
    SoftwareWidgetFont* made =
        SoftwareWidgetFont::CreateFromBytes(std::move(bytes), font->GetNativeHeight(), renderer);
    if (made != nullptr) made->FollowTransformOf(&widgets);
    return made;
  });
  WidgetModuleClasses classes(manager);
  const std::string layout_file = FileOf(options.layout);
  LoadLayoutStyles(manager, "$layout:" + layout_file.substr(0, layout_file.rfind('.')) + ".styles");
  ResourceName name;
  ResourceNameFromTextUnregistered(name, ("$layout:" + layout_file).c_str());
  RefPtr<WidgetLayout> layout;
  manager.LoadLayout(layout, name, 0);
  RefPtr<Widget> root;
  if (layout) manager.CreateWidgetsFromLayout(root, layout.Get(), nullptr, 0);
  if (!root) {
    std::fprintf(stderr, "tsr_render_layout: no widgets in %s\n", options.layout.c_str());
    return false;
  }
  const float width = static_cast<float>(options.width);
  const float height = static_cast<float>(options.height);
  for (const RefPtr<Widget>& top : manager.GetRootWidgets()) {
    FillSampleLists(manager, top.Get(), font);
    StartSampleViews(top.Get(), rendering.World());
    if (font != nullptr) GiveFonts(top.Get(), font);
    top->SetScreenRect({0.0f, 0.0f, width, height});
    top->UpdateLayoutRecursive();
  }
  if (font != nullptr) font->FollowTransformOf(&widgets);
  // List boxes learn the room of their rows while they draw and then show the cells that fit:
  // a first frame, cleared, lets the layout place those before the frame that is kept.
  ResetWidgetDrawState();
  {
    LayoutPainter settle(widgets, nullptr);
    for (const RefPtr<Widget>& top : manager.GetRootWidgets()) settle.Draw(top.Get());
    settle.Finish();
  }
  renderer.Clear(0, kClearColor, nullptr, nullptr);
  for (const RefPtr<Widget>& top : manager.GetRootWidgets()) top->UpdateLayoutRecursive();
  ResetWidgetDrawState();
  LayoutPainter painter(widgets, font);
  for (const RefPtr<Widget>& top : manager.GetRootWidgets()) painter.Draw(top.Get());
  if (font != nullptr) {
    painter.SetClip({0.0f, 0.0f, width, height});
    painter.Caption(layout_file.c_str(), 4.0f, height - kCaptionSize - 6.0f);
  }
  painter.Finish();
  if (font != nullptr) font->FollowTransformOf(nullptr);  // the renderer goes first
  return true;
}

int Run(HostEngine& engine, const Options& options) {
  DiskFileSystem& files = engine.GetFileSystem();
  files.AddRoot("layout", FolderOf(options.layout));
  // "$fonts:" names the fonts beside the default one.
  files.AddRoot("fonts", FolderOf(SoftwareWidgetFont::FindFontFile("DejaVu Sans")));
  FileTextureManager textures;
  ResourceManager* previous_resources = SetResourceManager(&textures);
  int result = 1;
  {
    SoftwareRenderer renderer;
    renderer.AddOutput(options.width, options.height);
    renderer.SetClearColor(kBackground);
    renderer.SetRenderTarget(0, kBackBufferTarget);
    renderer.Clear(0, kClearColor, nullptr, nullptr);
    FontHold font(SoftwareWidgetFont::CreateDefault(kCaptionSize, renderer));
    if (DrawLayout(options, renderer, font.font)) {
      std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
      std::string error;
      if (copy == nullptr || !WritePngFile(options.output.c_str(), *copy, error)) {
        std::fprintf(stderr, "tsr_render_layout: cannot write %s: %s\n", options.output.c_str(),
                     error.c_str());
      } else {
        result = 0;
      }
    }
  }
  ReleaseImageSetCache();
  SetResourceManager(previous_resources);
  return result;
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  tsr::Options options;
  if (!tsr::ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: tsr_render_layout LAYOUT OUTPUT.png [WIDTH HEIGHT]\n");
    return 2;
  }
  tsr::HostEngine engine(argc, argv, {});
  return tsr::Run(engine, options);
}
