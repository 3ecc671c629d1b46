// World transforms after the update pass and after each setter, against Eigen
// composing the same trees of affine transforms.
#include <gtest/gtest.h>
#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "entity_runtime/components/entity_hierarchy_component.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/transform_in_ancestor.h"
#include "entity_runtime/entity_test_support.h"

namespace tsr {
namespace {

// Rows of our axes are the images of the unit vectors: Eigen's columns.
Eigen::Affine3f ToEigen(const Matrix34& m) {
  Eigen::Affine3f a = Eigen::Affine3f::Identity();
  const Vector3* rows[3] = {&m.axes.right, &m.axes.up, &m.axes.forward};
  for (int c = 0; c < 3; ++c) a.linear().col(c) << rows[c]->x, rows[c]->y, rows[c]->z;
  a.translation() << m.position.x, m.position.y, m.position.z;
  return a;
}

Matrix34 FromEigen(const Eigen::Affine3f& a) {
  Matrix34 m;
  Vector3* rows[3] = {&m.axes.right, &m.axes.up, &m.axes.forward};
  for (int c = 0; c < 3; ++c) *rows[c] = {a.linear()(0, c), a.linear()(1, c), a.linear()(2, c)};
  m.position = {a.translation().x(), a.translation().y(), a.translation().z()};
  return m;
}

// A uniformly scaled rotation with a translation; the scale is kept apart.
struct RandomPlacement {
  Eigen::Affine3f transform;
  float scale;
};

class TreeModel {
 public:
  explicit TreeModel(uint32_t seed) : rng_(seed) {
    for (uint32_t p = 1; p <= 3; ++p) {
      pivot_object_->pivots[p] = FromEigen(Random(false).transform);
    }
  }
  ~TreeModel() {
    for (Node& node : nodes_) node.entity->Delete();
  }

  RandomPlacement Random(bool scaled) {
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    RandomPlacement out;
    out.scale = scaled ? scale(rng_) : 1.0f;
    out.transform = Eigen::Affine3f::Identity();
    out.transform.translate(Eigen::Vector3f(offset(rng_), offset(rng_), offset(rng_)));
    out.transform.rotate(Eigen::AngleAxisf(angle(rng_), Eigen::Vector3f::UnitY()));
    out.transform.rotate(Eigen::AngleAxisf(angle(rng_), Eigen::Vector3f::UnitX()));
    out.transform.scale(out.scale);
    return out;
  }

  static EntityTransform Record(const RandomPlacement& p) {
    EntityTransform t;
    t.matrix = FromEigen(p.transform);
    t.scale = p.scale;
    t.second_scale = -1.0f;
    return t;
  }

  // Random trees up to depth 8; every third parent shows the pivot object.
  void Build(uint32_t count) {
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    for (uint32_t i = 0; i < count; ++i) {
      Node node;
      node.entity = new Entity();
      node.entity->SetID(i);
      std::vector<int> parents;
      for (int j = 0; j < static_cast<int>(nodes_.size()); ++j) {
        if (Depth(j) < 8) parents.push_back(j);
      }
      if (!parents.empty() && pick(rng_) % 5 != 0) {
        node.parent = parents[pick(rng_) % parents.size()];
        Entity* parent = nodes_[node.parent].entity;
        if (parent->GetVisualComponent() == nullptr && node.parent % 3 == 0) {
          parent->SetVObject(pivot_object_.Get(), nullptr, 0);
        }
        node.pivot = parent->GetVisualComponent() != nullptr ? 1 + pick(rng_) % 3 : -1;
        const RandomPlacement local = Random(true);
        node.local = local.transform;
        const EntityTransform record = Record(local);
        EXPECT_TRUE(parent->AddChild(node.entity, node.pivot, true, &record, false));
      } else {
        const RandomPlacement world = Random(true);
        node.root_world = world.transform;
        node.entity->SetWorldTransform(Record(world), false);
      }
      nodes_.push_back(node);
    }
  }

  int Depth(int i) const { return nodes_[i].parent < 0 ? 1 : 1 + Depth(nodes_[i].parent); }

