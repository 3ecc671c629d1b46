// The container tools that need no "Resource" holder: binding order of the registrators, the
// entity-source natives, instances filled from containers before their constructors run, the
// value copies between containers and instances, and saves the file-access rule refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/user/user_settings.h"
#include "container_tools_fixture.h"
#include "entity/sources/entity_source.h"
#include "script/binder/script_bound_class.h"
#include "script/instances/instance.h"
#include "script/registration/script_registrator.h"
#include "script/types/script_class.h"
#include "scriptapi/containers/entity_source_api.h"
#include "scriptapi/containers/user_settings_api.h"
#include "support/script/bound_natives.h"
#include "support/script/script_assembler.h"
#include "support/worlds/settable_game_project.h"
#include "widgets/library/controls/slider_widget.h"
#include "world_api/containers/base_container_tools.h"

namespace tsr {
namespace {

namespace CA = API::ContainersAPI;

// Every test here starts with a managed class "Thing" that has one int member, "size". The config
// classes that tests build under the same name hold one variable "size", and values travel between
// the two.
class ContainerToolsTest : public test::ContainerToolsFixture {
 protected:
  ContainerToolsTest() {
    thing_ = m_.AddManagedClass("Thing");
    size_ = m_.AddMember(thing_, "size", m_.root()->intType);
  }

  // A script constructor of "Thing" that copies its member "size" into `seen_`.
  void AssembleConstructor() {
    // The index is read after the method is added and is the full function count, not the count
    // less one. Call this before an instance is made, or there is no constructor to fill `seen_`.
    Funct* ctor = m_.AddMethod(thing_, "Thing", FUNC_SCRIPT | FUNC_METHOD);
    thing_->constructorIndex = static_cast<uint16_t>(thing_->functions.Count());
    test::ScriptAssembler a(m_.module());
    // Loads four bytes from "size" through the `this` variable and stores them in `seen_`, so a
    // test can later tell what the member held while the constructor ran.
    a.Two(OP_MOV4, a.Member(a.PointerCell(m_.root()->thisVariable), 0, size_->memberSlot, size_),
          a.Record(seen_));
    a.Return();
    a.Finish(ctor);
  }

  // Returns a reference into the instance's own storage, so tests both set and read the member
  // through it. The member must be a four-byte int, and the reference must not outlive the
  // instance.
  static int32_t& SizeOf(Instance* instance, const Variable* member) {
    return *static_cast<int32_t*>(instance->GetVariablePtr(member->memberIndex));
  }

  ManagedClass* thing_ = nullptr;
  Variable* size_ = nullptr;
  // Starts at -1, which is neither the declared default (5) nor the container's value (8) in the
  // constructor test, so a constructor that never ran can be told from one that saw either of
  // them.
  Variable* seen_ = values_.Int(-1);
};

// Each row names a registrator, the script class it must find by name, and the natives in their
// expected order. A native added to a registrator needs the same place in its list here.
TEST_F(ContainerToolsTest, RegistratorsBindTheirNativesInOrder) {
  struct Case {
    APIRegistrator* registrator;
    const char* class_name;
    std::vector<test::ExpectedNative> natives;
  };
  // An empty list stands for a registrator that links to its class but is expected to bind no
  // natives.
  const Case cases[] = {
      {&CA::BaseContainerToolsRegistrator,
       "BaseContainerTools",
       {"WriteToWidget", "ReadFromWidget", "WriteToInstance", "ReadFromInstance", "LoadContainer",
        "CreateContainer", "SaveContainer", "CreateContainerFromInstance",
        "CreateInstanceFromContainer"}},
      {&CA::UserSettingsAPIRegistrator, "UserSettings", {"GetModule"}},
      {&CA::EntitySourceAPIRegistrator,
       "IEntitySource",
       {"GetSubScene", "GetLayerID", "GetComponentCount", "GetComponent", "GetID"}},
      {&CA::EntityComponentSourceAPIRegistrator, "IEntityComponentSource", {}},
      {&CA::WidgetSourceAPIRegistrator, "WidgetSource", {}},
  };
  for (const Case& c : cases) {
    // The class has to be in the module before Link runs, because the checks expect the
    // registrator to end up pointing at this very object.
    Class* type = m_.AddClass(c.class_name);
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    EXPECT_TRUE(c.registrator->Link(args));
    EXPECT_EQ(c.registrator->scriptClass, type) << c.class_name;
    test::ExpectNativesInOrder(type, c.natives);
  }
}

TEST_F(ContainerToolsTest, EntitySourceIdentityFields) {
  BaseClass entity_class("Ent", nullptr);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kObjectArray, "components", 0, nullptr, nullptr, nullptr,
                        nullptr, nullptr, 0);
  const uint32_t components = entity_class.RegisterVariable(decl);
  // The components index is a global, so it is saved here and put back at the end. The checks in
  // between are EXPECTs, which carry on after a failure, so the restoring line is still reached.
  const int32_t previous_index = g_entity_components_index;
  g_entity_components_index = static_cast<int32_t>(components);
  RefPtr<EntitySource> source(new EntitySource(&entity_class, ResourceName()));
  RefPtr<BaseContainer> first = NewSettings();
  RefPtr<BaseContainer> second = NewSettings();
  // The two entries give a component count of 2, with indexes 0 and 1 in range. The checks below
  // also ask for 2 and -1, one step past either end.
  auto* list = source->GetWritableArray<VariableType::kObjectArray>(components);
  list->Push(RefPtr<SharedItem>(first));
  list->Push(RefPtr<SharedItem>(second));
  source->SetLayerId(-7);

