/*
 * Turns a stored image set into a ready ImageSet and shares the result by resource name.
 * LoadImageSetResource looks in the cache first, then reads the container file and passes its root
 * to BuildImageSet. That function sorts the texture variants, loads one of them, settles the
 * reference size and only then adds images and groups, because the texture coordinates depend on
 * that size. Sets stay in the cache until ReleaseImageSetCache is called.
 */
#include "widgets/imageset/image_set_loader.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "reflection/containers/base_container.h"
#include "system/log/log.h"
#include "widgets/imageset/image_set_classes.h"
#include "widgets/manager/container_file.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {
namespace {

// Carries the height and screen size of a variant, which ImageSet does not keep but the choice of
// texture and reference size needs.
struct VariantSource {
  ResourceName path;
  float width = 0.0f;
  float height = 0.0f;
  int32_t screen_size = 0;
};

// A variable without a value reads as (0, 0), which callers treat as no size.
Vector2 VectorOf(const BaseContainer* container, uint32_t index) {
  const Vector2* value = container->GetVector2(index);
  return value != nullptr ? *value : Vector2{0, 0};
}

// The containers of an object array variable, skipping entries that are not containers.
std::vector<const BaseContainer*> ObjectsOf(const BaseContainer* container, uint32_t index) {
  std::vector<const BaseContainer*> objects;
  const auto* array = container->GetArray<VariableType::kObjectArray>(index);
  if (array == nullptr) return objects;
  for (const RefPtr<SharedItem>& item : *array) {
    if (const auto* object = ItemCast<BaseContainer>(item.Get())) objects.push_back(object);
  }
  return objects;
}

int32_t ScreenSizeOf(const BaseContainer* texture) {
  // An explicit screenSize wins over mpix, even when both are set.
  if (!texture->IsSet(ImageSetTextureClass::screen_size_index) &&
      texture->IsSet(ImageSetTextureClass::mpix_index)) {
    return ScreenSizeFromMegapixels(texture->GetInt(ImageSetTextureClass::mpix_index));
  }
  return std::clamp(texture->GetInt(ImageSetTextureClass::screen_size_index), 0, 5);
}

void AddImageOf(ImageSet& set, const BaseContainer* def, const float (&ref_size)[2],
                std::vector<int32_t>* group) {
  const Vector2 pos = VectorOf(def, ImageSetDefClass::pos_index);
  const Vector2 size = VectorOf(def, ImageSetDefClass::size_index);
  ImageSetImageSource image;
  image.name = def->GetString(ImageSetDefClass::name_index);
  image.pos[0] = pos.x;
  image.pos[1] = pos.y;
  image.size[0] = size.x;
  image.size[1] = size.y;
  image.flags = def->GetFlags(ImageSetDefClass::flags_index);
  // The offset and the group entry below both need the index that adding the image returns.
  const int32_t index = set.AddImageFromPixels(image, ref_size);
  if (def->IsSet(ImageSetDefClass::offset_index)) {
    set.SetImageOffset(index, VectorOf(def, ImageSetDefClass::offset_index));
  }
  if (group != nullptr) group->push_back(index);
}

// Image sets by resource; the comparison is the resource names' own.
struct NameLess {
  bool operator()(const ResourceName& a, const ResourceName& b) const {
    return ResourceName::Compare(a, b) < 0;
  }
};

std::map<ResourceName, RefPtr<ImageSet>, NameLess>& Cache() {
  // The map is never destroyed, so no texture is released during static destruction at exit;
  // ReleaseImageSetCache empties it at a chosen time.
  static auto* cache = new std::map<ResourceName, RefPtr<ImageSet>, NameLess>();
  return *cache;
}

// The first container of the file, or null (logged) when it cannot be read.
RefPtr<BaseContainer> ReadImageSetFile(const ResourceName& name) {
  WidgetManager* manager = GetWidgetManager();
  return ReadContainerFile(name, manager ? manager->GetWidgetClasses() : nullptr, nullptr,
                           "image set ");
}

}  // namespace

int32_t ScreenSizeFromMegapixels(int32_t mpix) {
  // Millions of pixels of FHD, 2K, 4K, 5K, 6K and 8K screens, rounded down.
  constexpr int32_t kMegapixels[] = {2, 3, 8, 14, 21, 33};
  int32_t size = 0;
  for (int32_t i = 0; i < 6; ++i) {
    // The thresholds rise, so the last match is the largest one not above mpix: 10 passes 2, 3 and
    // 8 and gives 2, which is 4K. Anything below 2 stays at 0.
    if (kMegapixels[i] <= mpix) size = i;
  }
  return size;
}