  Eigen::Affine3f Pivot(int i) const {
    const Node& n = nodes_[i];
    if (n.pivot < 0) return Eigen::Affine3f::Identity();
    return ToEigen(pivot_object_->pivots.at(static_cast<uint32_t>(n.pivot)));
  }
  Eigen::Affine3f Frame(int i) const { return World(nodes_[i].parent) * Pivot(i); }
  Eigen::Affine3f World(int i) const {
    const Node& n = nodes_[i];
    return n.parent < 0 ? n.root_world : Frame(i) * n.local;
  }

  void UpdateAll() {
    for (Node& node : nodes_) {
      if (node.parent < 0) node.entity->Update();
    }
  }

  // Every entity's world transform within a tolerance relative to its size.
  void Check(const char* what) const {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const Eigen::Matrix<float, 3, 4> expected = World(static_cast<int>(i)).matrix().topRows(3);
      const Eigen::Matrix<float, 3, 4> actual =
          ToEigen(nodes_[i].entity->GetWorldTransform().matrix).matrix().topRows(3);
      const float tolerance = 2e-4f * (1.0f + expected.cwiseAbs().maxCoeff());
      ASSERT_LE((expected - actual).cwiseAbs().maxCoeff(), tolerance)
          << what << ": entity " << i << " at depth " << Depth(static_cast<int>(i));
      EXPECT_EQ(nodes_[i].entity->GetFlags() & Entity::TRANSFORM_DIRTY, 0u) << what;
    }
  }

  struct Node {
    Entity* entity = nullptr;
    int parent = -1;
    int pivot = -1;
    Eigen::Affine3f local = Eigen::Affine3f::Identity();
    Eigen::Affine3f root_world = Eigen::Affine3f::Identity();
  };
  std::vector<Node> nodes_;
  std::mt19937 rng_;
  RefPtr<test::PivotVObject> pivot_object_{new test::PivotVObject()};
};

TEST(EntityTransformTest, UpdatePassMatchesEigenOnRandomPivotedTrees) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    TreeModel model(seed);
    model.Build(60);
    model.UpdateAll();
    model.Check("update");
  }
}

TEST(EntityTransformTest, SettersMatchEigenAfterTheNextUpdate) {
  TreeModel model(7);
  model.Build(60);
  model.UpdateAll();
  std::uniform_int_distribution<int> pick(0, 59);
  for (int step = 0; step < 80; ++step) {
    const int i = pick(model.rng_);
    TreeModel::Node& node = model.nodes_[i];
    Entity* e = node.entity;
    const bool attached = node.parent >= 0;
    switch (step % 5) {
      case 0: {  // a world transform, taken into the local one of children
        const RandomPlacement world = model.Random(false);
        e->SetWorldTransform(TreeModel::Record(world), true);
        if (attached) {
          node.local = model.Frame(i).inverse() * world.transform;
        } else {
          node.root_world = world.transform;
        }
        break;
      }
      case 1: {  // an origin
        const Vector3 p{static_cast<float>(step), -2.0f, 0.5f};
        e->SetOrigin(p);
        Eigen::Affine3f world = model.World(i);
        world.translation() << p.x, p.y, p.z;
        if (attached) {
          node.local.translation() = (model.Frame(i).inverse() * world).translation();
        } else {
          node.root_world = world;
        }
        break;
      }
      case 2: {  // angles, in the local transform of children
        Matrix33 axes;
        const float scale =
            attached ? e->GetHierarchy()->LocalTransform().scale : e->GetWorldTransform().scale;
        axes.FromAnglesScaled(0.3f * step, 0.2f, -0.1f, scale);
        e->SetAngles(0.3f * step, 0.2f, -0.1f);
        Matrix34 m = FromEigen(attached ? node.local : node.root_world);
        m.axes = axes;
        (attached ? node.local : node.root_world) = ToEigen(m);
        break;
      }
      case 3:  // a scale, on roots (children recompute theirs from the local one)
        if (!attached) {
          const float old_scale = e->GetWorldTransform().scale;
          const float scale = 0.75f + 0.01f * step;
          e->SetScale(scale);
          node.root_world.linear() *= scale / old_scale;
        }
        break;
      case 4:  // detach: the child lands at its former local transform
        if (attached) {
          const bool keep = step % 2 == 0;
          const Eigen::Affine3f world = model.World(i);
          ASSERT_TRUE(model.nodes_[node.parent].entity->RemoveChild(e, keep));
          node.root_world = keep ? world : node.local;
          node.parent = -1;
          node.pivot = -1;
        }
        break;
    }
    model.UpdateAll();
    model.Check("setter");
  }
}

