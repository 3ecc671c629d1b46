// Traces and contact tests against one body: lines, all contacts through a compound, sweeps,
// the layer test, the body scale, and contact tests under a query hold.

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "physics/bodies/physics_test_world.h"
#include "physics/query/shape_tag.h"

namespace tsr {
namespace {

using test::Geom;
using test::PhysicsTestWorld;

// Counts the contacts of an ALL_CONTACTS line.
class CountingTrace : public BaseTrace {
 public:
  // Keeps the height of each contact and answers true, the answer with which the test below
  // receives the contacts of all three children.
  bool OnContact(const TraceResult& contact) override {
    points.push_back(contact.point.y);
    return true;
  }
  // Heights in the order of the calls, so a test can check the order as well as the count.
  std::vector<float> points;
};

class TraceAgainstTest : public ::testing::Test {
 protected:
  // Row 0 of the matrix holds bit 0 alone, so a body on layer 0 meets traces of mask 0x1 until a
  // test widens the row.
  TraceAgainstTest() {
    PhysicsSettings::Set(&settings_);
    world_.physics.GetLayerMatrix()[0] = 0x1;
  }
  // This body runs before the members go, so world_ destroys the deleted entities when the
  // settings are already unset.
  ~TraceAgainstTest() override { PhysicsSettings::Set(nullptr); }

  // A static body of one box with edges 2 at the origin on layer 0.
  Entity* BoxBody() { return world_.AddBody({Geom(settings_.CreateBoxShape({2, 2, 2}))}); }

  // A line straight down over 10 units: fraction f lies at y = 5 - 10 * f, from which the expected
  // fractions below follow.
  static BaseTrace Line(uint32_t layers) {
    BaseTrace trace;
    trace.start = {0, 5, 0};
    trace.end = {0, -5, 0};
    trace.layer_mask = layers;
    return trace;
  }

