/*
 * Places a perspective camera on a circle around the origin and starts the views and videos of a
 * widget tree. The constructor fixes the projection, sets a first pose and then registers the
 * camera in slot 0, the index StartViews gives to each world view.
 */
#include "host/programs/sample_world.h"

#include <cmath>

#include "widgets/core/widget.h"
#include "widgets/library/render/render_target_widget.h"
#include "widgets/library/video/video_widget.h"

namespace tsr {
namespace {

constexpr float kRadius = 12.0f;
constexpr float kHeight = 3.0f;
// Radians a second.
constexpr double kTurnRate = 0.3;

Vector3 Normalized(const Vector3& v) {
  const float length = std::sqrt(Dot(v, v));
  // A zero vector comes back unchanged, which avoids dividing by zero.
  return length > 0.0f ? Vector3{v.x / length, v.y / length, v.z / length} : v;
}

void StartViews(Widget* widget, SampleWorld& world) {
  if (auto* view = ItemCast<RenderTargetWidget>(widget)) view->SetWorld(&world, 0);
  if (auto* video = ItemCast<VideoWidget>(widget)) {
    video->Play(VideoWidget::kCommandRepeat);
    video->Play(VideoWidget::kCommandPlay);
  }
  for (Widget* child = widget->GetFirstChild(); child; child = child->GetNextSibling()) {
    StartViews(child, world);
  }
}

}  // namespace

SampleWorld::SampleWorld() : WorldBookkeeping("sample world") {
  camera_.projection.projectionKind = kCameraProjectionPerspective;
  camera_.projection.symmetric = 1;
  camera_.projection.tanUp = camera_.projection.tanDown = 0.5f;
  camera_.projection.tanLeft = camera_.projection.tanRight = 0.75f;
  camera_.projection.nearDistance = 0.1f;
  camera_.projection.farDistance = 200.0f;
  MoveCamera(0.0);
  SetCamera(0, &camera_);
}

// The pose depends on `seconds` alone, so skipped frames cause no drift. At 0 the camera stands at
// (0, 3, -12) and its right axis is (1, 0, 0).
void SampleWorld::MoveCamera(double seconds) {
  const auto angle = static_cast<float>(seconds * kTurnRate);
  const Vector3 position{kRadius * std::sin(angle), kHeight, -kRadius * std::cos(angle)};
  const Vector3 forward = Normalized(Vector3{-position.x, -position.y, -position.z});
  // The tilted forward makes this cross product shorter than one, hence the normalizing; `up`
  // joins two perpendicular unit vectors and needs none.
  const Vector3 right = Normalized(Cross(Vector3{0.0f, 1.0f, 0.0f}, forward));
  camera_.transform.axes.right = right;
  camera_.transform.axes.up = Cross(forward, right);
  camera_.transform.axes.forward = forward;
  camera_.transform.position = position;
}

void StartSampleViews(Widget* root, SampleWorld& world) {
  if (root != nullptr) StartViews(root, world);
}

}  // namespace tsr
