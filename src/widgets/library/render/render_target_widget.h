#pragma once
// RenderTargetWidget: shows one camera of a world in the widget's rectangle. Each frame it
// renders the camera straight onto the screen at its place, or into a target at a resolution
// scale that is composed onto the screen; with a refresh period of 2 or more it keeps a target
// of its own, renders it every n-th frame and shows it in between. The world is observed, not
// owned: once it is gone the widget clears its place as without one.
//
//   view->SetWorld(world, 0);
//   view->SetRefresh(3, -1);  // every third frame, staggered against other views

#include <cstdint>

#include "system/core/ref_count.h"
#include "visual/device/render_target.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"

namespace tsr {

class RenderTargetDevice;
class WorldBookkeeping;
class WorldWeakRef;
struct WorldCamera;

class RenderTargetWidget : public Widget {
  TSR_TYPED_ITEM(RenderTargetWidget, Widget);

 public:
  static constexpr float kMinScale = 0.00390625f;
  static constexpr float kMaxScale = 256.0f;

  RenderTargetWidget();
  ~RenderTargetWidget() override;

  void LoadFromSource(BaseContainer* source) override;
  void Draw(WidgetDrawContext* context) override;

  // Every `period`-th frame from `offset` on; a period of 1 or less renders every frame (and
  // keeps no target). In a layout, an offset of -1 takes the next of a process-wide count, so
  // that views of one period take turns.
  void SetRefresh(int32_t period, int32_t offset);
  int32_t GetRefreshPeriod() const { return refresh_period_; }
  // Each clamped to [kMinScale, kMaxScale].
  void SetResolutionScale(float x, float y);
  void SetClearColor(bool enable, uint32_t argb);
  void SetBlendMode(int32_t mode) { blend_mode_ = mode; }
  void SetFormat(int32_t format) { format_ = format; }
  void SetUseEngineScale(bool use) { use_engine_scale_ = use; }
  // Observes the world (null: none) and shows camera slot `camera` of it.
  void SetWorld(WorldBookkeeping* world, int32_t camera);

  WorldBookkeeping* GetWorld() const;
  int32_t GetCamera() const { return camera_; }
  float GetScaleX() const { return scale_x_; }
  float GetScaleY() const { return scale_y_; }
  int32_t GetFrameCounter() const { return frame_counter_; }
  int32_t GetFilter() const { return filter_; }
  uint32_t GetClearColor() const { return clear_colour_; }
  bool GetUseClearColor() const { return use_clear_colour_; }
  int32_t GetFormat() const { return format_; }
  int32_t GetBlendMode() const { return blend_mode_; }
  bool GetUseEngineScale() const { return use_engine_scale_; }
  RenderTarget* GetOwnTarget() const { return own_target_.Get(); }

 private:
  struct Frame;

  // The frame counter after a layout's `offset` for the current period.
  void StartCounter(int32_t offset);
  RenderClearValues ClearValues() const;
  void ClearVisible(const WidgetDrawContext& context, RenderTargetDevice& device,
                    const WidgetRect& visible) const;
  // Steps from the camera on; false when nothing is to be shown.
  bool PrepareFrame(const WidgetDrawContext& context, RenderTargetDevice& device,
                    const WorldCamera& camera, Frame& frame);
  void KeepOwnTarget(RenderTargetDevice& device, Frame& frame);
  void RenderFrame(const WidgetDrawContext& context, RenderTargetDevice& device,
                   WorldBookkeeping& world, Frame& frame);

  RefPtr<WorldWeakRef> world_;
  int32_t camera_ = 0;
  int32_t refresh_period_ = 1;
  float scale_x_ = 1.0f;
  float scale_y_ = 1.0f;
  int32_t frame_counter_ = 0;
  int32_t filter_ = 2;
  RefPtr<RenderTarget> own_target_;
  uint32_t clear_colour_ = 0xFF000000u;
  int32_t format_ = 0;
  int32_t blend_mode_ = 0;
  bool use_engine_scale_ = true;
  bool use_clear_colour_ = false;
};

class RenderTargetWidgetClass : public WidgetClassOf<RenderTargetWidget> {
  TSR_TYPED_ITEM(RenderTargetWidgetClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Special"; }

  inline static uint32_t camera_index = BaseClass::kNotFound;
  inline static uint32_t refresh_index = BaseClass::kNotFound;
  inline static uint32_t offset_index = BaseClass::kNotFound;
  inline static uint32_t use_engine_scale_index = BaseClass::kNotFound;
  inline static uint32_t xscale_index = BaseClass::kNotFound;
  inline static uint32_t yscale_index = BaseClass::kNotFound;
  inline static uint32_t filter_index = BaseClass::kNotFound;
  inline static uint32_t format_index = BaseClass::kNotFound;
  inline static uint32_t use_clear_color_index = BaseClass::kNotFound;
  inline static uint32_t clear_color_index = BaseClass::kNotFound;
  inline static uint32_t blend_mode_index = BaseClass::kNotFound;
};

}  // namespace tsr
