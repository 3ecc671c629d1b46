#pragma once
// The motion state of a dynamic body: the library hands it the transform of every body it moved
// in a step; the state keeps it and puts its body on the world's list of bodies to write back,
// so that the world can deliver OnSimulated after the step, on one thread.

#include <btBulletDynamicsCommon.h>

namespace tsr {

class BulletDynamicComponent;

class BodyMotionState : public btMotionState {
 public:
  explicit BodyMotionState(BulletDynamicComponent* owner) : owner_(owner) {}

  // A kinematic body stays where its transform was set.
  void getWorldTransform(btTransform& out) const override;
  void setWorldTransform(const btTransform& transform) override;

  const btTransform& GetSimulated() const { return simulated_; }
  void SetBody(const btCollisionObject* body) { body_ = body; }

 private:
  BulletDynamicComponent* owner_;
  const btCollisionObject* body_ = nullptr;
  btTransform simulated_ = btTransform::getIdentity();
};

}  // namespace tsr
