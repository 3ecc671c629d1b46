#pragma once
// What both reader fuzz targets read against: the test classes, a stored
// ancestor that files may name, and an engine name table that gives GUID-only
// references their stored names back. Made once, before the first input.

#include "formats/reader_test_support.h"
#include "system/log/log.h"

namespace tsr::reader_testing {

struct FuzzWorld {
  FuzzWorld() {
    // Reader messages are expected on every input; printing them would slow
    // the run down to a crawl.
    SetLogMinimumLevel(FATAL + 1);
    base = world.thing.CreateContainer(names.table.names[0]);
    auto& ids = Set<VariableType::kIntegerArray>(base.Get(), kIds);
    ids.Push(1);
    ids.Push(2);
    auto& parts = Set<VariableType::kObjectArray>(base.Get(), kParts);
    parts.Push(RefPtr<SharedItem>(world.thing.CreateContainer(MakeName(0, "a")).Get()));
    parts.Push(RefPtr<SharedItem>(world.thing.CreateContainer(MakeName(0, "b")).Get()));
    world.thing.ancestors->push_back(base);
  }

  ScopedNameTable names{{MakeName(0xAB, "base.et"), MakeName(0xCD, "mesh/x.et")}};
  ThingWorld world;
  RefPtr<BaseContainer> base;
};

// Destroyed at exit before the engine's allocators it took its blocks from.
inline FuzzWorld& GetFuzzWorld() {
  static FuzzWorld world;
  return world;
}

using ContainerReader = bool (*)(ContainerSerializeInputAdapter*, CInputStream*,
                                 RefPtr<BaseContainer>*, const ResourceName&);

// One read of `data` by `reader`; everything it made is released afterwards.
inline void FuzzRead(ContainerReader reader, const uint8_t* data, size_t size) {
  FuzzWorld& fuzz = GetFuzzWorld();
  fuzz.world.thing.loaded->clear();
  RecordingAdapter adapter;
  adapter.SetClassResolver(&fuzz.world.registry);
  CBufferInputStream stream(data, size);
  RefPtr<BaseContainer> root;
  reader(&adapter, &stream, &root, ResourceName());
}

}  // namespace tsr::reader_testing
