// Instances from allocation to release: weak references after a delete, the counts every
// instance keeps, the free-instance cache, refused deletes, and constructors and destructors
// with the hold that protects an instance from its own references.

#include "script/instances/instance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

using test::ScriptModule;

// The natives the tests run as methods (the FUNC_NATIVE form), and what they saw.
using NativeMethod = ScriptMethodNative;
std::vector<std::string> g_calls;
int32_t g_count_seen = -1;

void RecordCall(Instance* /*self*/, ScriptArgs* /*args*/, Funct* funct) {
  g_calls.emplace_back(funct->name);
}

// Takes a strong reference to itself and drops it again, as script code may do in a constructor
// or destructor.
void TakeAndDropSelf(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
  g_calls.emplace_back(funct->name);
  g_count_seen = static_cast<ManagedInstance*>(self)->RefCount();
  RefPtr<ManagedInstance> again = MakeInstanceRef(self);
  again.Release();
}

// Keeps a strong reference to itself the first time, as a script destructor may do by storing
// `this` (or a weak reference to it, which still reads the object) into a strong variable.
RefPtr<ManagedInstance> g_kept;
void KeepSelfOnce(Instance* self, ScriptArgs* /*args*/, Funct* funct) {
  g_calls.emplace_back(funct->name);
  if (g_calls.size() == 1) g_kept = MakeInstanceRef(self);
}

void* Entry(NativeMethod method) {
  return reinterpret_cast<void*>(method);
}

class InstanceLifecycleTest : public ::testing::Test {
 protected:
  InstanceLifecycleTest() {
    g_calls.clear();
    g_count_seen = -1;
  }

  void AddConstructor(Class* type, const char* name, NativeMethod method = RecordCall) {
    m_.AddMethod(type, name, FUNC_NATIVE, Entry(method));
    type->constructorIndex = static_cast<uint16_t>(type->functions.Count());
  }
  void AddDestructor(Class* type, const char* name, NativeMethod method = RecordCall) {
    m_.AddMethod(type, name, FUNC_NATIVE, Entry(method));
    type->destructorIndex = static_cast<uint16_t>(type->functions.Count());
  }
  void* Cell(Instance* instance, const Variable* member) {
    return instance->GetVariablePtr(static_cast<uint32_t>(member->memberIndex));
  }
  int32_t& Live() { return m_.root()->liveInstances; }

  ScriptModule m_;
};

TEST_F(InstanceLifecycleTest, WeakMemberReadsNullOnceTheObjectIsGone) {
  // The object goes by its last strong reference or by an explicit delete; either way the
  // member's tracker stays readable and goes with the member (a leak would fail under LSan).
  for (const bool explicit_delete : {false, true}) {
    ManagedClass* target = m_.AddManagedClass(explicit_delete ? "Explicit" : "Released");
    Class* holder = m_.AddClass(explicit_delete ? "ExplicitHolder" : "ReleasedHolder");
    const Variable* weak = m_.AddMember(holder, "weak", target);
    Instance* owner = holder->NewInstance(false);
    Instance* object = target->NewInstance(false);
    RefPtr<ManagedInstance> strong;
    if (!explicit_delete) strong = MakeInstanceRef(object);

    AssignWeakRef(Cell(owner, weak), object);
    auto* tracker = static_cast<WeakPtrTracker*>(CellPointer(Cell(owner, weak)));
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->RefCount(), 2);  // the object's and the member's
    EXPECT_EQ(GetTrackedInstance(tracker), object);

    if (explicit_delete) {
      object->DeleteObject();
    } else {
      strong.Release();
    }
    EXPECT_EQ(GetTrackedInstance(tracker), nullptr) << explicit_delete;
    EXPECT_EQ(tracker->RefCount(), 1) << explicit_delete;
    EXPECT_EQ(Live(), 1) << explicit_delete;
    owner->DeleteObject();
    EXPECT_EQ(Live(), 0) << explicit_delete;
  }
}

