// The render quality settings and profiles: their declaration tables against
// fixtures written from the class tables, their identity and memory, the
// values containers read without own values, and the profile lists' chaining.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/quality/clutter_config.h"
#include "config/quality/environment_profiles.h"
#include "config/quality/material_quality_settings.h"
#include "config/quality/quality_profiles.h"
#include "config/quality/shore_map_config.h"
#include "config/support/module_settings.h"
#include "reflection/containers/base_container.h"
#include "support/reflection/declaration_dump.h"
#include "support/reflection/registrators.h"
#include "system/core/engine.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

// Each case builds one long text from the class dumps and compares it whole with one fixture, so
// the groups and the class names inside them have to stand in the fixture's own order. Swapping
// two names in a list fails the case even when every declaration is right.
TEST(QualitySettingsDeclarationsTest, EveryFieldOfEveryDeclarationMatchesItsTable) {
  test::ModuleWalk project("GameProject");
  test::ModuleWalk clutter(kClutterModuleClassName);
  // A fixture can cover classes of two modules, and a class is dumped through the walk of its own
  // module. clutter_settings.txt, for example, expects four classes from the clutter walk followed
  // by two from the project walk.
  struct Group {
    test::ModuleWalk* walk;
    std::vector<const char*> classes;
  };
  struct Case {
    const char* fixture;
    std::vector<Group> groups;
  };
  const Case cases[] = {
      {"config/quality_settings.txt",
       {{&project,
         {"MaterialSystemUserSettings", "WaterPoolMaterialSettings", "PostprocessUserSettings",
          "ClusteredTilingUserSettings", "FurQualityProfile", "FurQualityProfiles"}}}},
      {"config/clutter_settings.txt",
       {{&clutter, {"ClutterSet", "ClutterCollection", "ClutterDefinition", "ClutterConfig"}},
        {&project, {"GrassMaterialSettings", "TerrainGenMaterialSettings"}}}},
      {"config/shadow_shore_settings.txt",
       {{&project,
         {"DistantShadowsProfile", "DistantShadowsQualityProfiles", "GraphicsQualitySettings",
          "ShoreMapConfig", "ShoreCustomMaskConfig"}}}},
      {"config/environment_profiles.txt",
       {{&project,
         {"AtmosphereProfile", "EnvironmentProfile", "EnvironmentQualityProfile",
          "VolCloudsProfile"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string expected = test::ReadFixture(c.fixture);
    // Stops at an empty fixture, which would otherwise match an empty dump and pass without
    // comparing anything.
    ASSERT_FALSE(expected.empty());
    std::string dump;
    for (const Group& group : c.groups) dump += test::DumpClasses(*group.walk, group.classes);
    EXPECT_EQ(dump, expected);
  }
}

TEST(QualitySettingsIdentityTest, ChainsGroupsAndMemoryOfEveryDescriptor) {
  // Tells which allocator a descriptor's block comes from. The engine heap's block count shows the
  // difference: creating a kEngineHeap descriptor raises it by one, creating a kGlobalAllocator
  // descriptor leaves it as it was.
  enum class Memory { kEngineHeap, kGlobalAllocator };
  struct Case {
    const char* class_name;
    const char* base;  // between BaseClass and the class; null for none
    const char* module;
    Memory memory;
  };
  const char* const kUser = "ModuleUserSettingsClass";
  const char* const kModule = "ModuleSettingsClass";
  const char* const kProject = "GameProject";
  const char* const kClutter = kClutterModuleClassName;
  const Case cases[] = {
      {"MaterialSystemUserSettingsClass", kUser, kProject, Memory::kEngineHeap},
      {"WaterPoolMaterialSettingsClass", kUser, kProject, Memory::kEngineHeap},
      {"PostprocessUserSettingsClass", kUser, kProject, Memory::kEngineHeap},
      {"ClusteredTilingUserSettingsClass", kUser, kProject, Memory::kEngineHeap},
      {"FurQualityProfileClass", nullptr, kProject, Memory::kGlobalAllocator},
      {"FurQualityProfilesClass", kModule, kProject, Memory::kGlobalAllocator},
      {"ClutterSetClass", nullptr, kClutter, Memory::kEngineHeap},
      {"ClutterCollectionClass", nullptr, kClutter, Memory::kEngineHeap},
      {"ClutterDefinitionClass", nullptr, kClutter, Memory::kEngineHeap},
      {"ClutterConfigClass", nullptr, kClutter, Memory::kEngineHeap},
      {"GrassMaterialSettingsClass", kUser, kProject, Memory::kEngineHeap},
      {"TerrainGenMaterialSettingsClass", kUser, kProject, Memory::kEngineHeap},
      {"DistantShadowsProfileClass", nullptr, kProject, Memory::kGlobalAllocator},
      {"DistantShadowsQualityProfilesClass", kModule, kProject, Memory::kGlobalAllocator},
      {"GraphicsQualitySettingsClass", kUser, kProject, Memory::kEngineHeap},
      {"ShoreMapConfigClass", nullptr, kProject, Memory::kEngineHeap},
      {"ShoreCustomMaskConfigClass", nullptr, kProject, Memory::kEngineHeap},
      {"AtmosphereProfileClass", nullptr, kProject, Memory::kGlobalAllocator},
      {"EnvironmentProfileClass", nullptr, kProject, Memory::kGlobalAllocator},
      {"EnvironmentQualityProfileClass", kModule, kProject, Memory::kGlobalAllocator},
      {"VolCloudsProfileClass", nullptr, kProject, Memory::kGlobalAllocator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.class_name);
    // Registrators are looked up by the hash of the descriptor's class name, with its Class
    // ending, not by the registered name used in the other tests. The group key is the hash of the
    // module's name in the same way.
    const BaseClassRegistrator* registrator = test::RegistratorOf(ClassHash(c.class_name));
    ASSERT_NE(registrator, nullptr);
    EXPECT_EQ(registrator->GetGroupKey(), ClassHash(c.module));

    // The expected line of classes, root first. FurQualityProfileClass has no base in between, so
    // its chain has 3 entries, which means depth 3 and order 2; FurQualityProfilesClass adds
    // ModuleSettingsClass and gets depth 4 and order 3.
    std::vector<const char*> chain = {"BaseItem", "BaseClass"};
    if (c.base != nullptr) chain.push_back(c.base);
    chain.push_back(c.class_name);
    // Read directly before the creation so that the difference below counts only what CreateClass
    // takes from the heap.
    const int64_t heap_blocks = GetHeapBlockCount();
    BaseClass* descriptor = registrator->CreateClass();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(GetHeapBlockCount() - heap_blocks, c.memory == Memory::kEngineHeap ? 1 : 0);

    EXPECT_STREQ(descriptor->GetClassName(), c.class_name);
    EXPECT_EQ(descriptor->GetDepth(), chain.size());
    EXPECT_EQ(registrator->GetOrder(), chain.size() - 1);
    // GetClassHashes fills a caller's buffer with one hash for each level, root first, so the
    // buffer needs as many entries as the descriptor is deep.
    std::vector<uint64_t> hashes(chain.size());
    descriptor->GetClassHashes(hashes.data());
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(hashes[i], ClassHash(chain[i])) << chain[i];
      // The root is special: BaseItem has its hash in the list at index 0, yet IsA answers false
      // for it. From BaseClass on, IsA has to be true.
      EXPECT_EQ(descriptor->IsA(ClassHash(chain[i])), i > 0) << chain[i];
    }
    // A descriptor must not claim a settings base it doesn't have; with a null base both are
    // checked. Comparing pointers is enough to skip its own base, because the table stores these
    // same two pointers.
    for (const char* other : {kUser, kModule}) {
      if (other != c.base) {
        EXPECT_FALSE(descriptor->IsA(ClassHash(other))) << other;
      }
    }
    EXPECT_FALSE(descriptor->IsAbstract());
    delete descriptor;
    // The count has to return to its start for both kinds of memory. The hashes vector is still
    // alive here, so the check also relies on its storage not being part of this count.
    EXPECT_EQ(GetHeapBlockCount(), heap_blocks);
  }
}

// The registered names of a group's descriptors in list order, keeping only `wanted`.
std::vector<std::string> ListedNames(const char* module, const std::vector<std::string>& wanted) {
  std::vector<std::string> names;
  for (const BaseClassRegistrator* r : test::RegistratorsOf(module)) {
    // The name is read from a descriptor made just for this and deleted again at the end of each
    // turn. A registrator that makes nothing is passed over.
    std::unique_ptr<BaseClass> made(r->CreateClass());
    if (made == nullptr) continue;
    // The filter doesn't sort or remove repeats: names keep the list's order, and a class
    // registered twice appears twice, which makes the comparison in the test below fail.
    if (std::find(wanted.begin(), wanted.end(), made->GetName()) != wanted.end()) {
      names.emplace_back(made->GetName());
    }
  }
  return names;
}

// Order is the number of classes above the descriptor, so the seven classes directly under
// BaseClass come first with order 2, then the ten with a settings base with order 3. Inside each
// of these runs the place depends on when a class was registered, so a change in that sequence
// moves names here.
TEST(QualitySettingsRegistratorsTest, ListedByOrderThenNewestFirst) {
  const std::vector<std::string> project = {
      "FurQualityProfile",
      "ShoreMapConfig",
      "ShoreCustomMaskConfig",
      "DistantShadowsProfile",
      "VolCloudsProfile",
      "EnvironmentProfile",
      "AtmosphereProfile",
      "ClusteredTilingUserSettings",
      "FurQualityProfiles",
      "GraphicsQualitySettings",
      "DistantShadowsQualityProfiles",
      "TerrainGenMaterialSettings",
      "GrassMaterialSettings",
      "PostprocessUserSettings",
      "WaterPoolMaterialSettings",
      "EnvironmentQualityProfile",
      "MaterialSystemUserSettings",
  };
  const std::vector<std::string> clutter = {"ClutterSet", "ClutterDefinition", "ClutterConfig",
                                            "ClutterCollection"};
  // The same list is filter and expectation. A missing or moved class fails, while a class of the
  // module that isn't in the list is ignored, so a new class needs its own entry to be covered.
  EXPECT_EQ(ListedNames("GameProject", project), project);
  EXPECT_EQ(ListedNames(kClutterModuleClassName, clutter), clutter);
}

TEST(QualitySettingsIdentityTest, GlobalAllocatorDescriptorsGiveTheirBlockBack) {
  const BaseClassRegistrator* registrator =
      test::RegistratorOf(EnvironmentQualityProfileClass::kClassHash);
  ASSERT_NE(registrator, nullptr);
  constexpr uint32_t kSize = sizeof(EnvironmentQualityProfileClass);
  GlobalAllocator->Free(GlobalAllocator->Alloc(kSize));
  BaseClass* descriptor = registrator->CreateClass();
  ASSERT_NE(descriptor, nullptr);
  delete descriptor;
  // The freed block is the next the allocator hands out for that size.
  void* again = GlobalAllocator->Alloc(kSize);
  // Only the address is compared; the descriptor is already deleted and must not be read. Nothing
  // may allocate this size between the delete and the Alloc, or another block could come back.
  EXPECT_EQ(again, static_cast<void*>(descriptor));
  GlobalAllocator->Free(again);
}

// Containers of the walk's descriptors, holding no values of their own.
class QualityDefaultsTest : public ::testing::Test {
 protected:
  // An unknown name records a failure but doesn't end the test, because a fatal assertion can't be
  // used in a function that returns a value. The caller gets a null reference and has to check it
  // before reading.
  RefPtr<BaseContainer> Empty(const char* name) {
    BaseClass* descriptor = walk_.registry().FindByName(name);
    EXPECT_NE(descriptor, nullptr) << name;
    return descriptor ? descriptor->CreateContainer(ResourceName()) : RefPtr<BaseContainer>();
  }

  // Each test gets a fresh walk, and it outlives the containers a test body holds, since those
  // locals are gone before the fixture's members are destroyed.
  test::ModuleWalk walk_{"GameProject"};
};

TEST_F(QualityDefaultsTest, IntegerSettingsReadTheirDefaults) {
  using Grass = GrassMaterialSettingsClass;
  using Terrain = TerrainGenMaterialSettingsClass;
  const DistantShadowsProfileClass::VariableIndexes& shadows =
      DistantShadowsProfileClass::variable_index;
  const AtmosphereProfileClass::VariableIndexes& atmosphere =
      AtmosphereProfileClass::variable_index;
  struct Case {
    const char* class_name;
    uint32_t index;
    int32_t value;
  };
  const Case cases[] = {
      {"WaterPoolMaterialSettings", WaterPoolMaterialSettingsClass::detail_index, 1},
      {"GrassMaterialSettings", Grass::distance_index, 100},
      {"GrassMaterialSettings", Grass::lod_index, 3},
      {"GrassMaterialSettings", Grass::quality_index, 0},
      {"TerrainGenMaterialSettings", Terrain::geometry_level_index, 0},
      {"TerrainGenMaterialSettings", Terrain::detail_index, 1},
      {"DistantShadowsProfile", shadows.ao_type, 5},
      {"DistantShadowsProfile", shadows.texture_size, 2048},
      {"DistantShadowsProfile", shadows.max_pixels_per_frame, 131072},
      {"AtmosphereProfile", atmosphere.raymarch_max_samples, 14},
      {"GraphicsQualitySettings", GraphicsQualitySettingsClass::object_draw_distance_scale_index,
       3},
  };
  for (const Case& c : cases) {
    RefPtr<BaseContainer> container = Empty(c.class_name);
    ASSERT_NE(container.Get(), nullptr);
    // The container has no value of its own, so the number comes from the variable's declaration.
    EXPECT_EQ(container->GetInt(c.index), c.value)
        << c.class_name << "." << container->GetClass()->GetVariable(c.index).name;
  }
  const VariableDecl& ao_type =
      walk_.registry().FindByName("DistantShadowsProfile")->GetVariable(shadows.ao_type);
  // Ties the default 5 read above to its entry in the enum, so that renumbering the entries
  // without the default is noticed.
  EXPECT_STREQ(ao_type.FindEnumNameByInt(5), "Precomputed & Runtime");
  const VariableDecl& geometry_level = walk_.registry()
                                           .FindByName("TerrainGenMaterialSettings")
                                           ->GetVariable(Terrain::geometry_level_index);
  EXPECT_STREQ(geometry_level.range_text, "-5 5 1");
}

TEST_F(QualityDefaultsTest, PrintedAndShortFloatDefaultsParseAlike) {
  const ShoreMapConfigClass::VariableIndexes& shore = ShoreMapConfigClass::variable_index;
  RefPtr<BaseContainer> map = Empty("ShoreMapConfig");
  RefPtr<BaseContainer> mask = Empty("ShoreCustomMaskConfig");
  ASSERT_NE(map.Get(), nullptr);
  ASSERT_NE(mask.Get(), nullptr);
  // The float comparison allows a few units in the last place, so a default such as 0.01 passes
  // whichever way its text was written, as long as it parses to nearly the same number.
  EXPECT_FLOAT_EQ(map->GetFloat(shore.terr_smoothing_radius), 50.0f);
  EXPECT_FLOAT_EQ(map->GetFloat(shore.distance_field_min_value), -20.0f);
  EXPECT_FLOAT_EQ(map->GetFloat(shore.mask_variance_min), 0.01f);
  EXPECT_FLOAT_EQ(map->GetFloat(shore.mask_variance_max), 0.015f);
  EXPECT_FLOAT_EQ(map->GetFloat(shore.water_level), 0.0f);
  EXPECT_FALSE(map->GetBool(shore.valid));
  EXPECT_FLOAT_EQ(mask->GetFloat(ShoreCustomMaskConfigClass::world_size_x_index), 0.0f);
  EXPECT_TRUE(mask->GetBool(ShoreCustomMaskConfigClass::foam_mask_index));

  const AtmosphereProfileClass::VariableIndexes& atmosphere =
      AtmosphereProfileClass::variable_index;
  RefPtr<BaseContainer> sky = Empty("AtmosphereProfile");
  ASSERT_NE(sky.Get(), nullptr);
  const Vector2* sky_view = sky->GetVector2(atmosphere.sky_view_resolution);
  const Vector3* volume = sky->GetVector3(atmosphere.camera_volume_resolution);
  ASSERT_NE(sky_view, nullptr);
  ASSERT_NE(volume, nullptr);
  // The components are gathered into vectors so that one exact comparison covers them all and a
  // failure prints each of them. Exact equality works because 64 and 32 have exact float values.
  const std::vector<float> sky_view_xy = {sky_view->x, sky_view->y};
  const std::vector<float> volume_xyz = {volume->x, volume->y, volume->z};
  EXPECT_EQ(sky_view_xy, std::vector<float>({64, 64}));
  EXPECT_EQ(volume_xyz, std::vector<float>({32, 32, 32}));
}

TEST(QualityProfileListsTest, AChainedListWithoutOwnProfilesReadsTheEarlierOnesUnmerged) {
  // The descriptors are declared before the containers made from them, so the containers are
  // released first when the test ends.
  FurQualityProfileClass profile_class("FurQualityProfile", nullptr);
  FurQualityProfilesClass list_class("FurQualityProfiles", nullptr);
  profile_class.RegisterVariables(nullptr, nullptr);
  list_class.RegisterVariables(nullptr, nullptr);
  const uint32_t profiles = FurQualityProfilesClass::fur_quality_profiles_index;
  // With a count of 0 the loop never asks for the writable array, so the list has no own value at
  // all, which is different from an own list that is empty.
  auto list_with = [&](int count) {
    RefPtr<BaseContainer> list = list_class.CreateContainer(ResourceName());
    for (int i = 0; i < count; ++i) {
      RefPtr<BaseContainer> profile = profile_class.CreateContainer(ResourceName());
      list->GetWritableArray<VariableType::kObjectArray>(profiles)->Push(
          RefPtr<SharedItem>(profile));
    }
    return list;
  };
  auto count_of = [&](const RefPtr<BaseContainer>& list) {
    return list->GetArray<VariableType::kObjectArray>(profiles)->Count();
  };
  RefPtr<BaseContainer> project = list_with(2);
  RefPtr<BaseContainer> addon = list_with(0);
  RefPtr<BaseContainer> user = list_with(0);
  // The call matters for its side effect and its result is dropped on purpose: asking for the
  // writable array gives the user's list an own, empty value. Without it this list would read the
  // project's two profiles after chaining.
  user->GetWritableArray<VariableType::kObjectArray>(profiles);  // own, empty

  EXPECT_EQ(count_of(addon), 0u);
  // Sources go from earliest to latest and the last one is returned. The add-on's list has no own
  // value and now reads the project's 2 profiles.
  BaseContainer* const sources[] = {project.Get(), addon.Get(), user.Get()};
  EXPECT_EQ(list_class.ChainSources(sources), user.Get());
  EXPECT_EQ(count_of(addon), 2u);
  // The same array address shows that the earlier list is read in place, neither copied nor
  // merged.
  EXPECT_EQ(addon->GetArray<VariableType::kObjectArray>(profiles),
            project->GetArray<VariableType::kObjectArray>(profiles));
  // An own value wins even when it is empty, so the two earlier profiles stay hidden.
  EXPECT_EQ(count_of(user), 0u);
}

TEST(EnvironmentProfileTest, ObjectClassesResolveInTheRegistryElseStayUnset) {
  // The unset classes expected below depend on there being no engine in this process as well as no
  // registry.
  ASSERT_EQ(Engine::Get(), nullptr);
  AtmosphereProfileClass atmosphere("AtmosphereProfile", nullptr);
  VolCloudsProfileClass clouds("VolCloudsProfile", nullptr);
  EnvironmentQualityProfileClass quality("EnvironmentQualityProfile", nullptr);
  // The registry is given pointers to descriptors on the stack, which are declared before it and
  // so outlive it.
  ClassRegistry registry;
  registry.AddClass(&atmosphere);
  registry.AddClass(&clouds);
  registry.AddClass(&quality);

  // Two descriptors of the same class differ only in the registry they are given, so a difference
  // in their object classes can only come from that lookup.
  EnvironmentProfileClass in_registry("EnvironmentProfile", nullptr);
  in_registry.RegisterVariables(&registry, nullptr);
  EnvironmentProfileClass alone("EnvironmentProfile", nullptr);
  alone.RegisterVariables(nullptr, nullptr);
  // Checked first because the loop at the end would pass without testing anything if no variables
  // had been declared.
  ASSERT_EQ(alone.GetVariableCount(), 2u);
  EXPECT_EQ(in_registry.GetVariable(EnvironmentProfileClass::atmosphere_profile_index).object_class,
            &atmosphere);
  EXPECT_EQ(in_registry.GetVariable(EnvironmentProfileClass::vol_clouds_profile_index).object_class,
            &clouds);
  for (const VariableDecl& decl : alone.GetVariables()) EXPECT_EQ(decl.object_class, nullptr);

  // The quality list's element class is not in the registry: unset, still declared.
  quality.RegisterVariables(&registry, nullptr);
  ASSERT_EQ(quality.GetVariableCount(), 1u);
  EXPECT_EQ(quality.GetVariable(0).object_class, nullptr);
}

}  // namespace
}  // namespace tsr
