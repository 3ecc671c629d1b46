// Visual objects: material names by name and flags, bounds and LOD values, and the table of
// component data records: entry 0, shared override records, freed and reused slots, the hold on
// the object, default materials for slots that do not load, and unloading under a holder.

#include "visual/objects/vobject.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_decl.h"
#include "support/files/resource_names.h"
#include "support/process/capture_log.h"
#include "visual/materials/material.h"
#include "visual/materials/recording_material_renderer.h"
#include "visual/objects/vobject_component_data.h"

namespace tsr {
namespace {

using test::MakeName;

// The steps run in order on one object, so each expected index depends on the slots added before
// it. A null path takes a slot of its own, whose name reads as an empty string, while an index
// past the last slot gives null.
TEST(VObjectTest, MaterialNamesMatchByNameAndEqualFlags) {
  VObject object;
  const struct {
    const char* path;
    uint32_t flags;
    uint32_t index;
  } steps[] = {
      {"a.emat", 1, 0}, {"b.emat", 0x800, 1},
      {"a.emat", 4, 2},  // the same material for other flags is another slot
      {"a.emat", 1, 0}, {nullptr, 0, 3},
      {"b.emat", 0, 1},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(object.FindOrAddMaterialName(step.path, step.flags), step.index)
        << (step.path ? step.path : "null") << " " << step.flags;
  }
  ASSERT_EQ(object.GetMaterialCount(), 4u);
  // Bit 0x800 is added to whatever flags are passed, so 1 is stored as 0x801 and 4 as 0x804. That
  // is also why "b.emat" with 0 finds the slot added with 0x800.
  EXPECT_EQ(object.GetMaterialNameFlags(0), 0x801u);
  EXPECT_EQ(object.GetMaterialNameFlags(2), 0x804u);
  EXPECT_STREQ(object.GetMaterialName(3), "");
  EXPECT_EQ(object.GetMaterialName(4), nullptr);
}

TEST(VObjectTest, BoundsAndLODValues) {
  VObject object;
  // With the minimum above the maximum, the box contains no point at all.
  EXPECT_EQ(object.GetBounds().min.x, FLT_MAX);  // empty until set
  EXPECT_EQ(object.GetBounds().max.z, -FLT_MAX);
  object.SetBounds(Aabb{{-1, 0, 2}, {1, 4, 8}}, 5.0f);
  object.ComputeMeanHalfExtent();
  EXPECT_FLOAT_EQ(object.GetMeanHalfExtent(), 2.0f);  // (2 + 4 + 6) / 6
  EXPECT_EQ(object.GetRadius(), 5.0f);
  // A reset leaves zeros in the box, not the inverted FLT_MAX limits of a new object.
  object.ResetData();
  EXPECT_EQ(object.GetBounds().max.y, 0.0f);
  EXPECT_EQ(object.GetMeanHalfExtent(), 0.0f);
  EXPECT_EQ(object.GetRadius(), 0.0f);

  const std::vector<int32_t> values = {40, 20, 10};
  EXPECT_TRUE(object.SetLODValues(values));
  EXPECT_EQ(object.GetLODValueCount(), 3u);
  // A list one longer than the limit is refused whole, and the three values set before stay.
  EXPECT_FALSE(object.SetLODValues(std::vector<int32_t>(kMaxVObjectLODs + 1, 1)));
  EXPECT_EQ(object.GetLODValueCount(), 3u);
  EXPECT_EQ(VObjectComponentData::OverrideHash({}, 0, nullptr), 0u);
}

TEST(VObjectTest, RemappingReplacesEverySlotOfTheSourceName) {
  VObject object;
  object.FindOrAddMaterialName("m/wall.tmat", 0);
  object.FindOrAddMaterialName("m/roof.tmat", 0);
  object.FindOrAddMaterialName("m/wall.tmat", 4);  // the same name for other flags
  const ResourceName brick = MakeName(0, "m/brick.tmat");
  std::vector<ResourceName> overrides;
  // Names are compared with case, so "m/Wall.tmat" finds nothing, and a failed remap leaves the
  // list empty instead of sizing it.
  EXPECT_FALSE(VObjectComponentData::RemapMaterialSlots(object, overrides, "m/Wall.tmat", brick));
  EXPECT_TRUE(overrides.empty());
  EXPECT_TRUE(VObjectComponentData::RemapMaterialSlots(object, overrides, "m/wall.tmat", brick));
  // A match grows the list to one entry per slot. Slots 0 and 2 share the name and are both
  // replaced in spite of their different flags; slot 1 stays unset, which means the object's own
  // material.
  ASSERT_EQ(overrides.size(), 3u);
  EXPECT_EQ(overrides[0].Get(), brick.Get());
  EXPECT_FALSE(overrides[1]);
  EXPECT_EQ(overrides[2].Get(), brick.Get());
}

// A component class with the two properties records are matched on.
class ComponentSourceClass : public BaseClass {
 public:
  // Declaration order fixes the indices the tests use: PixelSizeScale is variable 0 and LODFactors
  // is variable 1.
  ComponentSourceClass() : BaseClass("TestVisualComponent", nullptr) {
    Declare(VariableType::kScalar, "PixelSizeScale");
    Declare(VariableType::kScalarArray, "LODFactors");
  }
  void Declare(VariableType type, const char* name) {
    VariableDecl decl;
    decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    RegisterVariable(decl);
  }
};

class ComponentDataTableTest : public ::testing::Test {
 protected:
  // The renderer goes in before BindMaterials, which gets the materials from it. It knows
  // "m/a.tmat" and "m/b.tmat" but not "m/c.tmat", so a record that names the latter takes the
  // default material path. The record added here is the first in the table and so becomes entry 0.
  ComponentDataTableTest() : object_(new VObject) {
    previous_ = SetMaterialRenderer(&renderer_);
    renderer_.materials["m/a.tmat"] = RefPtr<Material>(new Material(&renderer_, nullptr, A()));
    renderer_.materials["m/b.tmat"] = RefPtr<Material>(new Material(&renderer_, nullptr, B()));
    object_->FindOrAddMaterialName("m/a.tmat", 0);
    object_->FindOrAddMaterialName("m/b.tmat", 0);
    const std::vector<int32_t> lods = {10, 20};
    object_->SetLODValues(lods);
    const ResourceName own[] = {A(), B()};
    auto* first = new VObjectComponentData(*object_, own);
    first->BindMaterials("m/object.xob");
    object_->AddComponentData(first);
  }
  ~ComponentDataTableTest() override { SetMaterialRenderer(previous_); }