TEST_F(InstanceLifecycleTest, WeakToStrongAssignmentCountsOnTheObject) {
  ManagedClass* node = m_.AddManagedClass("Node");
  Class* holder = m_.AddClass("Holder");
  const Variable* weak = m_.AddMember(holder, "weak", node);
  const Variable* strong = m_.AddMember(holder, "strong", node, VAR_STRONG);
  const Variable* other_weak = m_.AddMember(holder, "other", node);
  Instance* owner = holder->NewInstance(false);
  Instance* object = node->NewInstance(false);
  RefPtr<ManagedInstance> keep = MakeInstanceRef(object);
  AssignWeakRef(Cell(owner, weak), object);
  WeakPtrTracker* tracker = keep->GetTracker();

  m_.root()->AssignVariable(Cell(owner, weak), weak, Cell(owner, strong), strong);
  EXPECT_EQ(CellPointer(Cell(owner, strong)), object);
  EXPECT_EQ(keep->RefCount(), 2);
  EXPECT_EQ(tracker->RefCount(), 2);

  // Weak to weak shares the tracker; strong to weak counts on the tracker, not the object.
  m_.root()->AssignVariable(Cell(owner, weak), weak, Cell(owner, other_weak), other_weak);
  EXPECT_EQ(tracker->RefCount(), 3);
  m_.root()->AssignVariable(Cell(owner, strong), strong, Cell(owner, other_weak), other_weak);
  EXPECT_EQ(tracker->RefCount(), 3);
  EXPECT_EQ(keep->RefCount(), 2);

  owner->DeleteObject();
  EXPECT_EQ(keep->RefCount(), 1);
  EXPECT_EQ(tracker->RefCount(), 1);
}

TEST_F(InstanceLifecycleTest, LiveInstancesAndModuleCountReturnToZero) {
  ScriptContext* module = m_.module();
  const int32_t module_count = module->RefCount();
  Class* plain = m_.AddClass("Plain");
  ManagedClass* managed = m_.AddManagedClass("Counted");
  Class* other = m_.AddClass("Other");

  Instance* a = plain->NewInstance(false);
  Instance* b = CreateInstance(module, managed, false, nullptr);
  RefPtr<ManagedInstance> held = MakeInstanceRef(b);
  EXPECT_EQ(Live(), 2);
  EXPECT_EQ(module->RefCount(), module_count + 2);

  // A native object counts while attached, whichever class it is attached to last.
  Instance native;
  plain->AttachInstance(&native);
  other->AttachInstance(&native);
  EXPECT_EQ(native.GetClass(), other);
  EXPECT_EQ(Live(), 3);
  EXPECT_EQ(module->RefCount(), module_count + 3);
  other->DetachInstance(&native);
  EXPECT_EQ(native.GetClass(), nullptr);
  // Giving the counts back by hand leaves the class in place.
  plain->AttachInstance(&native);
  m_.root()->ReleaseInstanceModuleRef(&native);
  EXPECT_EQ(native.GetClass(), plain);

  a->DeleteObject();
  held.Release();
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(module->RefCount(), module_count);
}

TEST_F(InstanceLifecycleTest, CachedInstanceComesBackWithItsMembersReset) {
  Class* cached = m_.AddClass("Cached");
  ManagedClass* node = m_.AddManagedClass("Node");
  const Variable* number = m_.AddMember(cached, "number", m_.root()->intType);
  const Variable* text = m_.AddMember(cached, "text", m_.root()->stringType);
  const Variable* floats = m_.AddMember(cached, "floats", m_.root()->floatType, 0, 3);
  const Variable* object = m_.AddMember(cached, "object", node, VAR_STRONG);
  cached->freeInstanceLimit = 1;

  Instance* first = cached->NewInstance(false);
  RefPtr<ManagedInstance> target = MakeInstanceRef(node->NewInstance(false));
  *static_cast<int32_t*>(Cell(first, number)) = 5;
  m_.root()->AssignStringValue("not pooled", Cell(first, text), true);
  CellFloats(Cell(first, floats))[2] = 3.0f;
  AssignStrongRef(Cell(first, object), target.Get());
  EXPECT_EQ(target->RefCount(), 2);

  first->DeleteObject();
  EXPECT_EQ(cached->freeInstanceCount, 1);
  EXPECT_EQ(target->RefCount(), 1);  // members are released when the instance goes to the cache
  EXPECT_EQ(Live(), 1);              // only the node

  Instance* second = cached->NewInstance(false);
  ASSERT_EQ(second, first);
  EXPECT_EQ(cached->freeInstanceCount, 0);
  EXPECT_EQ(second->GetClass(), cached);
  EXPECT_EQ(*static_cast<int32_t*>(Cell(second, number)), 0);
  EXPECT_EQ(CellText(Cell(second, text)), m_.root()->emptyString);
  EXPECT_EQ(CellFloats(Cell(second, floats)),
            reinterpret_cast<float*>(static_cast<char*>(Cell(second, floats)) + 8));
  EXPECT_EQ(CellFloats(Cell(second, floats))[2], 0.0f);
  EXPECT_EQ(CellPointer(Cell(second, object)), nullptr);
  EXPECT_EQ(Live(), 2);

  // Left in the cache: the class gives the memory back when its module goes (ASan checks).
  second->DeleteObject();
  EXPECT_EQ(cached->freeInstanceCount, 1);
}

