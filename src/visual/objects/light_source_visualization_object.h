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

#include <cstdint>
#include <memory>
#include <span>

#include "system/core/ref_count.h"
#include "system/threads/critical_section.h"
#include "system/threads/spin_lock.h"
#include "visual/device/render_frame.h"
#include "visual/objects/vobject.h"
#include "visual/render/draw_records.h"

namespace tsr {

class Material;
class RenderView;
struct MeshInstanceEntry;

// The material class gizmos draw with; the renderer declares it.
inline constexpr uint32_t kLightSourceMaterialClassHash = ClassHash("LightSourceMaterialClass");

// One gizmo drawn: filed as the instance of a draw item whose record is the gizmo's
// (LightGizmoInstanceOf reads it back).
struct LightGizmoInstance {
  uint32_t reserved[2] = {0, 0};
  const Entity* entity = nullptr;
  // Row i: the i-th components of the right, up and forward axes and of the position relative
  // to the camera.
  float rows[3][4] = {};
  // 0xAARRGGBB.
  uint32_t colour = 0;
  float brightness = 0.0f;
  // The billboard's edge.
  float intensity = 0.0f;
  const Material* material = nullptr;
  uint64_t reserved2 = 0;
};
static_assert(sizeof(LightGizmoInstance) == sizeof(InstanceDrawRecord));

// The gizmo instance of a draw item, or null when the item draws something else.
const LightGizmoInstance* LightGizmoInstanceOf(const DrawItem& item);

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

  // The draw record every gizmo of the view's frame shares, made by the first caller of the
  // frame (render threads may ask together); `material` receives the data's material. Null when
  // the data has no material of the light-source class that accepts the view.
  const GeometryDrawRecord* GetDrawRecord(RenderView& view, RenderFrame& frame, uint32_t slot,
                                          const VObjectComponentData* data, Material*& material);
  // Files one instance per visible gizmo of items [first, end) into the view's list of the
  // material's pass, sorted by depth; gizmos too small, too dark, or seen from behind their
  // cone are left out.
  void Render(std::span<const MeshInstanceEntry> items, uint32_t first, uint32_t end,
              RenderView& view, RenderFrame& frame, uint32_t slot);

 private:
  CommonVObjectHolder<LightSourceVisualizationObject>* holder_;
  // Guards the frame's draw record.
  SpinLock record_lock_;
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