  // Declared before world_, so the settings are destroyed after the world and the bodies in it.
  PhysicsSettings settings_{4};
  PhysicsTestWorld world_;
};

TEST_F(TraceAgainstTest, ALineHitsTheTopOfTheBox) {
  Entity* entity = BoxBody();
  BaseTrace trace = Line(0x1);
  TraceResult hit;
  ASSERT_TRUE(entity->GetPhysics()->TraceAgainst(entity, trace, hit, 0));
  // The top face is at y = 1, so the line has covered 4 of its 10 units.
  EXPECT_FLOAT_EQ(hit.fraction, 0.4f);
  EXPECT_FLOAT_EQ(hit.normal.y, 1.0f);
  EXPECT_FLOAT_EQ(hit.plane_distance, 1.0f);
  EXPECT_FLOAT_EQ(hit.position.y, 1.0f);
  EXPECT_EQ(hit.entity, entity);
  EXPECT_EQ(hit.surface, PhysicsSettings::GetDefaultSurfaceProperties().Get());

  // Axes of length 2 and scale 2: the body is twice the size.
  EntityTransform doubled = EntityTransform::Identity();
  // The top face moves from y = 1 to y = 2, and the same line now hits after 3 of 10 units, at
  // 0.3.
  doubled.matrix.axes.SetDiagonal(2, 2, 2);
  doubled.scale = 2.0f;
  entity->SetWorldTransform(doubled, true);
  EXPECT_FLOAT_EQ(PhysicsTestWorld::Body(entity)->GetScale(), 2.0f);
  TraceResult scaled;
  ASSERT_TRUE(entity->GetPhysics()->TraceAgainst(entity, trace, scaled, 0));
  EXPECT_FLOAT_EQ(scaled.fraction, 0.3f);
  // AddBody does not enter the entity in the world's own list, so each test has to delete it for
  // the world to destroy it.
  entity->Delete();
}

TEST_F(TraceAgainstTest, TheLayerMatrixDecidesWhetherTheBodyIsTraced) {
  Entity* entity = BoxBody();
  BaseTrace other = Line(0x2);
  TraceResult hit;
  EXPECT_FALSE(entity->GetPhysics()->TraceAgainst(entity, other, hit, 0));
  // Row 0 now holds bits 0 and 1, so the trace of mask 0x2 that was just refused meets the
  // unchanged body.
  world_.physics.GetLayerMatrix()[0] = 0x3;
  EXPECT_TRUE(entity->GetPhysics()->TraceAgainst(entity, other, hit, 0));
  // An include mask asks for a direct share alone.
  BaseTrace included = Line(0x2);
  // The body's mask is 0x1: 0x4 shares no bit with it and misses, although the matrix would let
  // the trace through, while 0x1 below hits.
  included.include_mask = 0x4;
  EXPECT_FALSE(entity->GetPhysics()->TraceAgainst(entity, included, hit, 0));
  included.include_mask = 0x1;
  EXPECT_TRUE(entity->GetPhysics()->TraceAgainst(entity, included, hit, 0));
  entity->Delete();
}

TEST_F(TraceAgainstTest, AllContactsThroughThreeChildrenCallOncePerChild) {
  Entity* entity = world_.AddBody({Geom(settings_.CreateBoxShape({1, 1, 1}), {0, -2, 0}),
                                   Geom(settings_.CreateBoxShape({1, 1, 1}), {0, 0, 0}),
                                   Geom(settings_.CreateBoxShape({1, 1, 1}), {0, 2, 0})});
  CountingTrace trace;
  trace.start = {0, 5, 0};
  trace.end = {0, -5, 0};
  trace.layer_mask = 0x1;
  trace.flags = BaseTrace::ALL_CONTACTS;
  TraceResult hit;
  ASSERT_TRUE(entity->GetPhysics()->TraceAgainst(entity, trace, hit, 0));
  ASSERT_EQ(trace.points.size(), 3u);
  // The tops are at -1.5, 0.5 and 2.5, and the calls come in the order of the children, not from
  // the start of the line, which would meet 2.5 first.
  EXPECT_FLOAT_EQ(trace.points[0], -1.5f);
  EXPECT_FLOAT_EQ(trace.points[2], 2.5f);
  EXPECT_FLOAT_EQ(hit.position.y, 2.5f);  // the last one handed over
  entity->Delete();
}

TEST_F(TraceAgainstTest, SpheresAndBoxesSweepToTheBody) {
  Entity* entity = BoxBody();
  BaseTrace sphere = Line(0x1);
  sphere.kind = BaseTrace::kSphere;
  sphere.radius = 0.5f;
  TraceResult hit;
  ASSERT_TRUE(entity->GetPhysics()->TraceAgainst(entity, sphere, hit, 0));
  // The centre goes from y = 5 to 1.5, the top face plus the radius, which is 3.5 of 10 units.
  EXPECT_NEAR(hit.fraction, 0.35f, 0.01f);  // the centre stops at y = 1.5
  EXPECT_NEAR(hit.normal.y, 1.0f, 0.01f);

  BaseTrace box = Line(0x1);
  box.kind = BaseTrace::kBox;
  // The underside starts at y = 4, 1 below the line, and meets the top face after 3 units, a
  // fraction of 0.3.
  box.bounds_min = {-0.5f, -1.0f, -0.5f};
  box.bounds_max = {0.5f, 0.0f, 0.5f};  // hangs below the line: meets the top at y = 1
  TraceResult box_hit;
  ASSERT_TRUE(entity->GetPhysics()->TraceAgainst(entity, box, box_hit, 0));
  EXPECT_NEAR(box_hit.fraction, 0.3f, 0.01f);
  entity->Delete();
}

TEST_F(TraceAgainstTest, ContactTestsReportPenetrationOnly) {
  Entity* entity = BoxBody();
  PhysicsComponent* body = static_cast<PhysicsComponent*>(entity->GetPhysics());
  BaseTrace query = Line(0x1);
  query.kind = BaseTrace::kSphere;
  query.radius = 0.5f;
  query.start = {0, 1.25f, 0};
  TraceResult contact;
  ASSERT_TRUE(body->ContactTest(entity, query, contact));
  // The sphere's lowest point is at 1.25 - 0.5 = 0.75, which is 0.25 under the top face; a contact
  // test gives this depth as a negative fraction.
  EXPECT_NEAR(contact.fraction, -0.25f, 0.01f);
  EXPECT_NEAR(contact.normal.y, 1.0f, 0.01f);
  EXPECT_EQ(contact.entity, entity);

  query.start = {0, 1.5f, 0};  // touching
  TraceResult touching;
  EXPECT_FALSE(body->ContactTest(entity, query, touching));
  query.start = {0, 1.25f, 0};
  // The start is back at the penetrating height, so the refusal can come only from the kind.
  query.kind = 4;
  EXPECT_FALSE(body->ContactTest(entity, query, touching));
  query.kind = BaseTrace::kBox;
  query.bounds_min = {-0.5f, -0.5f, -0.5f};
  query.bounds_max = {0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(body->ContactTest(entity, query, touching));
  entity->Delete();
}

// A contact test reads the world like a trace: it waits while a membership change is made.
TEST_F(TraceAgainstTest, AContactTestTakesAQueryHold) {
  Entity* entity = BoxBody();
  PhysicsComponent* body = static_cast<PhysicsComponent*>(entity->GetPhysics());
  BaseTrace query = Line(0x1);
  query.kind = BaseTrace::kSphere;
  query.radius = 0.5f;
  query.start = {0, 1.25f, 0};
  std::atomic<bool> tested{false};
  // Held before the thread starts, so the contact test cannot get its hold before the flag is
  // checked.
  world_.physics.GetLock().Lock();
  std::thread tester([&] {
    TraceResult contact;
    EXPECT_TRUE(body->ContactTest(entity, query, contact));
    tested = true;
  });
  // Gives a contact test that does not wait the time to finish and set the flag; a thread that
  // starts late leaves it false as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(tested.load());
  // Has to come before the join, since the thread ends only after its contact test has got
  // through.
  world_.physics.GetLock().Unlock();
  tester.join();
  EXPECT_TRUE(tested.load());
  entity->Delete();
}

}  // namespace
}  // namespace tsr
