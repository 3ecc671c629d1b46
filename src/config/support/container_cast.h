#pragma once
// The container cast the container binder asks of the configuration classes.

namespace tsr {

class BaseContainer;
class BaseItem;

// The object as a container when its class-hash test accepts BaseContainer; null otherwise
// (null in, null out).
BaseContainer* CastToBaseContainer(BaseItem* object);

}  // namespace tsr