// A VM that counts the instance memory it hands out and gets back.
class InstanceCountingVm : public ScriptContext {
 public:
  void* AllocInstanceMemory(uint64_t bytes, uint64_t word_1, uint64_t word_2) override {
    ++*outstanding;
    return ScriptContext::AllocInstanceMemory(bytes, word_1, word_2);
  }
  void FreeInstanceMemory(void* memory, Class* type) override {
    --*outstanding;
    ScriptContext::FreeInstanceMemory(memory, type);
  }

  int* outstanding = nullptr;
};

TEST(InstanceCacheTest, CachedInstancesGoBackWithTheirClass) {
  int outstanding = 0;
  {
    auto* counting = new InstanceCountingVm;
    counting->outstanding = &outstanding;
    RefPtr<ScriptContext> vm = ScriptContext::InitRoot(counting);
    RefPtr<ScriptContext> module = ScriptContext::CreateChild(vm.Get());
    auto* type = new Class(module.Get(), "Kept", sizeof(Instance), vm->rootClass);
    module->AddType(type, 0);
    type->freeInstanceLimit = 4;
    Instance* made[3];
    for (Instance*& instance : made) instance = type->NewInstance(false);
    for (Instance* instance : made) instance->DeleteObject();
    EXPECT_EQ(type->freeInstanceCount, 3);
    EXPECT_EQ(outstanding, 3);
  }
  EXPECT_EQ(outstanding, 0);
}

TEST_F(InstanceLifecycleTest, DeletingAReferencedManagedInstanceRaisesAndKeepsIt) {
  test::ReportRecorder hook(m_.root());
  ManagedClass* node = m_.AddManagedClass("Node");
  const Variable* number = m_.AddMember(node, "number", m_.root()->intType);
  Instance* object = node->NewInstance(false);
  RefPtr<ManagedInstance> keep = MakeInstanceRef(object);

  object->DeleteObject();
  EXPECT_EQ(m_.root()->lastExceptionCode, 1u);
  EXPECT_EQ(m_.root()->exceptionCount, 1u);
  ASSERT_EQ(hook.reports.size(), 1u);
  EXPECT_NE(hook.reports[0].find("Can't delete instance (of class: 'Node') with 1 references"),
            std::string::npos);

  // Still usable: its class, its members and its count are untouched.
  EXPECT_EQ(object->GetClass(), node);
  EXPECT_EQ(keep->RefCount(), 1);
  *static_cast<int32_t*>(Cell(object, number)) = 7;
  EXPECT_EQ(*static_cast<int32_t*>(Cell(object, number)), 7);
  EXPECT_EQ(Live(), 1);
  keep.Release();
  EXPECT_EQ(Live(), 0);
}

