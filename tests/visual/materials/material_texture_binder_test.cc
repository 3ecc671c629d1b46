// Script texts bound to texture parameters: a material source's list is replaced by the one
// texture the text resolves to; any other container only loses its value.

#include <gtest/gtest.h>

#include <string>

#include "config/support/renderer_textures.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "script/binder/base_source_script_binder.h"
#include "script/context/script_context.h"
#include "script/types/variable.h"
#include "support/script/script_module.h"
#include "visual/materials/material_source.h"

namespace tsr {
namespace {

// Assigns script strings to a texture parameter and checks what the container holds afterwards.
// The fixture declares a material class and keeps one script string variable, which Read fills
// with a text and passes to BaseSourceScriptBinder together with a container and a variable index.
// A material source must end up with the single texture the text names, while a plain container
// must report failure and lose its value.
class MaterialTextureBinderTest : public ::testing::Test {
 protected:
  MaterialTextureBinderTest() {
    Declare(material_class_, VariableType::kScalar, "roughness");
    albedo_ = Declare(material_class_, VariableType::kTexture, "albedo");
    text_ = m_.module()->NewVariable(m_.root()->stringType, 0, 0, true, "text");
    text_->value.text = m_.root()->emptyString;
  }
  // This body runs before the members are destroyed, so the string is released while the script
  // module in m_ still exists.
  ~MaterialTextureBinderTest() override { text_->ClearValue(text_); }

  static uint32_t Declare(BaseClass& cls, VariableType type, const char* name) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    return cls.RegisterVariable(decl);
  }

  bool Read(BaseContainer* container, uint32_t index, const char* text) {
    m_.root()->AssignStringValue(text, &text_->value.text, true);
    return BaseSourceScriptBinder::ReadFromScriptVariable(
        container, container->GetClass()->GetVariable(index), VariableRef{text_, text_});
  }

  test::ScriptModule m_;
  MaterialSourceClass material_class_{"Material", nullptr};
  uint32_t albedo_ = 0;
  Variable* text_ = nullptr;
};

TEST_F(MaterialTextureBinderTest, ATextReplacesTheListByTheTextureItNames) {
  RefPtr<MaterialSource> material(new MaterialSource(&material_class_));
  ResourceName old_name;
  ResourceNameCreate(old_name, 0, DynStringBase("old.edds"), -1);
  material->GetTextureList(albedo_)->Push(old_name);
  // Two entries and the local handle make three references to one name. The last check expects
  // one, so both entries have to be released.
  material->GetTextureList(albedo_)->Push(old_name);

  struct Case {
    const char* text;
    uint64_t guid;
    const char* path;
  };
  // The 16 hex digits in braces become the guid 0xAB and are cut from the path; without braces the
  // guid is 0. The second case starts from the list the first one left, so a count of 1 also shows
  // that texts do not pile up.
  const Case cases[] = {
      {"{00000000000000AB}textures/wall.edds", 0xAB, "textures/wall.edds"},
      {"textures/floor.edds", 0, "textures/floor.edds"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Read(material.Get(), albedo_, c.text)) << c.text;
    const MaterialTexture* value = PropertySetGetValue(*material, albedo_);
    ASSERT_NE(value, nullptr) << c.text;
    ASSERT_EQ(value->textures.Count(), 1u) << c.text;
    const ResourceName& name = value->textures[0];
    ASSERT_NE(name.Get(), nullptr) << c.text;
    EXPECT_EQ(name->guid, c.guid) << c.text;
    EXPECT_STREQ(name->path.c_str(), c.path) << c.text;
  }
  EXPECT_EQ(old_name->RefCount(), 1);  // the replaced list let its names go
}

TEST_F(MaterialTextureBinderTest, TheRenderersOwnTextureNamesResolveToItsTextures) {
  RefPtr<MaterialSource> material(new MaterialSource(&material_class_));
  ResourceName& view = RendererTextureName(RendererTexture::kRenderView);
  // view refers to the renderer's own slot, so filling it gives $renderview something to resolve
  // to.
  ResourceNameCreate(view, 0x5, DynStringBase("renderer/view"), -1);
  EXPECT_TRUE(Read(material.Get(), albedo_, "$renderview"));
  const MaterialTexture* value = PropertySetGetValue(*material, albedo_);
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->textures.Count(), 1u);
  // Compares pointers: the list must hold the renderer's name object itself, not an equal copy.
  EXPECT_EQ(value->textures[0].Get(), view.Get());
  // Empties the renderer's slot, not a local copy, so the name does not stay behind for later
  // tests.
  view = ResourceName();
}

TEST_F(MaterialTextureBinderTest, AContainerThatIsNoMaterialIsClearedAndRefused) {
  // A plain container of the material's class, and one of a plain class whose texture
  // parameter has no storage at all.
  RefPtr<BaseContainer> plain_of_material(new PropertySet(&material_class_));
  // Gives the container a value of its own; otherwise there would be nothing for the refused read
  // to clear.
  plain_of_material->GetWritableValue(albedo_);
  ASSERT_TRUE(plain_of_material->IsSetHere(albedo_));
  EXPECT_FALSE(Read(plain_of_material.Get(), albedo_, "textures/wall.edds"));
  EXPECT_FALSE(plain_of_material->IsSetHere(albedo_));

  BaseClass plain_class("Plain", nullptr);
  const uint32_t texture = Declare(plain_class, VariableType::kTexture, "albedo");
  RefPtr<BaseContainer> plain = plain_class.CreateContainer(ResourceName());
  EXPECT_FALSE(Read(plain.Get(), texture, "textures/wall.edds"));
  EXPECT_FALSE(plain->IsSetHere(texture));
}

}  // namespace
}  // namespace tsr
