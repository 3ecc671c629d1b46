/*
 * Loads pictures and a mask into a widget, measures the room they need with the shadow, and draws
 * them. A picture comes either from a plain texture or from an image set; for a set, the entry and
 * the set are kept beside the texture so that each layout update can choose a variant for the new
 * width. Measure and Draw share the same shadow arithmetic, one adding the margins and the other
 * taking them off again, so a change to one needs the matching change in the other.
 */
#include "widgets/image/image_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/numbers/saturating_cast.h"
#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/classes/widget_class.h"
#include "widgets/draw/draw_context.h"
#include "widgets/image/image_widget_class.h"
#include "widgets/imageset/image_set_loader.h"
#include "widgets/layout/layout_rect.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// The comparison is case sensitive. The callers treat every other name, including one without an
// extension, as an image set.
bool IsTextureFile(const ResourceName& name) {
  const char* extension = ResourceName::GetExtension(name);
  return extension != nullptr && std::strcmp(extension, "tdds") == 0;
}

// Gives the log calls a valid string for an empty name, as %s must not receive null.
const char* PathOf(const ResourceName& name) {
  return name ? name->path.c_str() : "";
}

}  // namespace

ImageWidget::ImageWidget() = default;

// The slots and the mask hold counted references, released with the members.
ImageWidget::~ImageWidget() = default;

void ImageWidget::LoadFromSource(BaseContainer* source) {
  Widget::LoadFromSource(source);
  // The variable indices used below are those of the image class, so another container stops here
  // with only the base properties loaded.
  if (source == nullptr || source->GetClass() == nullptr ||
      !source->GetClass()->IsA(ImageWidgetClass::kClassHash)) {
    return;
  }
  using Class = ImageWidgetClass;
  uint32_t flags = 0;
  if (source->GetBool(Class::flip_horizontally_index)) flags |= WidgetFlags::FLIPU;
  if (source->GetBool(Class::flip_vertically_index)) flags |= WidgetFlags::FLIPV;
  // The property switches filtering on while the flag switches it off, hence the negation.
  if (!source->GetBool(Class::filter_index)) flags |= WidgetFlags::NOFILTER;
  // Both named modes turn wrapping off. Any other number, including one the enum does not know,
  // adds no tiling flag.
  switch (static_cast<ImageTiling>(source->GetInt(Class::tiling_index))) {
    case ImageTiling::kNone:
      flags |= WidgetFlags::NOWRAP;
      break;
    case ImageTiling::kStretch:
      flags |= WidgetFlags::STRETCH | WidgetFlags::NOWRAP;
      break;
    default:
      break;
  }
  switch (static_cast<ImageBlendMode>(source->GetInt(Class::blend_mode_index))) {
    case ImageBlendMode::kBlend:
      flags |= WidgetFlags::BLEND;
      break;
    case ImageBlendMode::kAdditive:
      flags |= WidgetFlags::BLEND | WidgetFlags::ADDITIVE;
      break;
    default:
      break;
  }
  SetFlags(flags);
  // The mode goes first, because the next line tests the stored value, which keeps only the low
  // two bits. A mode of 7 is stored as 3 and reads the range; a mode of 1 leaves the range as it
  // was.
  SetMaskMode(source->GetInt(Class::mask_mode_index));
  if ((mask_mode_ & 2) != 0) mask_range_ = source->GetFloat(Class::range_index);

  if (source->IsSet(Class::texture_index)) {
    const ResourceName* texture = source->GetResourceName(Class::texture_index);
    const char* image = source->GetString(Class::image_index);
    // A picture that fails to load is logged, and the remaining properties are still read.
    if (texture == nullptr || !LoadSlotFromLayout(*texture, image)) {
      LogPrintf(ERROR, GUI, "ImageWidget '%s' cannot load '%s' image '%s'", GetName(),
                texture ? PathOf(*texture) : "", image);
    }
  }
  if (source->IsSet(Class::mask_index)) {
    const ResourceName* mask = source->GetResourceName(Class::mask_index);
    if (mask != nullptr) LoadMaskFromLayout(*mask, source->GetString(Class::mask_image_index));
  }

  if (const Vector2* size = source->GetVector2(Class::size_index)) size_ = *size;
  if (const Vector2* pivot = source->GetVector2(Class::pivot_index)) pivot_ = *pivot;
  mask_progress_ = source->GetFloat(Class::progress_index);
  mask_transition_width_ = source->GetFloat(Class::transition_width_index);
  if (source->IsSet(Class::rotation_index)) {
    rotation_ = source->GetFloat(Class::rotation_index);
    SetFlags(kImageWidgetRotatedFlag);
  }
  if (const Vector2* offset = source->GetVector2(Class::shadow_offset_index)) {
    shadow_offset_ = *offset;
  }
  if (const Vector2* increase = source->GetVector2(Class::shadow_size_increase_index)) {
    shadow_size_increase_ = *increase;
  }
  if (const Vector4* color = source->GetColor(Class::shadow_color_index)) {
    shadow_color_ = {color->x, color->y, color->z, color->w};
  }
  // The setter is used for its clamp to 0..1.
  SetSaturation(source->GetFloat(Class::saturation_index));
}

