// The natives of "BaseResourceObject", "VObject" and "AnimationSource": binding order, casts
// between the resource kinds, Release with its handle and exception, resource names, material
// names and frame counts.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "animation/resource/animation.h"
#include "resource_api_fixture.h"
#include "script/registration/registrator_walk.h"
#include "scriptapi/resources/animation_api.h"
#include "scriptapi/resources/base_resource_object_api.h"
#include "scriptapi/resources/mesh_object_api.h"
#include "scriptapi/resources/vobject_api.h"
#include "support/files/resource_names.h"
#include "support/script/bound_natives.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"
#include "visual/objects/mesh/mesh_object.h"

namespace tsr {
namespace {

namespace RA = API::ResourcesAPI;
using test::KeptResource;

// Resources of each kind whose last reference is counted, not freed.
class ResourceKeptMesh : public MeshObject {
 public:
  // The fixture owns these objects as members, so dropping the last reference must leave them in
  // place. The same holds for the two classes below.
  void Delete() override {}
};
class KeptVObject : public VObject {
 public:
  void Delete() override {}
};
class KeptAnimation : public Animation {
 public:
  // The frame count goes straight to Animation, where GetNumAnimFrames is expected to find it.
  explicit KeptAnimation(uint32_t frames) : Animation(frames) {}
  void Delete() override {}
};

class ResourcesApiTest : public test::ResourceApiFixture {
 protected:
  ResourcesApiTest() {
    // The casts give the list one element type, which the loop needs to treat the four kinds
    // alike.
    for (BaseResourceObject* object :
         {static_cast<BaseResourceObject*>(&resource_), static_cast<BaseResourceObject*>(&mesh_),
          static_cast<BaseResourceObject*>(&vobject_),
          static_cast<BaseResourceObject*>(&animation_)}) {
      // Every object starts with exactly one reference. The Release test counts down from there.
      AddReference(object);
    }
  }

  // Calls a native that takes one handle and returns one. The result starts as 0xDEAD, so a null
  // answer must have been written by the native.
  void* CallHandle(ScriptNative native, const void* object) {
    Variable* result = values_.Handle(reinterpret_cast<void*>(0xDEAD));
    Call(native, {values_.Handle(object)}, result);
    return result->value.pointer;
  }
  int32_t CallInt(ScriptNative native, std::vector<Variable*> args) {
    // -99 is not an answer any test expects, so an unwritten result cannot pass for a count of 0.
    Variable* result = values_.Int(-99);
    Call(native, std::move(args), result);
    return result->value.i;
  }

