// The replication script API: ids, enumerations, connection statistics and BumpMe's checks.

#include "replication/script/replication_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "replication/layouts/layout_registry.h"
#include "replication/service/replication_service.h"
#include "script/interpreter/script_thread.h"
#include "script/registration/script_registrator.h"
#include "script/values/value_rules.h"
#include "support/process/capture_log.h"
#include "support/script/native_call.h"
#include "support/script/script_class_harness.h"
#include "support/script/script_module.h"
#include "support/script/script_values.h"

namespace tsr::il {
namespace {

using test::ScriptClassHarness;
using test::ScriptModule;
using test::ScriptValues;

// Keeps every call in order, repeats included, so the final comparison also proves that the item
// was bumped exactly once.
class Bumps : public RplBumpTarget {
 public:
  void Bump(BaseItem* item) override { bumped.push_back(item); }
  std::vector<BaseItem*> bumped;
};

class ReplicationApiTest : public ::testing::Test {
 protected:
  ReplicationApiTest() {
    identity_ = m_.AddClass("RplIdentity");
    id_ = m_.AddClass("RplId");
    replication_ = m_.AddClass("Replication");
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (APIRegistrator* r : {static_cast<APIRegistrator*>(&RplIdentityAPIRegistrator),
                              static_cast<APIRegistrator*>(&RplIdAPIRegistrator),
                              static_cast<APIRegistrator*>(&ReplicationAPIRegistrator)}) {
      EXPECT_TRUE(r->Link(args));
    }
    // The two enumerations are not added by hand like the classes above: Declare puts them into
    // the module, where the test later finds them by name.
    RplGroupRegistrator.Declare(args);
    RplErrorRegistrator.Declare(args);
  }
  // The current service is a global pointer, and the tests leave it aimed at a local IReplication.
  // It is cleared here so that the next test does not start with a dangling service.
  ~ReplicationApiTest() override { SetReplication(nullptr); }

  int32_t CallInt(Class* type, const char* name, std::vector<Variable*> args) {
    Variable* result = v_.IntResult();
    // A failed ASSERT inside Call returns from Call alone, so if the function is missing this
    // still goes on and returns whatever the result variable started with.
    Call(type, name, std::move(args), result);
    return result->value.i;
  }
  void Call(Class* type, const char* name, std::vector<Variable*> args, Variable* result) {
    Funct* funct = test::BoundFunction(type, name);
    ASSERT_NE(funct, nullptr);
    test::CallNative(reinterpret_cast<ScriptNative>(funct->code), funct, std::move(args), result);
  }
  // BumpMe as called from a method of `caller` (none: a static function).
  std::string BumpFrom(Instance* caller) {
    auto thread = std::make_unique<ScriptThread>();
    // The current frame is the one at index frameCount, so with a count of 1 the caller belongs in
    // frames[1], not frames[0].
    thread->frameCount = 1;
    thread->frames[1].instance = caller;
    // The thread made here dies when this function returns, so the previous one is put back before
    // that.
    ScriptThread* saved = m_.root()->currentThread;
    m_.root()->SetCurrentThread(thread.get());
    const std::string log = test::CaptureLog([&] { Call(replication_, "BumpMe", {}, nullptr); });
    m_.root()->SetCurrentThread(saved);
    return log;
  }