bool ImageWidget::LoadSlotFromLayout(const ResourceName& name, const char* image_name) {
  if (IsTextureFile(name)) return LoadImageTexture(0, name);
  return LoadImageFromSet(0, name, image_name);
}

bool ImageWidget::LoadMaskFromLayout(const ResourceName& name, const char* image_name) {
  if (IsTextureFile(name)) return AlphaMaskTexture(name);
  return LoadMaskFromSet(name, image_name);
}

void ImageWidget::SetRotation(float angle) {
  rotation_ = angle;
  // A NaN angle compares unequal to 0 but is no rotation either.
  if (angle != 0.0f && !std::isnan(angle)) {
    SetFlags(kImageWidgetRotatedFlag);
  } else {
    ClearFlags(kImageWidgetRotatedFlag);
  }
}

Vector2 ImageWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  const Vector2& o = shadow_offset_;
  const Vector2& d = shadow_size_increase_;
  // The size increase widens the shadow on both sides, and the offset adds room only where it
  // reaches beyond that increase. With size 32, offset 4 and increase 2, the width is (4 - 2) + 32
  // + 2 * 2 = 38. The sign of the offset does not matter here; Draw decides which side gets the
  // room.
  return {std::max(std::fabs(o.x) - d.x, 0.0f) + size_.x + 2.0f * d.x,
          std::max(std::fabs(o.y) - d.y, 0.0f) + size_.y + 2.0f * d.y};
}

float ImageWidget::DpiScale() {
  const auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  // A widget outside a workspace gets scale 1, so it can still choose textures and measure its
  // shadow.
  return workspace != nullptr ? workspace->GetDpiScale() : 1.0f;
}

RefPtr<TextureResource> ImageWidget::SelectSetTexture(const ImageSet& set,
                                                      const ImageSetEntry& entry) {
  // Before the first layout the widget has no width: the image's own size stands in.
  float width = GetScreenRect().width * DpiScale();
  // Written as a negation so that a NaN width also takes the image's own size.
  if (!(width > 0.0f)) width = entry.width;
  RefPtr<TextureResource> texture;
  set.SelectTexture(texture, entry, width);
  return texture;
}

void ImageWidget::OnLayoutUpdated() {
  // Only the current slot is refreshed; a slot made current later is brought up to date by the
  // next layout update. Plain textures have no entry and are left alone.
  ImageWidgetSlot& slot = images_[current_image_];
  if (slot.entry != nullptr && slot.image_set) {
    RefPtr<TextureResource> texture = SelectSetTexture(*slot.image_set, *slot.entry);
    // A variant that fails to load keeps the picture that is there.
    if (texture && texture != slot.texture) slot.texture = std::move(texture);
  }
  if (mask_entry_ != nullptr && mask_image_set_) {
    RefPtr<TextureResource> texture = SelectSetTexture(*mask_image_set_, *mask_entry_);
    if (texture && texture != mask_texture_) mask_texture_ = std::move(texture);
  }
}

void ImageWidget::FillMaskParameters(WidgetMaskParameters& out) const {
  out = WidgetMaskParameters{};
  out.mask = mask_texture_ ? mask_texture_->GetTexture() : nullptr;
  // A mask from a plain texture has no entry, and the record keeps its default coordinates.
  if (mask_entry_ != nullptr) {
    out.u_min = mask_entry_->u_min;
    out.v_min = mask_entry_->v_min;
    out.u_max = mask_entry_->u_max;
    out.v_max = mask_entry_->v_max;
  }
  out.progress = mask_progress_;
  out.transition_width = mask_transition_width_;
  // The two mode bits act independently: mode 1 gives range -1 with invert 1, mode 2 gives the
  // stored range with invert 0, and mode 3 gives the stored range with invert 1.
  out.range = (mask_mode_ & 2) != 0 ? mask_range_ : -1.0f;
  out.invert = mask_mode_ & 1;
  out.saturation = saturation_;
}

