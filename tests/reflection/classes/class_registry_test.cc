/*
 * Checks name and hash lookups at three levels: one registry, an engine that searches the
 * registries of its modules in the order they were added, and a descriptor that asks its own
 * registry before the installed engine. The engine can be told to skip one registry, and it
 * compares names itself without using a registry's overridden lookup. Concurrent adding and
 * finding, and the choice of a factory by name, are covered too. Registries and engine hold plain
 * pointers, so the tests keep descriptors alive for as long as they are searched.
 */
#include "reflection/classes/class_registry.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "reflection/classes/base_class.h"
#include "reflection/test_descriptors.h"
#include "system/core/engine.h"

namespace tsr {
namespace {

using test::TestDerivedThingClass;
using test::TestThingClass;

// "First" and "Second" have the same class and therefore the same hash, so a hash lookup has two
// candidates and must return the one added earlier.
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
  // No descriptor of exactly BaseClass was added, and a derived one does not count as a match.
  EXPECT_EQ(registry.FindByClassHash(BaseClass::kClassHash), nullptr);
  // The hash is zero-extended: a value with high bits set matches nothing.
  EXPECT_EQ(registry.FindByClassHash(TestThingClass::kClassHash | (1ull << 32)), nullptr);

  EXPECT_EQ(registry.FindByName(std::string("Second").c_str()), &second);
  EXPECT_EQ(registry.FindClass("Derived"), &derived);
  EXPECT_EQ(registry.FindByName("second"), nullptr);
  EXPECT_EQ(registry.FindByName(nullptr), nullptr);
  EXPECT_EQ(registry.GetCount(), 3u);
}

// A descriptor whose type test does not accept BaseClass.
class NotABaseClassDescriptor : public BaseClass {
 public:
  using BaseClass::BaseClass;
  // Answers false for every hash, its own included, though the C++ type does derive from
  // BaseClass.
  bool IsA(uint64_t class_hash) const override { return false; }
};

TEST(ClassRegistryTest, FindBaseClassKeepsOnlyDescriptorsThatAreBaseClasses) {
  ClassRegistry registry;
  TestThingClass thing("Thing", nullptr);
  NotABaseClassDescriptor impostor("Impostor", nullptr);
  registry.AddClass(&thing);
  registry.AddClass(&impostor);

  EXPECT_EQ(registry.FindBaseClass("Thing"), &thing);
  // The plain lookup still returns this descriptor. Only FindBaseClass asks IsA, and it turns a
  // failed test into null.
  EXPECT_EQ(registry.FindByName("Impostor"), &impostor);
  EXPECT_EQ(registry.FindBaseClass("Impostor"), nullptr);
  EXPECT_EQ(registry.FindBaseClass("Absent"), nullptr);
  EXPECT_EQ(registry.FindBaseClass(nullptr), nullptr);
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
      // Whether a name is already present depends on how far the adder has come, so null is
      // accepted. What must not happen is an answer with another name.
      if (found != nullptr) {
        EXPECT_STREQ(found->GetName(), name.c_str());
      }
    }
  });
  adder.join();
  reader.join();
  // Both threads have ended, so every name must be present now. The descriptors can be deleted
  // afterwards because no reader is left.
  EXPECT_EQ(registry.FindByName("C199"), descriptors[199]);
  for (BaseClass* descriptor : descriptors) delete descriptor;
}

// A resolver whose own lookup answers every name with one descriptor; the
// engine's search must not go through that answer.
class AnsweringRegistry : public ClassRegistry {
 public:
  explicit AnsweringRegistry(BaseClass* answer) : answer_(answer) {}
  // In the fixture this would answer "Missing" with the stray descriptor, so a null from the
  // engine shows that this override was not used.
  BaseClass* FindClass(const char*) override { return answer_; }

 private:
  BaseClass* answer_;
};

