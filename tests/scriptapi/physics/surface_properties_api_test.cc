// The script class "SurfaceProperties": its registrator binds GetPhysics on the class the scripts
// declare, and the native answers the live surface's physics material.

#include "scriptapi/physics/surface_properties_api.h"

#include <gtest/gtest.h>

#include "physics/materials/surface_properties.h"
#include "physics/settings/physics_settings.h"
#include "scriptapi/resources/resource_api_fixture.h"
#include "support/script/bound_natives.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

// A surface whose last reference leaves it in place, as a released one a script still names.
class KeptSurface : public SurfaceProperties {
 public:
  KeptSurface() : SurfaceProperties(SurfacePropertiesClass::Standalone(), ResourceName()) {}
  void Delete() override {}
};

class SurfacePropertiesApiTest : public test::ResourceApiFixture {
 protected:
  SurfacePropertiesApiTest() {
    PhysicsSettings::Set(&settings_);
    AddReference(&surface_);
    AddReference(&resource_);
    // Without a material name the surface takes its own copy of the default material.
    surface_.ResolvePhysicsMaterial();
  }
  ~SurfacePropertiesApiTest() override { PhysicsSettings::Set(nullptr); }

  void* GetPhysics(const void* object) {
    Variable* result = values_.Handle(reinterpret_cast<void*>(0xDEAD));
    Call(SurfacePropertiesNatives::GetPhysics, {values_.Handle(object)}, result);
    return result->value.pointer;
  }

  PhysicsSettings settings_;
  KeptSurface surface_;
  test::KeptResource resource_;
};

TEST_F(SurfacePropertiesApiTest, TheRegistratorBindsGetPhysicsOnlyWhenBinding) {
  Class* type = m_.AddClass("SurfaceProperties");
  CParser parser;
  ScriptRegistratorArgs declare{&parser, m_.module(), 0};
  EXPECT_TRUE(SurfacePropertiesAPIRegistrator.Link(declare));
  EXPECT_EQ(SurfacePropertiesAPIRegistrator.scriptClass, nullptr);

  ScriptRegistratorArgs bind{&parser, m_.module(), kScriptRegistratorBind};
  EXPECT_TRUE(SurfacePropertiesAPIRegistrator.Link(bind));
  EXPECT_EQ(SurfacePropertiesAPIRegistrator.scriptClass, type);
  test::ExpectNativesInOrder(type, {"GetPhysics"});
}

TEST_F(SurfacePropertiesApiTest, GetPhysicsAnswersOnlyALiveSurface) {
  ASSERT_NE(surface_.GetPhysicsMaterial(), nullptr);
  EXPECT_EQ(GetPhysics(&surface_), surface_.GetPhysicsMaterial());
  EXPECT_EQ(GetPhysics(nullptr), nullptr);
  EXPECT_EQ(GetPhysics(&resource_), nullptr);  // not a surface

  // A surface the scripts still name after its last reference went is reported, not read.
  ReleaseReference(&surface_);
  const uint32_t first_line = GetLogHistory().GetEntryCount();
  EXPECT_EQ(GetPhysics(&surface_), nullptr);
  EXPECT_NE(test::LogTextSince(first_line).find("Usage of released"), std::string::npos);
  AddReference(&surface_);
}

}  // namespace
}  // namespace tsr
