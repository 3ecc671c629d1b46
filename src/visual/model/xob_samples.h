#pragma once
// Small models described for XobWriter: a cube, a sphere with three LODs and a skinned arm of
// three bones. The model viewer writes them as its samples; loaders are checked against them.

#include "visual/model/xob_writer.h"

namespace tsr {

// One LZ4 LOD: 8 positions, 24 render vertices (four per face), 12 triangles, normals and one
// UV set; material "models/cube.emat" named by its path; bones root, z and b (z listed first).
XobModelSource MakeCubeXob();
// Three LODs (LZ4, stored, LZ4) of a unit sphere, finest first.
XobModelSource MakeSphereXob();
// A box along +x in three segments, each skinned to one of the bones Shoulder, Elbow, Wrist.
XobModelSource MakeArmXob();

}  // namespace tsr
