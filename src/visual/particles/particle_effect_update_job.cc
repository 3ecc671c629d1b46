/*
 * Packages several fixed-length updates of one particle effect as a job. Create allocates and
 * constructs it, and Execute later steps the component, recording after each step whether the
 * effect has ended. The owner and component are held as plain pointers, so both must outlive the
 * job.
 */
#include "visual/particles/particle_effect_update_job.h"

#include <new>

#include "visual/particles/particle_effect_component.h"

namespace tsr {

// Kind 3: the job finishes like a reusable one, so the world can wait for it and then free it.
inline constexpr uint32_t kParticleUpdateJobKind = 3;

ParticleEffectUpdateJob* ParticleEffectUpdateJob::Create(Entity* owner,
                                                         ParticleEffectComponent* component,
                                                         uint32_t steps, float step_duration,
                                                         uint32_t update_flags) {
  void* memory = Job::operator new(sizeof(ParticleEffectUpdateJob));
  if (memory == nullptr) return nullptr;
  // The global placement form is spelled out because Job has its own operator new, which a plain
  // new expression would look up first.
  return ::new (memory)
      ParticleEffectUpdateJob(owner, component, steps, step_duration, update_flags);
}

ParticleEffectUpdateJob::ParticleEffectUpdateJob(Entity* owner, ParticleEffectComponent* component,
                                                 uint32_t steps, float step_duration,
                                                 uint32_t update_flags)
    : owner_(owner),
      component_(component),
      steps_(steps),
      step_duration_(step_duration),
      update_flags_(update_flags) {
  Init("Particles EmitterUpdate", kParticleUpdateJobKind, 0);
}

void ParticleEffectUpdateJob::Execute(uint32_t) {
  // The finished state is tested before each step, so an effect that has already ended isn't
  // updated at all, and one that ends in the first of three steps skips the other two.
  for (uint32_t i = 0; i < steps_ && !component_->IsFinished(); ++i) {
    component_->SetFinished(
        component_->UpdateAllEmitters(owner_, step_duration_, update_flags_, true));
  }
}

}  // namespace tsr
