#pragma once
// OverallSettingPresetClass: a preset of the overall graphics quality. It
// declares no variables of its own; it copies fifteen quality variables of
// other settings classes (resource detail, terrain and grass, texture
// filtering, draw distance, video, shadows, post-process quality) and
// remembers where each came from, so that a preset container holds one value
// for each. Its registrator comes after every other one, so the source
// classes have declared their variables by then.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"

namespace tsr {

class OverallSettingPresetClass : public BaseClass {
  TSR_TYPED_ITEM(OverallSettingPresetClass, BaseClass);

 public:
  // Where a copied variable came from.
  struct Link {
    int32_t index = 0;  // of the copy in this class
    BaseClass* source_class = nullptr;
    int32_t source_index = 0;
  };

  using BaseClass::BaseClass;

  // Presets read without a name are named by a new object id as path.
  uint32_t GetNamingKind() const override { return 1; }
  // Copies the linked variables in a fixed order, each source class found by
  // class hash in `registry`. A source class (or variable) that is missing is
  // skipped with an ERROR naming it.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Declares a copy of variable `source_index` of `source_class` here, its
  // description "<source name>.<variable>", followed by ": " and the source's
  // description when that is not empty, and records the link. Returns the
  // copy's index.
  uint32_t AddLinkedVariable(BaseClass* source_class, uint32_t source_index);

  const GenericArray<Link>& GetLinks() const { return links_; }

 private:
  GenericArray<Link> links_;
};

}  // namespace tsr