  auto int_of = [&](ScriptNative native, const void* object) {
    Variable* result = values_.IntResult();
    Call(native, {values_.Handle(object)}, result);
    return result->value.i;
  };
  auto component = [&](const void* object, int32_t index) {
    Variable* result = values_.HandleResult();
    Call(CA::GetComponent, {values_.Handle(object), values_.Int(index)}, result);
    return result->value.pointer;
  };
  struct IdCase {
    uint64_t id;
    int32_t sub_scene;
  };
  // The top three bits, shifted without sign.
  const IdCase ids[] = {{0, 0}, {0xA000000000000123ull, 5}, {~0ull, 7}, {1ull << 60, 0}};
  // 0xA000000000000123 starts with the bits 1010, so its top three are 101, which is 5. All ones
  // give 7, where a signed shift would give -1. Bit 60 lies just below the three, so 1 << 60 gives
  // 0.
  for (const IdCase& c : ids) {
    source->SetEntityId(c.id);
    EXPECT_EQ(int_of(CA::GetSubScene, source.Get()), c.sub_scene) << c.id;
    // The id is read from a handle result because all 64 bits are compared, and an int result is
    // read as only 32.
    Variable* id = values_.HandleResult();
    Call(CA::GetID, {values_.Handle(source.Get())}, id);
    EXPECT_EQ(id->value.bits, c.id);
  }
  EXPECT_EQ(int_of(CA::GetLayerID, source.Get()), -7);
  EXPECT_EQ(int_of(CA::GetComponentCount, source.Get()), 2);
  EXPECT_EQ(component(source.Get(), 1), second.Get());
  EXPECT_EQ(component(source.Get(), 2), nullptr);
  EXPECT_EQ(component(source.Get(), -1), nullptr);

  // A container that is no entity source reads as null.
  RefPtr<BaseContainer> other = NewSettings();
  // The layer id here is 0, unlike the -7 set on the real source above, so the two answers can't
  // be mixed up.
  EXPECT_EQ(int_of(CA::GetLayerID, other.Get()), 0);
  EXPECT_EQ(int_of(CA::GetComponentCount, other.Get()), 0);
  EXPECT_EQ(component(other.Get(), 0), nullptr);
  Variable* id = values_.HandleResult();
  Call(CA::GetID, {values_.Handle(other.Get())}, id);
  EXPECT_EQ(id->value.bits, 0u);
  g_entity_components_index = previous_index;
}

TEST_F(ContainerToolsTest, UserSettingsModuleByTypename) {
  BaseClass graphics("GraphicsSettings", nullptr);
  UserSettingsClass settings_class("UserSettings", nullptr);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kObject, "graphics", 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, 0);
  // The variable's object class is the one the project maps intType to, which is what ties the
  // script type passed to GetModule to this variable.
  decl.object_class = &graphics;
  const uint32_t index = settings_class.RegisterVariable(decl);
  RefPtr<UserSettings> settings(new UserSettings(&settings_class, ResourceName()));
  RefPtr<BaseContainer> module = graphics.CreateContainer(ResourceName());
  *settings->GetWritableValue<VariableType::kObject>(index) = RefPtr<SharedItem>(module);
  RefPtr<BaseContainer> plain = NewSettings();
  // A widget serves as a mapped item that is not a BaseClass, so the native has to check the kind
  // of item the project hands back. The RefPtr keeps it alive while the project refers to it.
  RefPtr<SliderWidget> not_a_class_holder(new SliderWidget());
  SliderWidget& not_a_class = *not_a_class_holder;