TEST_F(InstanceLifecycleTest, ConstructorsRunBaseFirstAndDestructorsDerivedFirst) {
  const struct {
    const char* name;
    bool constructors[3];  // base, middle, derived
    std::vector<std::string> expected;
  } cases[] = {
      {"all", {true, true, true}, {"Base", "Middle", "Derived", "~D", "~M", "~B"}},
      {"base only", {true, false, false}, {"Base", "~D", "~M", "~B"}},
      {"middle only", {false, true, false}, {"Middle", "~D", "~M", "~B"}},
  };
  int suffix = 0;
  for (const auto& c : cases) {
    const std::string tag = std::to_string(suffix++);
    ManagedClass* base = m_.AddManagedClass(("B" + tag).c_str());
    if (c.constructors[0]) AddConstructor(base, "Base");
    AddDestructor(base, "~B");
    ManagedClass* middle = m_.AddManagedClass(("M" + tag).c_str(), base);
    if (c.constructors[1]) AddConstructor(middle, "Middle");
    AddDestructor(middle, "~M");
    ManagedClass* derived = m_.AddManagedClass(("D" + tag).c_str(), middle);
    if (c.constructors[2]) AddConstructor(derived, "Derived");
    AddDestructor(derived, "~D");

    g_calls.clear();
    RefPtr<ManagedInstance> object = MakeInstanceRef(derived->NewInstance(true));
    object.Release();
    EXPECT_EQ(g_calls, c.expected) << c.name;
    EXPECT_EQ(Live(), 0) << c.name;
  }
}

TEST_F(InstanceLifecycleTest, ChainsLongerThanSixtyFourClassesRunEveryConstructor) {
  constexpr int kDepth = 70;
  std::vector<std::string> names;
  Class* type = nullptr;
  for (int i = 0; i < kDepth; ++i) {
    names.push_back("C" + std::to_string(i));
    type = m_.AddClass(names.back().c_str(), type);
    AddConstructor(type, names.back().c_str());
    AddDestructor(type, ("~" + names.back()).c_str());
  }
  std::vector<std::string> expected = names;
  for (int i = kDepth; i-- > 0;) expected.push_back("~" + names[i]);

  Instance* object = type->NewInstance(true);
  object->DeleteObject();
  EXPECT_EQ(g_calls, expected);
}

TEST_F(InstanceLifecycleTest, OwnReferencesInsideConstructorsAndDestructorsDoNotDelete) {
  ManagedClass* node = m_.AddManagedClass("Node");
  AddConstructor(node, "Node", TakeAndDropSelf);
  AddDestructor(node, "~Node", TakeAndDropSelf);

  // Made with its constructors and no reference: the hold ends without deleting it. Inside, the
  // hold and the constructor's frame each count one.
  Instance* object = CreateInstance(m_.module(), node, true, nullptr);
  EXPECT_EQ(g_count_seen, 2);
  EXPECT_EQ(static_cast<ManagedInstance*>(object)->RefCount(), 0);
  EXPECT_EQ(Live(), 1);

  // The last reference: the destructor runs once, held, and the instance goes once.
  RefPtr<ManagedInstance> keep = MakeInstanceRef(object);
  keep.Release();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Node", "~Node"}));
  EXPECT_EQ(g_count_seen, 2);
  EXPECT_EQ(Live(), 0);
}

TEST_F(InstanceLifecycleTest, ObjectItsDestructorKeepsIsNotFreedUnderTheReference) {
  test::ReportRecorder hook(m_.root());
  ManagedClass* node = m_.AddManagedClass("Node");
  AddDestructor(node, "~Node", KeepSelfOnce);
  RefPtr<ManagedInstance> keep = MakeInstanceRef(node->NewInstance(false));

  keep.Release();
  ASSERT_NE(g_kept.Get(), nullptr);
  EXPECT_EQ(g_kept->RefCount(), 1);
  EXPECT_EQ(g_kept->GetClass(), node);
  EXPECT_EQ(Live(), 1);
  ASSERT_EQ(hook.reports.size(), 1u);
  EXPECT_NE(hook.reports[0].find("Can't delete instance (of class: 'Node') with 1 references"),
            std::string::npos);

  // The reference the destructor took is the last one now.
  g_kept.Release();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"~Node", "~Node"}));
  EXPECT_EQ(Live(), 0);
}

}  // namespace
}  // namespace tsr
