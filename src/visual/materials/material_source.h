#pragma once
// MaterialSource: the parameters of one material, kept as a PropertySet whose class is a
// MaterialSourceClass. Parameters of the usual types are stored as in any container; a texture
// parameter (VariableType::kTexture) holds a MaterialTexture, which only the material class
// knows how to make, copy and free.
//
//   MaterialSourceClass material_class("Material", nullptr);
//   ... register a kTexture declaration "albedo" ...
//   RefPtr<MaterialSource> material(new MaterialSource(&material_class));
//   material->GetTextureList(albedo_index)->Push(name);
//   const MaterialTexture* value = PropertySetGetValue(*material, albedo_index);

#include <cstdint>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/property_set.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

// The value of a texture parameter: the textures bound to it, in order, each a counted name
// reference, and one word kept beside them that the material gives no meaning here (texts show
// it after the names).
struct MaterialTexture {
  GenericArray<ResourceName> textures;
  int32_t word = 0;
  // Frames per second of an animated texture (more than one name).
  float rate = 0.0f;
};

// Names one texture value may hold; a material keeps no more frames than this.
inline constexpr uint32_t kMaxMaterialTextureNames = 255;

// A parameter bound to a script variable: a member of `class_name`, or a global variable when
// the class name is empty or starts with '#'.
struct MaterialSourceBinding {
  uint32_t index = 0;
  const char* variable_name = nullptr;
  const char* class_name = nullptr;
};

// The descriptor of material classes: its containers are MaterialSources, and it makes, copies
// and frees the values of its texture parameters.
class MaterialSourceClass : public BaseClass {
  TSR_TYPED_ITEM(MaterialSourceClass, BaseClass);

 public:
  MaterialSourceClass(const char* name, BaseClass* parent) : BaseClass(name, parent) {}

  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;

  void* CreateCustomValue(uint32_t index, ValueAllocator* allocator) const override;
  void DestroyCustomValue(uint32_t index, void* value, ValueAllocator* allocator) const override;
  void* CopyCustomValue(uint32_t index, const void* source,
                        ValueAllocator* allocator) const override;

  // Reads a texture value written in text: its names as quoted texts (a renderer texture name, a
  // braced GUID or a path each), then optionally the word. `cursor` is the text scanner both
  // container readers hand over. False (nothing read) for a parameter that is no texture.
  bool ReadCustomValue(ContainerSerializeInput& adapter, void* cursor, BaseContainer* container,
                       uint32_t index) const override;

  // True when `index` is a texture parameter of this class.
  bool IsTextureParameter(uint32_t index) const;
};

class MaterialSource : public PropertySet {
  TSR_TYPED_ITEM(MaterialSource, PropertySet);

 public:
  explicit MaterialSource(MaterialSourceClass* material_class,
                          const ResourceName& name = ResourceName());

  // The own list of texture references of texture parameter `index`, made empty on first use;
  // null for an index that is no texture parameter of a material class.
  GenericArray<ResourceName>* GetTextureList(uint32_t index);

  // The binding of parameter `index`, or null.
  const MaterialSourceBinding* FindBinding(uint32_t index) const;
  // Binds parameter `index` to a script variable (the texts are interned or static), replacing
  // a binding it had.
  void SetBinding(uint32_t index, const char* variable_name, const char* class_name);
  uint32_t GetBindingCount() const { return static_cast<uint32_t>(bindings_.size()); }

  // Writing a parameter's own value unbinds it: the value set here wins over the variable. A
  // first write makes the value and keeps the binding; a later one drops the binding.
  void* WritableStorage(uint32_t index) override;

  // Appends the texture the text names (a renderer texture name, a braced GUID or a path).
  bool AddTextureFromText(uint32_t index, const char* text, const char* property) override;

  // A value the new class would describe by another type (or, for a texture, without the
  // material class's operations) is dropped first: it could not be read or freed as it is.
  void SetClassKeepValues(BaseClass* set_class) override;

 private:
  // Sorted by parameter index, one entry per index.
  std::vector<MaterialSourceBinding> bindings_;
};

// The texture value of parameter `index`: this material's own, else that of the nearest
// material ancestor that sets it; null when none does, or when `index` is no texture parameter.
const MaterialTexture* PropertySetGetValue(const MaterialSource& source, uint32_t index);

}  // namespace tsr