  test::SettableGameProject project;
  project.MapTypename(m_.root()->intType, &graphics);
  project.MapTypename(m_.root()->floatType, &not_a_class);
  GameProject* previous = SetGameProject(&project);
  // The calls below change one argument at a time from the first, successful one, so each null has
  // a single cause.
  auto get_module = [&](const void* container, const void* script_type) {
    Variable* type = values_.Handle(script_type);
    Variable* result = values_.HandleResult();
    Call(CA::GetModule, {values_.Handle(container), type}, result);
    return result->value.pointer;
  };
  EXPECT_EQ(get_module(settings.Get(), m_.root()->intType), module.Get());
  EXPECT_EQ(get_module(settings.Get(), m_.root()->boolType), nullptr);   // no class
  EXPECT_EQ(get_module(settings.Get(), m_.root()->floatType), nullptr);  // no BaseClass
  EXPECT_EQ(get_module(plain.Get(), m_.root()->intType), nullptr);       // no UserSettings
  EXPECT_EQ(get_module(nullptr, m_.root()->intType), nullptr);
  // The local project must be uninstalled before it goes out of scope. The last call repeats the
  // one that found the module, so the project is the only difference.
  SetGameProject(previous);
  EXPECT_EQ(get_module(settings.Get(), m_.root()->intType), nullptr);  // no game project
}

TEST_F(ContainerToolsTest, InstanceFromContainerIsFilledBeforeItsConstructorRuns) {
  // The constructor has to exist before the native creates an instance, since `seen_` is written
  // by nothing else.
  AssembleConstructor();
  ScriptBoundConfigClass bound("Thing", nullptr, thing_);
  VariableDecl decl;
  // The default of "5" differs from the 8 stored in the container below, so a result of 8 shows
  // that the container's own value was used.
  decl.ConstructIntEnum(VariableType::kInteger, "size", 0, "5", nullptr, nullptr, nullptr, nullptr,
                        0);
  bound.RegisterVariable(decl);
  RefPtr<BaseContainer> container = bound.CreateContainer(ResourceName());
  *container->GetWritableValue<VariableType::kInteger>(0) = 8;

  // The result variable begins without an instance and is reused by the later calls, which is how
  // they show that an earlier object is cleared.
  Variable* result = values_.Object(thing_);
  Call(CA::CreateInstanceFromContainer, {values_.Handle(container.Get())}, result);
  auto* made = static_cast<ManagedInstance*>(GetObjectArg(result, result));
  // An ASSERT, because the lines after it dereference the instance.
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(seen_->value.i, 8);  // the constructor saw the container's value
  EXPECT_EQ(SizeOf(made, size_), 8);
  EXPECT_EQ(made->RefCount(), 1);  // the result's count only

  // A descriptor that names no script class: logged, and the old result is cleared.
  BaseClass loose("Loose", nullptr);
  RefPtr<BaseContainer> unbound = loose.CreateContainer(ResourceName());
  const std::string log = test::CaptureLog(
      [&] { Call(CA::CreateInstanceFromContainer, {values_.Handle(unbound.Get())}, result); });
  EXPECT_EQ(GetObjectArg(result, result), nullptr);
  EXPECT_NE(log.find("Config class 'Loose' hasn't script declaration and can't be instantiated"),
            std::string::npos);
  // A null container: nothing made.
  Call(CA::CreateInstanceFromContainer, {values_.Handle()}, result);
  EXPECT_EQ(GetObjectArg(result, result), nullptr);

  // A plain instance that no result receives is not left behind.
  Class* plain = m_.AddClass("Plain");
  ScriptBoundConfigClass plain_config("Plain", nullptr, plain);
  RefPtr<BaseContainer> plain_source = plain_config.CreateContainer(ResourceName());
  // An int result can't take an instance, so the object the native makes has no owner. The live
  // count must return to its value from before the call.
  const int32_t live = m_.root()->liveInstances;
  Call(CA::CreateInstanceFromContainer, {values_.Handle(plain_source.Get())}, values_.IntResult());
  EXPECT_EQ(m_.root()->liveInstances, live);

  // A released container is reported by each of its three checks, and nothing is made.
  auto* released = new BaseSource(&bound);
  const std::string released_log = test::CaptureLog(
      [&] { Call(CA::CreateInstanceFromContainer, {values_.Handle(released)}, result); });
  delete released;
  EXPECT_EQ(GetObjectArg(result, result), nullptr);
  size_t reports = 0;
  // Counts the reports by searching again from one character past each hit. The text can't overlap
  // itself, so each report counts once.
  for (size_t at = released_log.find("Usage of released BaseResourceObject");
       at != std::string::npos;
       at = released_log.find("Usage of released BaseResourceObject", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 3u) << released_log;
}

TEST_F(ContainerToolsTest, ValuesCopyBetweenInstancesAndContainers) {
  // The config variable and the script member are both called "size" and both hold an int. The
  // config variable is the first one registered, so it has index 0.
  ScriptBoundConfigClass bound("Thing", nullptr, thing_);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kInteger, "size", 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, 0);
  bound.RegisterVariable(decl);
  RefPtr<BaseContainer> container = bound.CreateContainer(ResourceName());
  Variable* object = values_.Object(thing_, thing_->NewInstance(false));
  Instance* instance = GetObjectArg(object, object);
  SizeOf(instance, size_) = 3;

  // The names are seen from the instance: ReadFromInstance carries its 3 into the container, and
  // WriteToInstance carries the container's 11 back. The instance is the first argument in both.
  Call(CA::ReadFromInstance, {object, values_.Handle(container.Get())}, nullptr);
  EXPECT_EQ(container->GetInt(0), 3);
  *container->GetWritableValue<VariableType::kInteger>(0) = 11;
  Call(CA::WriteToInstance, {object, values_.Handle(container.Get())}, nullptr);
  EXPECT_EQ(SizeOf(instance, size_), 11);
  // Either argument null: nothing moves.
  Call(CA::WriteToInstance, {object, values_.Handle()}, nullptr);
  // The object variable here has the right class but holds no instance, unlike the null container
  // in the call before.
  Call(CA::ReadFromInstance, {values_.Object(thing_), values_.Handle(container.Get())}, nullptr);
  EXPECT_EQ(SizeOf(instance, size_), 11);
  EXPECT_EQ(container->GetInt(0), 11);
}

