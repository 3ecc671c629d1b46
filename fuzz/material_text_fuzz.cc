// Arbitrary bytes as a material file: read as container text into a material source (texture
// values included), then loaded into a runtime material that is used, packed and asked for its
// frames; input with the binary magic goes to the binary reader. Bounded: the readers consume
// a token per step, texture values keep at most kMaxMaterialTextureNames names, and a material
// holds one cell per declared parameter.

#include <cstddef>
#include <cstdint>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/class_registry.h"
#include "reflection/variables/variable_decl.h"
#include "system/io/stream.h"
#include "system/log/log.h"
#include "visual/materials/material.h"
#include "visual/materials/material_class.h"
#include "visual/materials/material_layer_class.h"
#include "visual/materials/material_source.h"
#include "visual/materials/recording_material_renderer.h"

namespace {

uint32_t Declare(tsr::BaseClass& cls, tsr::VariableType type, const char* name,
                 tsr::BaseClass* object_class = nullptr, uint16_t texture_word = 0) {
  tsr::VariableDecl decl;
  decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  decl.object_class = object_class;
  decl.tag = texture_word;
  return cls.RegisterVariable(decl);
}

struct World {
  World() {
    tsr::SetLogMinimumLevel(tsr::FATAL + 1);
    Declare(layer, tsr::VariableType::kScalar, "weight");
    Declare(layer, tsr::VariableType::kInteger, "a");
    Declare(layer, tsr::VariableType::kInteger, "b");
    Declare(material, tsr::VariableType::kTexture, "albedo", nullptr, 1);
    Declare(material, tsr::VariableType::kTexture, "normal", nullptr, 0x2002);
    Declare(material, tsr::VariableType::kScalar, "roughness");
    Declare(material, tsr::VariableType::kColor, "tint");
    Declare(material, tsr::VariableType::kString, "label");
    Declare(material, tsr::VariableType::kResourceName, "detail");
    Declare(material, tsr::VariableType::kObjectArray, "layers", &layer);
    registry.AddClass(&material);
    registry.AddClass(&layer);
  }

  tsr::MaterialLayerClass layer{"Layer", nullptr, 3, 0};
  tsr::MaterialClass material{"Material", nullptr};
  tsr::ClassRegistry registry;
  tsr::RecordingMaterialRenderer renderer;
};

World& GetWorld() {
  static World world;
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  GetWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = GetWorld();
  tsr::ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  tsr::CBufferInputStream stream(data, size);
  tsr::RefPtr<tsr::BaseContainer> root;
  tsr::LoadContainer(&adapter, root, tsr::ResourceName(), &stream, &world.registry, nullptr);
  const auto* source = tsr::ItemCast<tsr::MaterialSource>(root.Get());
  if (source == nullptr || source->GetClass() != &world.material) return 0;
  tsr::RefPtr<tsr::Material> material(
      new tsr::Material(&world.renderer, &world.material, tsr::ResourceName()));
  material->LoadFromSource(*source);
  material->AddUse();
  for (uint32_t i = 0; i < material->GetParamCount(); ++i) {
    material->GetTextureEntry(i, nullptr, -1, 0.0);
    material->GetResourceNameParam(i);
  }
  material->ReleaseUse();
  return 0;
}