RefPtr<ImageSet> BuildImageSet(const BaseContainer* container) {
  if (container == nullptr || container->GetClass() == nullptr ||
      !container->GetClass()->IsA(ImageSetClass::kClassHash)) {
    return nullptr;
  }
  std::vector<VariantSource> variants;
  for (const BaseContainer* texture : ObjectsOf(container, ImageSetClass::textures_index)) {
    const ResourceName* path = texture->GetResourceName(ImageSetTextureClass::path_index);
    const Vector2 size = VectorOf(texture, ImageSetTextureClass::size_index);
    variants.push_back({path ? *path : ResourceName(), size.x, size.y, ScreenSizeOf(texture)});
  }
  // The order the set keeps them in, so that the chosen index is the set's.
  std::stable_sort(
      variants.begin(), variants.end(),
      [](const VariantSource& a, const VariantSource& b) { return a.width < b.width; });
  RefPtr<ImageSet> set(new ImageSet());
  uint32_t first = 0;
  for (uint32_t i = 0; i < variants.size(); ++i) {
    set->AddVariant(variants[i].path, variants[i].width);
    // Finds the variant for the smallest screen. The strict comparison keeps the earlier one on a
    // tie, which is the narrower after sorting.
    if (variants[i].screen_size < variants[first].screen_size) first = i;
  }
  if (!variants.empty()) {
    RefPtr<TextureResource> texture;
    LoadTextureResource(texture, variants[first].path, kWidgetTextureLoadFlags);
    set->SetLoadedTexture(first, std::move(texture));
  }

  const Vector2 declared = VectorOf(container, ImageSetClass::ref_size_index);
  float ref_size[2] = {declared.x, declared.y};
  // Without a declared size the widest variant stands in, which is the last after sorting: with
  // widths 1024 and 2048 the positions count in the 2048 picture. The negated test also catches
  // NaN.
  if (!(ref_size[0] > 0.0f && ref_size[1] > 0.0f) && !variants.empty()) {
    ref_size[0] = variants.back().width;
    ref_size[1] = variants.back().height;
  }
  // The last resort is the real size of the loaded texture, which is why loading comes before this
  // step. If that fails too, the size is 0 and the images get no texture coordinates.
  if (!(ref_size[0] > 0.0f && ref_size[1] > 0.0f)) {
    const WidgetTexture* loaded = set->GetRenderTexture();
    ref_size[0] = loaded ? static_cast<float>(loaded->GetWidth()) : 0.0f;
    ref_size[1] = loaded ? static_cast<float>(loaded->GetHeight()) : 0.0f;
  }

  for (const BaseContainer* def : ObjectsOf(container, ImageSetClass::images_index)) {
    AddImageOf(*set, def, ref_size, nullptr);
  }
  // Group images follow the set's own in the table, so one with a name already used takes that
  // name over in FindImage.
  for (const BaseContainer* group : ObjectsOf(container, ImageSetClass::groups_index)) {
    std::vector<int32_t> images;
    for (const BaseContainer* def : ObjectsOf(group, ImageSetGroupClass::images_index)) {
      AddImageOf(*set, def, ref_size, &images);
    }
    // A group without a name is dropped by AddGroup, though its images remain in the set.
    set->AddGroup(group->GetString(ImageSetGroupClass::name_index), std::move(images));
  }
  return set;
}

RefPtr<ImageSet> LoadImageSetResource(const ResourceName& name) {
  if (!name) return nullptr;
  auto& cache = Cache();
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  RefPtr<BaseContainer> root = ReadImageSetFile(name);
  RefPtr<ImageSet> set = BuildImageSet(root.Get());
  // Failures are not cached, so each further request reads the file and logs again.
  if (!set) {
    LogPrintf(ERROR, GUI, "No image set in \"%s\"", name->path.c_str());
    return nullptr;
  }
  cache.emplace(name, set);
  return set;
}

void ReleaseImageSetCache() {
  // Drops only the cache's references; a set still held elsewhere lives on, and the next request
  // for its name builds a second one.
  Cache().clear();
}

}  // namespace tsr
