/*
 * Holds the image table of an atlas and picks the texture variant that suits a drawn size. Names
 * of images and groups map to positions in vectors, and entries are only appended, so an index
 * once returned stays valid. Variants should be added before SetLoadedTexture, because the loaded
 * one is remembered by its position and a later insertion could shift it.
 */
#include "widgets/imageset/image_set.h"

#include <algorithm>

namespace tsr {

// Fills slot 0 with an empty entry, so the first image added gets index 1.
ImageSet::ImageSet() : images_(1) {}

int32_t ImageSet::FindImage(const char* name) const {
  const int32_t* index = image_names_.Get(name);
  return index ? *index : -1;
}

const ImageSetEntry* ImageSet::GetEntry(int32_t index) const {
  if (index <= 0 || index >= GetImageCount()) return nullptr;
  return &images_[index];
}

void ImageSet::SelectTexture(RefPtr<TextureResource>& out, const ImageSetEntry& entry,
                             float width) const {
  out = nullptr;
  // Without variants there is nothing to pick; the last index would be -1.
  if (textures_.empty()) return;
  const uint32_t last = GetTextureCount() - 1;
  uint32_t chosen = 0;
  // Takes the narrowest variant in which the image has at least the wanted pixels, else the
  // widest. With variants 1024 and 2048 wide and an image spanning a quarter of the atlas, it has
  // 256 or 512 pixels: a width of 300 picks the second, and so does 600, which neither reaches.
  if (last > 0) {
    chosen = last;
    for (uint32_t i = 0; i < last; ++i) {
      if ((entry.u_max - entry.u_min) * textures_[i].width >= width) {
        chosen = i;
        break;
      }
    }
  }
  if (chosen == loaded_variant_) {
    out = texture_;
    return;
  }
  LoadTextureResource(out, textures_[chosen].path, kWidgetTextureLoadFlags);
}

void ImageSet::AddVariant(const ResourceName& path, float width) {
  // A variant of equal width goes after those already there, which matches the stable sort in
  // BuildImageSet.
  auto at = std::upper_bound(
      textures_.begin(), textures_.end(), width,
      [](float w, const ImageSetTextureVariant& variant) { return w < variant.width; });
  textures_.insert(at, ImageSetTextureVariant{path, width});
}

int32_t ImageSet::AddImage(const char* name, const ImageSetEntry& entry) {
  const int32_t index = GetImageCount();
  images_.push_back(entry);
  if (name != nullptr && name[0] != '\0') {
    // A repeated name moves to the newest image; the earlier one stays reachable by index.
    if (int32_t* existing = image_names_.Get(name)) {
      *existing = index;
    } else {
      image_names_.Insert(DynStringBase(name), index);
    }
  }
  return index;
}

int32_t ImageSet::AddImageFromPixels(const ImageSetImageSource& image, const float (&ref_size)[2]) {
  ImageSetEntry entry;
  entry.flags = image.flags & (ISHorizontalTile | ISVerticalTile);
  entry.width = image.size[0];
  entry.height = image.size[1];
  // For example, position 64 and size 32 in a reference width of 256 give u from 0.25 to 0.375.
  if (ref_size[0] > 0.0f && ref_size[1] > 0.0f) {
    entry.u_min = image.pos[0] / ref_size[0];
    entry.v_min = image.pos[1] / ref_size[1];
    entry.u_max = (image.pos[0] + image.size[0]) / ref_size[0];
    entry.v_max = (image.pos[1] + image.size[1]) / ref_size[1];
  }
  return AddImage(image.name, entry);
}

void ImageSet::SetLoadedTexture(uint32_t variant, RefPtr<TextureResource> texture) {
  loaded_variant_ = variant;
  texture_ = std::move(texture);
}

void ImageSet::SetImageOffset(int32_t index, const Vector2& offset) {
  if (index <= 0 || index >= GetImageCount()) return;
  if (offsets_.size() <= static_cast<size_t>(index)) offsets_.resize(index + 1, Vector2{0, 0});
  offsets_[index] = offset;
}

Vector2 ImageSet::GetImageOffset(int32_t index) const {
  if (index <= 0 || static_cast<size_t>(index) >= offsets_.size()) return Vector2{0, 0};
  return offsets_[index];
}

void ImageSet::AddGroup(const char* name, std::vector<int32_t> images) {
  if (name == nullptr || name[0] == '\0') return;
  if (int32_t* existing = group_names_.Get(name)) {
    groups_[*existing] = std::move(images);
    return;
  }
  group_names_.Insert(DynStringBase(name), static_cast<int32_t>(groups_.size()));
  groups_.push_back(std::move(images));
}

const std::vector<int32_t>* ImageSet::FindGroup(const char* name) const {
  const int32_t* index = group_names_.Get(name);
  return index ? &groups_[*index] : nullptr;
}

}  // namespace tsr
