/*
 * Makes, copies, reads and looks up material parameters, where a texture parameter's value is a
 * separately allocated MaterialTexture and other types are left to PropertySet. The class side
 * constructs and frees those values, while the container side hands them out for writing, from
 * code or from text. Script bindings sit beside the values in a sorted vector and are dropped when
 * an already set parameter is written again. Lookups that may inherit walk up the ancestors.
 */
#include "visual/materials/material_source.h"

#include <algorithm>
#include <new>

#include "config/support/renderer_textures.h"
#include "formats/lexer/c_parser.h"
#include "formats/lexer/text_scanner.h"
#include "reflection/variables/variable_type.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

// Gives raw memory only; the callers construct in it. The block has to go back to where it came
// from, so DestroyCustomValue must be given the same allocator, or null if null was used here.
void* AllocateTexture(ValueAllocator* allocator) {
  return allocator != nullptr
             ? allocator->Allocate(sizeof(MaterialTexture), alignof(MaterialTexture))
             : GlobalAllocator->Alloc(sizeof(MaterialTexture));
}

// The material class of a container's class, when it is one.
const MaterialSourceClass* MaterialClassOf(const BaseContainer& container) {
  return ItemCast<MaterialSourceClass>(container.GetClass());
}

// Finds the first entry whose index is not below the key. With entries for 2 and 5, key 3 yields
// the entry for 5: the right place to insert, but no match, so callers compare the index again.
// Being a template, it serves both const and writable vectors.
template <class Bindings>
auto LowerBound(Bindings& bindings, uint32_t index) {
  return std::lower_bound(
      bindings.begin(), bindings.end(), index,
      [](const MaterialSourceBinding& entry, uint32_t key) { return entry.index < key; });
}

}  // namespace

RefPtr<BaseContainer> MaterialSourceClass::CreateContainer(const ResourceName& name) {
  // As for any class: an exhausted heap gives null rather than an exception, and the deleting
  // destructor frees the block the same way.
  void* block = MemAlloc(sizeof(MaterialSource));
  if (block == nullptr) return nullptr;
  return RefPtr<BaseContainer>(::new (block) MaterialSource(this, name));
}

bool MaterialSourceClass::IsTextureParameter(uint32_t index) const {
  // The range test comes first, so GetVariable is not asked for an index past the end.
  return index < GetVariableCount() && GetVariable(index).type == VariableType::kTexture;
}

void* MaterialSourceClass::CreateCustomValue(uint32_t index, ValueAllocator* allocator) const {
  if (!IsTextureParameter(index)) return nullptr;
  void* block = AllocateTexture(allocator);
  return block != nullptr ? ::new (block) MaterialTexture() : nullptr;
}

void MaterialSourceClass::DestroyCustomValue(uint32_t index, void* value,
                                             ValueAllocator* allocator) const {
  if (value == nullptr || !IsTextureParameter(index)) return;
  // The value was built with placement new, so its destructor runs by hand to release the names
  // before the raw block is freed.
  static_cast<MaterialTexture*>(value)->~MaterialTexture();
  if (allocator != nullptr) {
    allocator->Free(value);
  } else {
    GlobalAllocator->Free(value);
  }
}

// Copies the names, the word and the rate into a new block. Null means there was nothing to copy,
// the index is no texture parameter, or memory ran out.
void* MaterialSourceClass::CopyCustomValue(uint32_t index, const void* source,
                                           ValueAllocator* allocator) const {
  if (source == nullptr || !IsTextureParameter(index)) return nullptr;
  void* block = AllocateTexture(allocator);
  return block != nullptr ? ::new (block)
                                MaterialTexture(*static_cast<const MaterialTexture*>(source))
                          : nullptr;
}

