// Callbacks described by configuration objects: the descriptor class, the argument block built
// from an object's values, the call of the kind's prototype, and the builds that must fail.

#include "script/callbacks/callback_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "callback_fixture.h"
#include "reflection/containers/base_source.h"
#include "reflection/variables/variable_type.h"
#include "script/callbacks/callback_set.h"
#include "script/callbacks/event_callback.h"
#include "script/natives/script_args.h"
#include "support/reflection/every_type_class.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

using test::CallbackFixture;
using test::EveryTypeClass;

// What the prototype saw in its parameters.
struct RegistrySeen {
  int calls = 0;
  // Kept for address comparison alone; the record takes no reference to the emitter.
  Instance* emitter = nullptr;
  int32_t damage = 0;
  float ratio = 0;
  int32_t critical = 0;
  Vector3 where{};
  std::string label;
};
RegistrySeen g_registry_seen;

// Cell 0 holds the emitter, so the object's value n arrives in cell n + 1: damage, value 0, is
// read from `values[1]`. The cells are read by fixed type and position, so this body must change
// together with the parameters and the declared values in the fixture.
void OnHitPrototype(ScriptArgs* args, Funct* funct) {
  ++g_registry_seen.calls;
  g_registry_seen.emitter = GetObjectArg(args->values[0], args->params[0]);
  g_registry_seen.damage = *static_cast<int32_t*>(args->values[1]);
  g_registry_seen.ratio = *static_cast<float*>(args->values[2]);
  g_registry_seen.critical = *static_cast<int32_t*>(args->values[3]);
  g_registry_seen.where = *GetVectorArg(args->values[4]);
  g_registry_seen.label = CellText(args->values[5]);
  // This is the answer the emission reports: a nonzero result here makes `Emit` return true.
  funct->result->value.i = 1;
}

// Sets up one callback kind. A kind is matched by position: class 0 in `registry.classes` goes
// with function 0 of the registry's context, and the holder stores that number as its `kindIndex`.
class CallbackRegistryTest : public CallbackFixture {
 protected:
  CallbackRegistryTest() {
    // The record is a global and outlives each test, so without this reset the call counts would
    // carry over.
    g_registry_seen = RegistrySeen{};
    // With the emitter passed, the prototype needs one more parameter than the class has values:
    // six against five here.
    kind_class.passEmitter = 1;
    // The declaration order gives the value indexes the tests use: 0 damage, 1 ratio, 2 critical,
    // 3 where, 4 label. The last argument is the default text, which supplies every value a test
    // does not set.
    EveryTypeClass::Declare(kind_class, VariableType::kInteger, "damage", 0, "5");
    EveryTypeClass::Declare(kind_class, VariableType::kScalar, "ratio", 2, "0.5");
    EveryTypeClass::Declare(kind_class, VariableType::kBoolean, "critical", 0, "0");
    EveryTypeClass::Declare(kind_class, VariableType::kVector3, "where", 0, "1 2 3");
    EveryTypeClass::Declare(kind_class, VariableType::kString, "label", 0, "");

    kinds = ScriptContext::CreateChild(m.root());
    emitter_class = m.AddManagedClass("Emitter");
    Funct* prototype = kinds->NewFunct(FUNC_NATIVE | FUNC_STATIC, kinds->InternString("OnHit"));
    prototype->code = reinterpret_cast<void*>(&OnHitPrototype);
    // The prototype writes its answer through `funct->result`, so it needs a result variable of
    // its own.
    prototype->result = kinds->NewVariable(m.root()->boolType, 0, 1, true, "result");
    // The emitter comes first, then the five types in the order of the declarations above.
    // Swapping two of them would make the prototype read a cell as the wrong type.
    Param(prototype, emitter_class, 1);
    Param(prototype, m.root()->intType, 1);
    Param(prototype, m.root()->floatType, 1);
    Param(prototype, m.root()->boolType, 1);
    Param(prototype, m.root()->vectorType, 0);
    Param(prototype, m.root()->stringType, 1);
    kinds->AddGlobalFunction(prototype);

    registry.context = kinds;
    registry.classes.Push(&kind_class);
    // `BuildCallback` is static and gets no registry, so it depends on this global pointer.
    SetCallbackRegistry(&registry);
  }
  // The global pointer is cleared first because the registry is a member and dies with the
  // fixture. `registry.context` and `kinds` both refer to the child context, so both have to let
  // go of it.
  ~CallbackRegistryTest() override {
    SetCallbackRegistry(nullptr);
    registry.context.Release();
    kinds.Release();
  }

