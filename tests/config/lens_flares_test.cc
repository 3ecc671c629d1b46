// The lens flare descriptors against their fixture, where their object classes come from, and
// the camera table's choice of set per camera.
#include "config/weather/lens_flares.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/weather/camera_lens_flare_sets.h"
#include "reflection/classes/class_registry.h"
#include "support/reflection/declaration_dump.h"
#include "system/core/engine.h"

namespace tsr {
namespace {

TEST(LensFlaresClassesTest, DeclarationsMatchTheirTables) {
  test::ModuleWalk walk("LensFlaresModule");
  // Guards the indexing below, which reads the first and the last of the three descriptors.
  ASSERT_EQ(walk.descriptors().size(), 3u);
  EXPECT_STREQ(walk.descriptors()[0]->GetName(), "LensFlaresSet");
  EXPECT_STREQ(walk.descriptors()[2]->GetName(), "LensFlaresConfig");
  EXPECT_EQ(test::DumpClasses(walk, {"LensFlaresSet", "LensFlaresProfile", "LensFlaresConfig"}),
            test::ReadFixture("config/lens_flares.txt"));
}

// A descriptor registered under the set's name that does not answer as a BaseClass.
class NotADescriptorClass : public BaseClass {
 public:
  using BaseClass::BaseClass;
  // Denies every class hash, even that of BaseClass, so a checked cast fails although the name
  // matches.
  bool IsA(uint64_t class_hash) const override { return false; }
};

// The lookup tries the given registry, then the engine's registries, and otherwise leaves the
// class null. Both sets carry the same name, so only the address tells which source answered.
TEST(LensFlaresClassesTest, ObjectClassesComeFromTheRegistryElseTheEngineElseNone) {
  LensFlaresSetClass registry_set("LensFlaresSet", nullptr);
  LensFlaresSetClass engine_set("LensFlaresSet", nullptr);
  NotADescriptorClass impostor("LensFlaresSet", nullptr);
  ClassRegistry with_set;
  with_set.AddClass(&registry_set);
  ClassRegistry with_impostor;
  with_impostor.AddClass(&impostor);
  ClassRegistry engine_registry;
  engine_registry.AddClass(&engine_set);
  Engine engine;
  engine.AddModuleClassRegistry(&engine_registry);

  struct Case {
    const char* what;
    ClassRegistry* registry;
    bool with_engine;
    const BaseClass* expected;
  };
  // The impostor is found by name but rejected, and the search moves on: to the engine's set if an
  // engine is installed, or to null in the last case.
  const Case cases[] = {
      {"registry", &with_set, true, &registry_set},
      {"engine after an impostor", &with_impostor, true, &engine_set},
      {"engine without a registry", nullptr, true, &engine_set},
      {"neither", &with_impostor, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Install returns the engine that was there before. It is put back right after the
    // registration, because the engine used here is local to this test.
    Engine* previous = Engine::Install(c.with_engine ? &engine : nullptr);
    LensFlaresProfileClass profile("LensFlaresProfile", nullptr);
    profile.RegisterVariables(c.registry, nullptr);
    Engine::Install(previous);
    EXPECT_EQ(profile.GetVariable(LensFlaresProfileClass::sets_index).object_class, c.expected);
  }
}

// A set's id is its position in this list: default is 0, night is 1 and Dusk is 2.
CameraLensFlareSetTable TableWithSets() {
  CameraLensFlareSetTable table;
  for (const char* name : {"default", "night", "Dusk"}) {
    table.setNames.Push({name, CameraLensFlareSetTable::HashName(name)});
  }
  return table;
}

// The searched text is turned to lower case before it is compared, but stored names keep their
// case. "NIGHT" therefore finds set 1, while neither "dusk" nor "Dusk" finds set 2.
TEST(CameraLensFlareSetTableTest, FindSetByNameFoldsTheTextNotTheStoredNames) {
  const CameraLensFlareSetTable table = TableWithSets();
  struct Case {
    const char* text;
    int32_t id;
  };
  const Case cases[] = {
      {"NIGHT", 1}, {"default", 0}, {"Night", 1},  {"dusk", -1},  // stored with a capital
      {"Dusk", -1}, {"", -1},       {nullptr, -1}, {"\xC4night", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(table.FindSetByName(c.text), c.id) << c.text;
  EXPECT_EQ(CameraLensFlareSetTable().FindSetByName("night"), -1);

  // Bytes from 0x80 stay as they are and hash as signed bytes.
  CameraLensFlareSetTable high;
  high.setNames.Push({"\xC4\xD6", CameraLensFlareSetTable::HashName("\xC4\xD6")});
  EXPECT_EQ(high.FindSetByName("\xC4\xD6"), 0);
  // The byte 0xC4 is 196, which as a signed byte is 196 - 256 = -60. Reading it as unsigned would
  // give another hash for the same name.
  EXPECT_EQ(CameraLensFlareSetTable::HashName("\xC4"), static_cast<uint32_t>(-60));
}

TEST(CameraLensFlareSetTableTest, TheFirstEntryGrowsTheTableToThirtyTwoCameras) {
  CameraLensFlareSetTable table = TableWithSets();
  // With type 1 the name chooses the set: "NIGHT" resolves to id 1, and the entry keeps the text
  // as it was given.
  table.SetEntry(5, 1, "NIGHT");
  ASSERT_EQ(table.entries.Count(), 32u);
  EXPECT_EQ(table.entries.Capacity(), 32u);
  EXPECT_EQ(table.entries[5].id, 1);
  EXPECT_EQ(table.entries[5].type, 1);
  EXPECT_STREQ(table.entries[5].name.data(), "NIGHT");
  // The entries created along with camera 5 must be empty: no set, type 0 and a null name.
  for (uint32_t i = 0; i < 32; ++i) {
    if (i == 5) continue;
    EXPECT_EQ(table.entries[i].id, -1) << i;
    EXPECT_EQ(table.entries[i].type, 0) << i;
    EXPECT_EQ(table.entries[i].name.data(), nullptr) << i;
  }

  // A camera past the end grows the table to hold exactly it; earlier entries move over whole.
  table.SetEntry(40, 1, "default");
  // Camera 40 needs 40 + 1 = 41 entries. The table does not round up to another block of 32.
  ASSERT_EQ(table.entries.Count(), 41u);
  EXPECT_EQ(table.entries[40].id, 0);
  EXPECT_EQ(table.entries[5].id, 1);
  EXPECT_STREQ(table.entries[5].name.data(), "NIGHT");
}

TEST(CameraLensFlareSetTableTest, OtherTypesTakeTheirTypeDefault) {
  CameraLensFlareSetTable table = TableWithSets();
  // The only type default with a set. The other records stay empty, which the cases for types 0
  // and 3 rely on.
  table.typeDefaults[2] = {7, 2, "first"};
  struct Case {
    uint32_t type_default_count;
    int32_t type;
    int32_t id;
    int32_t stored_type;
    const char* name;
  };
  // A type below the count takes over its whole record, so type 2 with count 3 gets id 7 and the
  // name "first". With count 2 it is not covered: the id becomes -1, but the type and "x" stay.
  // Types 7 and -1 end as an empty entry of type 0. With count 0 even type 0 has no record to
  // copy, so "x" stays.
  const Case cases[] =
      {
          {3, 2, 7, 2, "first"},  {2, 2, -1, 2, "x"},      {4, 2, 7, 2, "first"},
          {3, 7, -1, 0, nullptr}, {3, -1, -1, 0, nullptr}, {0, 0, -1, 0, "x"},
          {9, 3, -1, 0, nullptr},  // a type default without a set
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.type_default_count << " type " << c.type);
    table.typeDefaultCount = c.type_default_count;
    // Each case writes camera 0 again, so nothing may be left over from the case before.
    table.SetEntry(0, c.type, "x");
    EXPECT_EQ(table.entries[0].id, c.id);
    EXPECT_EQ(table.entries[0].type, c.stored_type);
    EXPECT_STREQ(table.entries[0].name.data(), c.name);
  }

  // More type defaults in use than there are records reads none beyond them.
  CameraLensFlareEntry entry{5, 4, "x"};
  table.typeDefaultCount = 9;
  table.ResolveEntry(entry);
  // The old id 5 must not survive when no record is found.
  EXPECT_EQ(entry.id, -1);
}

}  // namespace
}  // namespace tsr
