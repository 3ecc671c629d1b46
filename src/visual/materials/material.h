#pragma once
// Material: the runtime instance of a material class. It holds one typed cell per parameter
// the class declares (null while unset), texture parameters with their textures, bindings of
// cells to script variables, the surface properties physics uses, and a use count: textures are
// held only while the material is used. Cells start out one allocation each; PackParameters
// moves them into one block.
//
//   RefPtr<Material> material(new Material(&renderer, &material_class, name));
//   material->LoadFromSource(source);
//   material->AddUse();      // textures loaded
//   ...
//   material->ReleaseUse();  // textures released

#include <atomic>
#include <cstdint>
#include <vector>

#include "reflection/variables/variable_type.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "system/resources/resource_name.h"
#include "visual/device/texture.h"

namespace tsr {

class BlockAllocator;
class Class;
class DynStringBase;
class Instance;
class MaterialClass;
class MaterialRenderer;
class MaterialSource;

// Material flags.
inline constexpr uint32_t kMaterialResetFlags = 0x70000;
inline constexpr uint32_t kMaterialObjectTexture = 0x100;
inline constexpr uint32_t kMaterialViewTexture = 0x200;
inline constexpr uint32_t kMaterialLayerArray = 0x800;
inline constexpr uint32_t kMaterialNotifyChange = 0x2000;
inline constexpr uint32_t kMaterialObjectInvariant = 0x200000;
inline constexpr uint32_t kMaterialPacked = 0x40000000;
inline constexpr uint32_t kMaterialDetailed = 0x80000000;
// The bits above the material manages itself; SetDrawFlags leaves them alone.
inline constexpr uint32_t kMaterialOwnFlags = kMaterialObjectTexture | kMaterialViewTexture |
                                              kMaterialLayerArray | kMaterialPacked |
                                              kMaterialDetailed;

// Texture flags.
inline constexpr uint32_t kTextureLoadable = 0x80000;
inline constexpr uint32_t kTextureSpecial = 0x1000000;

// One frame of a texture parameter. A special entry (kTextureSpecial) is resolved per draw and
// holds its texture without a reference; any other holds a counted one.
struct MaterialTextureEntry {
  Texture* texture = nullptr;
  ResourceName name;
};

// The cell of a texture parameter.
struct MaterialTextureParam {
  MaterialTextureEntry single;              // the entry when count is 1
  MaterialTextureEntry* entries = nullptr;  // when count is above 1
  uint8_t count = 0;
  uint8_t spare = 0;
  uint16_t rate = 0;  // frames per second x 100
  uint32_t flags = 0;
  uint32_t kind = 0;

  MaterialTextureEntry* Entries() { return count > 1 ? entries : &single; }
  const MaterialTextureEntry* Entries() const { return count > 1 ? entries : &single; }
};

struct Variable;

// Binding kinds: how a bound cell's variable is found.
inline constexpr int32_t kBindingUnresolved = 0;
inline constexpr int32_t kBindingDirect = 1;     // a global or static variable
inline constexpr int32_t kBindingEntity = 2;     // a member of an entity class
inline constexpr int32_t kBindingComponent = 3;  // a member of a component class

// A cell bound to a script variable by name: a member of `class_name`, or a global when the
// class name is empty or starts with '#'. BindVariables resolves it.
struct MaterialBinding {
  int32_t kind = kBindingUnresolved;
  void* cell = nullptr;
  Variable* variable = nullptr;
  // The class whose instances hold a member variable; an instance of another class is never
  // read through it.
  Class* owner = nullptr;
  const char* class_name = nullptr;
  const char* variable_name = nullptr;
};

// One layer of a material built from a layer array: its kind and value and up to four integer
// cells (null when absent), each of which may be bound.
struct MaterialLayer {
  int32_t kind = 0;
  float value = 0.0f;
  int32_t* cells[4] = {};
};
inline constexpr uint32_t kMaterialLayerCells = 4;
// Layers one material builds from its layer array; further elements are left out.
inline constexpr uint32_t kMaxMaterialLayers = 64;

// The script object whose members member-bound parameters read on this thread (the object being
// drawn); returns the one it replaces.
Instance* SetMaterialBindingInstance(Instance* instance);

// What a material draws on: its clock and its own textures.
class MaterialRenderObject {
 public:
  virtual ~MaterialRenderObject() = default;
  virtual double GetTime() const = 0;
  // The object's texture for the current view, or null.
  virtual Texture* GetObjectTexture() = 0;
};

// The default surface properties of new materials: an opaque counted item that the physics
// library provides. Returns the provider it replaces; without one the default is null.
using SurfacePropertiesProvider = RefPtr<RefCountObject> (*)();
SurfacePropertiesProvider SetDefaultSurfacePropertiesProvider(SurfacePropertiesProvider provider);

class Material : public RefCountObject {
 public:
  Material(MaterialRenderer* owner, MaterialClass* material_class, ResourceName name);
  ~Material() override;
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Use counting, on the head of the variant chain. The first use loads the textures, the last
  // releases them.
  uint32_t AddUse();
  uint32_t ReleaseUse();
  uint32_t GetUseCount() const { return Head().use_count_.load(); }

