#include "visual/render/occlusion/voxel_terrain_occlusion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/numbers/saturating_cast.h"
#include "system/jobs/job.h"
#include "system/jobs/job_scheduler.h"
#include "visual/render/occlusion/terrain_height_field.h"

namespace tsr {
namespace {

constexpr const char* kRenderJobName = "RenderVoxelDepthBuffer";
constexpr const char* kColumnJobName = "Voxel depthbuffer render job";
constexpr uint32_t kColumnJobCount = 16;
// Light-job kind that finishes as "finished" so that a wait on it ends.
constexpr uint32_t kSyncKind = 3;
// Placement of a sync job a thread that is no worker waits on: it wakes the waiters.
constexpr uint32_t kWakeWaitersPlacement = 2;
// The march along a column starts this far out and grows by kMarchGrowth per step.
constexpr float kMarchStart = 10.0f;
constexpr float kMarchGrowth = 1.25f;

// What the column jobs of one render share; read-only while they run.
struct VoxelRenderParams {
  const TerrainHeightField* field;
  DepthLevel* level;
  Vector3 camera;
  // The camera in texels.
  float texel_x;
  float texel_z;
  // The left and right edge rays (x, z), `far_distance` long.
  float left_x;
  float left_z;
  float right_x;
  float right_z;
  float far_distance;
  Matrix33 rotation;
  float projection_y;
  float half_height;
};

uint16_t DepthOf(float distance, float far_distance) {
  // Not a number (no far distance): nearest, which hides nothing behind it.
  return SaturatingCast<uint16_t>(65535.0f * std::min(distance, far_distance) / far_distance);
}

// Draws column `column` of level 0: marching out along the column's ray, each terrain texel met
// covers the rows from its projected height down to the highest row drawn so far.
void RenderColumn(const VoxelRenderParams& p, uint32_t column) {
  const TerrainHeightField& field = *p.field;
  DepthLevel& level = *p.level;
  const float t = static_cast<float>(column) / static_cast<float>(level.width);
  const float dx = p.left_x + (p.right_x - p.left_x) * t;
  const float dz = p.left_z + (p.right_z - p.left_z) * t;
  // The ray is `far_distance` long in world units; texels are `cell_size` wide.
  const float to_texels = field.inv_cell_size / p.far_distance;
  uint32_t top = level.height;
  for (float f = kMarchStart; f < p.far_distance && top > 0; f *= kMarchGrowth) {
    const float sx = std::floor(p.texel_x + dx * f * to_texels);
    const float sz = std::floor(p.texel_z + dz * f * to_texels);
    if (!(sx >= 0.0f && sz >= 0.0f && sx < static_cast<float>(field.width) &&
          sz < static_cast<float>(field.height))) {
      continue;
    }
    const auto x = static_cast<uint32_t>(sx);
    const auto z = static_cast<uint32_t>(sz);
    const Vector3 offset{sx * field.cell_size + field.origin.x - p.camera.x,
                         field.WorldHeightAt(x, z) - p.camera.y,
                         sz * field.cell_size + field.origin.z - p.camera.z};
    const float m = Dot(p.rotation.forward, offset);
    float y = Dot(p.rotation.up, offset) * p.projection_y;
    if (m > 1.0f) y /= m;
    const float row = static_cast<float>(level.height) - (y + 1.0f) * p.half_height;
    if (!(row < static_cast<float>(top))) continue;
    const auto r = SaturatingCast<uint32_t>(row);
    if (r >= top) continue;
    const uint16_t depth = DepthOf(m, p.far_distance);
    for (uint32_t i = r; i < top; ++i) level.At(column, i) = depth;
    top = r;
  }
}

class VoxelDepthBufferRenderJob final : public Job {
 public:
  void Prepare(const VoxelRenderParams* params, uint32_t begin, uint32_t end) {
    Init(kColumnJobName, kJobKeepAfterRun, 0);
    params_ = params;
    begin_ = begin;
    end_ = end;
  }
  void Execute(uint32_t) override {
    for (uint32_t column = begin_; column < end_; ++column) RenderColumn(*params_, column);
  }