// The chain from an entity up to an ancestor (or to its root) rebased on a
// point: the world axes of the entity, its origin moved by the ancestor's
// origin against the given position, or by the offset.
TEST(EntityTransformTest, TransformInAncestorRebasesTheWorldTransform) {
  const Vector3 offset{3.0f, -1.0f, 2.0f};
  const Vector3 position{0.5f, 0.25f, -4.0f};
  const auto expect_near = [](const Eigen::Affine3f& expected, const Matrix34& actual,
                              const std::string& what) {
    const Eigen::Matrix<float, 3, 4> e = expected.matrix().topRows(3);
    const Eigen::Matrix<float, 3, 4> a = ToEigen(actual).matrix().topRows(3);
    EXPECT_LE((e - a).cwiseAbs().maxCoeff(), 2e-4f * (1.0f + e.cwiseAbs().maxCoeff())) << what;
  };
  TreeModel model(11);
  model.Build(40);
  const Eigen::Vector3f o(offset.x, offset.y, offset.z);
  const Eigen::Vector3f p(position.x, position.y, position.z);
  // Up to the root the roots' world transforms suffice: no update pass yet.
  for (size_t i = 0; i < model.nodes_.size(); ++i) {
    Matrix34 out;
    ComputeTransformInAncestor(model.nodes_[i].entity, out, offset, nullptr, position);
    Eigen::Affine3f expected = model.World(static_cast<int>(i));
    expected.translation() -= o;
    expect_near(expected, out, "to the root, entity " + std::to_string(i));
  }
  // Up to each ancestor, the entity itself included, the ancestor's world transform counts.
  model.UpdateAll();
  for (size_t i = 0; i < model.nodes_.size(); ++i) {
    for (int a = static_cast<int>(i); a >= 0; a = model.nodes_[a].parent) {
      Matrix34 out;
      ComputeTransformInAncestor(model.nodes_[i].entity, out, offset, model.nodes_[a].entity,
                                 position);
      Eigen::Affine3f expected = model.World(static_cast<int>(i));
      expected.translation() += p - model.World(a).translation();
      expect_near(expected, out, "entity " + std::to_string(i) + " in " + std::to_string(a));
    }
  }
  // A child that does not follow its parent ends the chain: its own world
  // transform starts it, the offset applies and the ancestor is never met.
  Entity* root = new Entity();
  Entity* loose = new Entity();
  Entity* leaf = new Entity();
  root->SetWorldTransform(TreeModel::Record(model.Random(true)), false);
  loose->SetWorldTransform(TreeModel::Record(model.Random(true)), false);
  const RandomPlacement local = model.Random(true);
  const EntityTransform local_record = TreeModel::Record(local);
  ASSERT_TRUE(root->AddChild(loose, -1, false, nullptr, false));
  ASSERT_TRUE(loose->AddChild(leaf, -1, true, &local_record, false));
  Matrix34 out;
  ComputeTransformInAncestor(leaf, out, offset, root, position);
  Eigen::Affine3f expected = ToEigen(loose->GetWorldTransform().matrix) * local.transform;
  expected.translation() -= o;
  expect_near(expected, out, "below a loose child");
  for (Entity* e : {leaf, loose, root}) e->Delete();
}

