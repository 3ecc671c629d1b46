#pragma once
// The definition record of one "EmitterDef" container. Effect files are outside input, so every
// number that is not finite takes its variable's declared default, angles become radians, and
// the values the runtime sizes or divides by are brought into range: "MaxNum" 1 ... 4096,
// "LodMin" and "LodMax" 0 ... 2, the cone's spacing within its azimuth range, no negative
// emitting time. Curves of any length are resampled (particle_curve_resample.h).

#include "visual/particles/particle_emitter_definition.h"

namespace tsr {

class BaseContainer;

// `emitter` is a container of the "EmitterDef" descriptor.
ParticleEmitterDefinition BuildEmitterDefinition(const BaseContainer& emitter);

}  // namespace tsr