TEST_F(ContainerToolsTest, RefusedSavesOpenNothing) {
  RefPtr<BaseContainer> container = NewSettings();
  struct Case {
    const char* name;
    const char* path;
    const char* logged;
  };
  // The columns are the resource name, the path argument and the path expected in the log. With an
  // empty path the name is checked instead; otherwise the path decides, even when the name alone
  // lies under "$profile:".
  const Case cases[] = {
      {"data/settings.conf", "", "data/settings.conf"},  // by name: the name's path is checked
      {"", "", ""},
      {"$profile:a.conf", "../a.conf", "../a.conf"},
      {"$profile:a.conf", "$profile:../a.conf", "$profile:../a.conf"},
      {"$profile:a.conf", "/tmp/a.conf", "/tmp/a.conf"},
      {"$profile:a.conf", "data/a.conf", "data/a.conf"},  // readable data, but no writable root
  };
  for (const Case& c : cases) {
    // Starts as true, so the false checked below has to come from the native's result.
    bool saved = true;
    const std::string log = test::CaptureLog([&] {
      saved = CallBool(CA::SaveContainer, {values_.Handle(container.Get()), values_.Text(c.name),
                                           values_.Text(c.path)});
    });
    EXPECT_FALSE(saved) << c.name << " " << c.path;
    EXPECT_NE(log.find(std::string("Can't write config file \"") + c.logged + "\""),
              std::string::npos)
        << log;
  }
  // Checked once after all rows: a refusal must come before any open, so neither the file system's
  // counter nor the scratch folder may show a trace.
  EXPECT_EQ(files_.opens, 0);
  EXPECT_TRUE(dir_.List().empty());
  // A null container is refused before any path is looked at.
  EXPECT_FALSE(CallBool(CA::SaveContainer,
                        {values_.Handle(), values_.Text(""), values_.Text("$profile:a.conf")}));
  EXPECT_EQ(files_.opens, 0);
}

}  // namespace
}  // namespace tsr
