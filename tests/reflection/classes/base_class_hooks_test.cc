// The defaults of the descriptor hooks the container writer and readers call:
// when inheritance is written, the naming of new objects and the ancestor
// lookup through the resource manager.

#include "reflection/classes/base_class.h"

#include <utility>

#include <gtest/gtest.h>

#include "reflection/containers/base_container.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// A null path leaves the name empty, so the container is created without a resource name. The GUID
// is 0 in both cases.
RefPtr<BaseContainer> Named(BaseClass& cls, const char* path) {
  ResourceName name;
  if (path != nullptr) ResourceNameCreate(name, 0, DynStringBase(path), -1);
  return cls.CreateContainer(name);
}

// The same container is asked three times: without an ancestor, with an unnamed one, and with one
// named "base.et". Only the last can be written as a reference by name.
TEST(BaseClassHooksTest, InheritanceIsWrittenForANamedAncestorOnly) {
  BaseClass cls("Hooks", nullptr);
  RefPtr<BaseContainer> named = Named(cls, "base.et");
  RefPtr<BaseContainer> unnamed = Named(cls, nullptr);
  RefPtr<BaseContainer> container = Named(cls, nullptr);
  EXPECT_FALSE(cls.ShouldWriteInheritance(container.Get()));
  SetAncestor(container.Get(), unnamed.Get());
  EXPECT_FALSE(cls.ShouldWriteInheritance(container.Get()));
  SetAncestor(container.Get(), named.Get());
  EXPECT_TRUE(cls.ShouldWriteInheritance(container.Get()));
}

TEST(BaseClassHooksTest, NewObjectNamesHaveANewIdAndNoPath) {
  BaseClass cls("Hooks", nullptr);
  const ResourceName first = cls.NewObjectName();
  const ResourceName second = cls.NewObjectName();
  ASSERT_TRUE(first && second);
  // The two calls differ in GUID alone. The path stays empty and the index stays at -1.
  EXPECT_NE(first->guid, second->guid);
  EXPECT_TRUE(first->path.IsEmpty());
  EXPECT_EQ(first->index, -1);
}

class Texture : public SharedItem {
  TSR_TYPED_ITEM(Texture, SharedItem);
};

// Loads one container and one resource that is not a container.
class FakeResourceManager : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t limit) override { return 0; }
  int64_t ReleaseMemory(int64_t requested) override { return 0; }
  // Answers by path alone and ignores the flags. The three outcomes are a container, an item of
  // another type, and null.
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t flags) override {
    if (name->path == "base.et") return container;
    if (name->path == "texture.edds") return RefPtr<SharedItem>(new Texture());
    return nullptr;
  }
  RefPtr<BaseContainer> container;
};

TEST(BaseClassHooksTest, AncestorsAreContainerResources) {
  BaseClass cls("Hooks", nullptr);
  const auto name = [](const char* path) {
    ResourceName out;
    ResourceNameCreate(out, 0xAB, DynStringBase(path), -1);
    return out;
  };
  // This has to run before the manager is installed below, since it checks the answer when there
  // is nobody to ask.
  EXPECT_EQ(BaseClass::GetContainerResource(name("base.et")), nullptr) << "no resource manager";

  FakeResourceManager manager;
  manager.container = Named(cls, "base.et");
  // The call hands back the manager that was installed before. It is put back at the end because
  // this one lives on the test's stack.
  ResourceManager* previous = SetResourceManager(&manager);
  EXPECT_EQ(BaseClass::GetContainerResource(name("base.et")), manager.container);
  // Here the load succeeds but yields a Texture, so the null comes from the check of the item's
  // type.
  EXPECT_EQ(BaseClass::GetContainerResource(name("texture.edds")), nullptr);
  EXPECT_EQ(BaseClass::GetContainerResource(name("missing.et")), nullptr);
  // The fake reads name->path without a test, so an empty name has to be answered before the
  // manager is called.
  EXPECT_EQ(BaseClass::GetContainerResource(ResourceName()), nullptr);
  SetResourceManager(previous);
}

}  // namespace
}  // namespace tsr
