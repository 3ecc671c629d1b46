/*
 * Checks that a registry answers lookups by class hash and by exact name, that one thread may add
 * while another looks up, and that a factory list is searched by name in list order. The tests own
 * every descriptor and factory: some sit on the stack, others are deleted only after both threads
 * have joined, so the registry is used as a holder of plain pointers. Null names and unknown names
 * are expected to give null.
 */
#include "reflection/class_registry.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "reflection/base_class.h"
#include "reflection/test_descriptors.h"

namespace tsr {
namespace {

using test::TestDerivedThingClass;
using test::TestThingClass;

// The first two descriptors have the same class, so they share one hash and only their names tell
// them apart.
TEST(ClassRegistryTest, FindsByHashFirstRegisteredAndByName) {
  ClassRegistry registry;
  TestThingClass first("First", nullptr);
  TestThingClass second("Second", nullptr);
  TestDerivedThingClass derived("Derived", nullptr);
  registry.AddClass(&first);
  registry.AddClass(&second);
  registry.AddClass(&derived);

  EXPECT_EQ(registry.FindByClassHash(TestThingClass::kClassHash), &first);
  EXPECT_EQ(registry.FindByClassHash(TestDerivedThingClass::kClassHash), &derived);
  // A hash lookup matches the descriptor's own class only. The derived classes held here do not
  // answer for the hash of their base.
  EXPECT_EQ(registry.FindByClassHash(BaseClass::kClassHash), nullptr);
  // The hash is zero-extended: a value with high bits set matches nothing.
  EXPECT_EQ(registry.FindByClassHash(TestThingClass::kClassHash | (1ull << 32)), nullptr);

  // The temporary string has another address than the literal used above, so this passes only if
  // the texts are compared.
  EXPECT_EQ(registry.FindByName(std::string("Second").c_str()), &second);
  EXPECT_EQ(registry.FindClass("Derived"), &derived);
  EXPECT_EQ(registry.FindByName("second"), nullptr);
  EXPECT_EQ(registry.FindByName(nullptr), nullptr);
  EXPECT_EQ(registry.GetCount(), 3u);
}

TEST(ClassRegistryTest, LookupsFromSeveralThreadsWhileAdding) {
  ClassRegistry registry;
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("C" + std::to_string(i));
  std::vector<BaseClass*> descriptors;
  for (const std::string& name : names) descriptors.push_back(new BaseClass(name.c_str(), nullptr));

  std::thread adder([&] {
    for (BaseClass* descriptor : descriptors) registry.AddClass(descriptor);
  });
  std::thread reader([&] {
    for (int round = 0; round < 2000; ++round) {
      const std::string& name = names[round % names.size()];
      BaseClass* found = registry.FindByName(name.c_str());
      // The adder may not have reached this name yet, so null is a valid answer. A descriptor that
      // is found must carry the requested name.
      if (found != nullptr) {
        EXPECT_STREQ(found->GetName(), name.c_str());
      }
    }
  });
  adder.join();
  reader.join();
  EXPECT_EQ(registry.FindByName("C199"), descriptors[199]);
  for (BaseClass* descriptor : descriptors) delete descriptor;
}

TEST(ClassRegistryTest, EngineSearchWithoutEngineFindsNothing) {
  EXPECT_EQ(EngineFindClass(nullptr, nullptr, "TestThing"), nullptr);
}

class TestFactory : public NamedFactory {
 public:
  explicit TestFactory(const char* name) : name_(name) {}
  void* Create() override {
    ++creations;
    // Returning the factory itself lets the test see from the pointer which factory was used.
    return this;
  }
  const char** GetName(const char** slot) const override {
    *slot = name_;
    return slot;
  }
  int creations = 0;

 private:
  const char* name_;
};

TEST(ClassRegistryTest, CreateClassByNameUsesTheFirstMatchingFactory) {
  TestFactory blur("Blur");
  TestFactory blur_again("Blur");
  TestFactory glow("Glow");
  GenericArray<NamedFactoryItem> factories;
  factories.Push({1, &glow});
  factories.Push({2, &blur});
  factories.Push({3, &blur_again});

  EXPECT_EQ(CreateClassByName(factories, std::string("Blur").c_str()), &blur);
  EXPECT_EQ(CreateClassByName(factories, "Missing"), nullptr);
  EXPECT_EQ(CreateClassByName(factories, nullptr), nullptr);
  // One creation in total shows that the second "Blur" and the failed lookups created nothing.
  EXPECT_EQ(blur.creations + blur_again.creations + glow.creations, 1);
}

}  // namespace
}  // namespace tsr
