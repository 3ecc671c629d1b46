#pragma once
// ReadDecalCommandTriangles: what the in-process renderer draws for one decal command: its
// triangles read from the pool copies the decal drawing made (16-bit indices; per vertex 24
// bytes of position, packed normal, colour and UV, then 8 bytes of tangent frame per vertex
// after all of them), placed by the command's transform, in world space.

#include <vector>

#include "host/render/draw_item_reader.h"
#include "visual/render/decal_renderer.h"

namespace tsr {

// Appends three vertices per triangle of `command`. Copies that are gone from their pool, or
// indices and ranges outside them, end the read: false then, with what was read kept.
bool ReadDecalCommandTriangles(const DecalDrawCommand& command, const GpuBufferPool& pool,
                               std::vector<WorldVertex>& out);

}  // namespace tsr