TEST(EntityTransformTest, ScaleFlagsAndRefusedScales) {
  Entity* e = new Entity();
  e->SetScale(2.0f);
  EXPECT_TRUE(e->GetFlags() & Entity::SCALED);
  EXPECT_FLOAT_EQ(e->GetWorldTransform().matrix.axes.up.y, 2.0f);
  // Scales that are not above 0 or not finite would zero or poison the axes.
  for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
    e->SetScale(bad);
    EXPECT_FLOAT_EQ(e->GetWorldTransform().scale, 2.0f) << bad;
  }
  e->SetScale(1.0f);
  EXPECT_FALSE(e->GetFlags() & Entity::SCALED);
  EXPECT_FLOAT_EQ(e->GetWorldTransform().matrix.axes.up.y, 1.0f);

  // The same origin is no change; the same angles on a root are no change
  // either but answer true.
  const Vector3 origin = *e->GetOriginPtr();
  EXPECT_FALSE(e->SetOrigin(origin));
  e->ClearFlags(Entity::TRANSFORM_CHANGED, false);
  EXPECT_TRUE(e->SetAngles(0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(e->GetFlags() & Entity::TRANSFORM_CHANGED);
  e->Delete();
}

TEST(EntityTransformTest, MatrixRecordsTellUnitUniformAndSkewedAxes) {
  Matrix34 m;
  m.SetIdentity();
  bool unit = false;
  EntityTransform t = EntityTransform::FromMatrixChecked(m, &unit);
  EXPECT_TRUE(unit);
  EXPECT_EQ(t.scale, 1.0f);
  m.axes.Scale(3.0f);
  t = EntityTransform::FromMatrixChecked(m, &unit);
  EXPECT_FALSE(unit);
  EXPECT_NEAR(t.scale, 3.0f, 1e-4f);
  EXPECT_EQ(t.second_scale, -1.0f);
  m.axes.up = {0.0f, 1.0f, 0.0f};  // not uniform
  t = EntityTransform::FromMatrixChecked(m, &unit);
  EXPECT_NEAR(t.scale, std::sqrt((9.0f + 1.0f + 9.0f) / 3.0f), 1e-4f);
  EXPECT_NEAR(t.second_scale, 3.0f, 1e-4f);
}

// The pass composes and compares records many thousand times a frame; both
// must give exactly what the plain matrix product and float equality give.
TEST(EntityTransformTest, ComposingAndComparingRecordsIsExact) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  auto random_record = [&] {
    EntityTransform t;
    float* f = &t.matrix.axes.right.x;
    for (int i = 0; i < 12; ++i) f[i] = u(gen);
    t.scale = 1.0f;
    t.second_scale = -1.0f;
    return t;
  };
  for (int i = 0; i < 200; ++i) {
    const EntityTransform a = random_record();
    const EntityTransform b = random_record();
    Matrix34 want;
    Matrix34::Multiply(want, a.matrix, b.matrix);
    const EntityTransform got = EntityTransform::Multiply(a, b);
    ASSERT_EQ(std::memcmp(&got.matrix, &want, sizeof(want)), 0) << i;
  }

  // Each of the fourteen values decides alone; -0 equals +0, NaN never equals.
  const EntityTransform base = random_record();
  for (int i = 0; i < 14; ++i) {
    EntityTransform target = base;
    EntityTransform source = base;
    float* value = &source.matrix.axes.right.x + i;
    *value += 1.0f;
    EXPECT_FALSE(EntityTransform::AssignIfChanged(target, source)) << i;
    EXPECT_EQ(std::memcmp(&target, &source, sizeof(target)), 0) << i;
    EXPECT_TRUE(EntityTransform::AssignIfChanged(target, source)) << i;

    *value = -0.0f;
    (&target.matrix.axes.right.x)[i] = 0.0f;
    EXPECT_TRUE(EntityTransform::AssignIfChanged(target, source)) << i;
    EXPECT_FALSE(std::signbit((&target.matrix.axes.right.x)[i])) << "nothing written " << i;

    *value = NAN;
    (&target.matrix.axes.right.x)[i] = NAN;
    EXPECT_FALSE(EntityTransform::AssignIfChanged(target, source)) << i;
  }
}

}  // namespace
}  // namespace tsr
