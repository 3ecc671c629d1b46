#pragma once
// ParticleEffectUpdateJob: one queued update of a particle effect, run on the job scheduler by
// the world (WorldRenderScene::RunUpdateJobs), which frees it afterwards.

#include <cstdint>

#include "system/jobs/job.h"

namespace tsr {

class Entity;
class ParticleEffectComponent;

class ParticleEffectUpdateJob final : public Job {
 public:
  // Made from the job allocator; null when it has no room.
  static ParticleEffectUpdateJob* Create(Entity* owner, ParticleEffectComponent* component,
                                         uint32_t steps, float step_duration,
                                         uint32_t update_flags);

  // Runs UpdateAllEmitters up to `steps` times, stopping once the effect has finished.
  void Execute(uint32_t argument) override;

  ParticleEffectComponent* GetComponent() const { return component_; }
  uint32_t GetSteps() const { return steps_; }
  float GetStepDuration() const { return step_duration_; }

 private:
  ParticleEffectUpdateJob(Entity* owner, ParticleEffectComponent* component, uint32_t steps,
                          float step_duration, uint32_t update_flags);

  Entity* owner_;
  ParticleEffectComponent* component_;
  uint32_t steps_;
  float step_duration_;
  uint32_t update_flags_;
};

}  // namespace tsr