  // Rebuilds the parameters from `source` (under the owner's lock); a loaded material loads its
  // textures again.
  bool LoadFromSource(const MaterialSource& source);
  // Moves every cell into one block. False (cells left as they were) when it cannot be made.
  bool PackParameters();
  void FreeParameters();
  void Reset();
  void RefreshFlags();
  // Resolves every binding against the script classes and globals of the main script context;
  // a binding whose variable is missing or of another kind stays unresolved.
  void BindVariables();

  // Setters: each returns the cell of parameter `index`, or null for an index out of range.
  // An unchanged value is not written; a new cell clears the packed flag.
  void* SetParamFloat(uint32_t index, float value);
  void* SetParamVector2(uint32_t index, const float value[2]);
  void* SetParamVector3(uint32_t index, const Vector3& value);
  void* SetParamVector4(uint32_t index, const float value[4]);
  void* SetParamInt(uint32_t index, int32_t value);
  void* SetParamBool(uint32_t index, uint8_t value);
  void* SetParamPointer(uint32_t index, void* value);
  void* SetParamString(uint32_t index, const char* text);
  void* SetParamResourceName(uint32_t index, const ResourceName& name);
  MaterialTextureParam* SetParamTexture(uint32_t index, const ResourceName* names, uint32_t count,
                                        uint32_t flags);
  // Sets the parameter to its declared default; null (cell kept) without a default text.
  void* ResetParam(uint32_t index);

  // The texture entry to draw for parameter `index`: the animation frame at `time` (the
  // object's own time when negative), special names resolved for `object`. Null without one.
  const MaterialTextureEntry* GetTextureEntry(uint32_t index, MaterialRenderObject* object,
                                              int32_t object_index, double time);
  // The resource name parameter `index` stands for: the bound variable's text when it has one,
  // else the cell's name; empty without either.
  ResourceName GetResourceNameParam(uint32_t index) const;
  // The variant of this material for `key`, found in the chain or made by the renderer.
  RefPtr<Material> GetVariant(uint32_t key);
  RefPtr<RefCountObject> GetSurfaceProperties() const { return surface_properties_; }
  // Asks the class whether the detailed form is wanted; the answer of the frame's second and
  // later requests is kept in kMaterialDetailed.
  bool RequestDetail(const float* values, uint32_t count, float scale, float distance_sq,
                     float factor);
  const MaterialBinding* FindBinding(const void* cell) const;

