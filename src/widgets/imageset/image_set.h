#pragma once
// ImageSet: a loaded texture atlas of the user interface: texture variants of one picture by
// width, the image table (index 0 is no image) with normalised texture coordinates and pixel
// sizes, and the name index.

#include <cstdint>
#include <vector>

#include "system/containers/string_hash_map.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "widgets/imageset/texture_resource.h"

namespace tsr {

inline constexpr uint32_t ISHorizontalTile = 1;
inline constexpr uint32_t ISVerticalTile = 2;

struct ImageSetEntry {
  uint32_t flags = 0;
  float u_min = 0.0f;
  float v_min = 0.0f;
  float u_max = 0.0f;
  float v_max = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

struct ImageSetTextureVariant {
  ResourceName path;
  float width = 0.0f;
};

// One image of an atlas description: position and size in reference pixels.
struct ImageSetImageSource {
  const char* name = nullptr;
  float pos[2] = {0.0f, 0.0f};
  float size[2] = {0.0f, 0.0f};
  uint32_t flags = 0;
};

class ImageSet : public RefCountObject {
 public:
  ImageSet();

  // The image index of `name`, or -1 when the set has no image of that name.
  int32_t FindImage(const char* name) const;
  // The entry of an image index; null for 0 and for indices outside the table.
  const ImageSetEntry* GetEntry(int32_t index) const;
  // The texture for drawing `entry` `width` pixels wide on screen; the caller owns the
  // reference. Null when the set has no variants.
  void SelectTexture(RefPtr<TextureResource>& out, const ImageSetEntry& entry, float width) const;

  // Adds a variant, keeping the variants in increasing width.
  void AddVariant(const ResourceName& path, float width);
  // Adds an image at the end of the table and indexes its name; returns its index.
  int32_t AddImage(const char* name, const ImageSetEntry& entry);
  // Adds an image from its pixel rectangle in an atlas of `ref_size`; an image whose reference
  // size is not above 0 gets no texture coordinates.
  int32_t AddImageFromPixels(const ImageSetImageSource& image, const float (&ref_size)[2]);
  // The variant whose texture is loaded and the texture itself.
  void SetLoadedTexture(uint32_t variant, RefPtr<TextureResource> texture);

  const WidgetTexture* GetRenderTexture() const {
    return texture_ ? texture_->GetTexture() : nullptr;
  }
  uint32_t GetTextureCount() const { return static_cast<uint32_t>(textures_.size()); }
  const ImageSetTextureVariant& GetVariant(uint32_t index) const { return textures_[index]; }
  int32_t GetImageCount() const { return static_cast<int32_t>(images_.size()); }
  uint32_t GetLoadedVariant() const { return loaded_variant_; }
  const TextureResource* GetLoadedTexture() const { return texture_.Get(); }

  // The offset an image was described with (normalised units), (0, 0) when none.
  void SetImageOffset(int32_t index, const Vector2& offset);
  Vector2 GetImageOffset(int32_t index) const;
  // A named group of image indices; a later group of the same name replaces the earlier.
  void AddGroup(const char* name, std::vector<int32_t> images);
  // The image indices of a group, or null when the set has no group of that name.
  const std::vector<int32_t>* FindGroup(const char* name) const;

 private:
  std::vector<ImageSetTextureVariant> textures_;
  uint32_t loaded_variant_ = 0;
  RefPtr<TextureResource> texture_;
  StringHashSet<int32_t> image_names_;
  std::vector<ImageSetEntry> images_;
  // Parallel to images_, filled only up to the last image given an offset.
  std::vector<Vector2> offsets_;
  StringHashSet<int32_t> group_names_;
  std::vector<std::vector<int32_t>> groups_;
};

}  // namespace tsr