  // `paramCount` is raised by hand to keep it equal to the number of pushed variables.
  void Param(Funct* f, VarType* type, uint32_t count) {
    f->variables.Push(kinds->NewVariable(type, 0, count, true, "p"));
    ++f->paramCount;
  }

  CallbackClass kind_class{"OnHitCallback", nullptr};
  RefPtr<ScriptContext> kinds;
  ManagedClass* emitter_class = nullptr;
  CallbackRegistry registry;
};

// Checks the raw memory layout: one 8-byte slot for each value, then the storage of the vector.
// The emitter has no slot, since it is known only when the callback is called.
TEST_F(CallbackRegistryTest, BlockHoldsTheObjectsValuesInParameterOrder) {
  RefPtr<BaseSource> object(new BaseSource(&kind_class));
  *object->GetWritableValue<VariableType::kInteger>(0) = 12;
  *object->GetWritableValue<VariableType::kBoolean>(2) = true;
  // Values 1 and 3 stay unset, so the block must take them from the class defaults, 0.5 and "1 2
  // 3".
  object->SetValueFromText(4, "head");

  EventCallback holder;
  ASSERT_TRUE(CallbackRegistry::BuildCallback(object.Get(), &holder));
  EXPECT_EQ(holder.holdKind, kHoldArgumentBlock);
  EXPECT_EQ(holder.kindIndex, 0);
  const auto* slots = static_cast<const uint64_t*>(holder.data);
  ASSERT_NE(slots, nullptr);
  // The cast keeps the low 32 bits, so this says nothing about the upper half of the slot.
  EXPECT_EQ(static_cast<int32_t>(slots[0]), 12);
  float ratio;
  // The float's bits fill the first four bytes of the slot; copying them avoids reading an integer
  // through a float pointer.
  std::memcpy(&ratio, &slots[1], sizeof(ratio));
  EXPECT_FLOAT_EQ(ratio, 0.5f);  // the class default
  // Here the whole slot is compared, so a true must also leave the remaining bytes zero.
  EXPECT_EQ(slots[2], 1u);
  // The vector slot points at the block's vector storage, after the five slots.
  ASSERT_EQ(slots[3], reinterpret_cast<uintptr_t>(slots + 5));
  // Five slots of 8 bytes put the vector at byte 40 of the block.
  const auto* where = reinterpret_cast<const float*>(slots + 5);
  EXPECT_EQ(where[0], 1.0f);
  EXPECT_EQ(where[2], 3.0f);
  const auto* label = reinterpret_cast<const char*>(static_cast<uintptr_t>(slots[4]));
  EXPECT_STREQ(label, "head");
  // The slot points into the string pool of the kinds' context, not at text held by the object, so
  // the pool must live as long as the block is used.
  EXPECT_TRUE(kinds->pool.Contains(label));
}

// Follows one value the whole way: damage 7 is set on the object, goes into slot 0 of the block
// and reaches the prototype in cell 1, behind the emitter.
TEST_F(CallbackRegistryTest, SetOfObjectsCallsThePrototypeWithTheEmitterFirst) {
  RefPtr<BaseSource> object(new BaseSource(&kind_class));
  *object->GetWritableValue<VariableType::kInteger>(0) = 7;
  object->SetValueFromText(4, "arm");
  RefPtr<ManagedInstance> emitter = NewObject(emitter_class);
  BaseContainer* objects[] = {object.Get()};
  CallbackSet set;
  set.AddCallbacksFromSource(objects, 1);

  // No event arguments are given, because the parameters after the emitter are filled from the
  // block.
  EXPECT_TRUE(set.Emit(emitter.Get(), nullptr));
  EXPECT_EQ(g_registry_seen.calls, 1);
  EXPECT_EQ(g_registry_seen.emitter, emitter.Get());
  EXPECT_EQ(g_registry_seen.damage, 7);
  EXPECT_FLOAT_EQ(g_registry_seen.ratio, 0.5f);
  EXPECT_EQ(g_registry_seen.critical, 0);
  EXPECT_EQ(g_registry_seen.where.y, 2.0f);
  EXPECT_EQ(g_registry_seen.label, "arm");
  // The prototype's parameter does not keep the emitter once the call is over.
  EXPECT_EQ(GetObjectArg(kinds->functions[0]->variables[0], kinds->functions[0]->variables[0]),
            nullptr);

  // The holder keeps a kind number and a block, not the prototype. With the registry gone the
  // number leads nowhere, so the emission answers false and the count stays at 1.
  SetCallbackRegistry(nullptr);
  EXPECT_FALSE(set.Emit(emitter.Get(), nullptr));
  EXPECT_EQ(g_registry_seen.calls, 1);
}

