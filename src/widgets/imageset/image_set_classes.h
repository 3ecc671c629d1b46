#pragma once
// The reflected classes image sets are stored as: the image set itself (ImageSetClass: the
// reference size, its source textures, images and groups), one source texture of it
// (ImageSetTextureClass), one image rectangle of the atlas (ImageSetDefClass) and a named group
// of images (ImageSetGroupClass). Each is registered under its full class name in the widget
// manager's module; their memory comes from the GlobalAllocator.

#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

// The values of ImageSetTextureClass's "screenSize".
enum class ImageSetScreenSize : int32_t { kFHD = 0, k2K = 1, k4K = 2, k5K = 3, k6K = 4, k8K = 5 };

class ImageSetTextureClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(ImageSetTextureClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t screen_size_index = 0;
  inline static uint32_t mpix_index = 0;
  inline static uint32_t size_index = 0;
  inline static uint32_t path_index = 0;
};

class ImageSetDefClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(ImageSetDefClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = 0;
  inline static uint32_t pos_index = 0;
  inline static uint32_t size_index = 0;
  inline static uint32_t offset_index = 0;
  inline static uint32_t flags_index = 0;
};

class ImageSetGroupClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(ImageSetGroupClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = 0;
  inline static uint32_t images_index = 0;
};

class ImageSetClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(ImageSetClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t ref_size_index = 0;
  inline static uint32_t textures_index = 0;
  inline static uint32_t images_index = 0;
  inline static uint32_t groups_index = 0;
};

}  // namespace tsr