  // These members are destroyed before the base fixture's values_, so variables may point at them
  // but should not own references to them. Handles made with values_.Handle take none, as the
  // counts in the Release test show.
  KeptResource resource_;
  ResourceKeptMesh mesh_;
  KeptVObject vobject_;
  KeptAnimation animation_{42};
};

TEST_F(ResourcesApiTest, RegistratorsBindTheirNativesInOrder) {
  struct Case {
    APIRegistrator* registrator;
    const char* class_name;
    // Both the names and their order are compared, so a native that is added or moved has to be
    // changed here too.
    std::vector<test::ExpectedNative> natives;
  };
  const Case cases[] = {
      {&RA::BaseResourceObjectAPIRegistrator,
       "BaseResourceObject",
       {"ToBaseContainer", "ToEntitySource", "ToMeshObject", "ToAnimation", "ToVObject", "Release",
        "GetResourceName"}},
      {&RA::VObjectAPIRegistrator, "VObject", {"GetMaterials"}},
      {&RA::MeshObjectAPIRegistrator,
       "MeshObject",
       {"Create", "UpdateVerts", "UpdateIndices", "GetNumGeoms", "HasValidMask", "HasLayerMask"}},
      {&RA::AnimationAPIRegistrator, "AnimationSource", {"GetNumAnimFrames"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.class_name);
    // The class must be in the module before Link runs, since Link looks for it there by name and
    // keeps it in scriptClass.
    Class* type = m_.AddClass(c.class_name);
    CParser parser;
    ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
    EXPECT_TRUE(c.registrator->Link(args));
    EXPECT_EQ(c.registrator->scriptClass, type);
    EXPECT_EQ(c.registrator->GetPriority(), 0u);
    test::ExpectNativesInOrder(type, c.natives);
  }
}

TEST_F(ResourcesApiTest, CastsGiveTheSameObjectOnlyForItsKinds) {
  struct Case {
    const char* what;
    ScriptNative cast;
    const BaseResourceObject* object;
    // True when the cast must return the very pointer it was given, false when it must return
    // null.
    bool kept;
  };
  // The relation runs one way: a mesh is also a visual object, but a plain visual object is not a
  // mesh. An object of an unrelated kind gives null, and so does a null handle.
  const Case cases[] = {
      {"mesh to mesh", RA::ToMeshObject, &mesh_, true},
      {"mesh to visual object", RA::ToVObject, &mesh_, true},
      {"visual object to mesh", RA::ToMeshObject, &vobject_, false},
      {"visual object to visual object", RA::ToVObject, &vobject_, true},
      {"animation to animation", RA::ToAnimation, &animation_, true},
      {"mesh to animation", RA::ToAnimation, &mesh_, false},
      {"mesh to container", RA::ToBaseContainer, &mesh_, false},
      {"resource to entity source", RA::ToEntitySource, &resource_, false},
      {"null to mesh", RA::ToMeshObject, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CallHandle(c.cast, c.object), c.kept ? c.object : nullptr);
  }
}

TEST_F(ResourcesApiTest, ReleaseDropsOneReferenceAndClearsTheHandle) {
  // The fixture's constructor added the first reference, so this makes the first Release below one
  // that is not the last.
  AddReference(&resource_);  // two references
  Variable* handle = values_.Handle(&resource_);
  Call(RA::Release, {handle, values_.Bool(true)}, nullptr);
  // The native clears the caller's own variable, which works because Call passes each variable as
  // its own argument cell.
  EXPECT_EQ(handle->value.pointer, nullptr);
  // The tag takes the value of the bool argument: 1 here, and 0 after the next call, which passes
  // false.
  EXPECT_EQ(resource_.releaseTag, 1);
  EXPECT_EQ(resource_.RefCount(), 1);
  EXPECT_EQ(resource_.last_references, 0);
  EXPECT_EQ(m_.root()->exceptionCount, 0u);

  // The last reference runs the object's last-reference operation; a value that is no handle
  // (a plain int here) keeps its contents.
  Variable* other = values_.Var(m_.root()->intType);
  // The address is stored in an int variable on purpose: the native still finds and releases the
  // object, but may clear only real handles.
  other->value.pointer = &resource_;
  Call(RA::Release, {other, values_.Bool(false)}, nullptr);
  EXPECT_EQ(resource_.releaseTag, 0);
  // KeptResource counts the last release instead of freeing itself, so the object can still be
  // read here and passed in again below.
  EXPECT_EQ(resource_.last_references, 1);
  EXPECT_EQ(other->value.pointer, &resource_);

  // Another handle of the released object: reported and refused with an exception.
  test::ReportRecorder hook(m_.root());
  // Taken just before the refused call, so the message looked for below can only come from it.
  const uint32_t first_line = GetLogHistory().GetEntryCount();
  Variable* stale = values_.Handle(&resource_);
  Call(RA::Release, {stale, values_.Bool(true)}, nullptr);
  char expected[64];
  // The address is expected as 16 upper-case hex digits, padded with zeros.
  std::snprintf(expected, sizeof(expected), "Usage of released BaseResourceObject 0x%016llX in:",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&resource_)));
  EXPECT_NE(test::LogTextSince(first_line).find(expected), std::string::npos);
  EXPECT_EQ(m_.root()->exceptionCount, 1u);
  // Stops the test here when nothing was reported, since the next check reads the first report.
  ASSERT_FALSE(hook.reports.empty());
  EXPECT_NE(hook.reports[0].find("Object is already released"), std::string::npos);
  // The refusal must come before anything is changed: there is no second last-reference call, and
  // the tag stays 0 although this call passed true.
  EXPECT_EQ(resource_.last_references, 1);
  EXPECT_EQ(resource_.releaseTag, 0);

