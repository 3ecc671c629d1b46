#pragma once
// The model viewer's scene through the real draw path: models are uploaded, file their draw
// items into a render view and the scene renderer draws the view's lists.

#include "system/core/ref_count.h"

namespace tsr {

class MeshObject;
class OffscreenPicture;
class SceneRenderer;
struct XobModelSource;

// `model` written as a file and loaded with every LOD as the mesh named by `path`; null when it
// does not load.
RefPtr<MeshObject> LoadSampleModel(const XobModelSource& model, const char* path);

// Writes `picture` to `out` when every draw item `scene` drew could be read; false, with a
// message on stderr, when one could not or the file could not be written.
bool WriteScenePicture(const SceneRenderer& scene, OffscreenPicture& picture, const char* out);

struct ModelSceneOptions {
  // The sphere's distance from the camera: its LOD follows it.
  float distance = 8.0f;
  bool wire = false;
};

// Draws the scene into a PNG at `out`; 0 on success, else 1 with a message on stderr.
int RenderModelScene(const char* out, const ModelSceneOptions& options);

}  // namespace tsr
