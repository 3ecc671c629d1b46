#pragma once
// SimulatedBody: what the world's step knows of a body it moved. The bodies sit above the world
// and implement it (BulletDynamicComponent).

namespace tsr {

class SimulatedBody {
 public:
  virtual ~SimulatedBody() = default;
  // Writes the transform the library last gave the body back to its entity.
  virtual void DeliverSimulated() = 0;
};

}  // namespace tsr
