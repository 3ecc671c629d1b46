#pragma once
// Particle drawing for the in-process renderer: the live particles of an effect as quads that
// face the camera, sized by the Size curves and tinted by the Color and Alpha curves (over the
// emitter's lifetime and its emitting time), blended over a plain background colour; prefab
// particles as the cubes their entities are.
//
//   DrawParticles(scene, camera.world, *component, kBackground);
//   tsr_render_model --particles OUTPUT.png EFFECT.ptc...

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class ParticleEffectComponent;
class SceneRenderer;

void DrawParticles(SceneRenderer& scene, const Matrix34& camera,
                   const ParticleEffectComponent& component, uint32_t background);

// Reads each effect file, shows it on an entity of its own (side by side along x), steps it for
// three seconds in a light wind above a ground that particles bounce on, and draws the particles
// into a PNG. 0 on success; 1 with a message on standard error otherwise.
int RenderParticleEffects(const char* out, const char* const* effect_paths, int count);

}  // namespace tsr