bool MaterialSourceClass::ReadCustomValue(ContainerSerializeInput& /*adapter*/, void* cursor,
                                          BaseContainer* container, uint32_t index) const {
  auto* source = ItemCast<MaterialSource>(container);
  if (cursor == nullptr || source == nullptr || !IsTextureParameter(index)) return false;
  auto& scanner = *static_cast<TextScanner*>(cursor);
  auto* value = static_cast<MaterialTexture*>(source->GetWritableValue(index));
  if (value == nullptr) return false;
  // A value read replaces the one before it, as for any member.
  value->textures.Clear();
  value->word = 0;
  const char* text = nullptr;
  while (scanner.PeekKind() == kTokenString) {
    // The token is taken before the cap is tested, so the loop moves on even for a dropped name:
    // of 300 names, 255 are kept and 45 skipped.
    scanner.ReadToken(&text, kTokenString);
    // Names past the cap are read and dropped, so the reader goes on after the value.
    if (value->textures.Count() >= kMaxMaterialTextureNames) continue;
    ResourceName texture;
    ResolveTextureName(texture, text, GetVariable(index).name);
    value->textures.Push(texture);
  }
  // The number is optional; without one the word keeps the 0 set above.
  if (scanner.PeekKind() == kTokenNumber) scanner.ReadInt(&value->word);
  return true;
}

MaterialSource::MaterialSource(MaterialSourceClass* material_class, const ResourceName& name)
    : PropertySet(material_class, name) {}

GenericArray<ResourceName>* MaterialSource::GetTextureList(uint32_t index) {
  const MaterialSourceClass* material_class = MaterialClassOf(*this);
  if (material_class == nullptr || !material_class->IsTextureParameter(index)) return nullptr;
  auto* value = static_cast<MaterialTexture*>(GetWritableValue(index));
  return value != nullptr ? &value->textures : nullptr;
}

// The result points into the vector, so do not hold it across a SetBinding or a write that may
// drop a binding.
const MaterialSourceBinding* MaterialSource::FindBinding(uint32_t index) const {
  auto found = LowerBound(bindings_, index);
  return found != bindings_.end() && found->index == index ? &*found : nullptr;
}

void MaterialSource::SetBinding(uint32_t index, const char* variable_name, const char* class_name) {
  auto found = LowerBound(bindings_, index);
  if (found != bindings_.end() && found->index == index) {
    *found = {index, variable_name, class_name};
  } else {
    // Inserting at the lower bound keeps the vector sorted, which the binary search depends on.
    bindings_.insert(found, {index, variable_name, class_name});
  }
}

void* MaterialSource::WritableStorage(uint32_t index) {
  if (GetClass() == nullptr) return nullptr;
  // Asked before the base call makes the value; asked after it, a first write would look like a
  // repeated one and lose its binding.
  if (IsSetHere(index)) {
    auto found = LowerBound(bindings_, index);
    if (found != bindings_.end() && found->index == index) bindings_.erase(found);
  }
  return PropertySet::WritableStorage(index);
}

bool MaterialSource::AddTextureFromText(uint32_t index, const char* text, const char* property) {
  GenericArray<ResourceName>* textures = GetTextureList(index);
  if (textures == nullptr) return false;
  ResourceName texture;
  ResolveTextureName(texture, text, property);
  textures->Push(texture);
  return true;
}

void MaterialSource::SetClassKeepValues(BaseClass* set_class) {
  const auto* new_material = ItemCast<MaterialSourceClass>(set_class);
  // A null class counts as having no variables, so each index is skipped in the loop and set_class
  // is not dereferenced there.
  const uint32_t new_count = set_class != nullptr ? set_class->GetVariableCount() : 0;
  // Walked from the back: removing a pair moves none that is still to be visited.
  for (uint32_t position = GetValues().Count(); position-- > 0;) {
    const uint32_t index = GetValues()[position].first;
    if (index >= new_count) continue;  // PropertySet drops those itself
    const VariableType old_type = GetClass()->GetVariable(index).type;
    const VariableType new_type = set_class->GetVariable(index).type;
    const bool texture_kept = old_type != VariableType::kTexture || new_material != nullptr;
    if (old_type != new_type || !texture_kept) ClearValue(index);
  }
  // The switch comes last because the loop reads the old types through GetClass().
  PropertySet::SetClassKeepValues(set_class);
}

const MaterialTexture* PropertySetGetValue(const MaterialSource& source, uint32_t index) {
  // Only material ancestors that declare the same texture parameter hold a value of this form.
  for (const BaseContainer* c = &source; c != nullptr; c = c->GetAncestor()) {
    const MaterialSourceClass* material_class = MaterialClassOf(*c);
    // An ancestor that does not qualify is passed over and does not end the walk, so a value set
    // further up is still found.
    if (material_class == nullptr || !material_class->IsTextureParameter(index)) continue;
    if (const void* value = c->FindOwnValue(index))
      return static_cast<const MaterialTexture*>(value);
  }
  return nullptr;
}

}  // namespace tsr
