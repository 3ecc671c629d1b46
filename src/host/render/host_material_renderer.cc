/*
 * Supplies materials and textures to a renderer that paints flat colours. The constructor builds
 * one material class per table row, and material files are read against those classes. Materials
 * and textures are cached by path under the manager lock, and a registered material takes the
 * place of a file. Whatever a material holds is reduced by GetDrawColor to a single ARGB value,
 * which is why each texture gets an average colour when it loads. Opaque magenta marks a material
 * or image that has no colour to give.
 */
#include "host/render/host_material_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/render/software_texture.h"
#include "reflection/variables/variable_decl.h"
#include "system/io/file_system.h"
#include "visual/materials/material.h"
#include "visual/materials/material_source.h"
#include "visual/objects/light_source_visualization_object.h"
#include "visual/world/water_body.h"
#include "widgets/manager/container_file.h"

namespace tsr {
namespace {

// Every host material draws in the first pass and casts shadows: the host has one technique.
constexpr uint32_t kHostPass = 0;
constexpr uint32_t kHostDrawFlags = 0x1;  // casts shadow

// Both the file path and the default path end here, so a material made either way has the same
// pass and flags.
void PrepareForDrawing(Material& material) {
  material.SetTechniquePass(true, kHostPass);
  material.SetDrawFlags(kHostDrawFlags, 0);
}

const HostMaterialClassRow kClassRows[] = {
    {"ColorMaterial", true, false, false, false, false},
    {"TextureMaterial", false, true, false, false, false},
    {"TwoSidedMaterial", true, false, true, false, false},
    {"LightSourceMaterial", false, false, false, true, false},
    {"WaterMaterial", true, false, false, false, true},
};

// Stops the build if the class's own hash and the constant the gizmo drawing searches by ever
// differ.
static_assert(LightSourceMaterialClass::kClassHash == kLightSourceMaterialClassHash);

// Default textures by slot: flat colours a person can tell apart.
constexpr uint32_t kDefaultColors[kDefaultTextureSlotCount] = {0xFFC0C0C0, 0xFF808080, 0xFF8080FF,
                                                               0xFF000000, 0xFFC0C0C0, 0xFF404040,
                                                               0xFFFFFFFF, 0xFF808080, 0xFF202020};

void Declare(MaterialClass& material_class, VariableType type, const char* name) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  material_class.RegisterVariable(decl);
}

// The average of an image, so a texture has one colour to draw flat surfaces with.
uint32_t AverageColor(const SoftwareTexture& image) {
  // The product is widened first so that a large image does not overflow 32 bits. An image without
  // pixels must leave before the divisions below.
  const uint64_t count = uint64_t{image.GetWidth()} * image.GetHeight();
  if (count == 0) return 0xFFFF00FF;
  uint64_t sums[4] = {};
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t p = image.GetPixels()[i];
    // Each byte is summed on its own, alpha included, so the channel order does not matter here.
    // The division rounds down: bytes 255 and 0 average to 127.
    for (int c = 0; c < 4; ++c) sums[c] += (p >> (8 * c)) & 0xFF;
  }
  uint32_t color = 0;
  for (int c = 0; c < 4; ++c) color |= static_cast<uint32_t>(sums[c] / count) << (8 * c);
  return color;
}

// NaN and both infinities become 0 before the clamp, since converting a NaN to an integer is
// undefined. Adding 0.5 rounds to nearest, so 0.5 gives 128.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

HostMaterialRenderer::HostMaterialRenderer(const Renderer& device) : device_(device) {
  // classes_ owns the classes while the registry is handed plain pointers. classes_ is declared
  // before material_classes_ and materials_, so it is destroyed after both of them.
  for (const HostMaterialClassRow& row : kClassRows) {
    auto material_class = row.light_source ? std::make_unique<LightSourceMaterialClass>(row.name)
                                           : std::make_unique<MaterialClass>(row.name, nullptr);
    if (row.has_color) Declare(*material_class, VariableType::kColor, "Color");
    if (row.has_texture) Declare(*material_class, VariableType::kTexture, "Albedo");
    if (row.two_sided) Declare(*material_class, VariableType::kBoolean, "TwoSided");
    if (row.water) {
      Declare(*material_class, VariableType::kResourceName, "UnderwaterMaterial");
      // The index passed is that of the variable declared just above, so no other Declare may come
      // between the two calls.
      SetWaterMaterialClass(material_class.get(), material_class->GetVariableCount() - 1);
    }
    material_classes_.AddClass(material_class.get());
    classes_.push_back(std::move(material_class));
  }
  for (uint32_t slot = 0; slot < kDefaultTextureSlotCount; ++slot) {
    defaults_[slot] = RefPtr<Texture>(new Texture(ResourceName(), slot, kDefaultColors[slot]));
  }
  fallback_ = RefPtr<Texture>(new Texture(ResourceName(), 0, 0xFFFF00FF));
  const char* names[kSpecialTextureNameCount] = {"$object", "$view0", "$view1", "$view2", "$view3"};
  for (uint32_t i = 0; i < kSpecialTextureNameCount; ++i) {
    ResourceNameFromText(special_names_[i], names[i]);
  }
}

