// Post-process effects found by name: made once by their factory, then found among the loaded
// ones, kept in address order with the module as owner.

#include "visual/render/post_process_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tsr {
namespace {

class Effect : public PostProcessEffect {
 public:
  explicit Effect(const char* name) : name_(name) {}
  const char* GetClassName() const override { return name_; }

 private:
  const char* name_;
};

// Makes effects of its name; `shared`, when set, is handed out instead of a new one.
class EffectFactory : public NamedFactory {
 public:
  explicit EffectFactory(const char* name) : name_(name) {}
  void* Create() override {
    ++made;
    return shared != nullptr ? shared : new Effect(name_);
  }
  const char** GetName(const char** slot) const override {
    *slot = name_;
    return slot;
  }

  int made = 0;
  Effect* shared = nullptr;

 private:
  const char* name_;
};

TEST(PostProcessModuleTest, AnEffectIsMadeOnceAndFoundByNameAfterwards) {
  EffectFactory bloom("Bloom"), blur("Blur"), grain("Grain");
  PostProcessModule module;
  module.AddFactory(&bloom);
  module.AddFactory(&blur);
  module.AddFactory(&grain);

  RefPtr<PostProcessEffect> first = module.FindPostProcessMaterial("Bloom");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetOwner(), &module);
  const std::string same_text = "Bloom";  // equal bytes, another pointer
  EXPECT_EQ(module.FindPostProcessMaterial(same_text.c_str()).Get(), first.Get());
  EXPECT_EQ(bloom.made, 1);

  EXPECT_EQ(module.FindPostProcessMaterial("Sharpen"), nullptr);
  EXPECT_EQ(module.FindPostProcessMaterial(nullptr), nullptr);
  ASSERT_NE(module.FindPostProcessMaterial("Grain"), nullptr);
  ASSERT_NE(module.FindPostProcessMaterial("Blur"), nullptr);
  ASSERT_EQ(module.GetEffectCount(), 3u);
  for (uint32_t i = 1; i < module.GetEffectCount(); ++i) {
    EXPECT_TRUE(std::less<>()(module.GetEffect(i - 1), module.GetEffect(i)));
  }
  // The module keeps its effects: one reference here, one there.
  EXPECT_EQ(first->RefCount(), 2);
}

TEST(PostProcessModuleTest, AnEffectOwnedByAnotherModuleIsNotTaken) {
  EffectFactory bloom("Bloom");
  PostProcessModule owner, other;
  owner.AddFactory(&bloom);
  other.AddFactory(&bloom);
  RefPtr<PostProcessEffect> effect = owner.FindPostProcessMaterial("Bloom");
  bloom.shared = static_cast<Effect*>(effect.Get());
  EXPECT_EQ(other.FindPostProcessMaterial("Bloom").Get(), effect.Get());
  EXPECT_EQ(other.GetEffectCount(), 0u);
  EXPECT_EQ(effect->GetOwner(), &owner);
}

}  // namespace
}  // namespace tsr
