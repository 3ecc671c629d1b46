#pragma once
// The terrain occlusion picture of tsr_render_model: a ridge of terrain in front of a field of
// boxes, each box outlined red when the chosen occlusion method finds it hidden, green when not.

namespace tsr {

// tsr_render_model --occlusion OUTPUT.png [voxel|hybrid|raytrace]; argv[1] is "--occlusion".
int RunOcclusionPicture(int argc, char** argv);

}  // namespace tsr