// The water class is a global setting. It is cleared only while it still points at this renderer's
// class, so a class set since by another renderer stays in place.
HostMaterialRenderer::~HostMaterialRenderer() {
  // Water bodies must not test against a class that is gone.
  if (GetWaterMaterialClass() == FindClass("WaterMaterial")) SetWaterMaterialClass(nullptr, 0);
}

RefPtr<Texture> HostMaterialRenderer::GetDefaultTexture(uint32_t slot) {
  // Slots past the table share the generic slot's texture instead of reading outside the array.
  return defaults_[slot < kDefaultTextureSlotCount ? slot : kGenericTextureSlot];
}

const ResourceName& HostMaterialRenderer::GetSpecialName(SpecialTextureName which) const {
  return special_names_[static_cast<uint32_t>(which) % kSpecialTextureNameCount];
}

// The key is ignored and the result is not cached, so each call makes a new material, even for the
// same name.
RefPtr<Material> HostMaterialRenderer::CreateVariant(const ResourceName& name, uint32_t /*key*/) {
  // A variant of a known colour material draws in its colour (decals on skinned meshes draw
  // with a variant); anything else is made bare.
  RefPtr<Material> base;
  if (name) {
    // The lock covers only the lookup. The reference taken in `base` keeps the material alive
    // after the guard is gone, even if Register replaces the entry.
    CriticalSectionGuard guard(GetManagerLock());
    auto found = materials_.find(ResourceName::GetPath(name).c_str());
    if (found != materials_.end()) base = found->second;
  }
  MaterialClass* base_class = base != nullptr ? base->GetClass() : nullptr;
  const uint32_t color =
      base_class != nullptr ? base_class->FindVariable("Color") : MaterialClass::kNotFound;
  if (color == MaterialClass::kNotFound ||
      base_class->GetVariable(color).type != VariableType::kColor) {
    return RefPtr<Material>(new Material(this, nullptr, name));
  }
  // The colour makes a round trip through 8 bits a channel, so it can shift slightly: 0.5 becomes
  // 128 and comes back as about 0.502.
  const uint32_t argb = GetDrawColor(*base);
  RefPtr<MaterialSource> source(new MaterialSource(base_class));
  *source->GetWritableValue<VariableType::kColor>(color) = {
      static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
      static_cast<float>((argb >> 8) & 0xFF) / 255.0f, static_cast<float>(argb & 0xFF) / 255.0f,
      static_cast<float>(argb >> 24) / 255.0f};
  RefPtr<Material> variant = MakeMaterial(base_class->GetName(), *source, name);
  return variant != nullptr ? variant : RefPtr<Material>(new Material(this, nullptr, name));
}

RefPtr<Texture> HostMaterialRenderer::LoadTexture(const ResourceName& name, uint32_t kind) {
  const char* path = name ? ResourceName::GetPath(name).c_str() : "";
  FileSystem* files = GetFileSystem();
  if (files == nullptr || *path == '\0') return nullptr;
  // Held through reading and decoding, so two threads asking for one path do not both load it.
  // Failures are not remembered, and the next call tries the file again.
  CriticalSectionGuard guard(GetManagerLock());
  // The path alone is the key: a later request with another `kind` gets the texture made with the
  // first one.
  auto found = loaded_.find(path);
  if (found != loaded_.end()) return found->second;
  std::unique_ptr<FileSystemFile> file = files->OpenByPath(path, kFileModeRead, 0);
  if (file == nullptr) return nullptr;
  std::vector<uint8_t> bytes(file->Size());
  if (file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
    return nullptr;
  }
  std::shared_ptr<const SoftwareTexture> image = DecodeTextureImage(bytes.data(), bytes.size());
  if (image == nullptr) return nullptr;
  RefPtr<Texture> texture(new Texture(name, kind, AverageColor(*image), image));
  loaded_.emplace(path, texture);
  return texture;
}

