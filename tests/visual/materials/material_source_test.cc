// Material sources: texture parameters made, copied and freed by the material class, the texture
// value seen along the ancestor chain, class changes that must drop texture values, and the
// resolution of texture texts.

#include "visual/materials/material_source.h"
#include "support/files/resource_names.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_source.h"
#include "reflection/variables/variable_decl.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

using test::MakeName;

// The returned index follows registration order. Registering a second variable here gives the same
// index in two unrelated classes, which the inheritance test below relies on.
uint32_t DeclareSourceVariable(BaseClass& cls, VariableType type, const char* name) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  return cls.RegisterVariable(decl);
}

class MaterialSourceTest : public ::testing::Test {
 protected:
  // The variables are registered before the source is made, so the source starts out with a class
  // that already knows all three.
  MaterialSourceTest() {
    roughness_ = DeclareSourceVariable(class_, VariableType::kScalar, "roughness");
    albedo_ = DeclareSourceVariable(class_, VariableType::kTexture, "albedo");
    normal_ = DeclareSourceVariable(class_, VariableType::kTexture, "normal");
    material_ = RefPtr<MaterialSource>(new MaterialSource(&class_));
  }

  // Members are destroyed in reverse order, so material_ goes before class_. The source holds a
  // plain pointer to its class and needs it until then, so keep the class declared above it.
  MaterialSourceClass class_{"Material", nullptr};
  uint32_t roughness_ = 0;
  uint32_t albedo_ = 0;
  uint32_t normal_ = 0;
  RefPtr<MaterialSource> material_;
};

TEST_F(MaterialSourceTest, TheClassMakesMaterialSourcesThatAnswerTheirClassHash) {
  RefPtr<BaseContainer> made = class_.CreateContainer(ResourceName());
  EXPECT_NE(ItemCast<MaterialSource>(made.Get()), nullptr);
  // The same object answers for both types, since a material source is also a property set. A
  // container made by a plain class answers to neither material type.
  EXPECT_NE(ItemCast<PropertySet>(made.Get()), nullptr);
  BaseClass plain("Plain", nullptr);
  RefPtr<BaseContainer> other = plain.CreateContainer(ResourceName());
  EXPECT_EQ(ItemCast<MaterialSource>(other.Get()), nullptr);
}

TEST_F(MaterialSourceTest, TextureListsHoldCountedNamesUntilCleared) {
  // Only a declared texture parameter has a list. Asking for a scalar, or for an index that no
  // variable has, gives null and sets no value.
  EXPECT_EQ(material_->GetTextureList(roughness_), nullptr);
  EXPECT_EQ(material_->GetTextureList(99), nullptr);
  EXPECT_EQ(PropertySetGetValue(*material_, albedo_), nullptr);

  ResourceName wall = MakeName(0x1234, "textures/wall.edds");
  // The first request creates the empty value that was missing just above, so this getter is also
  // a write. Code that only wants to look must use PropertySetGetValue instead.
  GenericArray<ResourceName>* list = material_->GetTextureList(albedo_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 0u);
  list->Push(wall);
  list->Push(wall);
  EXPECT_EQ(material_->GetTextureList(albedo_), list);  // the same own list again
  // One reference is held by the local name and one by each of the two pushed entries. Duplicates
  // are kept and counted separately.
  EXPECT_EQ(wall->RefCount(), 3);

  const MaterialTexture* value = PropertySetGetValue(*material_, albedo_);
  ASSERT_NE(value, nullptr);
  // The value holds the list itself, not a copy, so pushes through the list pointer are seen by
  // later readers.
  EXPECT_EQ(&value->textures, list);
  EXPECT_EQ(PropertySetGetValue(*material_, normal_), nullptr);

  RefPtr<BaseContainer> copy = class_.CreateContainer(ResourceName());
  copy->CopyValuesFrom(*material_);
  // The copy has its own list with two more references, 3 + 2 = 5. Had the list been shared, the
  // count would have stayed at 3 and two owners would later free it.
  EXPECT_EQ(wall->RefCount(), 5);
  copy.Release();
  material_->ClearValue(albedo_);
  // Dropping the copy gives back two references and clearing the value gives back the other two,
  // so just the local name is left.
  EXPECT_EQ(wall->RefCount(), 1);
  EXPECT_EQ(PropertySetGetValue(*material_, albedo_), nullptr);
}

