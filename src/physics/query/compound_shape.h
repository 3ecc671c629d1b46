#pragma once
// The engine's compound shapes as the rest of the library handles them: children with their
// own layer masks, added and removed in step with the library's child list.

#include <cstdint>

class btCollisionShape;
class btTransform;

namespace tsr {

struct Matrix34;

// A new compound; `dynamic_tree` makes the library keep a bounding-volume tree of the children.
btCollisionShape* NewCompoundShape(bool dynamic_tree, int capacity);
// True for compounds made by NewCompoundShape.
bool IsCompoundShape(const btCollisionShape* shape);
// The new child's index; -1 when `compound` is not an engine compound.
int AddCompoundChild(btCollisionShape* compound, const Matrix34& local, btCollisionShape* child,
                     uint32_t mask);
// Removes every child of that shape.
void RemoveCompoundChild(btCollisionShape* compound, btCollisionShape* child);
int GetCompoundChildCount(const btCollisionShape* compound);
// The children of the body's own geometry: merged bodies' children are not counted.
int GetCompoundOwnChildCount(const btCollisionShape* compound);
// Null, 0 or nothing for an index outside the children.
btCollisionShape* GetCompoundChild(const btCollisionShape* compound, int index);
uint32_t GetCompoundChildMask(const btCollisionShape* compound, int index);
void SetCompoundChildMask(btCollisionShape* compound, int index, uint32_t mask);
bool UsesDynamicTree(const btCollisionShape* compound);

// Merged bodies: a body's children (or its one shape with `mask`) placed by `transform` after
// the compound's own children, keyed by the body. Adding a key again refreshes its entry; false
// when the children would not fit or `compound` is not an engine compound.
bool AddOrRefreshMergedBody(btCollisionShape* compound, const void* key,
                            const btTransform& transform, const btCollisionShape* body_shape,
                            uint32_t mask);
// The later bodies' children keep their order; false for a key the compound does not hold.
bool RemoveMergedBody(btCollisionShape* compound, const void* key);
bool HasMergedBodies(const btCollisionShape* compound);
// The key's children are [first, first + count); false for a key the compound does not hold.
bool FindMergedBody(const btCollisionShape* compound, const void* key, int& first, int& count);
// The compound's own children, before any merged body's.
int GetOwnChildCount(const btCollisionShape* compound);
uint32_t GetCombinedChildMask(const btCollisionShape* compound);

}  // namespace tsr
