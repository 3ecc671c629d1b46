/*
 * Renders one camera of an observed world into a widget's rectangle. Draw creates a Frame,
 * PrepareFrame fills in its sizes, formats and kept target, and RenderFrame reads it to choose
 * where the camera is rendered and which copies follow, so PrepareFrame has to succeed first.
 * Between frames, frame_counter_ decides when the camera is due again and own_target_ holds the
 * picture shown until then. LoadFromSource reads the settings through the static indices named in
 * RegisterVariables, so the class has to be registered before a layout is loaded.
 */
#include "widgets/library/render/render_target_widget.h"

#include <algorithm>
#include <cmath>

#include "config/support/config_variable_table.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "reflection/containers/base_container.h"
#include "system/geometry/camera.h"
#include "visual/device/render_context.h"
#include "visual/device/render_target_device.h"
#include "visual/render/world_camera_renderer.h"
#include "widgets/draw/draw_context.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/render_target/resolve_target_format.h"

namespace tsr {
namespace {

constexpr const char* kTargetName = "WidgetRenderTarget";

// Views of one period that ask for it take the next of this count as their first frame.
uint32_t next_frame_offset = 0;

// NaN is caught first because std::clamp would hand it back unchanged, its comparisons all being
// false. It then counts as the largest scale, 256.
float ClampScale(float scale) {
  if (std::isnan(scale)) return RenderTargetWidget::kMaxScale;
  return std::clamp(scale, RenderTargetWidget::kMinScale, RenderTargetWidget::kMaxScale);
}

// A coordinate taken as an integer: truncated, with what no int holds (NaN, huge) as 0.
int32_t Truncate(float value) {
  // The bound of 1.0e9 lies below the int32_t limit of 2147483647, so the cast is always defined;
  // it drops the fraction towards zero, so -3.7 becomes -3.
  return std::isfinite(value) && std::fabs(value) < 1.0e9f ? static_cast<int32_t>(value) : 0;
}

// Truncates the edges rather than the size, so rectangles that share an edge still meet. With x
// 10.6 and width 5.6 the edges are 10 and 16, six pixels, where truncating the width would give
// five.
RenderRect IntegerRect(const WidgetRect& rect) {
  return {Truncate(rect.x), Truncate(rect.y), Truncate(rect.x + rect.width),
          Truncate(rect.y + rect.height)};
}

// Clamping first keeps the result within a byte, so 1.7 gives 255; 0.5 gives 127.5, which lround
// takes up to 128.
uint8_t Channel(float value) {
  return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// What one Draw works out before it renders.
struct RenderTargetWidget::Frame {
  WidgetRect visible;
  // The whole widget after pixel snapping. Aspect ratio and target size come from it, while
  // visible says which part of it is shown.
  WidgetRect snapped;
  Matrix44 view_projection{};
  // Size of the picture in target pixels, after the resolution scale and at least 1 each way.
  int32_t width = 1;
  int32_t height = 1;
  bool scaled = false;
  RenderTarget* output = nullptr;
  int32_t output_format = 0;
  int32_t output_width = 0;
  int32_t output_height = 0;
  int32_t output_depth = 0;
  int32_t output_second = 0;
  // Format resolved from the settings; both the kept and the temporary target are created with it.
  int32_t wanted_format = 0;
  // A target created in this frame holds no picture yet, so RenderFrame renders at once instead of
  // waiting for the counter.
  bool target_made = false;
  // The visible part of the scaled picture, in target pixels: the source rectangle when composing
  // onto the output.
  RenderRect region;
};

RenderTargetWidget::RenderTargetWidget() = default;

RenderTargetWidget::~RenderTargetWidget() {
  own_target_.Release();
}

void RenderTargetWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  const BaseClass* source_class = source != nullptr ? source->GetClass() : nullptr;
  // A source of another class, or none, leaves the members as they were.
  if (source_class == nullptr || !source_class->IsA(RenderTargetWidgetClass::kClassHash)) return;
  using C = RenderTargetWidgetClass;
  using VT = VariableType;
  camera_ = source->GetValue<VT::kInteger>(C::camera_index);
  refresh_period_ = source->GetValue<VT::kInteger>(C::refresh_index);
  // The period is stored first because StartCounter divides by it. Periods of 0 and 1 skip the
  // call, so they also take no number from the shared count.
  if (refresh_period_ > 1) StartCounter(source->GetValue<VT::kInteger>(C::offset_index));
  scale_x_ = source->GetValue<VT::kScalar>(C::xscale_index);
  scale_y_ = source->GetValue<VT::kScalar>(C::yscale_index);
  filter_ = source->GetValue<VT::kInteger>(C::filter_index);
  use_engine_scale_ = source->GetValue<VT::kBoolean>(C::use_engine_scale_index);
  format_ = source->GetValue<VT::kInteger>(C::format_index);
  use_clear_colour_ = source->GetValue<VT::kBoolean>(C::use_clear_color_index);
  // Packs the colour as ARGB with w as alpha in the top byte: (0, 0, 0, 1) becomes 0xFF000000.
  // Without a value the earlier colour stays.
  if (const Vector4* c = source->GetValue<VT::kColor>(C::clear_color_index)) {
    clear_colour_ = static_cast<uint32_t>(Channel(c->w)) << 24 |
                    static_cast<uint32_t>(Channel(c->x)) << 16 |
                    static_cast<uint32_t>(Channel(c->y)) << 8 | Channel(c->z);
  }
  blend_mode_ = source->GetValue<VT::kInteger>(C::blend_mode_index);
}

// Needs a period above 0. With period 3, views that pass -1 one after another start at 0, 1, 2 and
// then 0 again, so they fall due on different frames. The count is shared by views of all periods.
// The unsigned remainder keeps the start within [0, period) for other negative offsets too.
void RenderTargetWidget::StartCounter(int32_t offset) {
  const uint32_t start = offset == -1 ? next_frame_offset++ : static_cast<uint32_t>(offset);
  frame_counter_ = static_cast<int32_t>(start % static_cast<uint32_t>(refresh_period_));
}

void RenderTargetWidget::SetRefresh(int32_t period, int32_t offset) {
  refresh_period_ = period;
  // A period of 0 has no frame to count to (and would divide by zero): every frame renders.
  if (period <= 1) {
    frame_counter_ = 0;
    return;
  }
  // An offset of -1 has no special meaning here: as unsigned it is 4294967295, which for period 3
  // leaves 0. The kept target is not touched; the next frame that is prepared creates or drops it.
  frame_counter_ =
      static_cast<int32_t>(static_cast<uint32_t>(offset) % static_cast<uint32_t>(period));
}

// Lasts only while use_engine_scale_ is off, since Draw otherwise overwrites both factors with the
// device's scale.
void RenderTargetWidget::SetResolutionScale(float x, float y) {
  scale_x_ = ClampScale(x);
  scale_y_ = ClampScale(y);
}

void RenderTargetWidget::SetClearColor(bool enable, uint32_t argb) {
  use_clear_colour_ = enable;
  // Switching the colour off keeps the last value, so GetClearColor still returns it.
  if (enable) clear_colour_ = argb;
}

// Holds only the world's weak reference, so the widget does not keep the world alive. The camera
// slot is stored even when the world is null.
void RenderTargetWidget::SetWorld(WorldBookkeeping* world, int32_t camera) {
  world_ = RefPtr<WorldWeakRef>(world != nullptr ? world->GetWeakRef() : nullptr);
  camera_ = camera;
}

WorldBookkeeping* RenderTargetWidget::GetWorld() const {
  // Asks the weak reference on each call, because the world can go away between frames; the result
  // should not be stored.
  return world_ != nullptr ? world_->Get() : nullptr;
}

RenderClearValues RenderTargetWidget::ClearValues() const {
  RenderClearValues values;
  values.depth = 0.0f;
  if (!use_clear_colour_) return values;
  // Undoes the ARGB packing: 0x80FF0000 gives red 1.0, green and blue 0.0, and alpha 128 / 255,
  // about 0.5.
  values.color[0] = static_cast<float>((clear_colour_ >> 16) & 0xFF) / 255.0f;
  values.color[1] = static_cast<float>((clear_colour_ >> 8) & 0xFF) / 255.0f;
  values.color[2] = static_cast<float>(clear_colour_ & 0xFF) / 255.0f;
  values.color[3] = static_cast<float>(clear_colour_ >> 24) / 255.0f;
  return values;
}

// Stands in for the camera picture when there is no drawable world. Passing the rectangle confines
// the clear to the visible part, so widgets around it keep their pixels.
void RenderTargetWidget::ClearVisible(const WidgetDrawContext& context, RenderTargetDevice& device,
                                      const WidgetRect& visible) const {
  RenderClearValues values = ClearValues();
  values.depth = 1.0f;
  const RenderRect rect = IntegerRect(visible);
  device.Clear(context.context_id, kClearTargetColor, &rect, &values);
}

// Once the 2D primitive has been ended, a missing device, world or camera must not return early:
// control has to reach the state reset at the end, or the widgets drawn next would inherit
// whatever state was left behind.
void RenderTargetWidget::Draw(WidgetDrawContext* context) {
  if (context == nullptr) return;
  Frame frame;
  frame.visible = IntersectRects(context->clip_rect, GetClipRect());
  if (frame.visible.width <= 0.0f && frame.visible.height <= 0.0f) return;
  if (context->renderer != nullptr) context->EndPrimitive();
  RenderTargetDevice* device = GetRenderTargetDevice();
  if (device != nullptr) {
    WorldBookkeeping* world = GetWorld();
    if (world == nullptr || !world->IsDrawable()) {
      ClearVisible(*context, *device, frame.visible);
    } else {
      if (use_engine_scale_) {
        // Written to the members, not to the frame, so GetScaleX and GetScaleY report the engine's
        // scale afterwards.
        scale_x_ = scale_y_ = ClampScale(device->GetResolutionScale());
      }
      // An empty camera slot draws nothing and clears nothing, unlike a missing world.
      const WorldCamera* camera = world->GetCamera(camera_);
      if (camera != nullptr && PrepareFrame(*context, *device, *camera, frame)) {
        RenderFrame(*context, *device, *world, frame);
      }
    }
  }
  // Back to 2D drawing, within the clip rectangle again.
  if (context->renderer != nullptr) {
    context->renderer->ResetState(context->context_id);
    WidgetRect ignored;
    context->renderer->SetScissor(ignored, context->context_id, context->clip_rect);
  }
}

bool RenderTargetWidget::PrepareFrame(const WidgetDrawContext& context, RenderTargetDevice& device,
                                      const WorldCamera& camera, Frame& frame) {
  frame.snapped = SnapRectToPixels(GetScreenRect(), context.widget_flags);
  const WidgetRect& s = frame.snapped;
  // Also protects the aspect ratio below from a division by zero.
  if (s.width <= 0.0f || s.height <= 0.0f) return false;
  Camera::GetViewProjection(camera.projection, frame.view_projection, s.width / s.height, false);
  // A width of 101 at scale 0.5 gives 50. A width of 100 at the smallest scale gives 0.39, which
  // is raised to 1 because a target needs at least one pixel.
  frame.width = std::max(1, Truncate(s.width * scale_x_));
  frame.height = std::max(1, Truncate(scale_y_ * s.height));
  // The tolerance lets a scale such as 0.999999 count as 1, so that rounding noise alone does not
  // rule out rendering straight to the output.
  frame.scaled = std::fabs(scale_x_ - 1.0f) >= 1e-5f || std::fabs(scale_y_ - 1.0f) >= 1e-5f;
  frame.output = device.GetOutputTarget(device.GetOutputContext());
  if (frame.output != nullptr) {
    frame.output_format = frame.output->GetColorFormat();
    frame.output_width = frame.output->GetWidth();
    frame.output_height = frame.output->GetHeight();
    frame.output_depth = frame.output->GetDepthFormat();
    frame.output_second = frame.output->GetSecondSetting();
  } else {
    frame.output_format = GetRenderContext().GetTargetFormat();
    frame.output_depth = device.GetDefaultDepthFormat();
  }
  // Has to follow the size computation, since the kept target is compared with that size. It also
  // sets wanted_format, which RenderFrame needs even when no target is kept.
  KeepOwnTarget(device, frame);
  const WidgetRect& v = frame.visible;
  // Moves the visible rectangle into the scaled picture. With the widget at x 100, a visible part
  // from 150 to 350 and scale 0.5, left is 25 and right is 125. The lower limits keep the region
  // from starting before the target or ending at 0.
  frame.region = {std::max(0, Truncate((v.x - s.x) * scale_x_)),
                  std::max(0, Truncate((v.y - s.y) * scale_y_)),
                  std::max(1, Truncate((v.x + v.width - s.x) * scale_x_)),
                  std::max(1, Truncate((v.y + v.height - s.y) * scale_y_))};
  return true;
}

void RenderTargetWidget::KeepOwnTarget(RenderTargetDevice& device, Frame& frame) {
  frame.wanted_format = ResolveTargetFormat(format_, blend_mode_ == 1);
  // With every frame rendered there is nothing to show in between, so a target left from a longer
  // period is dropped.
  if (refresh_period_ < 2) {
    own_target_.Release();
    return;
  }
  const RenderTarget* own = own_target_.Get();
  // A change of size or format makes the old picture unusable, so the target is replaced. It is
  // created without depth; when the device's default depth is not 0, the camera is therefore
  // rendered elsewhere and copied in.
  if (own == nullptr || own->GetWidth() != frame.width || own->GetHeight() != frame.height ||
      own->GetColorFormat() != frame.wanted_format || own->GetDepthFormat() != 0 ||
      own->GetSecondSetting() != 0) {
    own_target_ = device.CreateRenderTarget(
        static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height),
        frame.wanted_format, 0, 0, kRenderTargetOrdinary, kTargetName, ClearValues());
    frame.target_made = own_target_ != nullptr;
  }
}

void RenderTargetWidget::RenderFrame(const WidgetDrawContext& context, RenderTargetDevice& device,
                                     WorldBookkeeping& world, Frame& frame) {
  const uint32_t ctx = context.context_id;
  const uint32_t output_context = device.GetOutputContext();
  const RenderViewport saved_viewport = GetRenderContext().GetViewport(ctx);
  ++frame_counter_;
  bool render = frame.target_made;
  // Period 3 from counter 0: the calls bring 1, 2 and then 3, which renders and returns to 0.
  // Periods of 1 or less are reached by the first increment, so every call renders. A render
  // forced by a new target does not restart the count.
  if (frame_counter_ >= refresh_period_) {
    frame_counter_ = 0;
    render = true;
  }
  const WidgetRect& s = frame.snapped;
  const WidgetRect& v = frame.visible;
  RenderTarget* own = own_target_.Get();
  const int32_t default_depth = device.GetDefaultDepthFormat();
  const int32_t second = device.GetSecondOutputSetting();
  // Tells the camera renderer that the output has the usual format and depth and no kept target is
  // involved; it is also a condition for upscaling.
  const bool output_unchanged = own == nullptr &&
                                frame.output_format == GetRenderContext().GetTargetFormat() &&
                                frame.output_depth == default_depth;
  // kOwn renders into the kept target, kTemporary into a borrowed one that is copied afterwards,
  // and kDirect into the output itself. Direct rendering needs matching formats, a picture that
  // fits the output, no scaling and opaque blending.
  enum class Way { kOwn, kTemporary, kDirect } way = Way::kDirect;
  RefPtr<RenderTarget> temporary;
  if (render) {
    if (own != nullptr && own->GetColorFormat() == frame.wanted_format &&
        own->GetDepthFormat() == default_depth && own->GetSecondSetting() == second) {
      way = Way::kOwn;
    } else if (frame.output_format != frame.wanted_format || frame.output_depth != default_depth ||
               frame.output_second != second || s.width < 0.0f || s.height < 0.0f ||
               static_cast<float>(frame.output_width) < s.x + static_cast<float>(frame.width) ||
               static_cast<float>(frame.output_height) < s.y + static_cast<float>(frame.height) ||
               frame.scaled || blend_mode_ != 0) {
      way = Way::kTemporary;
      const int32_t depth = second != 0 ? 0 : default_depth;
      const uint32_t flags = depth != 0 ? 0x400c0u : 0x40080u;
      temporary = device.CreateTemporaryRenderTarget(
          static_cast<uint32_t>(frame.width), static_cast<uint32_t>(frame.height),
          frame.wanted_format, depth, flags, kTargetName, ClearValues());
    }
    // Stays null for direct rendering, so the target already bound is used and not cleared here.
    RenderTarget* bound = way == Way::kOwn ? own : temporary.Get();
    // What the widgets were drawing into, bound again once the camera is rendered.
    const RefPtr<RenderTarget> drawing_into(device.GetBoundTarget(0));
    if (bound != nullptr) {
      device.BindRenderTarget(0, bound);
      device.SetMainColourTarget(output_context, bound);
      device.Clear(output_context, kClearTargetColor, nullptr, nullptr);
    }
    SceneView scene;
    // A target of its own starts at the origin, while a direct render has to sit at the widget's
    // place on the screen.
    scene.x = way == Way::kDirect ? Truncate(GetScreenRect().x) : 0;
    scene.y = way == Way::kDirect ? Truncate(GetScreenRect().y) : 0;
    scene.width = std::max(1, Truncate(s.width * scale_x_));
    scene.height = std::max(1, Truncate(s.height * scale_y_));
    scene.view_projection = frame.view_projection;
    device.BeginView(scene);
    RenderViewport viewport;
    viewport.max_depth = 1.0f;
    if (way == Way::kOwn) {
      viewport.width = own->GetWidth();
      viewport.height = own->GetHeight();
    } else if (bound != nullptr) {
      // Limits the viewport to this frame's size even if the borrowed target is larger; the copy
      // into a kept target takes its source region from this viewport.
      viewport.width = std::min<int32_t>(bound->GetWidth(), frame.width);
      viewport.height = std::min<int32_t>(bound->GetHeight(), frame.height);
    } else {
      const RenderRect r = IntegerRect(v);
      viewport = {r.left, r.top, r.Width(), r.Height(), 0.0f, 1.0f};
    }
    GetRenderContext().SetViewport(ctx, viewport);

    WorldCameraParameters parameters;
    parameters.use_clear_colour = use_clear_colour_;
    if (use_clear_colour_) {
      const RenderClearValues clear = ClearValues();
      std::copy(std::begin(clear.color), std::end(clear.color), parameters.clear_colour);
      parameters.clear_format = frame.wanted_format;
      parameters.clear_target_value = bound != nullptr ? bound->GetColorFormat() : 0;
    }
    parameters.output_unchanged = output_unchanged;
    // Decided before the camera is rendered because the renderer is told as well. It takes an
    // engine scale below 1, opaque blending, an unchanged output and no kept target.
    parameters.may_upscale = device.AllowsUpscaling() && use_engine_scale_ && scale_x_ < 1.0f &&
                             own == nullptr && blend_mode_ == 0 && output_unchanged;
    // The inverse of the mean scale: 0.5 on both axes gives 2, and 0.5 with 1.0 gives about 1.33.
    parameters.resolution_factor = 2.0f / (scale_x_ + scale_y_);
    parameters.context = ctx;
    parameters.view_projection = frame.view_projection;
    WidgetManager* manager = GetWidgetManager();
    RenderCamera(manager != nullptr ? &manager->GetScreenView() : nullptr, world, camera_, 1,
                 parameters);

    // The camera's target is released from the slot before the copies below read from it, and the
    // earlier target goes back so that later widgets draw where they did before.
    if (bound != nullptr) {
      bound->OnRendered(ctx, 0);
      device.UnbindRenderTarget(0);
      if (drawing_into != nullptr) device.BindRenderTarget(0, drawing_into.Get());
    }
    GetRenderContext().SetViewport(ctx, saved_viewport);
    device.EndView();

    // Saves the new picture in the kept target for the frames in between. After a direct render
    // the source is the output itself, cut to the viewport.
    if (own != nullptr && way != Way::kOwn) {
      RenderTargetCopyRecord copy;
      copy.source = way == Way::kDirect ? frame.output : temporary.Get();
      copy.source_region = {viewport.x, viewport.y, viewport.x + viewport.width,
                            viewport.y + viewport.height};
      copy.destination = own;
      copy.destination_rect = {0, 0, own->GetWidth(), own->GetHeight()};
      device.CopyTarget(ctx, copy);
    } else if (own == nullptr && temporary != nullptr) {
      // Without a kept target the borrowed picture goes straight to the output, stretched from the
      // visible region to its place on the screen.
      RenderTargetCopyRecord copy;
      copy.source = temporary.Get();
      copy.source_region = frame.region;
      copy.destination = frame.output;
      copy.destination_rect = IntegerRect(v);
      copy.blend = static_cast<RenderBlend>(std::clamp(blend_mode_, 0, 2));
      // The plain copy is also the fallback when the upscaler returns false, so the picture still
      // reaches the output.
      if (!parameters.may_upscale || !device.UpscaleTarget(ctx, copy, 0.5f, 1.0f)) {
        device.CopyTarget(ctx, copy);
      }
    }
    // Must come after the copies, which still read from it.
    if (temporary != nullptr) device.ReleaseTemporaryRenderTarget(temporary);
  }
  // Shows the kept picture, whether it was rendered just now or some frames ago. After a direct
  // render the camera is already on the output, so the copy is left out.
  if (own != nullptr && !(render && way == Way::kDirect)) {
    RenderTargetCopyRecord copy;
    copy.source = own;
    copy.source_region = frame.region;
    copy.destination = frame.output;
    copy.destination_rect = IntegerRect(v);
    copy.blend = static_cast<RenderBlend>(std::clamp(blend_mode_, 0, 2));
    copy.opacity = context.colour[3];
    device.CopyTarget(ctx, copy);
  }
}

void RenderTargetWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The option lists are passed without a length, so the empty entry marks their end.
  static const ParmEnumInteger kFilters[] = {{"None", 0}, {"Bilinear", 1}, {"Bicubic", 2}, {}};
  static const ParmEnumInteger kFormats[] = {
      {"Default", 0}, {"Inherit", 1},  {"LDR", 2}, {"LDR_sRGB", 3},
      {"HDR Low", 4}, {"HDR High", 5}, {}};
  static const ParmEnumInteger kBlendModes[] = {{"Opaque", 0}, {"Blend", 1}, {"Additive", 2}, {}};
  // The type in each row has to match the one LoadFromSource asks for, and index is the static it
  // reads the value through. Adding a setting means changing both places and the header.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "camera",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 31 1",
       .description = "Camera ID",
       .category = "RenderTarget",
       .index = &camera_index},
      {.type = VariableType::kInteger,
       .name = "refresh",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 255 1",
       .description = "Limit refresh to n-th frame",
       .category = "RenderTarget",
       .index = &refresh_index},
      {.type = VariableType::kInteger,
       .name = "offset",
       .default_text = "-1",
       .editor_kind = "editbox",
       .range_text = "-1 255 1",
       .description = "Initial frame",
       .category = "RenderTarget",
       .index = &offset_index},
      {.type = VariableType::kBoolean,
       .name = "Use Engine Scale",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "If set, overwrites resolution scale by engine values",
       .category = "RenderTarget",
       .index = &use_engine_scale_index},
      {.type = VariableType::kScalar,
       .name = "xscale",
       .default_text = "1",
       .editor_kind = "editbox",
       .range_text = "0.004 256",
       .description = "Resolution scale",
       .category = "RenderTarget",
       .index = &xscale_index},
      {.type = VariableType::kScalar,
       .name = "yscale",
       .default_text = "1",
       .editor_kind = "editbox",
       .range_text = "0.004 256",
       .description = "Resolution scale",
       .category = "RenderTarget",
       .index = &yscale_index},
      {.type = VariableType::kInteger,
       .name = "Filter",
       .default_text = "2",
       .editor_kind = "combobox",
       .description = "Filtering used when upscaling",
       .options = kFilters,
       .category = "RenderTarget",
       .index = &filter_index},
      {.type = VariableType::kInteger,
       .name = "Format",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Format for the rendering",
       .options = kFormats,
       .category = "RenderTarget",
       .index = &format_index},
      {.type = VariableType::kBoolean,
       .name = "Use clear color",
       .default_text = "false",
       .editor_kind = "checkbox",
       .description = "If we should use custom clear color",
       .category = "RenderTarget",
       .index = &use_clear_color_index},
      {.type = VariableType::kColor,
       .name = "Clear Color",
       .default_text = "0 0 0 1",
       .editor_kind = "colorPicker",
       .description = "Color for clearing",
       .category = "RenderTarget",
       .index = &clear_color_index},
      {.type = VariableType::kInteger,
       .name = "Blend mode",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Blend mode for rendering",
       .options = kBlendModes,
       .category = "RenderTarget",
       .index = &blend_mode_index},
  };
  RegisterConfigVariables<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
