/*
 * Holds the installed executor as a plain pointer that is not freed here, so it must outlive its
 * installation.
 */
#include "animation/pose/pose_executor.h"

namespace tsr {

namespace {
PoseExecutor* g_pose_executor = nullptr;
}

PoseExecutor* GetPoseExecutor() {
  return g_pose_executor;
}

PoseExecutor* SetPoseExecutor(PoseExecutor* executor) {
  PoseExecutor* previous = g_pose_executor;
  g_pose_executor = executor;
  return previous;
}

}  // namespace tsr