TEST_F(MaterialSourceTest, TheValueIsInheritedOnlyFromMaterialAncestors) {
  ResourceName wall = MakeName(0x1234, "textures/wall.edds");
  RefPtr<MaterialSource> base(new MaterialSource(&class_));
  base->GetTextureList(albedo_)->Push(wall);
  SetAncestor(material_.Get(), base.Get());
  // Comparing the pointers shows that the child sees its ancestor's value in place. Nothing is
  // copied down, so a change in the base shows through at once.
  EXPECT_EQ(PropertySetGetValue(*material_, albedo_), PropertySetGetValue(*base, albedo_));

  // A plain container whose variable of the same index is an integer holds no texture value.
  BaseClass plain("Plain", nullptr);
  DeclareSourceVariable(plain, VariableType::kScalar, "roughness");
  const uint32_t count = DeclareSourceVariable(plain, VariableType::kInteger, "count");
  // The case needs both variables at the same index. Otherwise the lookup would find nothing there
  // and the type check would go untested.
  ASSERT_EQ(count, albedo_);
  RefPtr<BaseContainer> other = plain.CreateContainer(ResourceName());
  *other->GetWritableValue<VariableType::kInteger>(count) = 7;
  SetAncestor(base.Get(), other.Get());
  // With the base's own value gone, the search reaches the plain container, where this index is
  // set but holds an integer. Reading that storage as a texture value would treat the number 7 as
  // a list.
  base->ClearValue(albedo_);
  EXPECT_EQ(PropertySetGetValue(*material_, albedo_), nullptr);
  // The links are cut while all the containers still exist. material_ belongs to the fixture and
  // outlives the locals of this test.
  SetAncestor(base.Get(), nullptr);
  SetAncestor(material_.Get(), nullptr);
}

TEST_F(MaterialSourceTest, AClassChangeDropsTextureValuesTheNewClassCannotFree) {
  ResourceName wall = MakeName(0x1234, "textures/wall.edds");
  *material_->GetWritableValue<VariableType::kScalar>(roughness_) = 0.5f;
  material_->GetTextureList(albedo_)->Push(wall);
  material_->GetTextureList(normal_)->Push(wall);

  // Same names and types, but not a material class: its descriptor cannot free textures.
  BaseClass plain("Plain", nullptr);
  DeclareSourceVariable(plain, VariableType::kScalar, "roughness");
  DeclareSourceVariable(plain, VariableType::kTexture, "albedo");
  // This variable matches by name but is an integer here, so the old texture value has no place in
  // the new class.
  DeclareSourceVariable(plain, VariableType::kInteger, "normal");
  material_->SetClassKeepValues(&plain);
  // The change drops values one by one: the scalar needs no special freeing and stays, while both
  // texture values go.
  EXPECT_TRUE(material_->IsSetHere(roughness_));
  EXPECT_FALSE(material_->IsSetHere(albedo_));
  EXPECT_FALSE(material_->IsSetHere(normal_));
  // The two lists held one reference each. A count of 1 shows that they were freed during the
  // change and not just forgotten.
  EXPECT_EQ(wall->RefCount(), 1);

  // Back to a material class, texture values made there survive a change to another one.
  material_->SetClassKeepValues(&class_);
  // This list is new, because the earlier one was dropped. It is made while the material class is
  // in place, which is able to free it.
  material_->GetTextureList(albedo_)->Push(wall);
  MaterialSourceClass wider("Wider", nullptr);
  DeclareSourceVariable(wider, VariableType::kScalar, "roughness");
  DeclareSourceVariable(wider, VariableType::kTexture, "albedo");
  material_->SetClassKeepValues(&wider);
  ASSERT_NE(PropertySetGetValue(*material_, albedo_), nullptr);
  EXPECT_EQ(PropertySetGetValue(*material_, albedo_)->textures.Count(), 1u);
  material_->SetClass(&class_);  // the local classes go before the fixture's material
}

