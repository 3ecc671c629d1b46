// The writers and the readers agree: a tree written as text or TBIN and read
// back writes the same text again. Matrices have no written form; the
// readers pass over their empty form without losing what follows.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/container_input_adapter.h"
#include "formats/load_container.h"
#include "formats/writer_test_classes.h"
#include "support/resource_names.h"
#include "reflection/class_registry.h"
#include "system/core/engine.h"
#include "system/io/stream.h"

namespace tsr {
namespace {

using test::LightClass;
using test::MakeContainer;
using test::Name;
using test::Set;
using test::ThingClass;
using test::WriteFile;

class RoundTripTest : public ::testing::Test {
 protected:
  RoundTripTest() : thing_(&part_) {
    registry_.AddClass(&light_);
    registry_.AddClass(&part_);
    registry_.AddClass(&thing_);
    engine_.name_table = &names_;
    previous_engine_ = Engine::Install(&engine_);
  }
  ~RoundTripTest() override { Engine::Install(previous_engine_); }

  // A name the engine knows.
  ResourceName Registered(uint64_t guid, const char* path) {
    names_.names.push_back(Name(guid, path));
    return names_.names.back();
  }

  RefPtr<BaseContainer> Read(const std::string& file) {
    CBufferInputStream stream(file.data(), file.size());
    ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
    RefPtr<BaseContainer> root;
    LoadContainer(&adapter, root, ResourceName(), &stream, &registry_, nullptr);
    EXPECT_TRUE(adapter.Succeeded());
    return root;
  }

  // A tree with a value of every written kind. Resource values have GUIDs:
  // TBIN keeps no path without one.
  RefPtr<BaseContainer> MakeThing() {
    RefPtr<BaseContainer> thing = MakeContainer(&thing_);
    BaseContainer* t = thing.Get();
    Set<VariableType::kScalar>(t, ThingClass::kF) = -0.125f;
    Set<VariableType::kInteger>(t, ThingClass::kMode) = 2;  // an option named by two words
    Set<VariableType::kVector3>(t, ThingClass::kPos) = {1.5f, -2, 1000.25f};
    Set<VariableType::kColor>(t, ThingClass::kTint) = {1, 0.5f, 0.25f, 0};
    Set<VariableType::kBoolean>(t, ThingClass::kOn) = true;
    Set<VariableType::kFlags>(t, ThingClass::kMask) = 0x80000001u;
    Set<VariableType::kString>(t, ThingClass::kText) = "first \"line\"\nsecond\n";
    Set<VariableType::kResourceName>(t, ThingClass::kModel) = Registered(0xAB, "m.xob");
    Set<VariableType::kScalarArray>(t, ThingClass::kWeights).Push(0.5f);
    auto& names = Set<VariableType::kStringArray>(t, ThingClass::kNames);
    names.Push("a b");
    names.Push("");
    Set<VariableType::kResourceNameArray>(t, ThingClass::kModels).Push(Registered(0xCD, "x.et"));
    RefPtr<BaseContainer> part = MakeContainer(&part_, Registered(0x33, "part.et"));
    Set<VariableType::kInteger>(part.Get(), 0) = 3;
    Set<VariableType::kObject>(t, ThingClass::kPart) = part;
    RefPtr<BaseContainer> element = MakeContainer(&part_, Registered(0x11, "one.et"));
    Set<VariableType::kInteger>(element.Get(), 0) = 4;
    Set<VariableType::kObjectArray>(t, ThingClass::kParts).Push(element);
    Set<VariableType::kVector2Array>(t, ThingClass::kUvs).Push({0.25f, 0.75f});
    auto& bits = Set<VariableType::kBooleanArray>(t, ThingClass::kBits);
    bits.Push(false);
    bits.Push(true);
    RefPtr<BaseContainer> child = MakeContainer(&light_, Registered(0x22, "child.et"));
    Set<VariableType::kString>(child.Get(), LightClass::kLabel) = "c";
    t->AttachChild(child.Get());
    return thing;
  }

  // The engine's registered names: TBIN keeps only the GUIDs of resource values and of
  // header names that have one, and the readers find the paths here.
  test::TestNameTable names_;
  Engine engine_;
  Engine* previous_engine_ = nullptr;
  ClassRegistry registry_;
  LightClass light_;
  test::PartClass part_;
  ThingClass thing_;
};

TEST_F(RoundTripTest, TextAndBinaryReadBackAsWritten) {
  RefPtr<BaseContainer> thing = MakeThing();
  const std::string text = WriteFile(thing.Get(), false);
  for (bool binary : {false, true}) {
    RefPtr<BaseContainer> read = Read(WriteFile(thing.Get(), binary));
    ASSERT_TRUE(read) << binary;
    EXPECT_EQ(WriteFile(read.Get(), false), text) << (binary ? "TBIN" : "text");
  }
}

TEST_F(RoundTripTest, MatrixFormIsPassedOver) {
  RefPtr<BaseContainer> thing = MakeContainer(&thing_);
  Set<VariableType::kMatrix>(thing.Get(), ThingClass::kMatrix);
  Set<VariableType::kScalarArray>(thing.Get(), ThingClass::kWeights).Push(2);
  Set<VariableType::kMatrixArray>(thing.Get(), ThingClass::kMats).Push(Matrix44{});
  Set<VariableType::kBooleanArray>(thing.Get(), ThingClass::kBits).Push(true);
  for (bool binary : {false, true}) {
    RefPtr<BaseContainer> read = Read(WriteFile(thing.Get(), binary));
    ASSERT_TRUE(read) << binary;
    const auto* weights = read->GetArray<VariableType::kScalarArray>(ThingClass::kWeights);
    const auto* bits = read->GetArray<VariableType::kBooleanArray>(ThingClass::kBits);
    ASSERT_TRUE(weights != nullptr && bits != nullptr) << binary;
    EXPECT_EQ(weights->Count(), 1u) << binary;
    EXPECT_EQ(bits->Count(), 1u) << binary;
  }
}

}  // namespace
}  // namespace tsr
