// The entity update pass against Eigen recomputing the same dirty subtrees.
// A forest of 10^5 entities in trees of depth 1 to 8; each frame 10% of the
// entities are dirtied (with their subtrees and ancestors, as the entities
// mark them) and the dirty parts are recomputed top-down. Eigen composes the
// same local transforms as Affine3f products; the entities also keep their
// bounds and flags as they go.

#include <benchmark/benchmark.h>
#include <Eigen/Geometry>

#include <cmath>
#include <random>
#include <vector>

#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entities/transform_store.h"

namespace {

constexpr int kEntities = 100000;
constexpr int kMaxDepth = 8;

struct Forest {
  std::vector<int> parent;
  std::vector<std::vector<int>> children;
  std::vector<int> roots;
  std::vector<Eigen::Affine3f> local;
};

// Trees whose depth runs from 1 to 8, children chosen among the nodes above.
Forest MakeForest() {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Forest f;
  f.parent.reserve(kEntities);
  f.children.resize(kEntities);
  std::vector<int> depth;
  int tree_depth = 1;
  int tree_start = 0;
  for (int i = 0; i < kEntities; ++i) {
    Eigen::Affine3f t = Eigen::Affine3f::Identity();
    t.translate(Eigen::Vector3f(u(gen), u(gen), u(gen)) * 4.0f);
    t.rotate(Eigen::AngleAxisf(u(gen) * 3.0f, Eigen::Vector3f(u(gen), u(gen), 1.0f).normalized()));
    f.local.push_back(t);
    // A new tree every 40 entities, its depth cycling through 1 to 8.
    if (i % 40 == 0) {
      tree_start = i;
      tree_depth = 1 + (i / 40) % kMaxDepth;
      f.parent.push_back(-1);
      depth.push_back(1);
      f.roots.push_back(i);
      continue;
    }
    // Depth-1 trees are single roots; deeper ones hang new entities under a
    // random earlier one, moved up while it is as deep as the tree may go.
    int p = -1;
    if (tree_depth > 1) {
      p = tree_start + static_cast<int>(gen() % (i - tree_start));
      while (depth[p] >= tree_depth) p = f.parent[p];
    }
    f.parent.push_back(p);
    depth.push_back(p < 0 ? 1 : depth[p] + 1);
    if (p < 0) {
      f.roots.push_back(i);
    } else {
      f.children[p].push_back(i);
    }
  }
  return f;
}

const Forest& GetForest() {
  static const Forest forest = MakeForest();
  return forest;
}

tsr::Matrix34 ToMatrix(const Eigen::Affine3f& a) {
  tsr::Matrix34 m;
  tsr::Vector3* rows[3] = {&m.axes.right, &m.axes.up, &m.axes.forward};
  for (int c = 0; c < 3; ++c) *rows[c] = {a.linear()(0, c), a.linear()(1, c), a.linear()(2, c)};
  m.position = {a.translation().x(), a.translation().y(), a.translation().z()};
  return m;
}

std::vector<std::vector<int>> MakeDirtySets(int frames) {
  std::mt19937 gen(5);
  std::vector<std::vector<int>> sets(frames);
  for (auto& set : sets) {
    for (int i = 0; i < kEntities / 10; ++i) set.push_back(static_cast<int>(gen() % kEntities));
  }
  return sets;
}

constexpr int kFrames = 16;

// The world transforms Eigen composes top-down (parents come before their
// children in the forest).
std::vector<Eigen::Affine3f> EigenWorlds(const Forest& f) {
  std::vector<Eigen::Affine3f> world(kEntities);
  for (int i = 0; i < kEntities; ++i) {
    world[i] = f.parent[i] < 0 ? f.local[i] : world[f.parent[i]] * f.local[i];
  }
  return world;
}

// The entities must hold what Eigen computes, up to rounding: they compose
// relative to the root's origin and add it at the end.
bool SameWorlds(const std::vector<tsr::Entity*>& entities,
                const std::vector<Eigen::Affine3f>& expected) {
  for (int i = 0; i < kEntities; ++i) {
    const tsr::Matrix34 want = ToMatrix(expected[i]);
    const float* a = &entities[i]->GetWorldTransform().matrix.axes.right.x;
    const float* b = &want.axes.right.x;
    for (int k = 0; k < 12; ++k) {
      if (std::fabs(a[k] - b[k]) > 1e-3f * (1.0f + std::fabs(b[k]))) return false;
    }
  }
  return true;
}

struct EigenNode {
  Eigen::Affine3f world;
  bool dirty = false;
};

void MarkSubtree(const Forest& f, std::vector<EigenNode>& nodes, int i) {
  for (int c : f.children[i]) {
    nodes[c].dirty = true;
    MarkSubtree(f, nodes, c);
  }
}

void Recompute(const Forest& f, std::vector<EigenNode>& nodes, int i) {
  for (int c : f.children[i]) {
    if (!nodes[c].dirty) continue;
    nodes[c].world = nodes[i].world * f.local[c];
    Recompute(f, nodes, c);
  }
  nodes[i].dirty = false;
}

// Marks the dirty entities with their subtrees and ancestors.
void MarkDirty(const Forest& f, std::vector<EigenNode>& nodes, const std::vector<int>& dirty) {
  for (int i : dirty) {
    nodes[i].dirty = true;
    MarkSubtree(f, nodes, i);
    for (int a = f.parent[i]; a >= 0 && !nodes[a].dirty; a = f.parent[a]) nodes[a].dirty = true;
  }
}

// One frame: mark, then recompute the dirty parts from the roots.
void EigenFrame(const Forest& f, std::vector<EigenNode>& nodes, const std::vector<int>& dirty) {
  MarkDirty(f, nodes, dirty);
  for (int r : f.roots) {
    if (nodes[r].dirty) Recompute(f, nodes, r);
  }
}

// How many entities one frame's marks make dirty: both sides recompute
// the same subtrees, so both report the same count.
int CountDirty(const std::vector<EigenNode>& nodes) {
  int count = 0;
  for (const EigenNode& node : nodes) count += node.dirty ? 1 : 0;
  return count;
}

void BM_EntityUpdatePass(benchmark::State& state) {
  const Forest& f = GetForest();
  std::vector<tsr::Entity*> entities(kEntities);
  for (int i = 0; i < kEntities; ++i) entities[i] = new tsr::Entity();
  for (int i = 0; i < kEntities; ++i) {
    tsr::EntityTransform local = tsr::EntityTransform::Identity();
    local.matrix = ToMatrix(f.local[i]);
    if (f.parent[i] < 0) {
      entities[i]->SetWorldTransform(local, false);
    } else {
      entities[f.parent[i]]->AddChild(entities[i], -1, true, &local, false);
    }
  }
  for (int r : f.roots) entities[r]->Update();
  const auto dirty = MakeDirtySets(kFrames);
  const std::vector<Eigen::Affine3f> expected = EigenWorlds(f);
  bool same = SameWorlds(entities, expected);
  // One dirty frame must mark the entities the Eigen side marks, recompute
  // the same values and leave nothing dirty.
  for (int i : dirty[0]) entities[i]->MarkTransformDirty(0, true);
  std::vector<EigenNode> marks(kEntities);
  MarkDirty(f, marks, dirty[0]);
  for (int i = 0; i < kEntities; ++i) {
    same =
        same && marks[i].dirty == ((entities[i]->GetFlags() & tsr::Entity::TRANSFORM_DIRTY) != 0);
  }
  state.counters["dirty"] = CountDirty(marks);
  for (int r : f.roots) {
    if (entities[r]->GetFlags() & tsr::Entity::TRANSFORM_DIRTY) entities[r]->Update();
  }
  for (tsr::Entity* e : entities)
    same = same && (e->GetFlags() & tsr::Entity::TRANSFORM_DIRTY) == 0;
  if (!same || !SameWorlds(entities, expected)) {
    state.SkipWithError("wrong dirty marks or world transforms");
  }
  int frame = 1;
  for (auto _ : state) {
    for (int i : dirty[frame]) entities[i]->MarkTransformDirty(0, true);
    for (int r : f.roots) {
      if (entities[r]->GetFlags() & tsr::Entity::TRANSFORM_DIRTY) entities[r]->Update();
    }
    frame = (frame + 1) % kFrames;
  }
  benchmark::DoNotOptimize(entities[kEntities - 1]->GetWorldTransform());
  for (tsr::Entity* e : entities) e->Delete();
}
BENCHMARK(BM_EntityUpdatePass)->Unit(benchmark::kMillisecond);

// The same frames on the compact transform store alone: what the pass costs
// once it reads the store instead of the entities.
void BM_TransformStorePass(benchmark::State& state) {
  const Forest& f = GetForest();
  tsr::TransformStore store;
  std::vector<tsr::TransformStore::Slot> slots(kEntities);
  for (int i = 0; i < kEntities; ++i) {
    slots[i] = store.Allocate(nullptr);
    tsr::EntityTransform local = tsr::EntityTransform::Identity();
    local.matrix = ToMatrix(f.local[i]);
    if (f.parent[i] < 0) {
      store.World(slots[i]) = local;
    } else {
      store.SetParent(slots[i], slots[f.parent[i]]);
      store.SetAutoTransform(slots[i], true);
      store.Local(slots[i]) = local;
    }
  }
  store.Reorder();
  auto sweep_roots = [&] {
    for (int r : f.roots) {
      if (store.IsDirty(slots[r])) store.Sweep(slots[r], [](tsr::TransformStore::Slot) {});
    }
  };
  sweep_roots();
  const auto dirty = MakeDirtySets(kFrames);
  std::vector<EigenNode> marks(kEntities);
  MarkDirty(f, marks, dirty[0]);
  for (int i : dirty[0]) store.MarkDirty(slots[i], true);
  bool same = true;
  for (int i = 0; i < kEntities; ++i) same = same && marks[i].dirty == store.IsDirty(slots[i]);
  state.counters["dirty"] = CountDirty(marks);
  sweep_roots();
  const std::vector<Eigen::Affine3f> expected = EigenWorlds(f);
  for (int i = 0; i < kEntities && same; ++i) {
    const tsr::Matrix34 want = ToMatrix(expected[i]);
    const float* a = &store.World(slots[i]).matrix.axes.right.x;
    const float* b = &want.axes.right.x;
    for (int k = 0; k < 12; ++k)
      same = same && std::fabs(a[k] - b[k]) <= 1e-3f * (1.0f + std::fabs(b[k]));
  }
  if (!same) state.SkipWithError("wrong dirty marks or world transforms");
  int frame = 1;
  for (auto _ : state) {
    for (int i : dirty[frame]) store.MarkDirty(slots[i], true);
    sweep_roots();
    frame = (frame + 1) % kFrames;
  }
  benchmark::DoNotOptimize(store.World(slots[kEntities - 1]));
}
BENCHMARK(BM_TransformStorePass)->Unit(benchmark::kMillisecond);

void BM_EigenDirtySubtrees(benchmark::State& state) {
  const Forest& f = GetForest();
  std::vector<EigenNode> nodes(kEntities);
  const std::vector<Eigen::Affine3f> expected = EigenWorlds(f);
  for (int i = 0; i < kEntities; ++i) nodes[i].world = expected[i];
  const auto dirty = MakeDirtySets(kFrames);
  // As on the entity side: one dirty frame before timing must recompute the
  // same values and leave nothing dirty.
  MarkDirty(f, nodes, dirty[0]);
  state.counters["dirty"] = CountDirty(nodes);
  EigenFrame(f, nodes, dirty[0]);
  for (int i = 0; i < kEntities; ++i) {
    if (nodes[i].dirty || !nodes[i].world.isApprox(expected[i], 1e-5f)) {
      state.SkipWithError("wrong world transforms");
      break;
    }
  }
  int frame = 1;
  for (auto _ : state) {
    EigenFrame(f, nodes, dirty[frame]);
    frame = (frame + 1) % kFrames;
  }
  benchmark::DoNotOptimize(nodes.back().world);
}
BENCHMARK(BM_EigenDirtySubtrees)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
