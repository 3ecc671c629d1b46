/*
 * Climbs from the entity to the top of its chain, then multiplies back down, so the stored world
 * transform is read for the top alone and those below it may be stale.
 */
#include "entity_runtime/entities/transform_in_ancestor.h"

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/entities/entity.h"
#include "system/containers/local_array.h"

namespace tsr {

void ComputeTransformInAncestor(const Entity* entity, Matrix34& out, const Vector3& offset,
                                const Entity* ancestor, const Vector3& position) {
  // Ordinary trees fit the inline room; deeper chains go to the heap.
  LocalArray<const Entity*, 64> chain;
  chain.Push(entity);
  for (const Entity* current = entity;
       current != ancestor && current->IsAttachedWithAutoTransform();) {
    current = current->GetParent();
    chain.Push(current);
  }
  const Entity* top = chain.Back();
  out = top->GetWorldTransform().matrix;
  if (top == ancestor) {
    out.position = position;
  } else {
    out.position = out.position - offset;
  }
  // The top is already in `out`, so a chain of 3 visits index 1, then 0; a lone entity skips the
  // loop.
  for (uint32_t i = chain.Count() - 1; i-- > 0;) {
    const Entity* entry = chain[i];
    Matrix34::Multiply(out, out, entry->GetHierarchy()->GetResolvedLocalTransform(entry).matrix);
  }
}

}  // namespace tsr
