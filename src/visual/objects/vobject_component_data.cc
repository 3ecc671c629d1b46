/*
 * Builds and shares the materials and LOD thresholds for one way of showing an object. A record is
 * constructed from overrides with the gaps filled from entry 0, can take scaled values in
 * ReadFromSource, and gets its materials and flags in BindMaterials. OverrideHash and Matches give
 * the means to recognise an equal record. Two counts run side by side: references decide how long
 * the record lives, while uses decide when its materials are taken and released.
 */
#include "visual/objects/vobject_component_data.h"

#include <bit>
#include <cstring>
#include <string>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/typed_variable.h"
#include "system/log/log.h"
#include "system/resources/resource_path_hash.h"
#include "visual/materials/material.h"
#include "visual/materials/material_renderer.h"
#include "visual/objects/vobject.h"

namespace tsr {
namespace {

// A name without a GUID is told apart by its path.
uint64_t NameId(const ResourceName& name) {
  if (!name) return 0;
  if (name->guid != 0) return name->guid;
  return ResourcePathHash(name->path.c_str());
}

bool IsSet(const ResourceName& name) {
  return name && ResourceName::GetPath(name).c_str()[0] != '\0';
}

float PixelSizeScaleOf(const BaseContainer& source) {
  // The fallback of 1 equals a new record's scale, so a source without this variable agrees with
  // an unread record on scale.
  const void* value = FindEffectiveTypedValue(source, "PixelSizeScale", VariableType::kScalar);
  return value != nullptr ? *static_cast<const float*>(value) : 1.0f;
}

const GenericArray<float>* LODFactorsOf(const BaseContainer& source) {
  return static_cast<const GenericArray<float>*>(
      FindEffectiveTypedValue(source, "LODFactors", VariableType::kScalarArray));
}

float ScaledThreshold(int32_t value, const GenericArray<float>* factors, uint32_t lod) {
  float x = static_cast<float>(value);
  // Levels past the end of the list stay unscaled: with factors {0.5}, a threshold of 200 becomes
  // 100 at lod 0 but stays 200 at lod 1.
  if (factors != nullptr && lod < factors->Count()) x *= (*factors)[lod];
  return x;
}

}  // namespace

VObjectComponentData::VObjectComponentData(VObject& object, std::span<const ResourceName> overrides)
    : object_(&object) {
  const uint32_t count = object.GetMaterialCount();
  // Without an entry 0 yet, slots that no override reaches stay nameless and add 0 to the hash.
  const VObjectComponentData* defaults = object.GetDefaultComponentData();
  override_hash_ = OverrideHash(overrides, count, defaults);
  slots_.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (i < overrides.size() && overrides[i]) {
      slots_[i].name = overrides[i];
    } else if (defaults != nullptr && i < defaults->GetSlotCount()) {
      slots_[i].name = defaults->GetMaterialName(i);
    }
  }
  for (uint32_t i = 0; i < object.GetLODValueCount(); ++i) {
    lods_[i] = static_cast<float>(object.GetLODValues()[i]);
  }
}

VObjectComponentData::~VObjectComponentData() {
  // A detached record skips this, as it has no object left to touch.
  if (object_ != nullptr && table_index_ >= 0) object_->ForgetComponentData(*this);
}

uint64_t VObjectComponentData::OverrideHash(std::span<const ResourceName> overrides,
                                            uint32_t slot_count,
                                            const VObjectComponentData* default_data) {
  uint64_t hash = 0;
  for (uint32_t i = 0; i < slot_count; ++i) {
    if (i < overrides.size() && overrides[i]) {
      hash ^= NameId(overrides[i]);
    } else if (default_data != nullptr) {
      // A gap hashes as entry 0's name, so naming the default material outright gives the same
      // hash as leaving the slot unset.
      hash ^= i < default_data->GetSlotCount() ? NameId(default_data->GetMaterialName(i)) : 0;
    }
    // The rotation makes slot order count: ids 4 then 1 give 18, while 1 then 4 give 12.
    hash = std::rotl(hash, 1);
  }
  return hash;
}

bool VObjectComponentData::RemapMaterialSlots(const VObject& object,
                                              std::vector<ResourceName>& overrides,
                                              const char* source_name,
                                              const ResourceName& assigned) {
  if (source_name == nullptr) return false;
  bool matched = false;
  for (uint32_t i = 0; i < object.GetMaterialCount(); ++i) {
    if (std::strcmp(object.GetMaterialName(i), source_name) != 0) continue;
    // Growing only on a match leaves the list untouched when nothing matches. The added entries
    // are unset and so keep the object's own materials. The loop goes on after a match because
    // several slots can share a name.
    if (overrides.size() <= i) overrides.resize(object.GetMaterialCount());
    overrides[i] = assigned;
    matched = true;
  }
  return matched;
}

const ResourceName& VObjectComponentData::GetMaterialName(uint32_t slot) const {
  static const ResourceName kNone;
  return slot < slots_.size() ? slots_[slot].name : kNone;
}

