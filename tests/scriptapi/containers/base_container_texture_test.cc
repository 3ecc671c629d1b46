// "Get" of a texture parameter into a script text: the material's texture names and word, and
// the empty text when the material sets nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reflection/variable_decl.h"
#include "script/funct.h"
#include "script/script_context.h"
#include "script/variable.h"
#include "scriptapi/containers/base_container_api.h"
#include "support/script_module.h"
#include "visual/materials/material_source.h"

namespace tsr {
namespace {

ResourceName Name(uint64_t guid, const char* path) {
  ResourceName name;
  ResourceNameCreate(name, guid, DynStringBase(path), -1);
  return name;
}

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
  ~BaseContainerTextureTest() override {
    for (Variable* v : texts_) v->ClearValue(v);
  }

  Variable* Var(VarType* type, uint32_t flags = 0) {
    Variable* v = m_.module()->NewVariable(type, flags, 0, true, "v");
    if (type == m_.root()->stringType) {
      v->value.text = m_.root()->emptyString;
      texts_.push_back(v);
    }
    return v;
  }

  // Get(name, out text) on the material: the result and the text written.
  std::pair<bool, std::string> GetText(const char* name) {
    Variable* handle = Var(m_.root()->intType, VAR_STATIC_ARRAY);
    handle->value.pointer = material_.Get();
    Variable* var_name = Var(m_.root()->stringType);
    m_.root()->AssignStringValue(name, &var_name->value.text, true);
    Variable* out = Var(m_.root()->stringType);
    m_.root()->AssignStringValue("stale", &out->value.text, true);
    Variable* result = Var(m_.root()->boolType);
    result->value.bits = 0xDEAD;
    native_->result = result;
    std::vector<void*> values{handle, var_name, out};
    std::vector<Variable*> params{handle, var_name, out};
    ScriptArgs args{values.data(), params.data()};
    API::ContainersAPI::Get(&args, native_);
    return {result->value.bits == 1, out->value.text};
  }

  test::ScriptModule m_;
  MaterialSourceClass class_{"Material", nullptr};
  uint32_t albedo_ = 0;
  RefPtr<MaterialSource> material_;
  Funct* native_ = nullptr;
  std::vector<Variable*> texts_;
};

TEST_F(BaseContainerTextureTest, TextureValuesReadAsNamesThenTheirWord) {
  struct Case {
    std::vector<ResourceName> names;
    int32_t word;
    const char* text;
  };
  const Case cases[] = {
      {{Name(0xAB, "textures/wall.edds"), Name(0, "textures/floor.edds")},
       3,
       "{00000000000000AB}textures/wall.edds textures/floor.edds 3"},
      {{}, -2, " -2"},
      // An empty name adds nothing, not even a separator before the next one.
      {{ResourceName(), Name(0, "floor.edds")}, 0, "floor.edds 0"},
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