  // A null handle is refused the same way.
  Call(RA::Release, {values_.Handle(nullptr), values_.Bool(true)}, nullptr);
  // The counter adds up over the test, so 2 means that this call raised one more exception.
  EXPECT_EQ(m_.root()->exceptionCount, 2u);
}

TEST_F(ResourcesApiTest, ResourceNamesAreWrittenOnlyAsResourceNames) {
  // The id is written as 16 hex digits in braces in front of the path, so 0x12AB becomes
  // {00000000000012AB}.
  resource_.SetResourceName(test::MakeName(0x12AB, "data/thing.et"));
  Variable* name = values_.Var(m_.root()->resourceNameType);
  Call(RA::GetResourceName, {values_.Handle(&resource_)}, name);
  EXPECT_STREQ(name->value.text, "{00000000000012AB}data/thing.et");

  // A plain string is no ResourceName result.
  Variable* text = values_.Text("kept");
  Call(RA::GetResourceName, {values_.Handle(&resource_)}, text);
  EXPECT_STREQ(text->value.text, "kept");

  // An object that fails the check gives the empty name.
  Call(RA::GetResourceName, {values_.Handle(nullptr)}, name);
  EXPECT_STREQ(name->value.text, "");
}

TEST_F(ResourcesApiTest, GetMaterialsFillsAsManyNamesAsBothHold) {
  // Gives the mesh three names, so that one case below has fewer cells than names and another has
  // more.
  for (const char* path : {"a.emat", "b.emat", "c.emat"}) mesh_.FindOrAddMaterialName(path, 0);
  struct Case {
    const BaseResourceObject* object;
    uint32_t elements;
    int32_t written;
  };
  // The number written is the smaller of names and cells: 2 cells take 2 of the 3 names, while 5
  // cells take 3 and leave two alone. A visual object without names, a resource of another kind
  // and a null handle all give 0.
  const Case cases[] = {
      {&mesh_, 2, 2},     {&mesh_, 5, 3},  {&vobject_, 2, 0},  // no names
      {&resource_, 2, 0}, {nullptr, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    Variable* out = values_.Var(m_.root()->stringType, VAR_STATIC_ARRAY, c.elements);
    auto* cells = static_cast<char**>(out->value.pointer);
    // Every cell needs a valid string before the call, because the loop below also reads those the
    // native does not fill.
    for (uint32_t i = 0; i < c.elements; ++i) cells[i] = m_.root()->emptyString;
    EXPECT_EQ(CallInt(RA::GetMaterials, {values_.Handle(c.object), out}), c.written);
    for (uint32_t i = 0; i < c.elements; ++i) {
      // Cells past the returned count must be as they were. Names are compared only for the mesh,
      // the one object with a count above 0.
      EXPECT_STREQ(cells[i], i < static_cast<uint32_t>(c.written) ? mesh_.GetMaterialName(i) : "");
    }
  }
}

TEST_F(ResourcesApiTest, FrameCountsComeOnlyFromAnimations) {
  EXPECT_EQ(CallInt(RA::GetNumAnimFrames, {values_.Handle(&animation_)}), 42);
  // The mesh is a live resource of the wrong kind, so the native has to check the kind and not
  // just for null.
  EXPECT_EQ(CallInt(RA::GetNumAnimFrames, {values_.Handle(&mesh_)}), 0);
  EXPECT_EQ(CallInt(RA::GetNumAnimFrames, {values_.Handle(nullptr)}), 0);
}

}  // namespace
}  // namespace tsr