  ScriptModule m_;
  // Built from m_, as is v_ below, so m_ has to stay declared before both.
  ScriptClassHarness stats_{m_, RplConnectionStatsClassRegistrator, "RplConnectionStats"};
  ScriptValues v_{m_.module()};
  Class* identity_ = nullptr;
  Class* id_ = nullptr;
  Class* replication_ = nullptr;
};

TEST_F(ReplicationApiTest, IdsAndEnumerations) {
  EXPECT_EQ(CallInt(identity_, "Local", {}), -2);
  for (Class* type : {identity_, id_}) {
    EXPECT_EQ(CallInt(type, "Invalid", {}), -1);
    Variable* valid = v_.BoolResult();
    // A negative number is not invalid as such: -2, the local identity, passes and -1 does not.
    Call(type, "IsValid", {v_.Int(-2)}, valid);
    EXPECT_EQ(valid->value.i, 1);
    Call(type, "IsValid", {v_.Int(-1)}, valid);
    EXPECT_EQ(valid->value.i, 0);
  }
  Class* group = m_.module()->FindClass("RplGroup");
  Class* error = m_.module()->FindClass("RplError");
  ASSERT_NE(group, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(group->variables.Count(), 7u);
  // The error values start at 1, so an entry's position in the list is not its value.
  EXPECT_EQ(error->variables[0]->value.i, 1);
  EXPECT_STREQ(error->variables[9]->name, "CREATION_FAILURE");
}

TEST_F(ReplicationApiTest, ConnectionStatisticsOfTheService) {
  Variable* stats = v_.Object(stats_.type());
  Call(replication_, "GetConnectionStats", {v_.Int(-2)}, stats);
  EXPECT_EQ(stats->value.pointer, nullptr);  // no service

  IReplication server(true);
  SetReplication(&server);
  // Identity 5 has no connection on this service, so the result is null even though a service is
  // now set.
  Call(replication_, "GetConnectionStats", {v_.Int(5)}, stats);
  EXPECT_EQ(stats->value.pointer, nullptr);
  Call(replication_, "GetConnectionStats", {v_.Int(-2)}, stats);
  // The cell holds an Instance pointer as void*, so it is cast back to that type first and then
  // down to the derived class. A direct cast would be wrong if the two addresses differed.
  auto* made = static_cast<RplConnectionStats*>(static_cast<Instance*>(stats->value.pointer));
  ASSERT_NE(made, nullptr);
  // Starts at -1 so that the expected 0 can come only from the native.
  Variable* figure = v_.Float(-1.0f);
  stats_.Call(made, "GetRoundTripTimeInMs", {}, figure);
  EXPECT_EQ(figure->value.f, 0.0f);
  // Before any packets are counted the loss has to be 0, not the result of a division by zero.
  stats_.Call(made, "GetPacketLoss", {}, figure);
  EXPECT_EQ(figure->value.f, 0.0f);
  // 97 of 100 packets delivered leaves 3 lost, and 3 / 100 gives the 0.03 expected below.
  made->record.packets_base = 100;
  made->record.packets_delivered = 97;
  stats_.Call(made, "GetPacketLoss", {}, figure);
  EXPECT_NEAR(figure->value.f, 0.03f, 1e-6f);
}

// A script class whose instances are items with replicated members, or none.
BaseItem* g_item_of_instance = nullptr;
// Ignores the instance and returns the item chosen by the current table row, so one script object
// can act as several kinds of item.
BaseItem* ApiItemOf(Instance*) {
  return g_item_of_instance;
}

TEST_F(ReplicationApiTest, BumpMeChecksItsCaller) {
  ManagedClass* unlaid = m_.AddManagedClass("Unlaid");
  ManagedClass* scripted = m_.AddManagedClass("Scripted");
  // The stranger's class is never added to the layout registry, while the caller's class is added
  // below with a cast. That difference separates the missing-layout case from the failed
  // conversion.
  Instance* stranger = unlaid->NewInstance(false);
  Instance* caller = scripted->NewInstance(false);
  const RefPtr<ManagedInstance> hold_stranger = MakeInstanceRef(stranger);
  const RefPtr<ManagedInstance> hold_caller = MakeInstanceRef(caller);
  LayoutRegistry& registry = GetLayoutRegistry();
  ScriptClassEntry* entry = registry.AddScriptClass(scripted);
  entry->cast = ApiItemOf;

  IReplication client(false);
  SetReplication(&client);
  // On a client BumpMe returns silently, even from a static context. The same call on the server
  // below is an error, so the role has to be tested before the caller.
  EXPECT_EQ(BumpFrom(nullptr), "");

  IReplication server(true);
  Bumps bumps;
  server.SetBumpTarget(&bumps);
  SetReplication(&server);
  RplConnection no_state(1);
  RplServerStats stats;
  // The rows follow the order of the checks: no calling object, no layout, no item behind the
  // object, no replicated state, and finally success. Each row gets past the checks of those
  // before it; a null message means that nothing may be logged.
  const struct {
    Instance* caller;
    BaseItem* item;
    const char* message;
  } cases[] = {
      {nullptr, nullptr, "Script called BumpMe from a static context!"},
      {stranger, nullptr,
       "from item without layout! This likely means that its class is not "
       "derived from native Item type that supports replication. class=Unlaid"},
      {caller, nullptr, "could not be converted to an Item instance! class=Scripted"},
      {caller, &no_state, "from an Item without any replicable state! class=Scripted"},
      {caller, &stats, nullptr},
  };
  for (const auto& c : cases) {
    // Has to be set before the call, since the registered cast reads it while BumpMe runs.
    g_item_of_instance = c.item;
    const std::string log = BumpFrom(c.caller);
    if (c.message != nullptr) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
  // Of the five calls only the last reaches the target; a refused one must not bump anything.
  EXPECT_EQ(bumps.bumped, std::vector<BaseItem*>{&stats});
  // The items are locals and the registry outlives the fixture's module, so neither may keep a
  // pointer into this test.
  g_item_of_instance = nullptr;
  registry.RemoveScriptClass(scripted);
}

}  // namespace
}  // namespace tsr::il
