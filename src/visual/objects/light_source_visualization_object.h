#pragma once
// LightSourceVisualizationObject: the one visual object every light gizmo shows, a small glowing
// billboard with one material ("LightSourceMaterial"). It is made on demand by its holder
// (CommonLightSourceVisualizationObjectHolder) and handed back to it by its last reference.
// Render turns each visible gizmo component into an instance filed into the view's draw list of
// the material's pass, all of a frame sharing one draw record.
//
//   RefPtr<LightSourceVisualizationObject> gizmo =
//       CommonLightSourceVisualizationObjectHolder::Get().Acquire();
//   gizmo->Render(entries, 0, count, view, frame, slot);

#include <atomic>
#include <cstdint>
#include <memory>

#include "system/core/ref_count.h"
#include "system/threads/critical_section.h"
#include "visual/objects/vobject.h"
#include "visual/render/render_frame.h"

namespace tsr {

// The holder of one shared visual object of kind T, made when first asked for and destroyed when
// its last reference goes (or with the holder).
template <class T>
class CommonVObjectHolder {
 public:
  CommonVObjectHolder() = default;
  CommonVObjectHolder(const CommonVObjectHolder&) = delete;
  CommonVObjectHolder& operator=(const CommonVObjectHolder&) = delete;
  // An object still held is unloaded and destroyed.
  virtual ~CommonVObjectHolder();

  // A reference on the shared object, made first when there is none; null when it cannot be.
  RefPtr<T> Acquire();
  // The object's last reference went. True when the holder dealt with it: destroyed it, or left
  // it to whoever took it up again meanwhile; false for an object it does not hold.
  bool Release(T* object);
  bool HasObject() const { return object_ != nullptr; }

 protected:
  // Makes the shared object; null when it cannot be made.
  virtual T* Create() = 0;

 private:
  T* object_ = nullptr;
  CriticalSection lock_;
};

class LightSourceVisualizationObject : public VObject {
  TSR_TYPED_ITEM(LightSourceVisualizationObject, VObject);

 public:
  // The holder that made the object gets it back with its last reference; null for an object
  // made by itself.
  explicit LightSourceVisualizationObject(
      CommonVObjectHolder<LightSourceVisualizationObject>* holder);

  // Back to the unit box about the origin (bounds -0.5 to 0.5, radius 0.5).
  void ResetData() override;
  // A LightSourceVisualizationComponent; null when this object is not counted or without data.
  std::unique_ptr<VObjectComponent> CreateEntityComponent(Entity* entity,
                                                          RefPtr<VObjectComponentData> data,
                                                          uint32_t extra) override;
  // The holder's, or destroyed as any resource.
  void Delete() override;

 private:
  CommonVObjectHolder<LightSourceVisualizationObject>* holder_;
  // Writers of the frame's draw record take it (see Render).
  std::atomic<uint32_t> spin_word_{0};
  FrameArrayHolder frame_array_;
};

class CommonLightSourceVisualizationObjectHolder final
    : public CommonVObjectHolder<LightSourceVisualizationObject> {
 public:
  // The process-wide holder, made on first use.
  static CommonLightSourceVisualizationObjectHolder& Get();

 protected:
  LightSourceVisualizationObject* Create() override;
};

// The material slot name of the shared gizmo.
inline constexpr const char* kLightSourceMaterialSlot = "LightSourceMaterial";

template <class T>
CommonVObjectHolder<T>::~CommonVObjectHolder() {
  CriticalSectionGuard guard(lock_);
  if (object_ == nullptr) return;
  T* object = std::exchange(object_, nullptr);
  object->Unload();
  object->Destroy();
}

template <class T>
RefPtr<T> CommonVObjectHolder<T>::Acquire() {
  CriticalSectionGuard guard(lock_);
  if (object_ == nullptr) object_ = Create();
  // Counted under the lock: a last release waiting for it then sees the new reference.
  return RefPtr<T>(object_);
}

template <class T>
bool CommonVObjectHolder<T>::Release(T* object) {
  CriticalSectionGuard guard(lock_);
  if (object != object_) return false;
  if (object->RefCount() > 0) return true;
  object_ = nullptr;
  object->Destroy();
  return true;
}

}  // namespace tsr
