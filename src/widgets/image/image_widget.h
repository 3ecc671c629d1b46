#pragma once
// ImageWidget: shows one picture, an image of an image set or a whole texture, with an optional
// drop shadow, an alpha mask driven by a progress value, a saturation, flips, tiling, blending
// and filtering, and a rotation with a pivot that the drawing driver applies. It keeps up to
// eight pictures in numbered slots and draws the current one.
//
//   auto* image = static_cast<ImageWidget*>(image_class->CreateWidget());
//   image->LoadImageFromSet(0, icons, "close");   // false when the set or image is missing
//   image->SetImage(0);
//
// Image indices are checked everywhere: 0 <= index < kImageCount.

#include <cstdint>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "widgets/core/widget.h"
#include "widgets/imageset/image_set.h"
#include "widgets/imageset/texture_resource.h"

namespace tsr {

class WidgetDrawContext;
struct WidgetMaskParameters;

// Bit 0x20000000 of the widget flags: the widget has a rotation for the drawing driver to apply.
inline constexpr uint32_t kImageWidgetRotatedFlag = 0x20000000;

// One numbered picture: an image of an image set (entry and set) or a plain texture; `texture`
// is what is drawn.
struct ImageWidgetSlot {
  const ImageSetEntry* entry = nullptr;
  RefPtr<ImageSet> image_set;
  RefPtr<TextureResource> texture;

  void Clear() {
    entry = nullptr;
    image_set.Release();
    texture.Release();
  }
};

class ImageWidget : public Widget {
  TSR_TYPED_ITEM(ImageWidget, Widget);

 public:
  static constexpr int32_t kImageCount = 8;

  ImageWidget();
  ~ImageWidget() override;

  void LoadFromSource(BaseContainer* source) override;
  void SetRotation(float angle) override;
  float GetRotation() const override { return rotation_; }
  void SetPivot(Vector2 pivot) override { pivot_ = pivot; }
  Vector2 GetPivot() const override { return pivot_; }
  float GetSaturation() const override { return saturation_; }
  Vector2 Measure(Vector2 available, uint32_t constraint_flags) override;
  void Draw(WidgetDrawContext* context) override;
  void OnLayoutUpdated() override;

  static bool IsImageIndex(int32_t image) { return image >= 0 && image < kImageCount; }

  // ---- Slots ----
  // False (nothing changed) for an index outside the slots.
  bool SetImage(int32_t image);
  int32_t GetImage() const { return current_image_; }
  const ImageWidgetSlot& GetSlot(int32_t image) const { return images_[image]; }
  // Empties the slot, then loads the texture into it; false for an index outside the slots or
  // when the texture cannot be loaded.
  bool LoadImageTexture(int32_t image, const ResourceName& texture);
  // Puts image `image_name` of the image set into the slot (its texture chosen for the widget's
  // size); false, leaving the slot as it was, for an index outside the slots, a set that cannot
  // be loaded or a name the set does not have.
  bool LoadImageFromSet(int32_t image, const ResourceName& image_set, const char* image_name);
  // The slot's texture becomes `texture` (its image set image cleared); ignored outside the slots.
  void SetImageTexture(int32_t image, RefPtr<TextureResource> texture);
  // The size of the slot's image entry, else of its texture, else 0 x 0; false (0 x 0) for an
  // index outside the slots.
  bool GetImageSize(int32_t image, int32_t& width, int32_t& height) const;

  // ---- Mask ----
  // Loads the mask texture; false (logged, no mask left) when it cannot be loaded.
  bool AlphaMaskTexture(const ResourceName& name);
  // The mask from image `image_name` of an image set; false, leaving the mask as it was, when
  // the set or the image cannot be had.
  bool LoadMaskFromSet(const ResourceName& image_set, const char* image_name);
  float GetMaskProgress() const { return mask_progress_; }
  void SetMaskProgress(float progress);
  float GetMaskTransitionWidth() const { return mask_transition_width_; }
  void SetMaskTransitionWidth(float width) { mask_transition_width_ = width; }
  int32_t GetMaskMode() const { return mask_mode_; }
  void SetMaskMode(int32_t mode) { mask_mode_ = static_cast<uint8_t>(mode & 3); }
  float GetMaskRange() const { return mask_range_; }
  void SetMaskRange(float range) { mask_range_ = range; }
  const TextureResource* GetMaskTexture() const { return mask_texture_.Get(); }
  void SetSaturation(float saturation);

  // ---- Picture ----
  // Four (u, v) corners: top-left, top-right, bottom-right, bottom-left; drawn when CUSTOMUV is
  // set and the slot has no image entry.
  void SetUV(const float (&uv)[8]);
  Vector2 GetShadowOffset() const { return shadow_offset_; }
  // Invalidates the layout when the offset changes.
  void SetShadowOffset(Vector2 offset);
  Vector2 GetShadowSizeIncrease() const { return shadow_size_increase_; }
  void SetShadowSizeIncrease(Vector2 increase) { shadow_size_increase_ = increase; }
  const WidgetColor& GetShadowColor() const { return shadow_color_; }
  void SetShadowColor(const WidgetColor& color) { shadow_color_ = color; }
  // The desired size of the picture (scripts' "GetSize" and "SetSize"; the item type's GetSize
  // is another thing). Setting a new one invalidates the layout.
  Vector2 GetDesiredSize() const { return size_; }
  void SetDesiredSize(Vector2 size);

  // The mask record DrawImage receives.
  void FillMaskParameters(WidgetMaskParameters& out) const;

 private:
  // The texture of an image set image for the widget's on-screen width.
  RefPtr<TextureResource> SelectSetTexture(const ImageSet& set, const ImageSetEntry& entry);
  // "Texture"/"Image" and "Mask"/"MaskImage" of a layout: a texture file ("tdds") or an image
  // set.
  bool LoadSlotFromLayout(const ResourceName& name, const char* image_name);
  bool LoadMaskFromLayout(const ResourceName& name, const char* image_name);
  float DpiScale();

  ImageWidgetSlot images_[kImageCount];
  const ImageSetEntry* mask_entry_ = nullptr;
  RefPtr<ImageSet> mask_image_set_;
  RefPtr<TextureResource> mask_texture_;
  int32_t current_image_ = 0;
  float custom_uv_[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 size_{32.0f, 32.0f};
  Vector2 shadow_offset_{0.0f, 0.0f};
  Vector2 shadow_size_increase_{0.0f, 0.0f};
  WidgetColor shadow_color_{0.0f, 0.0f, 0.0f, 1.0f};
  float rotation_ = 0.0f;
  float mask_progress_ = 0.0f;
  float mask_transition_width_ = 0.0f;
  float mask_range_ = 0.1f;
  float saturation_ = 1.0f;
  uint8_t mask_mode_ = 0;
};

}  // namespace tsr
