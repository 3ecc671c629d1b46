#pragma once
// PostProcessModule: the post-process effects a renderer has loaded, found by class name. An
// effect is made on its first request by the module's factory of that name and kept, with the
// module as its owner, in an array sorted by address; later requests get the same effect.
//
//   PostProcessModule module;
//   module.AddFactory(&bloom_factory);                        // names "Bloom"
//   RefPtr<PostProcessEffect> bloom = module.FindPostProcessMaterial("Bloom");

#include <cstdint>
#include <vector>

#include "reflection/classes/class_registry.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"

namespace tsr {

class PostProcessModule;

class PostProcessEffect : public RefCountObject {
 public:
  // The name the effect is asked for by.
  virtual const char* GetClassName() const = 0;
  // The module that keeps the effect; null until one takes it.
  PostProcessModule* GetOwner() const { return owner_; }

 private:
  friend class PostProcessModule;
  PostProcessModule* owner_ = nullptr;
};

class PostProcessModule {
 public:
  PostProcessModule() = default;
  // Gives up the effects it keeps.
  ~PostProcessModule();
  PostProcessModule(const PostProcessModule&) = delete;
  PostProcessModule& operator=(const PostProcessModule&) = delete;

  // Appends a factory; its Create makes a new PostProcessEffect. The module does not own it.
  void AddFactory(NamedFactory* factory);
  // The loaded effect whose class name is `name` (the same text or equal bytes), else the one the
  // first factory of that name makes; null when neither exists.
  RefPtr<PostProcessEffect> FindPostProcessMaterial(const char* name);

  uint32_t GetEffectCount() const { return static_cast<uint32_t>(effects_.size()); }
  PostProcessEffect* GetEffect(uint32_t index) const {
    return index < effects_.size() ? effects_[index].Get() : nullptr;
  }

 private:
  GenericArray<NamedFactoryItem> factories_;
  // Sorted by address.
  std::vector<RefPtr<PostProcessEffect>> effects_;
};

}  // namespace tsr