  static ResourceName A() { return MakeName(0, "m/a.tmat"); }
  static ResourceName B() { return MakeName(0, "m/b.tmat"); }
  static ResourceName C() { return MakeName(0, "m/c.tmat"); }
  RefPtr<VObjectComponentData> Get(std::vector<ResourceName> overrides,
                                   const BaseContainer* source = nullptr) {
    return object_->GetComponentData(overrides, source);
  }

  // Members are destroyed in reverse order, so the renderer, declared before object_, outlives the
  // object and the records whose materials were built with a pointer to it.
  RecordingMaterialRenderer renderer_;
  MaterialRenderer* previous_ = nullptr;
  RefPtr<VObject> object_;
};

TEST_F(ComponentDataTableTest, EqualOverridesShareARecordThatHoldsTheObjectWhileUsed) {
  VObjectComponentData* first = object_->GetDefaultComponentData();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetMaterial(0), renderer_.materials["m/a.tmat"].Get());
  // Entry 0 exists but nobody uses it, so it has no hold on the object and only the fixture's
  // pointer counts.
  EXPECT_EQ(object_->RefCount(), 1);
  {
    RefPtr<VObjectComponentData> own = Get({});
    EXPECT_EQ(own.Get(), first);
    EXPECT_EQ(object_->RefCount(), 2);
    // Unset names keep the object's own materials: the same hash, so entry 0 again.
    EXPECT_EQ(Get({ResourceName(), ResourceName()}).Get(), first);
  }
  EXPECT_EQ(object_->RefCount(), 1);
  EXPECT_EQ(object_->GetDefaultComponentData(), first);  // entry 0 stays while unused

  RefPtr<VObjectComponentData> ca = Get({C(), A()});
  ASSERT_TRUE(ca);
  // Entry 0 is unused again, so the new record goes to index 1 and its hold is the only one
  // besides the fixture's.
  EXPECT_EQ(ca->GetTableIndex(), 1);
  EXPECT_EQ(Get({C(), A()}).Get(), ca.Get());
  EXPECT_EQ(object_->RefCount(), 2);                  // one hold per record in use
  RefPtr<VObjectComponentData> ac = Get({A(), C()});  // the same names swapped
  ASSERT_TRUE(ac);
  EXPECT_NE(ac.Get(), ca.Get());
  // The position of a name is part of the match: C in slot 0 and C in slot 1 are different
  // records, each with its own hold.
  EXPECT_EQ(ac->GetTableIndex(), 2);
  EXPECT_EQ(object_->RefCount(), 3);

