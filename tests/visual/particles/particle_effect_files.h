#pragma once
// Effect files for the particle tests: read from text or bytes through the effect classes,
// written back in either form, and the effect fixtures under tests/data/particles.

#include <gtest/gtest.h>

#include <string>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/container_output_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/containers/base_container.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "system/io/stream.h"
#include "system/memory/memory_buffer.h"
#include "visual/particles/particle_definition_classes.h"
#include "visual/particles/particle_effect.h"

namespace tsr::test {

// The container an effect file reads into (upgrade included); null when it does not read.
inline RefPtr<BaseContainer> ReadEffectContainer(const std::string& bytes) {
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  CBufferInputStream stream(bytes.data(), bytes.size());
  RefPtr<BaseContainer> root;
  LoadContainer(&adapter, root, ResourceName(), &stream, &GetParticleDefinitionClasses(), nullptr);
  return adapter.Succeeded() ? root : nullptr;
}

inline std::string WriteEffectContainer(const BaseContainer& effect, bool binary) {
  MemoryBuffer buffer;
  CMemoryOutputStream stream(buffer);
  {
    ContainerSerializeOutputAdapter adapter(&stream, ResourceName(), nullptr, binary);
    EXPECT_TRUE(adapter.WriteContainer(&effect));
  }
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// A counted effect read from the bytes of an effect file.
inline RefPtr<ParticleEffect> LoadEffect(const std::string& bytes, bool* loaded = nullptr) {
  RefPtr<ParticleEffect> effect(new ParticleEffect());
  CBufferInputStream stream(bytes.data(), bytes.size());
  const bool ok = effect->LoadFromStream(stream, 0);
  if (loaded != nullptr) *loaded = ok;
  return effect;
}

inline std::string EffectFixture(const std::string& name) {
  return ReadFile(TestDataDir() + "/particles/" + name);
}

}  // namespace tsr::test
