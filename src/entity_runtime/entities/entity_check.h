#pragma once
// The check natives make before they use an entity a script handed them.

namespace tsr {

class Entity;

// The entity itself. A deleted entity is first reported to the script as the
// VM exception "Entity is already deleted" (code 1) on MainScriptVM; the
// native goes on with it all the same. Null passes unreported.
Entity* CheckEntityNotDeleted(Entity* entity);

}  // namespace tsr
