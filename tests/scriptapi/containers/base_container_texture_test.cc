// "Get" of a texture parameter into a script text: the material's texture names and word, and
// the empty text when the material sets nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reflection/variables/variable_decl.h"
#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/containers/base_container_api.h"
#include "support/files/resource_names.h"
#include "support/script/native_call.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"
#include "visual/materials/material_source.h"

namespace tsr {
namespace {

using test::MakeName;

class BaseContainerTextureTest : public ::testing::Test {
 protected:
  BaseContainerTextureTest() {
    VariableDecl decl;
    decl.ConstructIntEnum(VariableType::kTexture, "albedo", 0, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0);
    albedo_ = class_.RegisterVariable(decl);
    material_ = RefPtr<MaterialSource>(new MaterialSource(&class_));
    native_ = m_.AddFunction("Get", FUNC_NATIVE | FUNC_STATIC);
  }

  // Get(name, out text) on the material: the result and the text written.
  std::pair<bool, std::string> GetText(const char* name) {
    Variable* handle = values_.Handle(material_.Get());
    Variable* var_name = values_.Text(name);
    Variable* out = values_.Text("stale");
    Variable* result = values_.BoolResult();
    test::CallNative(API::ContainersAPI::Get, native_, {handle, var_name, out}, result);
    return {result->value.bits == 1, out->value.text};
  }

  test::ScriptModule m_;
  MaterialSourceClass class_{"Material", nullptr};
  uint32_t albedo_ = 0;
  RefPtr<MaterialSource> material_;
  Funct* native_ = nullptr;
  // Last, so the variables let go of what they hold before the rest goes.
  test::ScriptValues values_{m_.module()};
};

TEST_F(BaseContainerTextureTest, TextureValuesReadAsNamesThenTheirWord) {
  struct Case {
    std::vector<ResourceName> names;
    int32_t word;
    const char* text;
  };
  const Case cases[] = {
      {{MakeName(0xAB, "textures/wall.edds"), MakeName(0, "textures/floor.edds")},
       3,
       "{00000000000000AB}textures/wall.edds textures/floor.edds 3"},
      {{}, -2, " -2"},
      // An empty name adds nothing, not even a separator before the next one.
      {{ResourceName(), MakeName(0, "floor.edds")}, 0, "floor.edds 0"},
  };
  for (const Case& c : cases) {
    material_->ClearValue(albedo_);
    auto* value = static_cast<MaterialTexture*>(material_->GetWritableValue(albedo_));
    for (const ResourceName& name : c.names) value->textures.Push(name);
    value->word = c.word;
    EXPECT_EQ(GetText("albedo"), std::make_pair(true, std::string(c.text))) << c.text;
  }
}

TEST_F(BaseContainerTextureTest, AMaterialWithoutTheValueGivesTheEmptyText) {
  EXPECT_EQ(GetText("albedo"), std::make_pair(true, std::string()));
}

}  // namespace
}  // namespace tsr