// Each case breaks one condition of the build. Failure must clear the holder's data but leave its
// kind of hold and its kind index as they were.
TEST_F(CallbackRegistryTest, BuildFailsWithoutARegisteredKindAndLeavesAnEmptyHolder) {
  BaseClass plain_class("Plain", nullptr);
  CallbackClass unregistered("Unregistered", nullptr);
  CallbackClass no_prototype("NoPrototype", nullptr);
  RefPtr<BaseSource> of_kind(new BaseSource(&kind_class));
  RefPtr<BaseSource> of_plain(new BaseSource(&plain_class));
  RefPtr<BaseSource> of_unregistered(new BaseSource(&unregistered));
  RefPtr<BaseSource> of_no_prototype(new BaseSource(&no_prototype));
  registry.classes.Push(&no_prototype);  // kind 1, but the context has one function

  struct Case {
    const char* name;
    BaseContainer* object;
    bool registry_set;
  };
  const Case cases[] = {
      {"no registry", of_kind.Get(), false},
      {"no object", nullptr, true},
      {"not a callback class", of_plain.Get(), true},
      {"callback class of no kind", of_unregistered.Get(), true},
      {"kind without prototype", of_no_prototype.Get(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, because the first one takes the registry away.
    SetCallbackRegistry(c.registry_set ? &registry : nullptr);
    // The holder starts with a real block and index 9, so a null `data` afterwards can only come
    // from the failed build. The test does not free the block, as the holder has taken it over.
    EventCallback holder(GlobalAllocator->Alloc(8), 9, kHoldArgumentBlock);
    EXPECT_FALSE(CallbackRegistry::BuildCallback(c.object, &holder));
    EXPECT_EQ(holder.data, nullptr);
    EXPECT_EQ(holder.holdKind, kHoldArgumentBlock);
    EXPECT_EQ(holder.kindIndex, 9);
    EXPECT_FALSE(holder.Invoke(nullptr, nullptr));
  }
  EXPECT_EQ(g_registry_seen.calls, 0);
}

TEST(CallbackClassTest, AnswersItsIdentityAndIsMadeByItsRegistrator) {
  EXPECT_EQ(CallbackClassBaseClassRegistrator.GetOrder(), 2u);
  // The caller owns the created class, hence the `delete` at the end.
  BaseClass* made = CallbackClassBaseClassRegistrator.CreateClass();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetName(), "Callback");
  EXPECT_EQ(made->GetParent(), nullptr);
  // This must hold before going on, because the `static_cast` below does not check the type.
  ASSERT_TRUE(made->IsA(CallbackClass::kClassHash));
  EXPECT_TRUE(made->IsA(BaseClass::kClassHash));
  EXPECT_FALSE(made->IsA(ClassHash("BaseSource")));
  // The type key hashes the C++ class name "CallbackClass", whereas `GetName` gives the shorter
  // "Callback".
  EXPECT_EQ(made->GetTypeKey(), ClassHash("CallbackClass"));
  EXPECT_STREQ(made->GetClassName().c_str(), "CallbackClass");
  EXPECT_EQ(made->GetSize(), sizeof(CallbackClass));
  // `GetClassHashes` is given no array length, so the array needs one place for each level of the
  // hierarchy, three here, filled from the root down.
  uint64_t keys[3] = {};
  made->GetClassHashes(keys);
  EXPECT_EQ(keys[0], ClassHash("BaseItem"));
  EXPECT_EQ(keys[1], ClassHash("BaseClass"));
  EXPECT_EQ(keys[2], ClassHash("CallbackClass"));
  auto* callback_class = static_cast<CallbackClass*>(made);
  // Off by default, which is why the fixture above has to turn it on.
  EXPECT_EQ(callback_class->passEmitter, 0);
  EXPECT_EQ(callback_class->reserved, 0u);
  delete made;
}

}  // namespace
}  // namespace tsr