TEST_F(MaterialSourceTest, AWriteOfABoundParameterKeepsTheBindingOnceAndDropsItAfter) {
  EXPECT_EQ(material_->FindBinding(roughness_), nullptr);
  // A second bound parameter is there to show that replacing or dropping one binding leaves the
  // others alone.
  material_->SetBinding(normal_, "g_normal", nullptr);
  material_->SetBinding(roughness_, "m_roughness", "Weather");
  material_->SetBinding(roughness_, "m_gloss", "Weather");  // replaces, stays one entry
  // Three calls on two parameters leave two entries, because a binding is keyed by its parameter
  // index.
  ASSERT_EQ(material_->GetBindingCount(), 2u);
  EXPECT_STREQ(material_->FindBinding(roughness_)->variable_name, "m_gloss");

  *material_->GetWritableValue<VariableType::kScalar>(roughness_) = 0.5f;
  // The first write after binding is let through, so a parameter can carry both a starting value
  // and a binding. The next write, below, removes the binding.
  EXPECT_NE(material_->FindBinding(roughness_), nullptr);
  *material_->GetWritableValue<VariableType::kScalar>(roughness_) = 0.7f;
  EXPECT_EQ(material_->FindBinding(roughness_), nullptr);
  EXPECT_STREQ(material_->FindBinding(normal_)->variable_name, "g_normal");
}

// Texture values in material text: quoted names in order, then the word; a value read again
// replaces the one before, and what follows the value is read as usual.
TEST_F(MaterialSourceTest, TextureValuesAreReadFromMaterialText) {
  ClassRegistry registry;
  registry.AddClass(&class_);
  // The root is a local of the lambda, so the returned pointer must hold its own reference to keep
  // the source alive. If the root is no material source the cast gives null, which is why callers
  // check the result first.
  auto read = [&registry](const std::string& text) {
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    CBufferInputStream stream(text.data(), text.size());
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &registry, nullptr);
    return RefPtr<MaterialSource>(ItemCast<MaterialSource>(root.Get()));
  };
  auto paths = [](const MaterialTexture* value) {
    std::string all;
    // A missing value gives an empty string. Because of this, the tests may call it before they
    // have checked the pointer.
    for (uint32_t i = 0; value != nullptr && i < value->textures.Count(); ++i) {
      all += std::string(ResourceName::GetPath(value->textures[i]).c_str()) + ";";
    }
    return all;
  };

  RefPtr<MaterialSource> read_back = read(
      "Material {\n albedo \"walls/a.png\" \"walls/b.png\" 3\n normal \"n.png\"\n"
      " roughness 0.5\n}\n");
  ASSERT_TRUE(read_back);
  const MaterialTexture* albedo = PropertySetGetValue(*read_back, albedo_);
  EXPECT_EQ(paths(albedo), "walls/a.png;walls/b.png;");
  ASSERT_NE(albedo, nullptr);
  EXPECT_EQ(albedo->word, 3);
  EXPECT_EQ(paths(PropertySetGetValue(*read_back, normal_)), "n.png;");
  // No number follows the name in the text, so the word stays at 0.
  EXPECT_EQ(PropertySetGetValue(*read_back, normal_)->word, 0);
  EXPECT_FLOAT_EQ(read_back->GetValue<VariableType::kScalar>(roughness_), 0.5f);

  read_back = read("Material {\n albedo \"a.png\" 1\n albedo \"b.png\"\n}\n");
  ASSERT_TRUE(read_back);
  // The second line gives a fresh value. Appending would have given "a.png;b.png;" here, and the
  // first line's word could have lingered too.
  EXPECT_EQ(paths(PropertySetGetValue(*read_back, albedo_)), "b.png;");

  // No more names than a material keeps frames; the rest is passed over.
  std::string many = "Material {\n albedo";
  // Five names more than the limit are written. The surplus must still be consumed as names, or
  // the 9 and the roughness line after them would be misread.
  for (uint32_t i = 0; i < kMaxMaterialTextureNames + 5; ++i) many += " \"t.png\"";
  many += " 9\n roughness 0.25\n}\n";
  read_back = read(many);
  ASSERT_TRUE(read_back);
  albedo = PropertySetGetValue(*read_back, albedo_);
  ASSERT_NE(albedo, nullptr);
  EXPECT_EQ(albedo->textures.Count(), kMaxMaterialTextureNames);
  EXPECT_EQ(albedo->word, 9);
  EXPECT_FLOAT_EQ(read_back->GetValue<VariableType::kScalar>(roughness_), 0.25f);
}

}  // namespace
}  // namespace tsr