RefPtr<Material> HostMaterialRenderer::LoadMaterial(const ResourceName& name) {
  const std::string path = name ? ResourceName::GetPath(name).c_str() : "";
  if (path.empty()) return nullptr;
  {
    // The lock is dropped before the file is read and the material made, because loading takes it
    // again.
    CriticalSectionGuard guard(GetManagerLock());
    auto found = materials_.find(path);
    if (found != materials_.end()) return found->second;
  }
  RefPtr<BaseContainer> root = ReadContainerFile(name, &material_classes_, nullptr, "material ");
  const auto* source = ItemCast<MaterialSource>(root.Get());
  if (source == nullptr || FindClass(source->GetClass()->GetName()) == nullptr) return nullptr;
  RefPtr<Material> material = MakeMaterial(source->GetClass()->GetName(), *source, name);
  CriticalSectionGuard guard(GetManagerLock());
  // emplace leaves an entry alone that was added for this path while the lock was free.
  materials_.emplace(path, material);
  return material;
}

// The default is filed in the same map as loaded materials, so a later LoadMaterial for that path
// returns it without trying the file. Unlike LoadMaterial and Register, an empty path is accepted
// here and acts as a key of its own.
RefPtr<Material> HostMaterialRenderer::GetDefaultMaterial(const ResourceName& name) {
  const std::string path = name ? ResourceName::GetPath(name).c_str() : "";
  CriticalSectionGuard guard(GetManagerLock());
  auto found = materials_.find(path);
  if (found != materials_.end()) return found->second;
  MaterialClass* material_class = FindClass(GetDefaultMaterialClassName());
  RefPtr<MaterialSource> source(new MaterialSource(material_class));
  RefPtr<Material> material(new Material(this, material_class, name));
  materials_.emplace(path, material);
  // Loading takes the manager lock itself.
  guard.Leave();
  material->LoadFromSource(*source);
  PrepareForDrawing(*material);
  return material;
}

MaterialClass* HostMaterialRenderer::FindClass(const char* name) const {
  for (const auto& material_class : classes_) {
    // Compares the text, because a name that comes from a material file is a different string from
    // the row's literal.
    if (std::string(material_class->GetName()) == name) return material_class.get();
  }
  return nullptr;
}

// The result is not put into materials_. LoadMaterial files it itself, and other callers can use
// Register.
RefPtr<Material> HostMaterialRenderer::MakeMaterial(const char* class_name,
                                                    const MaterialSource& source,
                                                    const ResourceName& name) {
  MaterialClass* material_class = FindClass(class_name);
  if (material_class == nullptr) return nullptr;
  RefPtr<Material> material(new Material(this, material_class, name));
  material->LoadFromSource(source);
  PrepareForDrawing(*material);
  return material;
}

void HostMaterialRenderer::Register(const ResourceName& name, RefPtr<Material> material) {
  const std::string path = name ? ResourceName::GetPath(name).c_str() : "";
  if (path.empty() || material == nullptr) return;
  CriticalSectionGuard guard(GetManagerLock());
  // Assignment replaces an earlier entry, where emplace would keep it. Holders of the old material
  // keep their reference.
  materials_[path] = std::move(material);
}

// Parameters are walked in declaration order and the first usable one wins. Null cells and texture
// parameters with nothing bound are passed over, so a TextureMaterial without a texture ends up
// magenta.
uint32_t HostMaterialRenderer::GetDrawColor(const Material& material) {
  const MaterialClass* material_class = material.GetClass();
  if (material_class == nullptr) return 0xFFFF00FF;
  for (uint32_t i = 0; i < material.GetParamCount(); ++i) {
    const void* cell = material.GetCell(i);
    if (cell == nullptr) continue;
    const VariableType type = material_class->GetVariable(i).type;
    if (type == VariableType::kColor) {
      const auto* c = static_cast<const float*>(cell);
      // The cell holds four floats with alpha last, while the packed word has alpha on top: {1,
      // 0.5, 0, 1} becomes 0xFFFF8000.
      return uint32_t{ToByte(c[3])} << 24 | uint32_t{ToByte(c[0])} << 16 |
             uint32_t{ToByte(c[1])} << 8 | ToByte(c[2]);
    }
    if (type == VariableType::kTexture) {
      const auto* record = static_cast<const MaterialTextureParam*>(cell);
      if (record->count > 0 && record->Entries()[0].texture != nullptr) {
        return record->Entries()[0].texture->GetColor();
      }
    }
  }
  return 0xFFFF00FF;
}

}  // namespace tsr
