// The script class "Resource": its registration, Load through the resource manager, and the one
// reference a holder keeps on its resource until the last script reference goes.

#include "scriptapi/resources/resource_holder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "resource_api_fixture.h"
#include "support/script/bound_natives.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

namespace RH = API::ResourceHolderMethods;
using test::KeptResource;

// A typed item that is no resource object.
class PlainItem : public SharedItem {
  TSR_TYPED_ITEM(PlainItem, SharedItem);
};

// Hands out one item for the path "found" and nothing for any other name.
class OneItemManager : public ResourceManager {
 public:
  explicit OneItemManager(SharedItem* item) : item_(item) {}
  int64_t ReleaseUnused(int32_t) override { return 0; }
  int64_t ReleaseMemory(int64_t) override { return 0; }
  RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t) override {
    ++loads;
    if (std::string(ResourceName::GetPath(name).c_str()) != "found") return nullptr;
    return RefPtr<SharedItem>(item_);
  }

  int loads = 0;

 private:
  SharedItem* item_;
};

class ResourceHolderTest : public test::ResourceApiFixture {
 protected:
  ~ResourceHolderTest() override { SetResourceManager(saved_manager_); }

  void UseManager(ResourceManager* manager) { SetResourceManager(manager); }

  bool IsValid(Variable* holder) {
    Variable* result = values_.Var(m_.root()->boolType);
    result->value.bits = 0xAA;
    Call(RH::IsValid, {holder}, result);
    return result->value.bits == 1;
  }
  void* GetResource(Variable* holder) {
    Variable* result = values_.Handle(reinterpret_cast<void*>(0xDEAD));
    Call(RH::GetResource, {holder}, result);
    return result->value.pointer;
  }
  Variable* Load(const char* name) {
    Variable* result = HolderResult();
    Call(RH::Load, {values_.Text(name)}, result);
    return result;
  }

  ResourceManager* saved_manager_ = GetResourceManager();
};

TEST_F(ResourceHolderTest, DeclaresTheClassWithItsNativesInOrder) {
  ASSERT_NE(holder_class_, nullptr);
  EXPECT_TRUE(holder_linked_);
  EXPECT_EQ(API::LinkedResourceHolderClass(), holder_class_);
  EXPECT_EQ(API::BaseResourceObjectHolderClassRegistrator.GetPriority(), 1u);
  EXPECT_STREQ(holder_class_->GetInstanceTypeName(), "BaseResourceObjectHolder");
  EXPECT_TRUE(holder_class_->IsManaged());
  test::ExpectNativesInOrder(holder_class_, {"GetResource", "IsValid", "Load"});

  // Scripts must declare the class; a class made from it holds resources too.
  CParser parser;
  ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
  holder_class_->typeFlags |= TYPE_NATIVE;
  EXPECT_FALSE(API::BaseResourceObjectHolderClassRegistrator.Link(args));
  EXPECT_EQ(parser.error_count(), 1u);
  Class* derived = holder_class_->CreateTemplatedClass(m_.module(), "MyResource", 0);
  m_.module()->AddType(derived, 0);
  EXPECT_EQ(derived->nativeSize, holder_class_->nativeSize);
  EXPECT_STREQ(derived->GetInstanceTypeName(), "BaseResourceObjectHolder");
}

TEST_F(ResourceHolderTest, LoadOfNothingGivesAnEmptyHolder) {
  KeptResource resource;
  OneItemManager manager(&resource);
  UseManager(&manager);
  for (const char* name : {"", "missing"}) {
    SCOPED_TRACE(name);
    Variable* holder = Load(name);
    ASSERT_NE(HolderIn(holder), nullptr);
    EXPECT_FALSE(IsValid(holder));
    EXPECT_EQ(GetResource(holder), nullptr);
  }
  // The empty name never reaches the manager.
  EXPECT_EQ(manager.loads, 1);
  // Without a manager nothing loads either.
  UseManager(nullptr);
  EXPECT_FALSE(IsValid(Load("found")));
}

TEST_F(ResourceHolderTest, TheLastScriptReferenceReleasesTheResourceOnce) {
  KeptResource resource;
  OneItemManager manager(&resource);
  UseManager(&manager);
  Variable* holder = Load("found");
  EXPECT_TRUE(IsValid(holder));
  EXPECT_EQ(GetResource(holder), static_cast<BaseResourceObject*>(&resource));
  // The loader's reference went; the holder's stays.
  EXPECT_EQ(resource.RefCount(), 1);
  EXPECT_EQ(resource.last_references, 0);

  // A second script reference keeps the holder.
  Variable* copy = HolderResult();
  AssignObjectValue(copy, copy, HolderIn(holder));
  holder->ClearValue(holder);
  EXPECT_EQ(resource.RefCount(), 1);
  copy->ClearValue(copy);
  EXPECT_EQ(resource.RefCount(), 0);
  EXPECT_EQ(resource.last_references, 1);
}

TEST_F(ResourceHolderTest, LoadKeepsOnlyResourceObjects) {
  auto* item = new PlainItem;
  RefPtr<PlainItem> kept(item);
  OneItemManager manager(item);
  UseManager(&manager);
  Variable* holder = Load("found");
  EXPECT_FALSE(IsValid(holder));
  EXPECT_EQ(kept->RefCount(), 1);
}

// A result that cannot own the holder never leaves the resource counted: a weak result reads
// null afterwards, and a result that takes no object makes no holder at all.
TEST_F(ResourceHolderTest, AHolderNobodyKeepsReleasesItsResource) {
  KeptResource resource;
  Variable* weak = values_.Var(holder_class_);
  const Variable* const results[] = {weak, values_.Int(5), nullptr};
  for (const Variable* result : results) {
    native_->result = const_cast<Variable*>(result);
    API::SetResourceHolderResult(native_, &resource);
    EXPECT_EQ(resource.RefCount(), 0);
  }
  EXPECT_EQ(weak->value.pointer, nullptr);
  EXPECT_EQ(resource.last_references, 1);
}

// Natives given something that is no holder read it as a null holder.
TEST_F(ResourceHolderTest, OtherObjectsReadAsNoHolder) {
  Class* other = m_.AddManagedClass("Other");
  Variable* object = values_.Var(other, VAR_STRONG);
  AssignObjectValue(object, object, other->NewInstance(false));
  EXPECT_FALSE(IsValid(object));
  EXPECT_EQ(GetResource(object), nullptr);
  EXPECT_FALSE(IsValid(HolderResult()));
}

}  // namespace
}  // namespace tsr