 private:
  const VoxelRenderParams* params_ = nullptr;
  uint32_t begin_ = 0;
  uint32_t end_ = 0;
};

// Renders every column: as 16 column jobs joined by a parent when a scheduler runs, else here.
void RenderColumns(const VoxelRenderParams& params) {
  const uint32_t width = params.level->width;
  JobScheduler* scheduler = JobScheduler::Get();
  if (scheduler == nullptr) {
    for (uint32_t column = 0; column < width; ++column) RenderColumn(params, column);
    return;
  }
  const uint32_t span = (width >> 4) + 1;
  std::array<VoxelDepthBufferRenderJob, kColumnJobCount> jobs;
  std::array<JobCore*, kColumnJobCount> list{};
  JobCallback parent;
  parent.Init(kRenderJobName, kSyncKind,
              JobScheduler::IsWorkerThread() ? 0 : kWakeWaitersPlacement);
  for (uint32_t j = 0; j < kColumnJobCount; ++j) {
    const uint32_t begin = std::min(j * span, width);
    jobs[j].Prepare(&params, begin, std::min(begin + span, width));
    JobScheduler::AddDependency(&jobs[j], &parent);
    list[j] = &jobs[j];
  }
  scheduler->Submit(list.data(), kColumnJobCount);
  JobCore* armed = &parent;
  scheduler->Submit(&armed, 1);
  scheduler->WaitAndHelp(&parent);
}

}  // namespace

void VoxelTerrainOcclusionMethod::Prepare(const OcclusionCamera& camera,
                                          const TerrainHeightField* field,
                                          const OcclusionScene& scene) {
  enabled_ = field != nullptr;
  if (field == nullptr || SkipsOcclusion(scene)) return;
  bool rebuild = false;
  if (downscale_ != kDownscale) {
    downscale_ = kDownscale;
    rebuild = true;
  }
  if (scene.target_width != screen_width_ || scene.target_height != screen_height_) rebuild = true;
  if (rebuild) Rebuild(scene.target_width, scene.target_height);
  if (levels_.empty()) return;
  // The render projects with this view's projection, so it is taken first.
  projection_ = scene.projection;
  view_position_ = camera.matrix.position;
  RenderVoxelDepthBuffer(camera, *field);
  BuildPyramid();
}

void VoxelTerrainOcclusionMethod::Rebuild(uint32_t width, uint32_t height) {
  screen_width_ = width;
  screen_height_ = height;
  aspect_ = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  levels_.clear();
  // a: the columns of the level being added; a level is added while it has at least eight
  // columns and a row: a wide, low target runs out of rows first, and a level without them has
  // no texel to test a box against.
  uint32_t a = width / kDownscale;
  for (uint32_t i = 0; a >= 8; ++i) {
    const uint32_t rows = (height / kDownscale) >> i;
    if (rows == 0) break;
    DepthLevel& level = levels_.emplace_back();
    level.width = (width / kDownscale) >> i;
    level.height = rows;
    level.depths.assign(size_t{level.width} * level.height, 0);
    if (a < 16) break;
    a /= 2;
  }
  // Until the first render, level 0 holds nothing near: no box counts as hidden.
  if (!levels_.empty()) std::fill(levels_[0].depths.begin(), levels_[0].depths.end(), kFarDepth);
  BuildPyramid();
  // Render targets under 128 pixels wide or 16 high give no level: nothing is tested against
  // them.
  valid_ = !levels_.empty();
}

void VoxelTerrainOcclusionMethod::RenderVoxelDepthBuffer(const OcclusionCamera& camera,
                                                         const TerrainHeightField& field) {
  camera_ = camera.matrix;
  view_rotation_.FromAngles(camera.matrix.axes.GetYaw(), 0.0f, 0.0f);
  if (!field.HasHeights()) return;
  DepthLevel& level = levels_[0];
  std::fill(level.depths.begin(), level.depths.end(), kFarDepth);
  far_distance_ = camera.far_distance;
  if (!(far_distance_ > kMarchStart)) return;
  const Vector3& position = camera.matrix.position;
  const float s = aspect_ + camera.aspect_adjustment;
  const float half_fov = (std::atan(camera.projection_tangent_left * s) +
                          std::atan(camera.projection_tangent_right * s)) *
                         0.5f;
  const float yaw = camera.matrix.axes.GetYaw();
  VoxelRenderParams params{};
  params.field = &field;
  params.level = &level;
  params.camera = position;
  params.texel_x = (position.x - field.origin.x) * field.inv_cell_size;
  params.texel_z = (position.z - field.origin.z) * field.inv_cell_size;
  params.left_x = far_distance_ * std::sin(yaw - half_fov);
  params.left_z = far_distance_ * std::cos(yaw - half_fov);
  params.right_x = far_distance_ * std::sin(yaw + half_fov);
  params.right_z = far_distance_ * std::cos(yaw + half_fov);
  params.far_distance = far_distance_;
  params.rotation = view_rotation_;
  params.projection_y = projection_.At(1, 1);
  params.half_height = static_cast<float>(level.height) * 0.5f;
  RenderColumns(params);
}

void VoxelTerrainOcclusionMethod::BuildPyramid() {
  for (size_t i = 1; i < levels_.size(); ++i) {
    const DepthLevel& below = levels_[i - 1];
    DepthLevel& level = levels_[i];
    for (uint32_t row = 0; row < level.height; ++row) {
      for (uint32_t column = 0; column < level.width; ++column) {
        const uint32_t x = column * 2;
        const uint32_t y = row * 2;
        level.At(column, row) = std::max(
            {below.At(x, y), below.At(x + 1, y), below.At(x, y + 1), below.At(x + 1, y + 1)});
      }
    }
  }
}

VoxelTerrainOcclusionMethod::ViewPoint VoxelTerrainOcclusionMethod::Project(
    const Vector3& world) const {
  const Vector3 offset = world - view_position_;
  const float depth = Dot(view_rotation_.forward, offset);
  float x = Dot(view_rotation_.right, offset) * projection_.At(0, 0);
  float y = Dot(view_rotation_.up, offset) * projection_.At(1, 1);
  if (depth > 1.0f) {
    x /= depth;
    y /= depth;
  }
  const DepthLevel& level = levels_[0];
  return {depth, (x + 1.0f) * static_cast<float>(level.width / 2),
          (y + 1.0f) * static_cast<float>(level.height / 2)};
}

bool VoxelTerrainOcclusionMethod::IsOnLevel0(const ViewPoint& point) const {
  const DepthLevel& level = levels_[0];
  return point.x >= 0.0f && point.y >= 0.0f && point.x < static_cast<float>(level.width) &&
         point.y < static_cast<float>(level.height);
}

uint16_t VoxelTerrainOcclusionMethod::ToDepth(float distance) const {
  return DepthOf(distance, far_distance_);
}

bool VoxelTerrainOcclusionMethod::IsOccluded(const Aabb& box, const OcclusionScene& scene) {
  if (SkipsOcclusion(scene)) return false;
  return VoxelBoxTest(box);
}

bool VoxelTerrainOcclusionMethod::VoxelBoxTest(const Aabb& box) const {
  if (!valid_ || !enabled_ || levels_.empty()) return false;
  const std::array<Vector3, 4> corners{{{box.min.x, box.max.y, box.min.z},
                                        {box.max.x, box.max.y, box.min.z},
                                        {box.min.x, box.max.y, box.max.z},
                                        {box.max.x, box.max.y, box.max.z}}};
  std::array<ViewPoint, 4> points{};
  float nearest = far_distance_;
  for (size_t i = 0; i < corners.size(); ++i) {
    points[i] = Project(corners[i]);
    if (!(points[i].depth >= 1.0f) || !IsOnLevel0(points[i])) return false;
    nearest = std::min(nearest, points[i].depth);
  }
  const uint16_t box_depth = ToDepth(nearest);
  float min_x = points[0].x;
  float max_x = points[0].x;
  float min_y = points[0].y;
  float max_y = points[0].y;
  for (const ViewPoint& point : points) {
    min_x = std::min(min_x, point.x);
    max_x = std::max(max_x, point.x);
    min_y = std::min(min_y, point.y);
    max_y = std::max(max_y, point.y);
  }
  const float extent = std::max(1.0f, std::round(std::max(max_x - min_x, max_y - min_y)));
  const auto level_index =
      std::min(SaturatingCast<uint32_t>(std::log2(extent)), GetLevelCount() - 1);
  const DepthLevel& level = levels_[level_index];
  // A texel of a coarser level holds the farthest terrain of the texels below it.
  const float scale = 1.0f / static_cast<float>(1u << level_index);
  for (const ViewPoint& point : points) {
    const auto column = std::min(SaturatingCast<uint32_t>(point.x * scale), level.width - 1);
    const auto from_bottom = std::min(SaturatingCast<uint32_t>(point.y * scale), level.height - 1);
    if (!HidesAt(level.At(column, level.height - 1 - from_bottom), box_depth)) return false;
  }
  return true;
}

}  // namespace tsr