  uint32_t GetFlags() const { return flags_; }
  // Sets the draw flags the class derives from its technique (shadow casting, passes, lists);
  // the bits the material keeps for itself are not taken.
  void SetDrawFlags(uint32_t set, uint32_t clear) {
    flags_ = (flags_ & ~(clear & ~kMaterialOwnFlags)) | (set & ~kMaterialOwnFlags);
  }
  // The technique pass the material draws in; without a technique nothing is drawn.
  bool HasTechnique() const { return has_technique_; }
  uint32_t GetPassIndex() const { return pass_index_; }
  void SetTechniquePass(bool has_technique, uint32_t pass) {
    has_technique_ = has_technique;
    pass_index_ = pass;
  }
  int16_t GetSortOrder() const { return sort_first_; }
  uint16_t GetSortId() const { return sort_second_; }
  // The draw-order ids the class gives: draws sort by the first, then the second, then the pass.
  void SetSortIds(int16_t first, uint16_t second) {
    sort_first_ = first;
    sort_second_ = second;
  }
  // ((first << 19) + second) x 256 + pass in 32 bits, sign-extended: a negative first id sorts
  // before every material without one.
  int64_t GetSortKey(uint32_t pass) const {
    const uint32_t ids = (static_cast<uint32_t>(int32_t{sort_first_}) << 19) + sort_second_;
    return static_cast<int32_t>(ids * 256u + pass);
  }
  uint32_t GetParamCount() const { return param_count_; }
  void* GetCell(uint32_t index) const { return index < param_count_ ? cells_[index] : nullptr; }
  // The packed block (cells array first) and its size; the block is null while unpacked.
  const void* GetBlock() const { return block_; }
  uint32_t GetBlockSize() const { return block_size_; }
  uint32_t GetBindingCount() const { return static_cast<uint32_t>(bindings_.size()); }
  uint32_t GetLayerCount() const { return layer_count_; }
  const MaterialLayer* GetLayers() const { return layers_; }
  const ResourceName& GetName() const { return name_; }
  MaterialClass* GetClass() const { return class_; }
  uint32_t GetVariantKey() const { return variant_key_; }
  void SetVariantKey(uint32_t key) { variant_key_ = key; }
  // Appends `variant` to this material's chain; the head keeps counting uses for both.
  void AddVariant(const RefPtr<Material>& variant);

 private:
  Material& Head() { return head_ != nullptr ? *head_ : *this; }
  const Material& Head() const { return head_ != nullptr ? *head_ : *this; }
  VariableType ParamType(uint32_t index) const;
  // The cell of `index`, made (zeroed and initialised) when missing; null for a bad index.
  void* MakeCell(uint32_t index, VariableType type, bool& made);
  template <class T, class Equal>
  void* SetParamValue(uint32_t index, VariableType type, const T& value, Equal equal);
  bool InBlock(const void* pointer) const;
  void LoadTextures();
  void ReleaseTextures();
  void StoreSourceValue(const MaterialSource& source, uint32_t index);
  void AddBinding(void* cell, const char* class_name, const char* variable_name);
  void StoreLayers(const GenericArray<ObjectRef>& elements);
  void FreeLayers();
  bool IsParamCell(const void* cell, VariableType* type) const;
  // The cell of a resolved binding's value for the current draw; null when it cannot be read.
  const void* BoundValue(const MaterialBinding& binding) const;
  uint32_t PackedSize() const;
  bool PackLayers(BlockAllocator& allocator, MaterialLayer*& layers,
                  std::vector<MaterialBinding>& bindings) const;

  MaterialRenderer* owner_;
  MaterialClass* class_;
  void** cells_ = nullptr;
  void* block_ = nullptr;  // the packed block, owning cells_ and the cells in it
  RefPtr<RefCountObject> surface_properties_;
  uint32_t block_size_ = 0;
  uint32_t param_count_ = 0;
  uint32_t flags_ = kMaterialResetFlags;
  std::atomic<uint32_t> frame_stamp_{0};
  uint32_t state_word_ = 0;
  int16_t sort_first_ = 0;
  uint16_t sort_second_ = 0;
  bool has_technique_ = false;
  uint32_t pass_index_ = 0;
  std::vector<MaterialBinding> bindings_;  // sorted by cell address
  MaterialLayer* layers_ = nullptr;
  uint32_t layer_count_ = 0;
  std::atomic<uint32_t> use_count_{0};
  uint32_t variant_key_ = 0;
  ResourceName name_;
  RefPtr<Material> next_variant_;
  Material* head_ = nullptr;
};

// Whether a script variable of `kind` (with `static_array` elements, 0 for none) can feed a
// parameter of `type`.
bool IsParamTypeCompatible(VariableType type, uint32_t script_kind, uint32_t static_array);

}  // namespace tsr
