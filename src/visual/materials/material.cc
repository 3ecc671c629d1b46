/*
 * Keeps a material's parameters as one typed cell per class variable, loads them from a source,
 * and answers lookups while drawing. LoadFromSource makes separate cells, notes which of them
 * follow script variables, and then PackParameters moves everything into a single block. Cells
 * made later live outside that block, so freeing code asks InBlock who owns the memory. Textures
 * are loaded and dropped by a use count kept on the head of a chain of variants. Bindings are
 * keyed by cell address, so moving a cell means rewriting its binding.
 */
#include "visual/materials/material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"
#include "system/strings/dyn_string.h"
#include "visual/materials/growable_allocator.h"
#include "visual/materials/material_class.h"
#include "visual/materials/material_layer_class.h"
#include "visual/materials/material_renderer.h"

namespace tsr {
namespace {

// Read by Reset, so a newly installed provider reaches a material when it is next constructed or
// reloaded, not before.
std::atomic<SurfacePropertiesProvider> g_surface_provider{nullptr};
// Passed where a value must be destroyed but its memory kept: cells in a packed block, and cells
// about to be overwritten in place.
InPlaceAllocator g_in_place;
// The object whose members BoundValue reads. Being per thread, it has to be set on the thread that
// does the lookup. While it is null, bindings to members yield no value.
thread_local Instance* g_binding_instance = nullptr;

// A texture record's entry array carries its element count in front, as array allocations do;
// the packed block's budget has to count it too.
constexpr uint32_t kEntryArrayHeader = 8;
// The frame count is narrowed to a uint8_t in the texture record, so this limit must not go above
// 255.
constexpr uint32_t kMaxTextureFrames = kMaxMaterialTextureNames;
constexpr float kDefaultDetailFactor = 600000.0f;
constexpr uint32_t kMaxDetailValues = 4;
// Used both when PackedSize measures and when the copies are laid out. The two must agree, or the
// block comes out too small.
constexpr uint32_t kCellAlignment = 8;
constexpr uint32_t kLayerCellSize = 4;

// Rounds up to a multiple, so 13 with alignment 8 becomes 20 / 8 * 8 = 16 and 16 stays 16. The
// alignment must not be 0.
size_t AlignUp(size_t value, size_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

uint32_t EntryArrayBytes(uint32_t count) {
  return kEntryArrayHeader + count * static_cast<uint32_t>(sizeof(MaterialTextureEntry));
}

// Null when the allocator has no room.
MaterialTextureEntry* MakeEntryArray(uint32_t count, BlockAllocator* allocator) {
  const uint32_t bytes = EntryArrayBytes(count);
  // Frame counts come from files: their arrays may be past the small-block sizes.
  void* block = allocator != nullptr ? allocator->Allocate(bytes, kCellAlignment) : MemAlloc(bytes);
  if (block == nullptr) return nullptr;
  *static_cast<uint64_t*>(block) = count;
  // The returned pointer lies kEntryArrayHeader bytes into the allocation. Whoever frees the array
  // must step back by the same amount, as ReleaseTextureEntries does.
  auto* entries =
      reinterpret_cast<MaterialTextureEntry*>(static_cast<uint8_t*>(block) + kEntryArrayHeader);
  for (uint32_t i = 0; i < count; ++i) ::new (&entries[i]) MaterialTextureEntry();
  return entries;
}

bool IsDollarName(const ResourceName& name) {
  return name && ResourceName::GetPath(name).c_str()[0] == '$';
}

// Taking the texture as a counted pointer keeps it alive through the release of the old one, so
// holding the texture an entry already has cannot destroy it in between.
void HoldTexture(MaterialTextureEntry& entry, RefPtr<Texture> texture) {
  ReleaseReference(entry.texture);
  entry.texture = texture.Get();
  AddReference(entry.texture);
}

// Special entries point at the renderer's textures without holding them.
void DropTexture(MaterialTextureEntry& entry, bool special) {
  if (!special) ReleaseReference(entry.texture);
  entry.texture = nullptr;
}

// Stores the speed in hundredths of a frame: 12.5 becomes 1250, and 1000 would be 100000 and is
// held at 65535. Zero and negative speeds give 0, which stops the animation.
uint16_t FramesPerSecondToRate(float fps) {
  const float rate = fps * 100.0f;
  if (!(rate > 0.0f)) return 0;  // also NaN
  return rate >= 65535.0f ? 65535 : static_cast<uint16_t>(rate);
}

}  // namespace

SurfacePropertiesProvider SetDefaultSurfacePropertiesProvider(SurfacePropertiesProvider provider) {
  return g_surface_provider.exchange(provider);
}

// Returns the instance set before, so a caller can put it back when its drawing is done.
Instance* SetMaterialBindingInstance(Instance* instance) {
  return std::exchange(g_binding_instance, instance);
}

Material::Material(MaterialRenderer* owner, MaterialClass* material_class, ResourceName name)
    : owner_(owner), class_(material_class), name_(std::move(name)) {
  Reset();
}

// Only a head has uses to settle. A variant just frees its own parameters, and its place in the
// chain is held by counted references.
Material::~Material() {
  if (head_ == nullptr) {
    if (use_count_.load() != 0) ReleaseTextures();
    // Variants held elsewhere (a decal's, say) may outlive their head: they count their own
    // uses from now on instead of reaching through a freed head.
    for (Material* m = next_variant_.Get(); m != nullptr; m = m->next_variant_.Get()) {
      m->head_ = nullptr;
    }
  }
  FreeParameters();
}

VariableType Material::ParamType(uint32_t index) const {
  if (class_ == nullptr || index >= class_->GetVariableCount()) return VariableType::kNull;
  return class_->GetVariable(index).type;
}

// The ownership test for cells, entry arrays and layers: memory inside the block goes with the
// block, other memory is freed by itself. It needs block_ and block_size_ to be still set, so
// freeing code clears them last.
bool Material::InBlock(const void* pointer) const {
  const auto* p = static_cast<const uint8_t*>(pointer);
  const auto* base = static_cast<const uint8_t*>(block_);
  return base != nullptr && p >= base && p < base + block_size_;
}

// Finds or creates the cell of a parameter. The type must match the class's declaration exactly,
// and null means a wrong type, an index out of range or no memory. `made` tells the caller that
// the cell holds only its initial value.
void* Material::MakeCell(uint32_t index, VariableType type, bool& made) {
  made = false;
  if (index >= param_count_ || ParamType(index) != type) return nullptr;
  if (cells_[index] != nullptr) return cells_[index];
  void* cell = nullptr;
  if (type == VariableType::kTexture) {
    void* block = GlobalAllocator->Alloc(sizeof(MaterialTextureParam));
    if (block != nullptr) cell = ::new (block) MaterialTextureParam();
  } else {
    const uint32_t size = VariableStorageSize(type);
    void* block = size != 0 ? GlobalAllocator->Alloc(size) : nullptr;
    if (block != nullptr) {
      std::memset(block, 0, size);
      cell = InitVariableValue(block, type);
    }
  }
  if (cell == nullptr) return nullptr;
  cells_[index] = cell;
  // The new cell is a separate allocation even when the others sit in a block, so the material no
  // longer counts as packed and the next PackParameters gathers it in.
  flags_ &= ~kMaterialPacked;
  made = true;
  return cell;
}

// Shared by the typed setters. T must be the type the cell really stores, since the cell is
// reinterpreted as T. The cell is returned even when its value was already equal, so null means
// the parameter could not be set.
template <class T, class Equal>
void* Material::SetParamValue(uint32_t index, VariableType type, const T& value, Equal equal) {
  bool made = false;
  void* cell = MakeCell(index, type, made);
  if (cell == nullptr) return nullptr;
  T& stored = *static_cast<T*>(cell);
  if (made || !equal(stored, value)) stored = value;
  return cell;
}

namespace {

// Unordered-safe: a NaN differs from everything, so it is always written.
bool SameFloats(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) {
    // Zero and minus zero compare equal here, so writing one over the other leaves the stored sign
    // as it was.
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

void* Material::SetParamFloat(uint32_t index, float value) {
  return SetParamValue(index, VariableType::kScalar, value,
                       [](float a, float b) { return SameFloats(&a, &b, 1); });
}

void* Material::SetParamVector2(uint32_t index, const float value[2]) {
  const Vector2 v{value[0], value[1]};
  return SetParamValue(index, VariableType::kVector2, v, [](const Vector2& a, const Vector2& b) {
    return SameFloats(&a.x, &b.x, 2);
  });
}

void* Material::SetParamVector3(uint32_t index, const Vector3& value) {
  return SetParamValue(
      index, VariableType::kVector3, value,
      [](const Vector3& a, const Vector3& b) { return SameFloats(&a.x, &b.x, 3); });
}

// One setter serves two declared types: a colour parameter keeps its colour type, and any other is
// tried as a vector4, which MakeCell refuses when the declaration differs.
void* Material::SetParamVector4(uint32_t index, const float value[4]) {
  const Vector4 v{value[0], value[1], value[2], value[3]};
  // Colours are stored as vector4 too.
  const VariableType type =
      ParamType(index) == VariableType::kColor ? VariableType::kColor : VariableType::kVector4;
  return SetParamValue(
      index, type, v, [](const Vector4& a, const Vector4& b) { return SameFloats(&a.x, &b.x, 4); });
}

void* Material::SetParamInt(uint32_t index, int32_t value) {
  return SetParamValue(index, VariableType::kInteger, value, std::equal_to<int32_t>());
}

// The byte is reduced to a bool before it is compared and stored, so 2 and 1 are the same value.
void* Material::SetParamBool(uint32_t index, uint8_t value) {
  return SetParamValue(index, VariableType::kBoolean, value != 0, std::equal_to<bool>());
}

void* Material::SetParamPointer(uint32_t index, void* value) {
  return SetParamValue(index, VariableType::kPointer, value, std::equal_to<void*>());
}

void* Material::SetParamString(uint32_t index, const char* text) {
  bool made = false;
  void* cell = MakeCell(index, VariableType::kString, made);
  if (cell == nullptr) return nullptr;
  auto& stored = *static_cast<DynStringBase*>(cell);
  // Null text is stored as an empty string, so setting null over an empty string changes nothing.
  const char* wanted = text != nullptr ? text : "";
  if (std::strcmp(stored.c_str(), wanted) != 0) stored.Assign(wanted);
  return cell;
}

void* Material::SetParamResourceName(uint32_t index, const ResourceName& name) {
  return SetParamValue(index, VariableType::kResourceName, name,
                       [](const ResourceName& a, const ResourceName& b) {
                         return ResourceName::Compare(a, b) == 0;
                       });
}

namespace {

// Drops the textures and names of a record. With at most one entry they sit in the record itself,
// otherwise in the separate array, which is freed only when free_array says it is an allocation of
// its own. The count is left as it was while the array pointer becomes null, so the caller must
// reset the count or destroy the record next.
void ReleaseTextureEntries(MaterialTextureParam& record, bool free_array) {
  const bool special = (record.flags & kTextureSpecial) != 0;
  if (record.count <= 1) {
    DropTexture(record.single, special);
    record.single.name = ResourceName();
    return;
  }
  for (uint32_t i = 0; i < record.count; ++i) {
    DropTexture(record.entries[i], special);
    record.entries[i].~MaterialTextureEntry();
  }
  if (free_array) MemFree(reinterpret_cast<uint8_t*>(record.entries) - kEntryArrayHeader);
  record.entries = nullptr;
}

// The order of the tests matters, because the 0x20 case assigns and so wipes what the texture word
// gave, while the later ones add. With word 0x2000 and given 0x220 the flags go 0x10000, then
// 0x1000, then 0x201000. A word with 0x4000 alone adds nothing.
uint32_t TextureFlagsFrom(uint16_t texture_word, uint32_t given) {
  uint32_t flags = 0;
  const uint32_t bits = texture_word & 0x6000u;
  if (bits == 0x6000u) flags = 0x20000;
  if (bits == 0x2000u) flags |= 0x10000;
  if (given & 0x20u) flags = 0x1000;
  if (given & 0x800u) flags |= 0x800000;
  if (given & 0x200u) flags |= 0x200000;
  if (given & 0x400u) flags |= 0x400000;
  if (given & 0x1000u) flags |= 0x8000;
  return flags;
}

}  // namespace

// Replaces the whole frame list of a texture parameter. Only names are stored: the entries hold no
// texture until LoadTextures runs or, for special names, until GetTextureEntry resolves them.
// Names past the frame limit are dropped.
MaterialTextureParam* Material::SetParamTexture(uint32_t index, const ResourceName* names,
                                                uint32_t count, uint32_t flags) {
  bool made = false;
  auto* record = static_cast<MaterialTextureParam*>(MakeCell(index, VariableType::kTexture, made));
  if (record == nullptr) return nullptr;
  // The array is judged apart from the record, since a packed record may have been given a
  // separate array by an earlier call.
  ReleaseTextureEntries(*record, record->count > 1 && !InBlock(record->entries));
  count = std::min(count, kMaxTextureFrames);
  // class_ needs no check: MakeCell succeeds only after ParamType has found this index in the
  // class.
  const uint16_t texture_word = class_->GetVariable(index).tag;
  // The low 12 bits are the texture kind and the upper ones feed TextureFlagsFrom. A word of
  // 0x2011 gives kind 17 and leaves 0x2000.
  record->kind = texture_word & 0xFFFu;
  record->count = 0;
  if (count > 1) {
    record->entries = MakeEntryArray(count, nullptr);
    // The count is already 0 here, so a record whose array could not be made is an empty one that
    // lookups and releases can still handle.
    if (record->entries == nullptr) return record;
  }
  record->count = static_cast<uint8_t>(count);
  uint32_t given = flags;
  MaterialTextureEntry* entries = record->Entries();
  for (uint32_t i = 0; i < count; ++i) {
    // An empty name leaves its slot in place, so later frames keep their index.
    if (names == nullptr || !names[i]) continue;
    if (IsDollarName(names[i])) given |= ClassifyKnownName(owner_, names[i]);
    entries[i].name = names[i];
  }
  record->flags = TextureFlagsFrom(texture_word, given);
  // The bit on the record makes GetTextureEntry resolve the name at lookup, and the bit on the
  // material selects which kind of lookup it tries.
  if (given & kSpecialObjectTextureFlag) {
    flags_ |= kMaterialObjectTexture;
    record->flags |= kTextureSpecial;
  }
  if (given & kSpecialViewTextureFlag) {
    flags_ |= kMaterialViewTexture;
    record->flags |= kTextureSpecial;
  }
  return record;
}

// Puts a parameter back to its declared default. The default text decides whether there is one at
// all, even for numeric types whose value is then taken from default_value. Null means nothing was
// changed, which is also the answer for types without a case here.
void* Material::ResetParam(uint32_t index) {
  if (class_ == nullptr || index >= class_->GetVariableCount()) return nullptr;
  const VariableDecl& decl = class_->GetVariable(index);
  if (decl.default_text == nullptr || decl.default_text[0] == '\0') return nullptr;
  const void* value = decl.default_value;
  switch (decl.type) {
    case VariableType::kScalar:
      return value != nullptr ? SetParamFloat(index, *static_cast<const float*>(value)) : nullptr;
    case VariableType::kVector2:
    case VariableType::kVector3:
    case VariableType::kVector4:
    case VariableType::kColor:
    case VariableType::kInteger:
    case VariableType::kBoolean: {
      if (value == nullptr) return nullptr;
      bool made = false;
      void* cell = MakeCell(index, decl.type, made);
      // A raw copy will do for these types because they hold plain numbers. Strings, names and
      // textures go through their setters, which handle what the old value holds.
      if (cell != nullptr) std::memcpy(cell, value, VariableStorageSize(decl.type));
      return cell;
    }
    case VariableType::kTexture: {
      ResourceName name;
      ResourceNameFromText(name, decl.default_text);
      return SetParamTexture(index, &name, 1, 0);
    }
    case VariableType::kString:
      return SetParamString(index, decl.default_text);
    case VariableType::kResourceName: {
      ResourceName name;
      ResourceNameFromText(name, decl.default_text);
      return SetParamResourceName(index, name);
    }
    default:
      return nullptr;
  }
}

// Fills the entries that have ordinary names. A texture that fails to load is replaced by the
// default one for its kind, while a gated kind the renderer does not allow is left without a
// texture.
void Material::LoadTextures() {
  MaterialRenderer* renderer = owner_;
  if (renderer == nullptr) return;
  // What the renderer logs while loading names the material and the texture.
  const bool scoped = LogScope::PushResource(MATERIAL, "Material load", name_, 0) != nullptr;
  for (uint32_t i = 0; i < param_count_; ++i) {
    if (cells_[i] == nullptr || ParamType(i) != VariableType::kTexture) continue;
    auto* record = static_cast<MaterialTextureParam*>(cells_[i]);
    const uint32_t kind = record->kind & 0xFFFu;
    if (kind == kGatedTextureKind && !renderer->AllowsGatedTextures()) continue;
    MaterialTextureEntry* entries = record->Entries();
    for (uint32_t e = 0; e < record->count; ++e) {
      MaterialTextureEntry& entry = entries[e];
      // Special names are resolved per draw and never hold a texture of their own.
      if (!entry.name || IsDollarName(entry.name)) continue;
      const bool texture_scoped =
          LogScope::PushResource(MATERIAL, "Texture load", entry.name, 0) != nullptr;
      RefPtr<Texture> loaded = renderer->LoadTexture(entry.name, kind);
      HoldTexture(entry, loaded ? loaded : renderer->GetDefaultTexture(DefaultTextureSlot(kind)));
      // A push that returned null added no scope, so popping regardless would remove somebody
      // else's.
      if (texture_scoped) LogScope::Pop();
    }
  }
  if (scoped) LogScope::Pop();
}

// Undoes LoadTextures but keeps the names, so the next first use can load the same textures again.
// Special names are skipped because their pointers are not counted references.
void Material::ReleaseTextures() {
  for (uint32_t i = 0; i < param_count_; ++i) {
    if (cells_[i] == nullptr || ParamType(i) != VariableType::kTexture) continue;
    auto* record = static_cast<MaterialTextureParam*>(cells_[i]);
    MaterialTextureEntry* entries = record->Entries();
    for (uint32_t e = 0; e < record->count; ++e) {
      if (entries[e].name && !IsDollarName(entries[e].name)) DropTexture(entries[e], false);
    }
  }
}

// Variants count on their head. The caller that takes the count from 0 to 1 loads the head's
// textures, and later callers just add to the count.
uint32_t Material::AddUse() {
  Material& head = Head();
  const uint32_t count = head.use_count_.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (count == 1) head.LoadTextures();
  return count;
}

uint32_t Material::ReleaseUse() {
  Material& head = Head();
  uint32_t count = head.use_count_.load(std::memory_order_acquire);
  // Never below zero: an unmatched release gives nothing back twice.
  do {
    // A failed exchange reloads `count`, so the zero test is repeated on the fresh value before
    // each new attempt.
    if (count == 0) return 0;
  } while (!head.use_count_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
  // After the exchange `count` still holds the value from before the release, so 1 means the last
  // use has just gone.
  if (count == 1) {
    head.flags_ &= ~kMaterialDetailed;
    head.ReleaseTextures();
  }
  return count - 1;
}

// Keeps the list sorted by cell address, which FindBinding's binary search depends on. A cell has
// at most one binding, and the first one added stays. The binding is unresolved until
// BindVariables runs.
void Material::AddBinding(void* cell, const char* class_name, const char* variable_name) {
  auto at = std::lower_bound(bindings_.begin(), bindings_.end(), cell,
                             [](const MaterialBinding& b, void* key) { return b.cell < key; });
  if (at != bindings_.end() && at->cell == cell) return;
  bindings_.insert(
      at, MaterialBinding{kBindingUnresolved, cell, nullptr, nullptr, class_name, variable_name});
}

// The result points into the vector, so it is good only until a binding is added or the list is
// replaced.
const MaterialBinding* Material::FindBinding(const void* cell) const {
  auto at =
      std::lower_bound(bindings_.begin(), bindings_.end(), cell,
                       [](const MaterialBinding& b, const void* key) { return b.cell < key; });
  return at != bindings_.end() && at->cell == cell ? &*at : nullptr;
}

namespace {

// Copies the object's values and shares its ancestor, so values the object merely inherits are
// still found through that same ancestor and are not frozen in the copy.
RefPtr<BaseContainer> CloneContainer(const BaseContainer& object) {
  RefPtr<BaseContainer> copy = object.GetClass()->CreateContainer(object.GetName());
  if (!copy) return nullptr;
  copy->CopyValuesFrom(object);
  SetAncestor(copy.Get(), object.GetAncestor());
  return copy;
}

// The element's value of variable `index` along its ancestors, when the class declares it with
// `type`; null otherwise.
const void* ElementValue(const BaseContainer& element, uint32_t index, VariableType type) {
  // The checks come before the value is fetched because callers cast it blindly. An element class
  // that lacks the variable, or declares it with another type, therefore reads as 0.
  const BaseClass* element_class = element.GetClass();
  if (element_class == nullptr || index >= element_class->GetVariableCount()) return nullptr;
  if (element_class->GetVariable(index).type != type) return nullptr;
  return element.FindValueInherited(index);
}

float ElementFloat(const BaseContainer& element, uint32_t index) {
  const void* value = ElementValue(element, index, VariableType::kScalar);
  return value != nullptr ? *static_cast<const float*>(value) : 0.0f;
}

int32_t ElementInt(const BaseContainer& element, uint32_t index) {
  const void* value = ElementValue(element, index, VariableType::kInteger);
  return value != nullptr ? *static_cast<const int32_t*>(value) : 0;
}

// The layer elements of an object array parameter, when its element class is a layer class.
const GenericArray<ObjectRef>* LayerArray(const VariableDecl& decl, const MaterialSource& source,
                                          uint32_t index) {
  if (decl.type != VariableType::kObjectArray) return nullptr;
  if (ItemCast<MaterialLayerClass>(decl.object_class) == nullptr) return nullptr;
  return static_cast<const GenericArray<ObjectRef>*>(source.FindValueInherited(index));
}

}  // namespace

// Replaces the layers with those of an object array, up to kMaxMaterialLayers. Every layer is
// constructed before the first is filled, so an element that is null or of another kind leaves a
// default layer at its index and the rest keep theirs.
void Material::StoreLayers(const GenericArray<ObjectRef>& elements) {
  FreeLayers();
  const uint32_t count = std::min(elements.Count(), kMaxMaterialLayers);
  if (count == 0) return;
  layers_ = static_cast<MaterialLayer*>(MemAlloc(sizeof(MaterialLayer) * count));
  if (layers_ == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) ::new (&layers_[i]) MaterialLayer();
  layer_count_ = count;
  flags_ |= kMaterialLayerArray;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* element = ItemCast<BaseContainer>(elements[i].Get());
    if (element == nullptr) continue;
    MaterialLayer& layer = layers_[i];
    const auto* layer_class = ItemCast<MaterialLayerClass>(element->GetClass());
    if (layer_class != nullptr) {
      layer.kind = layer_class->GetLayerKind();
      layer.value = ElementFloat(*element, layer_class->GetValueVariable());
    }
    const auto* element_source = ItemCast<MaterialSource>(element);
    const uint32_t variables = element->GetClass()->GetVariableCount();
    // Variable 0 of the element is passed over: variable 1 goes to cells[0], variable 2 to
    // cells[1] and so on, until the layer's cells or the class's variables run out.
    for (uint32_t k = 1; k <= kMaterialLayerCells && k < variables; ++k) {
      auto* cell = static_cast<int32_t*>(GlobalAllocator->Alloc(kLayerCellSize));
      if (cell == nullptr) continue;
      *cell = ElementInt(*element, k);
      layer.cells[k - 1] = cell;
      const MaterialSourceBinding* binding =
          element_source != nullptr ? element_source->FindBinding(k) : nullptr;
      if (binding != nullptr && binding->variable_name != nullptr) {
        // The layer cell's own address is the key, so a single number inside a layer can follow a
        // script variable just as a parameter can.
        AddBinding(cell, binding->class_name, binding->variable_name);
      }
    }
  }
}

// Must run while block_ is still set, since InBlock decides which cells and which array were
// allocated separately.
void Material::FreeLayers() {
  for (uint32_t i = 0; i < layer_count_; ++i) {
    for (int32_t* cell : layers_[i].cells) {
      if (cell != nullptr && !InBlock(cell)) GlobalAllocator->Free(cell);
    }
  }
  if (layers_ != nullptr && !InBlock(layers_)) MemFree(layers_);
  layers_ = nullptr;
  layer_count_ = 0;
}

// Stores one parameter that the source sets. The source's value, found along its ancestors, comes
// first and the declared default second. With neither, the cell stays null. The caller guarantees
// that class_ is set and the index is valid.
void Material::StoreSourceValue(const MaterialSource& source, uint32_t index) {
  const VariableDecl& decl = class_->GetVariable(index);
  if (decl.type == VariableType::kTexture) {
    const MaterialTexture* texture = PropertySetGetValue(source, index);
    if (texture == nullptr || texture->textures.Count() == 0) return;
    MaterialTextureParam* record =
        SetParamTexture(index, texture->textures.Data(), texture->textures.Count(),
                        static_cast<uint32_t>(texture->word));
    if (record == nullptr) return;
    // Kinds 17 and 18 are the exceptions that do not get the loadable mark.
    if (record->kind != 17 && record->kind != 18) record->flags |= kTextureLoadable;
    record->rate = FramesPerSecondToRate(texture->rate);
    return;
  }
  const void* value = source.FindValueInherited(index);
  if (value == nullptr) value = decl.default_value;
  if (value == nullptr) return;
  switch (decl.type) {
    case VariableType::kScalar:
    case VariableType::kVector2:
    case VariableType::kVector3:
    case VariableType::kVector4:
    case VariableType::kColor:
    case VariableType::kInteger:
    case VariableType::kFlags:
    case VariableType::kBoolean:
    case VariableType::kMatrix:
    case VariableType::kString:
    case VariableType::kResourceName:
    case VariableType::kVector4Array: {
      bool made = false;
      void* cell = MakeCell(index, decl.type, made);
      if (cell == nullptr) return;
      // MakeCell returns a constructed value and CopyVariableValue builds a new one over it, so
      // the old one is destroyed first, without freeing the cell. Otherwise whatever it held would
      // be lost.
      DestroyVariableValue(decl.type, cell, &g_in_place);
      CopyVariableValue(cell, decl.type, value);
      return;
    }
    case VariableType::kPointer: {
      bool made = false;
      MakeCell(index, decl.type, made);  // holds null
      return;
    }
    case VariableType::kObject: {
      // The material gets its own copy: the source may change after loading.
      const auto* object = ItemCast<BaseContainer>(static_cast<const ObjectRef*>(value)->Get());
      RefPtr<BaseContainer> copy = object != nullptr ? CloneContainer(*object) : nullptr;
      if (!copy) return;
      bool made = false;
      if (void* cell = MakeCell(index, decl.type, made)) *static_cast<ObjectRef*>(cell) = copy;
      return;
    }
    default:
      return;  // other arrays are not material parameters
  }
}

// Reloads the material from the start. The work is done on the head, under the manager lock when
// there is an owner. Cells and bindings obtained earlier are invalid afterwards.
bool Material::LoadFromSource(const MaterialSource& source) {
  Material& head = Head();
  if (&head != this) return head.LoadFromSource(source);
  CriticalSection* lock = owner_ != nullptr ? &owner_->GetManagerLock() : nullptr;
  if (lock != nullptr) lock->Enter();
  const uint32_t uses = use_count_.load();
  if (uses != 0) {
    // Forces the last release so the old textures are dropped, and the real count is put back at
    // the end. With 3 uses the count goes 3, 1, 0, then 1 through AddUse, which loads the new
    // textures, and finally 3.
    use_count_.store(1);
    ReleaseUse();
  }
  FreeParameters();
  Reset();
  // With this bit still set, PackParameters would return early and leave the new cells separate.
  flags_ &= ~kMaterialPacked;
  const uint32_t n = class_ != nullptr ? class_->GetVariableCount() : 0;
  if (n > 0) {
    // A class may declare more parameters than a small block holds pointers for.
    cells_ = static_cast<void**>(MemAlloc(sizeof(void*) * n));
    if (cells_ != nullptr) {
      std::memset(cells_, 0, sizeof(void*) * n);
      param_count_ = n;
    }
  }
  for (uint32_t i = 0; i < param_count_; ++i) {
    // The class gets the first say and may handle the parameter itself. Otherwise a parameter the
    // source does not set keeps a null cell, which readers have to expect.
    if (class_->LoadParameter(*this, source, i) || !source.IsSet(i)) continue;
    // Layers are kept apart from the cells, so the cell at this index stays null.
    if (const GenericArray<ObjectRef>* layers = LayerArray(class_->GetVariable(i), source, i)) {
      StoreLayers(*layers);
      continue;
    }
    StoreSourceValue(source, i);
    const MaterialSourceBinding* binding = source.FindBinding(i);
    if (binding != nullptr && binding->variable_name != nullptr && cells_[i] != nullptr) {
      AddBinding(cells_[i], binding->class_name, binding->variable_name);
    }
  }
  // Packing moves the cells, so it follows the last AddBinding and comes before the textures are
  // loaded into their final records.
  PackParameters();
  if (uses != 0) {
    AddUse();
    use_count_.store(uses);
  }
  if (lock != nullptr) lock->Leave();
  return true;
}

namespace {

// Copies a cell into `allocator`'s block; null when it has no room.
void* CopyParamValue(BlockAllocator& allocator, const void* cell, VariableType type) {
  if (type == VariableType::kTexture) {
    const auto& from = *static_cast<const MaterialTextureParam*>(cell);
    void* block = allocator.Allocate(sizeof(MaterialTextureParam), kCellAlignment);
    if (block == nullptr) return nullptr;
    auto* to = ::new (block) MaterialTextureParam();
    to->spare = from.spare;
    to->rate = from.rate;
    to->flags = from.flags;
    to->kind = from.kind;
    if (from.count > 1) {
      to->entries = MakeEntryArray(from.count, &allocator);
      // Nothing has been copied into the new record yet, so it can be abandoned without releasing
      // any reference.
      if (to->entries == nullptr) return nullptr;
    }
    to->count = from.count;
    const bool special = (from.flags & kTextureSpecial) != 0;
    for (uint32_t i = 0; i < from.count; ++i) {
      MaterialTextureEntry& entry = to->Entries()[i];
      entry.name = from.Entries()[i].name;
      entry.texture = from.Entries()[i].texture;
      // The copy counts its own references. The originals are released separately when the old
      // cells are freed, and the textures survive the move. Special entries are uncounted on both
      // sides.
      if (!special) AddReference(entry.texture);
    }
    return to;
  }
  void* block = allocator.Allocate(VariableStorageSize(type), VariableStorageAlignment(type));
  return block != nullptr ? CopyVariableValue(block, type, cell) : nullptr;
}

}  // namespace

// Walks in the order the packing allocates: cell pointers, parameter values with their entry
// arrays, the layer array, then the layer cells. Any change of order or alignment there must be
// repeated here. A running size of 28, for instance, becomes 32 before a texture record is added.
uint32_t Material::PackedSize() const {
  // Sized from the same layout CopyParamValue lays out, entry-array headers included.
  size_t size = sizeof(void*) * param_count_;
  for (uint32_t i = 0; i < param_count_; ++i) {
    if (cells_[i] == nullptr) continue;
    const VariableType type = ParamType(i);
    if (type == VariableType::kTexture) {
      const auto& record = *static_cast<const MaterialTextureParam*>(cells_[i]);
      size = AlignUp(size, kCellAlignment) + sizeof(MaterialTextureParam);
      // A single entry lies inside the record and needs no further room.
      if (record.count > 1) size = AlignUp(size, kCellAlignment) + EntryArrayBytes(record.count);
    } else {
      size = AlignUp(size, VariableStorageAlignment(type)) + VariableStorageSize(type);
    }
  }
  if (layer_count_ != 0)
    size = AlignUp(size, kCellAlignment) + sizeof(MaterialLayer) * layer_count_;
  for (uint32_t i = 0; i < layer_count_; ++i) {
    for (const int32_t* cell : layers_[i].cells) {
      if (cell != nullptr) size = AlignUp(size, kLayerCellSize) + kLayerCellSize;
    }
  }
  return static_cast<uint32_t>(size);
}

// Copies the layers into the block and leaves the originals untouched. False means the block had
// no room. The numbers copied so far need no clean-up, as they go with the block.
bool Material::PackLayers(BlockAllocator& allocator, MaterialLayer*& layers,
                          std::vector<MaterialBinding>& bindings) const {
  layers = nullptr;
  if (layer_count_ == 0) return true;
  layers = static_cast<MaterialLayer*>(
      allocator.Allocate(sizeof(MaterialLayer) * layer_count_, kCellAlignment));
  if (layers == nullptr) return false;
  for (uint32_t i = 0; i < layer_count_; ++i) {
    MaterialLayer& to = *::new (&layers[i]) MaterialLayer();
    to.kind = layers_[i].kind;
    to.value = layers_[i].value;
    for (uint32_t k = 0; k < kMaterialLayerCells; ++k) {
      const int32_t* from = layers_[i].cells[k];
      if (from == nullptr) continue;
      to.cells[k] = static_cast<int32_t*>(allocator.Allocate(kLayerCellSize, kLayerCellSize));
      if (to.cells[k] == nullptr) return false;
      *to.cells[k] = *from;
      // The binding is looked up by the old address and stored with the new one. The new list is
      // not in search order until PackParameters sorts it.
      if (const MaterialBinding* binding = FindBinding(from)) {
        bindings.push_back(*binding);
        bindings.back().cell = to.cells[k];
      }
    }
  }
  return true;
}

// Moves the parameters and layers into one block. The copy is finished before anything old is
// freed, so on failure the material keeps its separate cells and stays usable. Bindings and flags
// are refreshed even when it is already packed.
bool Material::PackParameters() {
  // Goes before RefreshFlags, which looks at the variables resolved here.
  BindVariables();
  RefreshFlags();
  if ((flags_ & kMaterialPacked) != 0) return true;
  if (param_count_ == 0 && layer_count_ == 0) {
    flags_ |= kMaterialPacked;
    return true;
  }
  const uint32_t size = PackedSize();
  // GrowableAllocator aligns offsets from the start of the block, not addresses, so the block
  // itself must have at least the strictest alignment a value asks for.
  void* block = ::operator new(size, std::align_val_t(16), std::nothrow);
  if (block == nullptr) return false;
  GrowableAllocator allocator(block, size);
  auto* cells = static_cast<void**>(allocator.Allocate(sizeof(void*) * param_count_, 8));
  std::vector<MaterialBinding> bindings;
  MaterialLayer* layers = nullptr;
  bool complete = cells != nullptr || param_count_ == 0;
  // Null marks a cell not copied yet, which lets the clean-up below stop at what was really made.
  if (complete) std::fill(cells, cells + param_count_, nullptr);
  for (uint32_t i = 0; complete && i < param_count_; ++i) {
    if (cells_[i] == nullptr) continue;
    cells[i] = CopyParamValue(allocator, cells_[i], ParamType(i));
    complete = cells[i] != nullptr;
    if (!complete) break;
    if (const MaterialBinding* binding = FindBinding(cells_[i])) {
      bindings.push_back(*binding);
      bindings.back().cell = cells[i];
    }
  }
  if (complete) complete = PackLayers(allocator, layers, bindings);
  if (!complete) {
    // Give back what the copies hold before the block goes.
    for (uint32_t i = 0; cells != nullptr && i < param_count_; ++i) {
      if (cells[i] == nullptr) continue;
      if (ParamType(i) == VariableType::kTexture) {
        auto* record = static_cast<MaterialTextureParam*>(cells[i]);
        ReleaseTextureEntries(*record, false);
        record->~MaterialTextureParam();
      } else {
        DestroyVariableValue(ParamType(i), cells[i], &g_in_place);
      }
    }
    ::operator delete(block, std::align_val_t(16));
    return false;
  }
  // FindBinding searches by cell address, and the new addresses need not follow the order in which
  // the bindings were collected.
  std::sort(bindings.begin(), bindings.end(),
            [](const MaterialBinding& a, const MaterialBinding& b) { return a.cell < b.cell; });
  // FreeParameters sets the counts to 0 and clears the layer flag, so they are saved across it.
  const uint32_t count = param_count_;
  const uint32_t layer_count = layer_count_;
  const uint32_t layer_flag = flags_ & kMaterialLayerArray;
  // Also frees the previous block when a packed material is being packed again. The copies own
  // their values and references and are not affected.
  FreeParameters();
  block_ = block;
  block_size_ = size;
  cells_ = cells;
  param_count_ = count;
  layers_ = layers;
  layer_count_ = layer_count;
  flags_ |= layer_flag;
  bindings_ = std::move(bindings);
  flags_ |= kMaterialPacked;
  return true;
}

// Destroys the cells, layers and bindings and leaves the material without parameters. The packed
// bit is not touched, so callers set or clear it themselves.
void Material::FreeParameters() {
  bindings_.clear();
  FreeLayers();
  for (uint32_t i = 0; i < param_count_; ++i) {
    void* cell = cells_[i];
    if (cell == nullptr) continue;
    const bool owned = !InBlock(cell);
    const VariableType type = ParamType(i);
    if (type == VariableType::kTexture) {
      auto* record = static_cast<MaterialTextureParam*>(cell);
      // The record and its array are tested separately, because a record in the block can point to
      // an array outside it.
      ReleaseTextureEntries(*record, record->count > 1 && !InBlock(record->entries));
      record->~MaterialTextureParam();
      if (owned) GlobalAllocator->Free(cell);
    } else {
      // A value in the block is destroyed through g_in_place, which leaves its memory for the
      // block's own release.
      DestroyVariableValue(type, cell, owned ? nullptr : &g_in_place);
    }
  }
  // When there is a block, cells_ points into it, so the pointer array is freed by itself only for
  // a material that was not packed.
  if (block_ != nullptr) {
    ::operator delete(block_, std::align_val_t(16));
  } else if (cells_ != nullptr) {
    MemFree(cells_);
  }
  flags_ &= ~kMaterialLayerArray;
  block_ = nullptr;
  cells_ = nullptr;
  block_size_ = 0;
  param_count_ = 0;
}

// Restores the state and flags and asks the provider for surface properties again. It frees no
// cells, so LoadFromSource calls FreeParameters first.
void Material::Reset() {
  state_word_ = 0;
  sort_first_ = 0;
  flags_ = kMaterialResetFlags;
  SurfacePropertiesProvider provider = g_surface_provider.load();
  surface_properties_ = provider != nullptr ? provider() : nullptr;
  bindings_.clear();
}

void Material::RefreshFlags() {
  if (class_ == nullptr) return;
  // A change is noted only when the state word is 0, so a value already there is not overwritten.
  if ((flags_ & kMaterialNotifyChange) != 0 && state_word_ == 0) state_word_ = 1;
  class_->OnChanged(*this);
  // This step only takes the object-invariant bit away, and one resolved binding to a member is
  // enough to do so.
  if ((flags_ & kMaterialObjectInvariant) == 0) return;
  // A cell read from the drawn object's members makes the material differ per object.
  for (const MaterialBinding& binding : bindings_) {
    if (binding.variable != nullptr && (binding.variable->flags & VAR_STORAGE_MASK) == VAR_MEMBER) {
      flags_ &= ~kMaterialObjectInvariant;
      return;
    }
  }
}

namespace {

// Script globals live in the modules under the main context as well as in it.
Variable* FindGlobalInTree(const ScriptContext* context, const char* name) {
  if (Variable* found = context->FindGlobalVariable(name)) return found;
  for (const ScriptContext* child = context->firstChild; child != nullptr;
       child = child->nextSibling) {
    if (Variable* found = FindGlobalInTree(child, name)) return found;
  }
  return nullptr;
}

uint32_t StaticArrayCount(const Variable& variable) {
  return variable.IsStaticArray() ? variable.GetElementCount() : 0;
}

}  // namespace

bool Material::IsParamCell(const void* cell, VariableType* type) const {
  for (uint32_t i = 0; i < param_count_; ++i) {
    if (cells_[i] == cell) {
      *type = ParamType(i);
      return true;
    }
  }
  return false;
}

// Resolves the bindings afresh from their names, forgetting earlier results. One whose variable is
// missing, of the wrong type or in an unsupported class stays unresolved with a null variable, and
// lookups then use the cell's stored value.
void Material::BindVariables() {
  const ScriptContext* context = MainScriptVM.Get();
  for (MaterialBinding& binding : bindings_) {
    binding.kind = kBindingUnresolved;
    binding.variable = nullptr;
    binding.owner = nullptr;
    if (context == nullptr || binding.variable_name == nullptr) continue;
    const char* class_name = binding.class_name;
    Class* owner = nullptr;
    // An empty class name, or one starting with '#', means the variable is a global. A class that
    // is not found is logged, and the name is then tried as a global too.
    if (class_name != nullptr && class_name[0] != '\0' && class_name[0] != '#') {
      owner = context->FindClassByName(class_name, kLookupChildren);
      if (owner == nullptr) {
        LogPrintf(ERROR, MATERIAL, "Can't found variable ref class '%s'", class_name);
      }
    }
    Variable* variable = owner != nullptr ? owner->FindVariable(binding.variable_name)
                                          : FindGlobalInTree(context, binding.variable_name);
    if (variable == nullptr) continue;
    VariableType type = VariableType::kNull;
    // A cell that is not a parameter's belongs to a layer, and there only a plain float variable
    // is accepted.
    const bool compatible =
        IsParamCell(binding.cell, &type)
            ? IsParamTypeCompatible(type, variable->GetTypeKind(), StaticArrayCount(*variable))
            : variable->GetTypeKind() == KIND_FLOAT && !variable->IsStaticArray();
    if (!compatible) continue;
    // Static storage is tested first, so a static variable of an entity or component class is read
    // directly and needs no object.
    int32_t kind = kBindingUnresolved;
    if ((variable->flags & VAR_STATIC) != 0) {
      kind = kBindingDirect;
    } else if (owner != nullptr && owner->InheritsFromName("IEntity")) {
      kind = kBindingEntity;
    } else if (owner != nullptr && owner->InheritsFromName("GenericComponent")) {
      kind = kBindingComponent;
    }
    if (kind == kBindingUnresolved) continue;
    binding.kind = kind;
    binding.variable = variable;
    // The class is kept only for members, where BoundValue checks the drawn object against it
    // before reading.
    binding.owner = (variable->flags & VAR_STORAGE_MASK) == VAR_MEMBER ? owner : nullptr;
  }
}

// Returns the address of the bound value, to be read according to the variable's kind, or null
// when there is nothing to read at the moment.
const void* Material::BoundValue(const MaterialBinding& binding) const {
  const Variable* variable = binding.variable;
  if (variable == nullptr) return nullptr;
  const void* cell = variable;  // a static or global variable is its own cell
  if ((variable->flags & VAR_STORAGE_MASK) == VAR_MEMBER) {
    // Members are read from the object being drawn, and only from one of the member's class.
    const Instance* instance = g_binding_instance;
    if (instance == nullptr || binding.owner == nullptr || !instance->IsInstanceOf(binding.owner)) {
      return nullptr;
    }
    // Member slots are counted in 4-byte steps, so slot 6 lies 24 bytes into the instance's
    // storage.
    cell = instance->GetStorageAt(uint32_t{variable->memberSlot} * 4u);
  }
  // For arrays and vectors the cell holds a pointer to the data, so it is followed once. The
  // result can be null if that pointer is.
  if (variable->IsStaticArray() || variable->GetTypeKind() == KIND_VECTOR) {
    cell = *static_cast<void* const*>(cell);
  }
  return cell;
}

ResourceName Material::GetResourceNameParam(uint32_t index) const {
  if (index >= param_count_ || cells_[index] == nullptr) return ResourceName();
  const MaterialBinding* binding = FindBinding(cells_[index]);
  // A resolved binding replaces the stored name altogether: if the variable cannot be read or is
  // not a string, the answer is an empty name. An unresolved binding falls through to the stored
  // one.
  if (binding != nullptr && binding->variable != nullptr) {
    ResourceName name;
    const void* cell = BoundValue(*binding);
    if (cell != nullptr && binding->variable->GetTypeKind() == KIND_STRING) {
      const char* text = *static_cast<const char* const*>(cell);
      if (text != nullptr) ResourceNameFromText(name, text);
    }
    return name;
  }
  if (ParamType(index) != VariableType::kResourceName) return ResourceName();
  return *static_cast<const ResourceName*>(cells_[index]);
}

// Picks the frame of a texture parameter, from the bound variable if there is one, else from the
// time, and fills in special textures on the way. Null means the index is not a texture parameter
// or has no entries. With one frame, or no object and no binding, the first entry is used.
const MaterialTextureEntry* Material::GetTextureEntry(uint32_t index, MaterialRenderObject* object,
                                                      int32_t object_index, double time) {
  if (index >= param_count_ || ParamType(index) != VariableType::kTexture) return nullptr;
  auto* record = static_cast<MaterialTextureParam*>(cells_[index]);
  if (record == nullptr || record->count == 0) return nullptr;
  int64_t frame = 0;
  const int64_t count = record->count;
  const MaterialBinding* binding = FindBinding(record);
  if (count > 1 && binding != nullptr && binding->variable != nullptr) {
    // A bound frame that cannot be read now (no object of its class drawn) is the first.
    const void* bound = BoundValue(*binding);
    if (bound != nullptr && binding->variable->GetTypeKind() == KIND_INT) {
      frame = *static_cast<const int32_t*>(bound);
    }
  } else if (count > 1 && object != nullptr) {
    // A negative time asks for the object's own clock.
    const double t = time < 0.0 ? object->GetTime() : time;
    // The rate is in hundredths, hence the 0.01. At time 2.5 and rate 1200 the step is 30, and
    // with 8 frames the remainder picks frame 6. Taking the remainder before the cast keeps a huge
    // step within range of the integer.
    const double step = t * 0.01 * record->rate;
    frame =
        std::isfinite(step) ? static_cast<int64_t>(std::fmod(step, static_cast<double>(count))) : 0;
  }
  // A bound variable or an object clock may be anything: stay on the entries.
  frame = std::clamp<int64_t>(frame, 0, count - 1);
  MaterialTextureEntry& entry = record->Entries()[frame];
  if ((record->flags & kTextureSpecial) == 0 || !entry.name || owner_ == nullptr) return &entry;
  const int32_t view = FindViewTextureName(*owner_, entry.name);
  if ((flags_ & kMaterialViewTexture) != 0 && view >= 0) {
    Texture* texture = owner_->GetViewTexture(static_cast<uint32_t>(view));
    // An object index of -1 can never get the view's texture, and the fallback is used instead.
    const bool accepted = texture != nullptr && object_index != -1 &&
                          owner_->AcceptsViewTexture(*texture, object_index);
    entry.texture = accepted ? texture : owner_->GetFallbackTexture().Get();
  } else if ((flags_ & kMaterialObjectTexture) != 0 &&
             ClassifyKnownName(owner_, entry.name) == kSpecialObjectTextureFlag) {
    // The pointer is stored without a reference and the entry is shared between draws, so its
    // texture should be used before the next lookup of the same frame changes it.
    Texture* texture = object != nullptr ? object->GetObjectTexture() : nullptr;
    entry.texture = texture != nullptr ? texture : owner_->GetFallbackTexture().Get();
  }
  return &entry;
}

// Links the variant at the end of the head's chain, whichever member this is called on. The chain
// owns its variants, while head_ is a plain pointer that the head's destructor clears. The variant
// must not be in the chain already, or the chain would loop.
void Material::AddVariant(const RefPtr<Material>& variant) {
  if (!variant || variant.Get() == this) return;
  Material& head = Head();
  Material* last = &head;
  while (last->next_variant_) last = last->next_variant_.Get();
  variant->head_ = &head;
  last->next_variant_ = variant;
}

// Creates a variant on the first request for a key and links it, so a later request finds it. A
// failed creation gives null and is not remembered, so asking again tries again.
RefPtr<Material> Material::GetVariant(uint32_t key) {
  for (Material* m = next_variant_.Get(); m != nullptr; m = m->next_variant_.Get()) {
    if (m->variant_key_ == key) return RefPtr<Material>(m);
  }
  if (owner_ == nullptr) return nullptr;
  RefPtr<Material> variant = owner_->CreateVariant(name_, key);
  if (variant) {
    variant->variant_key_ = key;
    AddVariant(variant);
  }
  return variant;
}

// Scales the caller's detail values and lets the class judge them. A factor of 0 selects the
// default. With scale 0.01 that gives g = 6000, so a value of 2 becomes 12000, and with no values
// given each request is 9000. Without a class the answer is true.
bool Material::RequestDetail(const float* values, uint32_t count, float scale, float distance_sq,
                             float factor) {
  count = std::min(count, kMaxDetailValues);
  const float g = (factor != 0.0f ? factor : kDefaultDetailFactor) * scale;
  float requests[kMaxDetailValues];
  for (uint32_t i = 0; i < count; ++i) requests[i] = values != nullptr ? values[i] * g : 1.5f * g;
  const bool answer =
      class_ != nullptr ? class_->RequestDetail(*this, requests, count, distance_sq) : true;
  Material& head = Head();
  const uint32_t frame = owner_ != nullptr ? owner_->GetMaterialFrame() : 0;
  // The exchange returns the previous stamp. If the stamp was 6, the first call in frame 7 just
  // stores 7, and a further call in frame 7 finds it equal and writes its answer to the flag, the
  // latest answer winning.
  if (head.frame_stamp_.exchange(frame) == frame) {
    if (answer) {
      head.flags_ |= kMaterialDetailed;
    } else {
      head.flags_ &= ~kMaterialDetailed;
    }
  }
  return answer;
}

// Tells whether a script variable can feed a parameter. static_array is the element count, or 0
// for a variable that is not an array. A float array of 3 will do for a vector4 but not for a
// colour, which needs 4 floats, a vector or a single int.
bool IsParamTypeCompatible(VariableType type, uint32_t script_kind, uint32_t static_array) {
  constexpr uint32_t kIntKind = 2;
  constexpr uint32_t kFloatKind = 3;
  constexpr uint32_t kVectorKind = 4;
  switch (type) {
    case VariableType::kScalar:
      return script_kind == kFloatKind;
    case VariableType::kVector4:
      return script_kind == kVectorKind || (script_kind == kFloatKind && static_array >= 3);
    case VariableType::kMatrix:
      return script_kind == kVectorKind && static_array > 0;
    case VariableType::kColor:
      return script_kind == kVectorKind || (script_kind == kFloatKind && static_array >= 4) ||
             (script_kind == kIntKind && static_array == 0);
    case VariableType::kInteger:
    case VariableType::kTexture:
      return script_kind == kIntKind;
    default:
      return true;  // types outside 1-9 and vector2, vector3, 3x4 matrices
  }
}

}  // namespace tsr