  // The last release frees the slot, which the next new record takes.
  ca.Release();
  EXPECT_EQ(object_->GetComponentDataAt(1), nullptr);
  EXPECT_EQ(object_->RefCount(), 2);
  RefPtr<VObjectComponentData> cb = Get({C(), B()});
  EXPECT_EQ(cb->GetTableIndex(), 1);
}

TEST_F(ComponentDataTableTest, SlotsThatDoNotLoadGetTheirDefaultMaterialOnce) {
  RefPtr<VObjectComponentData> data;
  // One override for an object of two slots replaces slot 0 only; slot 1 keeps the object's own
  // "m/b.tmat", as checked below.
  const test::CapturedStreams streams = test::CaptureStreams([&] { data = Get({C()}); });
  ASSERT_TRUE(data);
  EXPECT_NE((streams.out + streams.err)
                .find("Object @\"\" - cannot load material @\"m/c.tmat\", creating default one "
                      "(class DefaultMaterial)"),
            std::string::npos)
      << streams.out + streams.err;
  Material* dummy = data->GetMaterial(0);
  ASSERT_NE(dummy, nullptr);
  EXPECT_STREQ(ResourceName::GetPath(dummy->GetName()).c_str(), "Dummy_m/c.tmat");
  EXPECT_EQ(data->GetMaterial(1), renderer_.materials["m/b.tmat"].Get());

  // CreateComponentData makes a new record even though an equal one is in the table, so its slots
  // are bound from scratch. It still gets the same default material, and the renderer has made
  // just one.
  RefPtr<VObjectComponentData> again = object_->CreateComponentData(std::vector{C()});
  test::CaptureStreams([&] { EXPECT_TRUE(again->BindMaterials("m/object.xob")); });
  EXPECT_EQ(again->GetMaterial(0), dummy);
  EXPECT_EQ(renderer_.default_materials.size(), 1u);
}

TEST_F(ComponentDataTableTest, ComponentPropertiesMatchExactlyOrMakeTheirOwnRecord) {
  ComponentSourceClass source_class;
  RefPtr<BaseContainer> plain = source_class.CreateContainer(ResourceName());
  *plain->GetWritableValue<VariableType::kScalar>(0) = 1.0f;
  // A scale of 1 with no LOD factors amounts to no properties at all, so the lookup lands on entry
  // 0.
  EXPECT_EQ(Get({}, plain.Get()).Get(), object_->GetDefaultComponentData());

  RefPtr<BaseContainer> scaled = source_class.CreateContainer(ResourceName());
  *scaled->GetWritableValue<VariableType::kScalar>(0) = 1.0f;
  scaled->GetWritableArray<VariableType::kScalarArray>(1)->Push(1.0f);
  scaled->GetWritableArray<VariableType::kScalarArray>(1)->Push(0.5f);
  RefPtr<VObjectComponentData> data = Get({}, scaled.Get());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetTableIndex(), 1);
  // Each threshold is the object's LOD value times the factor at the same index: 10 * 1 = 10 and
  // 20 * 0.5 = 10.
  EXPECT_EQ(data->GetLODThreshold(0), 10.0f);
  EXPECT_EQ(data->GetLODThreshold(1), 10.0f);
  EXPECT_EQ(Get({}, scaled.Get()).Get(), data.Get());

  *scaled->GetWritableValue<VariableType::kScalar>(0) = 2.0f;
  // The record keeps the values it was made from, so changing the container afterwards does not
  // change the record, and the two no longer match.
  EXPECT_FALSE(data->Matches(*scaled));
}

// Unloading while a component holds a record leaves the record with its holder, detached, and
// gives back the hold it had on the object.
TEST_F(ComponentDataTableTest, UnloadLeavesHeldRecordsWithTheirHolders) {
  RefPtr<VObjectComponentData> own = Get({});
  RefPtr<VObjectComponentData> other = Get({C()});
  // The fixture's pointer and the two records in use make three.
  EXPECT_EQ(object_->RefCount(), 3);
  object_->Unload();
  // Unloading empties the table of records but leaves both material names on the object.
  EXPECT_EQ(object_->GetComponentDataCount(), 0u);
  EXPECT_EQ(object_->GetMaterialCount(), 2u);
  EXPECT_EQ(object_->RefCount(), 1);
  // A detached record has no object and the index -1, so its last release has no table slot to
  // free and no hold to give back.
  EXPECT_EQ(own->GetObject(), nullptr);
  EXPECT_EQ(other->GetTableIndex(), -1);
  own.Release();  // freed by its last holder, leaving the object alone
  other.Release();
  EXPECT_EQ(object_->RefCount(), 1);
}

}  // namespace
}  // namespace tsr