Material* VObjectComponentData::GetMaterial(uint32_t slot) const {
  return slot < slots_.size() ? slots_[slot].material.Get() : nullptr;
}

bool VObjectComponentData::BindMaterials(const char* object_name) {
  MaterialRenderer* renderer = GetMaterialRenderer();
  if (object_name == nullptr) object_name = "";
  // Follows the object's present slot count; an added slot has no name and takes the default
  // material below.
  if (object_ != nullptr) slots_.resize(object_->GetMaterialCount());
  // Flags are rebuilt from zero, so a derived record that uses AddFlags has to add its own again
  // after each binding.
  flags_ = 0;
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    slot.material =
        renderer != nullptr && IsSet(slot.name) ? renderer->LoadMaterial(slot.name) : nullptr;
    // An unset name takes the same default path as a failed load. Without a renderer the slot
    // stays null and nothing is logged.
    if (!slot.material && renderer != nullptr) {
      const char* path = slot.name ? ResourceName::GetPath(slot.name).c_str() : "";
      LogPrintf(ERROR, MATERIAL,
                "Object @\"%s\" - cannot load material @\"%s\", creating default one (class %s)",
                object_name, path, renderer->GetDefaultMaterialClassName());
      const std::string dummy = std::string("Dummy_") + path;
      ResourceName dummy_name;
      ResourceNameFromTextUnregistered(dummy_name, dummy.c_str());
      slot.material = renderer->GetDefaultMaterial(dummy_name);
    }
    if (!slot.material) continue;
    if ((slot.material->GetFlags() & kMaterialFlagDetail) != 0) {
      flags_ |= kComponentDataDetailMaterial;
    }
    // The sorted bit has to be translated: it is 0x400000 in a material but 0x10000 here. A
    // component that copies these flags reads 0x10000 as kComponentRaisedBounds.
    if ((slot.material->GetFlags() & kMaterialFlagSorted) != 0) {
      flags_ |= kComponentDataSortedMaterial;
    }
  }
  return true;
}

bool VObjectComponentData::Matches(const BaseContainer& source) const {
  if (PixelSizeScaleOf(source) != pixel_size_scale_) return false;
  if (object_ == nullptr) return true;
  const GenericArray<float>* factors = LODFactorsOf(source);
  for (uint32_t i = 0; i < object_->GetLODValueCount(); ++i) {
    // Exact comparison works because ReadFromSource computes its values with the same helper from
    // the same inputs.
    if (ScaledThreshold(object_->GetLODValues()[i], factors, i) != lods_[i]) return false;
  }
  return true;
}

void VObjectComponentData::ReadFromSource(const BaseContainer& source) {
  pixel_size_scale_ = PixelSizeScaleOf(source);
  if (object_ == nullptr) return;
  const GenericArray<float>* factors = LODFactorsOf(source);
  for (uint32_t i = 0; i < object_->GetLODValueCount(); ++i) {
    lods_[i] = ScaledThreshold(object_->GetLODValues()[i], factors, i);
  }
}

bool VObjectComponentData::AcquireUse(bool& held) {
  if (held) return false;
  // fetch_add returns the count before the call, so only the step from 0 to 1 reaches the
  // materials. Three components on one record still add a single use per slot.
  if (use_count_.fetch_add(1) == 0) {
    for (Slot& slot : slots_) {
      if (slot.material) slot.material->AddUse();
    }
  }
  held = true;
  return true;
}

void VObjectComponentData::ReleaseUse(bool& held) {
  if (!held) return;
  // Clearing the mark first makes a second call with it do nothing, which keeps the count
  // balanced.
  held = false;
  if (use_count_.fetch_sub(1) == 1) {
    for (Slot& slot : slots_) {
      if (slot.material) slot.material->ReleaseUse();
    }
  }
}

void VObjectComponentData::OnFirstReference() {
  // The object is counted from the first reference on, so an entry 0 resting in the table
  // unreferenced does not keep its own object alive.
  if (object_ != nullptr && table_index_ >= 0) AddReference(object_);
}

void VObjectComponentData::Delete() {
  // Kept in a local because `this` may be freed before the object's reference is given back.
  VObject* object = object_;
  // A record that was never registered or was detached has no table entry to leave and gives back
  // no object reference here.
  if (object == nullptr || table_index_ < 0) {
    delete this;
    return;
  }
  // Entry 0 skips this and stays in the table for the next caller, giving back only its reference
  // on the object.
  if (table_index_ != 0) {
    object->ForgetComponentData(*this);
    delete this;
  }
  // Last: the object may go with this reference, and entry 0 with it.
  ReleaseReference(object);
}

void VObjectComponentData::Detach() {
  // These values send a later Delete down its plain path, so the object reference the record held
  // must be settled by the caller. Slots and use count stay, and components can still give back
  // their uses.
  object_ = nullptr;
  table_index_ = -1;
}

}  // namespace tsr
