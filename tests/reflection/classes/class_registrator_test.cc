/*
 * Checks the list that registrators enter when they are constructed, and the walk that turns it
 * into filled descriptors. The registrators are objects at namespace scope, so the list is built
 * before the tests run. It is sorted by ascending order value, which lets bases be created before
 * the classes derived from them, whatever unit they come from.
 */
#include "reflection/classes/class_registrator.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "reflection/classes/class_registry.h"
#include "reflection/registrator_probes.h"
#include "reflection/test_descriptors.h"
#include "support/reflection/registrators.h"

namespace tsr::test {

// The base descriptor's registrator is in test_descriptors.cc.
TSR_CLASS_REGISTRATOR(TestDerivedThingClass, kTestModule);

namespace {

// Constructed in this sequence; the list must not keep it.
ProbeRegistrator g_probe_1(kProbeModule, 3, 1);
// The last argument is the id, which equals the place in the construction sequence. The tests read
// ids to see how the list rearranged them.
ProbeRegistrator g_probe_2(kProbeModule, 2, 2);
ProbeRegistrator g_probe_3(kProbeModule, 3, 3);
ProbeRegistrator g_probe_4(kProbeModule, 999, 4);
ProbeRegistrator g_probe_5(kProbeModule, 2, 5);
ProbeRegistrator g_probe_6(kProbeModule, 0, 6);

// Construction within this unit runs from higher to lower order. The ids 101, 104 and 105 expected
// below come from registrators defined elsewhere.
ProbeRegistrator g_cross_unit_order_3(kCrossUnitModule, 3, 103);
ProbeRegistrator g_cross_unit_order_2(kCrossUnitModule, 2, 102);

std::vector<int> ProbeIds(const char* module) {
  std::vector<int> ids;
  for (const BaseClassRegistrator* r : test::RegistratorsOf(module)) {
    // The cast is valid only for modules whose registrators are all probes, so this helper must
    // not be used with kTestModule.
    ids.push_back(static_cast<const ProbeRegistrator*>(r)->id());
  }
  return ids;
}

// Order 0 gives id 6, order 2 gives 5 then 2, order 3 gives 3 then 1, and order 999 gives 4.
TEST(ClassRegistratorTest, OrdersAscendAndEqualOrdersReverseConstruction) {
  // Orders 3, 2, 3, 999, 2, 0 in that sequence.
  EXPECT_EQ(ProbeIds(kProbeModule), (std::vector<int>{6, 5, 2, 3, 1, 4}));
}

TEST(ClassRegistratorTest, WholeListAscendsAcrossTranslationUnits) {
  EXPECT_EQ(ProbeIds(kCrossUnitModule), (std::vector<int>{101, 102, 103, 104, 105}));
  uint32_t previous = 0;
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    EXPECT_LE(previous, r->GetOrder());
    previous = r->GetOrder();
  }
}

TEST(ClassRegistratorTest, DescriptorRegistratorsCreateBasesFirst) {
  std::vector<const BaseClassRegistrator*> list = test::RegistratorsOf(kTestModule);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetOrder(), 2u);
  EXPECT_EQ(list[1]->GetOrder(), 3u);

  // The walk a module does: create, add to its registry, fill in list order.
  ClassRegistry registry;
  std::vector<BaseClass*> created;
  for (const BaseClassRegistrator* r : list) {
    BaseClass* descriptor = r->CreateClass();
    ASSERT_NE(descriptor, nullptr);
    // The descriptor is added before its variables are registered, so a lookup made during
    // registration can already find it and those created earlier.
    registry.AddClass(descriptor);
    descriptor->RegisterVariables(&registry, nullptr);
    created.push_back(descriptor);
  }
  EXPECT_STREQ(created[0]->GetName(), "TestThing");
  EXPECT_STREQ(created[1]->GetName(), "TestDerivedThing");
  EXPECT_EQ(created[0]->GetTypeKey(), TestThingClass::kClassHash);
  EXPECT_EQ(created[1]->GetVariableCount(), 6u);
  EXPECT_EQ(registry.FindByName("TestDerivedThing"), created[1]);
  // CreateClass leaves ownership with the caller.
  for (BaseClass* descriptor : created) delete descriptor;
}

}  // namespace
}  // namespace tsr::test
