// The container tools that hand out "Resource" holders: a save and a load through "$profile:"
// that reproduce the same text, loads that fail, containers made by class name and from script
// instances.

#include <gtest/gtest.h>

#include <string>

#include "container_tools_fixture.h"
#include "script/types/script_class.h"
#include "scriptapi/resources/resource_holder.h"
#include "scriptapi/resources/resource_holder_class.h"
#include "system/resources/resource_name.h"
#include "world_api/containers/base_container_tools.h"

namespace tsr {
namespace {

namespace CA = API::ContainersAPI;

class ContainerResourcesTest : public test::ContainerToolsFixture {
 protected:
  // EXPECT is used because the ASSERT macros return from the function, which a constructor does
  // not allow. The holder class has to exist before any native can return a holder.
  ContainerResourcesTest() {
    const test::ResourceHolderClass holder = test::DeclareResourceHolderClass(m_.module());
    holder_class_ = holder.type;
    EXPECT_TRUE(holder.linked);
  }

  // The container of the holder a native returned; null when it returned none.
  BaseContainer* CallForContainer(ScriptNative native, std::vector<Variable*> args,
                                  std::string* log = nullptr) {
    // The result variable is typed with the holder class and starts without an object, so a native
    // that returns nothing leaves it null. The container pointer handed back is borrowed: the
    // holder keeps the reference, and callers must not release it.
    Variable* result = values_.Object(holder_class_);
    const std::string logged = test::CaptureLog([&] { Call(native, std::move(args), result); });
    if (log != nullptr) *log = logged;
    auto* holder = static_cast<API::BaseResourceObjectHolder*>(GetObjectArg(result, result));
    if (holder == nullptr) return nullptr;
    return ItemCast<BaseContainer>(holder->resource);
  }
  // Callers fill either the name or the path and leave the other empty. The log is captured and
  // dropped; only the answer counts.
  bool Save(BaseContainer* container, const char* name, const char* path) {
    bool saved = false;
    test::CaptureLog([&] {
      saved = CallBool(CA::SaveContainer,
                       {values_.Handle(container), values_.Text(name), values_.Text(path)});
    });
    return saved;
  }
  // Files saved under "$profile:" land in the fixture's directory, so "$profile:first.conf" is
  // read back as first.conf there.
  std::string Saved(const char* file) { return test::ReadFile(dir_.path() + "/" + file); }

  Class* holder_class_ = nullptr;
};

TEST_F(ContainerResourcesTest, SavedContainerLoadsBackToTheSameText) {
  // The values are all set as text, and the later GetFloat shows that "2.5" was parsed to 2.5.
  RefPtr<BaseContainer> container = NewSettings();
  container->SetValueText(Index("speed"), "2.5");
  container->SetValueText(Index("count"), "7");
  container->SetValueText(Index("on"), "1");
  container->SetValueText(Index("label"), "hello there");
  container->SetValueText(Index("weights"), "1 2 3");
  ASSERT_TRUE(Save(container.Get(), "", "$profile:first.conf"));
  const std::string first = Saved("first.conf");
  EXPECT_NE(first.find("hello there"), std::string::npos) << first;

  BaseContainer* loaded =
      CallForContainer(CA::LoadContainer, {values_.Text("$profile:first.conf")});
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetClass(), &settings_);
  EXPECT_EQ(loaded->GetFloat(Index("speed")), 2.5f);
  // The second save goes to another file, and comparing the two texts covers the fields that are
  // not checked one by one.
  ASSERT_TRUE(Save(loaded, "", "$profile:second.conf"));
  EXPECT_EQ(Saved("second.conf"), first);

  // Saved by resource name: the file the name's path points to.
  ASSERT_TRUE(Save(container.Get(), "$profile:by_name.conf", ""));
  EXPECT_FALSE(Saved("by_name.conf").empty());
}

TEST_F(ContainerResourcesTest, FailedLoadsGiveNullAndSayWhy) {
  struct Case {
    const char* name;
    bool opens;  // whether a file open is tried at all
  };
  const Case cases[] = {
      {"$profile:missing.conf", true},
      {"../outside.conf", false},  // refused by the file-access rule
      {"", false},
  };
  for (const Case& c : cases) {
    // The counter is shared by the cases, so it is cleared to count only this load's opens.
    files_.opens = 0;
    std::string log;
    EXPECT_EQ(CallForContainer(CA::LoadContainer, {values_.Text(c.name)}, &log), nullptr) << c.name;
    // The message quotes the name as it was given, so the empty name appears as a pair of quotes.
    EXPECT_NE(log.find(std::string("Can't open config file \"") + c.name + "\""), std::string::npos)
        << log;
    EXPECT_EQ(files_.opens > 0, c.opens) << c.name;
  }
}

TEST_F(ContainerResourcesTest, ContainersByClassNameAndFromInstances) {
  BaseContainer* made = CallForContainer(CA::CreateContainer, {values_.Text("Settings")});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClass(), &settings_);
  // No name was passed in, yet the new container has one.
  EXPECT_NE(made->GetName().Get(), nullptr);
  // A count of 1 also shows that the native kept no reference of its own after handing the
  // container over.
  EXPECT_EQ(made->RefCount(), 1);  // the holder's count only
  std::string log;
  EXPECT_EQ(CallForContainer(CA::CreateContainer, {values_.Text("Nope")}, &log), nullptr);
  EXPECT_NE(log.find("Can't find BaseClass \"Nope\""), std::string::npos) << log;

  // An instance of script class "Settings" becomes a container of the class of that name.
  ManagedClass* script_class = m_.AddManagedClass("Settings");
  // The member has the same name as a variable of the container class, which is how the value
  // finds its place: 42 written into the instance is read back as the container's "count".
  Variable* count = m_.AddMember(script_class, "count", m_.root()->intType);
  Variable* object = values_.Object(script_class, script_class->NewInstance(false));
  Instance* instance = GetObjectArg(object, object);
  *static_cast<int32_t*>(instance->GetVariablePtr(count->memberIndex)) = 42;
  BaseContainer* copied = CallForContainer(CA::CreateContainerFromInstance, {object});
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetClass(), &settings_);
  EXPECT_EQ(copied->GetInt(Index("count")), 42);

  // No container class is called "Stray", so the conversion fails on the name even though the
  // instance is valid.
  ManagedClass* stray = m_.AddManagedClass("Stray");
  Variable* other = values_.Object(stray, stray->NewInstance(false));
  EXPECT_EQ(CallForContainer(CA::CreateContainerFromInstance, {other}, &log), nullptr);
  EXPECT_NE(log.find("Can't find BaseClass \"Stray\""), std::string::npos) << log;
  // This variable holds no instance at all, and the native answers with null.
  EXPECT_EQ(CallForContainer(CA::CreateContainerFromInstance, {values_.Object(stray)}), nullptr);
}

}  // namespace
}  // namespace tsr
