#pragma once
// CanvasWidgetBase: the frame of a widget scripts draw on. It keeps the script's coordinate
// data (size in units, zoom, pixel offset; the canvas never applies them itself, scripts convert
// with its natives), an optional render target of its own that the content is drawn into and
// then composed onto the screen, and the draw origin command coordinates are relative to.
//
//   canvas->SetZoom(2.0f);
//   const Vector2 pixel = canvas->PosToPixels({100.0f, 1.0f});

#include <cmath>
#include <cstdint>

#include "system/core/ref_count.h"
#include "visual/device/render_target.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"

namespace tsr {

class CanvasWidgetBase : public Widget {
  TSR_TYPED_ITEM(CanvasWidgetBase, Widget);

 public:
  // The own target's colour format and creation flags.
  static constexpr int32_t kTargetFormat = -49;
  static constexpr uint32_t kTargetFlags = 0x80;

  ~CanvasWidgetBase() override;

  void LoadFromSource(BaseContainer* source) override;
  void Draw(WidgetDrawContext* context) override;
  // What the canvas shows, drawn relative to GetDrawOrigin().
  virtual void DrawContent(WidgetDrawContext& context) {}

  // The script's coordinate conversions: k = width / units x * zoom serves both axes.
  float PixelPerUnit() const;
  Vector2 PosToPixels(const Vector2& units) const;
  Vector2 SizeToPixels(const Vector2& units) const;
  // Keeps the unit point at the same pixel while the zoom becomes `zoom`.
  void ZoomAt(const Vector2& units, float zoom);

  float GetZoom() const { return zoom_; }
  // Values that are not numbers are refused: the old ones stay.
  void SetZoom(float zoom) {
    if (std::isfinite(zoom)) zoom_ = zoom;
  }
  Vector2 GetOffsetPx() const { return offset_; }
  void SetOffsetPx(const Vector2& offset) {
    if (std::isfinite(offset.x) && std::isfinite(offset.y)) offset_ = offset;
  }
  Vector2 GetSizeInUnits() const { return size_in_units_; }
  void SetSizeInUnits(const Vector2& size) {
    if (std::isfinite(size.x) && std::isfinite(size.y)) size_in_units_ = size;
  }
  void SetUseOwnRenderTarget(bool use) { own_target_ = use; }
  void SetClear(bool clear, const RenderClearValues& colour);
  const Vector2& GetDrawOrigin() const { return draw_origin_; }
  RenderTarget* GetOwnRenderTarget() const { return render_target_.Get(); }

 private:
  // A target of the widget's size, made anew when the size changed; false without one.
  bool EnsureOwnTarget(WidgetDrawContext& context, int32_t width, int32_t height);
  void DrawIntoOwnTarget(WidgetDrawContext& context, const WidgetRect& rect);

  RefPtr<RenderTarget> render_target_;
  Vector2 size_in_units_{1000.0f, 1000.0f};
  float zoom_ = 1.0f;
  Vector2 offset_{0.0f, 0.0f};
  RenderClearValues clear_colour_;
  Vector2 draw_origin_{0.0f, 0.0f};
  bool clear_ = false;
  bool own_target_ = false;
};

class CanvasWidgetBaseClass : public WidgetClassOf<CanvasWidgetBase> {
  TSR_TYPED_ITEM(CanvasWidgetBaseClass, WidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Hidden"; }

  inline static uint32_t size_in_units_index = BaseClass::kNotFound;
  inline static uint32_t zoom_index = BaseClass::kNotFound;
  inline static uint32_t offset_index = BaseClass::kNotFound;
  inline static uint32_t own_target_index = BaseClass::kNotFound;
  inline static uint32_t clear_index = BaseClass::kNotFound;
  inline static uint32_t clear_colour_index = BaseClass::kNotFound;
};

}  // namespace tsr