void ImageWidget::Draw(WidgetDrawContext* context) {
  if (context == nullptr) return;
  const float scale = DpiScale();
  const Vector2 o{shadow_offset_.x * scale, shadow_offset_.y * scale};
  const Vector2 d{shadow_size_increase_.x * scale, shadow_size_increase_.y * scale};
  // The shadow fades with the context: a shadow alpha of 1 under a context alpha of 0.5 draws at
  // 0.5, and at 0 the shadow is skipped.
  const float shadow_alpha = shadow_color_.a * context->colour[3];
  const bool shadow =
      (o.x != 0.0f || o.y != 0.0f || d.x != 0.0f || d.y != 0.0f) && shadow_alpha > 0.0f;

  const WidgetRect& rect = GetScreenRect();
  // The part of the offset that reaches beyond the size increase, as in Measure. At scale 1, a
  // rectangle 38 wide with offset 4 and increase 2 gives 2, so the shadow covers 2 to 38 and the
  // picture 0 to 32.
  const float ax = std::max(std::fabs(o.x) - d.x, 0.0f);
  const float ay = std::max(std::fabs(o.y) - d.y, 0.0f);
  const WidgetRect shadow_rect{rect.x + std::max(o.x - d.x, 0.0f),
                               rect.y + std::max(o.y - d.y, 0.0f), rect.width - ax,
                               rect.height - ay};
  // A negative offset moves the picture instead of the shadow: with offset -4 and increase 2 in
  // the same 38, the shadow covers 0 to 36 and the picture 6 to 38.
  const WidgetRect picture_rect{rect.x - std::min(o.x - d.x, 0.0f),
                                rect.y - std::min(o.y - d.y, 0.0f), rect.width - ax - 2.0f * d.x,
                                rect.height - ay - 2.0f * d.y};

  const ImageWidgetSlot& slot = images_[current_image_];
  QuadCorners corners{};
  const float* uv = nullptr;
  // The entry's rectangle takes precedence over custom coordinates. With neither, uv stays null.
  if (slot.entry != nullptr) {
    corners = RectToQuadCorners(slot.entry->u_min, slot.entry->v_min, slot.entry->u_max,
                                slot.entry->v_max);
    uv = corners.values;
  } else if ((GetFlags() & WidgetFlags::CUSTOMUV) != 0) {
    uv = custom_uv_;
  }
  WidgetMaskParameters mask;
  FillMaskParameters(mask);
  WidgetMatrix identity;
  SetIdentity(identity);
  // This flag is read from the context, not from the widget's own flags.
  const bool snap = (context->widget_flags & WidgetFlags::NO_PIXEL_PERFECT) == 0;
  const WidgetTexture* texture = slot.texture ? slot.texture->GetTexture() : nullptr;
  // The shadow is drawn first so that the picture lies over it. It reuses the picture's texture,
  // coordinates and mask, and differs in rectangle, colour and the SHADOW flag.
  if (shadow) {
    const float shadow_colour[4] = {shadow_color_.r, shadow_color_.g, shadow_color_.b,
                                    shadow_alpha};
    context->DrawImage(texture, uv, shadow_rect, shadow_colour, GetFlags() | WidgetFlags::SHADOW,
                       &mask, identity, snap);
  }
  context->DrawImage(texture, uv, picture_rect, context->colour, GetFlags(), &mask, identity, snap);
}

bool ImageWidget::SetImage(int32_t image) {
  if (!IsImageIndex(image)) return false;
  current_image_ = image;
  return true;
}

bool ImageWidget::LoadImageTexture(int32_t image, const ResourceName& texture) {
  if (!IsImageIndex(image)) return false;
  ImageWidgetSlot& slot = images_[image];
  // Clearing comes before loading, so a failed load leaves the slot empty, whereas
  // LoadImageFromSet keeps the previous picture.
  slot.Clear();
  LoadTextureResource(slot.texture, texture, kWidgetTextureLoadFlags);
  return static_cast<bool>(slot.texture);
}

