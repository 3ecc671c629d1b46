/*
 * Draws light gizmos as billboards that share one object and, within a frame, one draw record.
 * Render takes the material from the first item of its range, gets the record from GetDrawRecord,
 * then drops gizmos that are too small, too dark or outside their cone and files the rest with a
 * depth key. Render threads may share the record's frame entry, so it is read and written under a
 * lock. LightGizmoInstanceOf later recognises such items by the record's shape and material. When
 * the last reference goes, Delete offers the object to its holder before the ordinary path.
 */
#include "visual/objects/light_source_visualization_object.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "entity_runtime/entities/entity.h"
#include "platform/numbers/saturating_cast.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/objects/light_source_visualization_component.h"
#include "visual/objects/mesh/draw/mesh_draw.h"
#include "visual/render/draw_lists.h"
#include "visual/render/render_view.h"

namespace tsr {
namespace {

constexpr Aabb kGizmoBounds{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
constexpr float kGizmoRadius = 0.5f;

// A gizmo is a billboard: four corners, two triangles, no buffers of its own.
constexpr uint32_t kGizmoVertices = 4;
constexpr uint32_t kGizmoTriangles = 2;

// Below these a gizmo is not drawn.
constexpr float kMinIntensity = 0.001f;
constexpr float kMinBrightness = 0.01f;
// Exposure values are kept within this many stops.
constexpr float kMaxExposure = 21.0f;
// Cones narrower than this are not drawn; wider than the other end they are seen from anywhere.
constexpr float kNarrowestCone = 0.99f;
// Both limits are cosines of half the cone: 0.99 is about 8.1 degrees, a full cone of some 16
// degrees, and -0.99 is about 171.9, a full cone of some 344.
constexpr float kWidestCone = -0.99f;

// The frame's draw record of the gizmo object, one 16-byte entry of its frame array.
struct FrameRecordEntry {
  const GeometryDrawRecord* record;
  uint32_t frame;
  uint32_t reserved;
};
static_assert(sizeof(FrameRecordEntry) == 16);

bool IsGizmoMaterial(const Material& material, const RenderView& view) {
  const MaterialClass* material_class = material.GetClass();
  return material_class != nullptr && material_class->IsA(kLightSourceMaterialClassHash) &&
         material_class->AcceptsView(view);
}

// How much of the gizmo the camera sees of a cone of cosine `cone` looking along `axis`: 1 on
// the axis, falling to 0 at the cone's edge.
float ConeFactor(const Vector3& light, const Vector3& axis, const Vector3& camera, float cone) {
  Vector3 to_camera = camera - light;
  to_camera.Normalize();
  // `axis` must have unit length for the dot product to be a cosine. Render drops cones above
  // kNarrowestCone first, so the divisor is at least about 0.01. With a cone cosine of 0 and the
  // camera 60 degrees off the axis, the result is (0.5 - 0) / 1 = 0.5.
  return std::clamp((Dot(to_camera, axis) - cone) / (1.0f - cone), 0.0f, 1.0f);
}

// The channel of the packed colour's byte `byte` (0 the lowest) as a fraction.
float ColourByte(uint32_t colour, uint32_t byte) {
  return static_cast<float>((colour >> (8 * byte)) & 0xFFu) / 255.0f;
}

void FillInstance(LightGizmoInstance& out, const Entity& entity, const Matrix34& world,
                  const Vector3& camera, uint32_t colour, float brightness, float intensity,
                  const Material* material) {
  // The entity and the material are kept as plain pointers, so both must outlive the use of the
  // instance.
  out.entity = &entity;
  const Vector3 position = world.position - camera;
  const Vector3* columns[4] = {&world.axes.right, &world.axes.up, &world.axes.forward, &position};
  for (int i = 0; i < 3; ++i) {
    // Turns the four column vectors into three rows: row 0 is right.x, up.x, forward.x,
    // position.x. The indexing relies on x, y and z lying one after another in Vector3.
    for (int j = 0; j < 4; ++j) out.rows[i][j] = (&columns[j]->x)[i];
  }
  out.colour = colour;
  out.brightness = brightness;
  out.intensity = intensity;
  out.material = material;
}

// The depth of the gizmo's front (half its edge nearer the camera) in hundredths along the
// camera's forward axis, less the view's offset.
int64_t GizmoDepth(const Vector3& position, const RenderView& view, float intensity) {
  const Vector3& forward = view.camera_forward;
  const Vector3 front = position - view.camera_position - forward * (intensity * 0.5f);
  // The 0.001 keeps a depth that rounding left just under a whole step from dropping to the step
  // below. A gizmo 10 units ahead with edge 1 and no offset gives 9.5 * 100 + 0.001, so 950.
  return SaturatingCast<int64_t>(
      std::floor(Dot(front, forward) * 100.0f - view.depth_offset + 0.001f));
}

// Nearer gizmos sort later; then by the material's order and id: the depth-sorted item key
// without its low item word.
uint64_t GizmoKey(int64_t depth, const Material& material) {
  return DepthSortKey(depth, material) >> 16;
}

}  // namespace

const LightGizmoInstance* LightGizmoInstanceOf(const DrawItem& item) {
  const GeometryDrawRecord* record = item.record;
  // These are the marks GetDrawRecord gives its record, together with the absence of an index
  // buffer. A change to the record's shape there must be made here too, or gizmos are no longer
  // recognised.
  if (record == nullptr || item.instance == nullptr || record->index_buffer != nullptr ||
      record->vertex_count != kGizmoVertices || record->triangle_count != kGizmoTriangles ||
      record->material == nullptr || record->material->GetClass() == nullptr ||
      !record->material->GetClass()->IsA(kLightSourceMaterialClassHash)) {
    return nullptr;
  }
  // Undoes the cast Render makes when it files the instance.
  return reinterpret_cast<const LightGizmoInstance*>(item.instance);
}

LightSourceVisualizationObject::LightSourceVisualizationObject(
    CommonVObjectHolder<LightSourceVisualizationObject>* holder)
    : holder_(holder) {
  SetBounds(kGizmoBounds, kGizmoRadius);
  // The one slot of the object, which GetDrawRecord reads as material 0.
  FindOrAddMaterialName(kLightSourceMaterialSlot, 0);
}

void LightSourceVisualizationObject::ResetData() {
  VObject::ResetData();
  // Set after the base's reset, so the unit box stands whatever the reset did to the bounds.
  SetBounds(kGizmoBounds, kGizmoRadius);
}

std::unique_ptr<VObjectComponent> LightSourceVisualizationObject::CreateEntityComponent(
    Entity* entity, RefPtr<VObjectComponentData> data, uint32_t extra) {
  // The component's hold would otherwise be the only one.
  if (data == nullptr || RefCount() <= 0) return nullptr;
  // The component takes a counted hold on this object, so the shared gizmo lives at least as long
  // as a component shows it.
  return std::make_unique<LightSourceVisualizationComponent>(RefPtr<VObject>(this),
                                                             std::move(data));
}

void LightSourceVisualizationObject::Delete() {
  // After true the object may already be destroyed, so no member may be touched. False means the
  // holder does not hold this object, which then goes the ordinary way.
  if (holder_ != nullptr && holder_->Release(this)) return;
  VObject::Delete();
}

const GeometryDrawRecord* LightSourceVisualizationObject::GetDrawRecord(
    RenderView& view, RenderFrame& frame, uint32_t slot, const VObjectComponentData* data,
    Material*& material) {
  material = data != nullptr && data->GetSlotCount() > 0 ? data->GetMaterial(0) : nullptr;
  if (material == nullptr || !IsGizmoMaterial(*material, view)) return nullptr;
  const float detail = std::numeric_limits<float>::infinity();
  material->RequestDetail(&detail, 1, 1.0f, 1.0f, 0.0f);

  // Held from the lookup until the entry is filled: otherwise two threads could both find it empty
  // and each allocate a record.
  SpinLockGuard guard(record_lock_);
  auto* entry = static_cast<FrameRecordEntry*>(frame.GetFrameArray(slot, frame_array_, 1));
  if (entry == nullptr) return nullptr;
  // The entry can outlast a frame, so a record stamped with another frame number is replaced, not
  // reused.
  if (entry->record == nullptr || entry->frame != view.Frame()) {
    GeometryDrawRecord* record = view.AllocateDrawRecord();
    // The entry is still unchanged here, so a later caller can try again.
    if (record == nullptr) return nullptr;
    record->kind = kDrawIndexedTriangles;
    record->vertex_count = kGizmoVertices;
    record->triangle_count = kGizmoTriangles;
    record->material = material;
    entry->record = record;
    entry->frame = view.Frame();
  }
  return entry->record;
}

void LightSourceVisualizationObject::Render(std::span<const MeshInstanceEntry> items,
                                            uint32_t first, uint32_t end, RenderView& view,
                                            RenderFrame& frame, uint32_t slot) {
  // Keeps the range within the span; an empty range then ends at the next test.
  end = std::min<uint32_t>(end, static_cast<uint32_t>(items.size()));
  if (first >= end || items[first].entity == nullptr) return;
  const auto* lead =
      ItemCast<LightSourceVisualizationComponent>(items[first].entity->GetVisualComponent());
  if (lead == nullptr) return;
  Material* material = nullptr;
  // The first item speaks for the whole range: its material and record serve all the items after
  // it, and if it has no gizmo component nothing is drawn.
  const GeometryDrawRecord* record =
      GetDrawRecord(view, frame, slot, lead->GetComponentData(), material);
  if (record == nullptr) return;
  const uint32_t list = material->GetPassIndex() + 1;

  for (uint32_t i = first; i < end; ++i) {
    const MeshInstanceEntry& item = items[i];
    if ((item.flags & kInstanceNear) == 0 || item.entity == nullptr) continue;
    const auto* gizmo =
        ItemCast<LightSourceVisualizationComponent>(item.entity->GetVisualComponent());
    if (gizmo == nullptr) continue;
    float intensity = gizmo->GetGizmoSize();
    if (intensity < kMinIntensity) continue;
    // Each step of light value doubles the brightness: 3 gives 8 times the exposure factor. The
    // clamp bounds the power at 2^21.
    float brightness = std::exp2(std::clamp(gizmo->GetLightValue(), -kMaxExposure, kMaxExposure)) *
                       frame.exposure_factor;
    if (brightness < kMinBrightness) continue;
    const Matrix34& world = item.entity->GetWorldTransform().matrix;
    const float cone = gizmo->GetConeCos();
    if (cone > kNarrowestCone) continue;
    if (cone > kWidestCone) {
      brightness *= ConeFactor(world.position, world.axes.forward, view.camera_position, cone);
      if (brightness < kMinBrightness) continue;
    }
    // The lowest byte of the entity's colour scales brightness and the next one size. With
    // 0x00008040 they are 64 / 255 = 0.25 and 128 / 255 = 0.5, so size 0.1 becomes about 0.05.
    // Both limits are tested again because scaling can take a gizmo below them.
    if ((gizmo->GetFlags() & kGizmoModulatedByEntityColour) != 0) {
      const uint32_t entity_colour = item.entity->GetColor();
      brightness *= ColourByte(entity_colour, 0);
      if (brightness < kMinBrightness) continue;
      intensity *= ColourByte(entity_colour, 1);
      if (intensity < kMinIntensity) continue;
    }
    // Allocated only after the last test, so gizmos left out use no instance memory. If it fails,
    // the rest of the range is dropped but items already filed stay.
    InstanceDrawRecord* memory = view.AllocateInstanceRecords(1, 0);
    if (memory == nullptr) return;
    auto* instance = new (memory) LightGizmoInstance();
    FillInstance(*instance, *item.entity, world, view.camera_position, gizmo->GetColour(),
                 brightness, intensity, material);
    // Uses the scaled size, so the sorted front matches the billboard as drawn.
    const int64_t depth = QuantiseDepth(GizmoDepth(world.position, view, intensity));
    PushDrawItem(view.Lists(), record, reinterpret_cast<const InstanceDrawRecord*>(instance), list,
                 GizmoKey(depth, *material), 0);
  }
}

CommonLightSourceVisualizationObjectHolder& CommonLightSourceVisualizationObjectHolder::Get() {
  // Constructed once even if threads race to the first call.
  static CommonLightSourceVisualizationObjectHolder holder;
  return holder;
}

LightSourceVisualizationObject* CommonLightSourceVisualizationObjectHolder::Create() {
  // Passing the holder lets Delete find its way back to it.
  return new LightSourceVisualizationObject(this);
}

}  // namespace tsr