// Two modules that both register "Shared", each with a class of its own.
class EngineClassSearchTest : public testing::Test {
 protected:
  // The members are constructed before this body runs, so the pointers added here refer to
  // complete objects although the registries are declared after the descriptors.
  EngineClassSearchTest() {
    first_.AddClass(&shared_first_);
    first_.AddClass(&only_first_);
    second_.AddClass(&shared_second_);
    second_.AddClass(&only_second_);
    // The order of these calls is the order of the search: first_ is asked before second_, which
    // decides who answers for "Shared".
    engine_.AddModuleClassRegistry(&first_);
    engine_.AddModuleClassRegistry(nullptr);  // ignored
    engine_.AddModuleClassRegistry(&second_);
  }

  TestThingClass shared_first_{"Shared", nullptr};
  TestThingClass only_first_{"OnlyFirst", nullptr};
  TestThingClass shared_second_{"Shared", nullptr};
  TestThingClass only_second_{"OnlySecond", nullptr};
  TestThingClass stray_{"Stray", nullptr};
  ClassRegistry first_;
  AnsweringRegistry second_{&stray_};
  // Declared last and so destroyed first, before the registries and descriptors it points to.
  Engine engine_;
};

// "Shared" exists in both modules, so skipping one shows the other's descriptor. A name held by
// one module only gives null when that module is skipped.
TEST_F(EngineClassSearchTest, FirstModuleInOrderWinsAndTheSkippedOneIsPassedOver) {
  struct Case {
    const ClassRegistry* skip;
    const char* name;
    BaseClass* expected;
  };
  const Case cases[] = {
      {nullptr, "Shared", &shared_first_},
      {&first_, "Shared", &shared_second_},
      {&second_, "Shared", &shared_first_},
      {nullptr, "OnlySecond", &only_second_},
      {&second_, "OnlySecond", nullptr},
      {&first_, "OnlyFirst", nullptr},
      // By exact name in each registry, not through a resolver's override.
      {nullptr, "Missing", nullptr},
      {nullptr, "shared", nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so the null case gets a printable text
    // for the failure message.
    const std::string name = c.name != nullptr ? c.name : "(null)";
    EXPECT_EQ(engine_.FindClass(c.skip, c.name), c.expected) << name;
  }
}

// Opens the descriptors' own lookup of element classes to the test.
class ObjectClassLookup : public BaseClass {
 public:
  using BaseClass::FindObjectClass;
};

TEST_F(EngineClassSearchTest, ObjectClassesFallBackToTheInstalledEngine) {
  EXPECT_EQ(ObjectClassLookup::FindObjectClass(nullptr, "OnlySecond"), nullptr);  // no engine yet
  // Install returns the engine that was in place. It is restored at the end because this one is
  // destroyed with the fixture.
  Engine* previous = Engine::Install(&engine_);
  EXPECT_EQ(ObjectClassLookup::FindObjectClass(nullptr, "OnlySecond"), &only_second_);
  ClassRegistry own;
  TestThingClass own_shared("Shared", nullptr);
  own.AddClass(&own_shared);
  // The engine knows two descriptors called "Shared", but the given registry is asked first and
  // its own one wins.
  EXPECT_EQ(ObjectClassLookup::FindObjectClass(&own, "Shared"), &own_shared);
  // The given registry has no such name, so the search goes on in the engine.
  EXPECT_EQ(ObjectClassLookup::FindObjectClass(&own, "OnlyFirst"), &only_first_);
  EXPECT_EQ(ObjectClassLookup::FindObjectClass(&own, "Missing"), nullptr);
  Engine::Install(previous);
}

class TestFactory : public NamedFactory {
 public:
  explicit TestFactory(const char* name) : name_(name) {}
  void* Create() override {
    ++creations;
    // The address doubles as the created object, so a result can be compared with the factory it
    // should come from.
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
  // The sum would be 2 if the later "Blur" had been used as well, or if a failed lookup had fallen
  // back to some factory.
  EXPECT_EQ(blur.creations + blur_again.creations + glow.creations, 1);
}

}  // namespace
}  // namespace tsr
