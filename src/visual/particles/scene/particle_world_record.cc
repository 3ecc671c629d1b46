#include "visual/particles/scene/particle_world_record.h"

#include "entity_runtime/world/entity_world.h"

namespace tsr {

ParticleWorldRecord::ParticleWorldRecord() = default;
ParticleWorldRecord::~ParticleWorldRecord() = default;

void ParticleWorldRecord::FinishParticleFrame() {
  render_scene.RunUpdateJobs();
  render_scene.DispatchParticleContacts();
  render_scene.DeleteQueuedEntities();
}

ParticleWorldRecord* GetParticleWorldRecord(EntityWorld* world) {
  if (world == nullptr) return nullptr;
  // The world's slot holds the whole record, which derives from this part.
  return static_cast<ParticleWorldRecord*>(world->GetVisualWorld());
}

}  // namespace tsr