bool ImageWidget::LoadImageFromSet(int32_t image, const ResourceName& image_set,
                                   const char* image_name) {
  if (!IsImageIndex(image)) return false;
  RefPtr<ImageSet> set = LoadImageSetResource(image_set);
  if (!set) return false;
  const ImageSetEntry* entry = set->GetEntry(set->FindImage(image_name));
  if (entry == nullptr) return false;
  RefPtr<TextureResource> texture = SelectSetTexture(*set, *entry);
  if (!texture) return false;
  ImageWidgetSlot& slot = images_[image];
  // The slot is touched only now that set, entry and texture are all in hand, which is what keeps
  // it intact on failure. The entry is a bare pointer obtained from the set, so the set's
  // reference has to be stored with it.
  slot.entry = entry;
  slot.image_set = std::move(set);
  slot.texture = std::move(texture);
  return true;
}

void ImageWidget::SetImageTexture(int32_t image, RefPtr<TextureResource> texture) {
  if (!IsImageIndex(image)) return;
  ImageWidgetSlot& slot = images_[image];
  // A leftover entry would make Draw cut the new texture by the old image's coordinates, and the
  // next layout update would replace the texture with a variant of that image. Passing a null
  // texture empties the slot.
  slot.Clear();
  slot.texture = std::move(texture);
}

bool ImageWidget::GetImageSize(int32_t image, int32_t& width, int32_t& height) const {
  width = 0;
  height = 0;
  if (!IsImageIndex(image)) return false;
  const ImageWidgetSlot& slot = images_[image];
  // An entry can cover just a part of its texture, so its own size comes before the texture's.
  if (slot.entry != nullptr) {
    // Image set sizes come from files.
    width = SaturatingCast<int32_t>(slot.entry->width);
    height = SaturatingCast<int32_t>(slot.entry->height);
  } else if (const WidgetTexture* texture = slot.texture ? slot.texture->GetTexture() : nullptr) {
    width = static_cast<int32_t>(texture->GetWidth());
    height = static_cast<int32_t>(texture->GetHeight());
  }
  // An empty slot also returns true, with 0 x 0; the result tells only whether the index was
  // valid.
  return true;
}

bool ImageWidget::AlphaMaskTexture(const ResourceName& name) {
  RefPtr<TextureResource> texture;
  LoadTextureResource(texture, name, kWidgetTextureLoadFlags);
  // A plain texture: no image of a set any more.
  mask_entry_ = nullptr;
  // Entry and set go even when the load failed. If they stayed, the old image's coordinates would
  // be applied to the new mask and the next layout update would swap the texture back.
  mask_image_set_.Release();
  // After a failed load the reference is null, and moving it in removes the previous mask.
  if (texture != mask_texture_) mask_texture_ = std::move(texture);
  if (!mask_texture_) {
    LogPrintf(ERROR, GUI, "ImageWidget::AlphaMaskTexture can't load '%s'", PathOf(name));
    return false;
  }
  return true;
}

bool ImageWidget::LoadMaskFromSet(const ResourceName& image_set, const char* image_name) {
  RefPtr<ImageSet> set = LoadImageSetResource(image_set);
  if (!set) return false;
  const ImageSetEntry* entry = set->GetEntry(set->FindImage(image_name));
  if (entry == nullptr) return false;
  RefPtr<TextureResource> texture = SelectSetTexture(*set, *entry);
  if (!texture) return false;
  // As with picture slots, the members change together and only after every lookup succeeded, so a
  // failure leaves the old mask complete.
  mask_entry_ = entry;
  mask_image_set_ = std::move(set);
  mask_texture_ = std::move(texture);
  return true;
}

void ImageWidget::SetMaskProgress(float progress) {
  // Values outside the range are pulled to its ends: 1.5 becomes 1 and -0.2 becomes 0.
  mask_progress_ = std::clamp(progress, 0.0f, 1.0f);
}

void ImageWidget::SetSaturation(float saturation) {
  saturation_ = std::clamp(saturation, 0.0f, 1.0f);
}

void ImageWidget::SetUV(const float (&uv)[8]) {
  std::copy(uv, uv + 8, custom_uv_);
}

void ImageWidget::SetShadowOffset(Vector2 offset) {
  // The offset enters Measure, so a new one can change the room the widget needs. The comparison
  // needs the old value and must stay ahead of the assignment.
  if (offset.x != shadow_offset_.x || offset.y != shadow_offset_.y) InvalidateLayout();
  shadow_offset_ = offset;
}

void ImageWidget::SetDesiredSize(Vector2 size) {
  // Setting the size it already has costs no new layout.
  if (size.x != size_.x || size.y != size_.y) InvalidateLayout();
  size_ = size;
}

}  // namespace tsr
