// The weather descriptors: their declarations and every curve record against a fixture, the
// category they leave behind, the records the graph variables share, and the data objects as
// their descriptors make them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "config/support/config_variable_table.h"
#include "config/weather/weather_items.h"
#include "config/weather/weather_parameters.h"
#include "reflection/variables/graph_options.h"
#include "support/reflection/declaration_dump.h"
#include "system/memory/memory.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

// Seven significant digits hide the noise of widening a float to double: 0.8f prints as "0.8",
// where nine digits would print 0.800000012. The fixture holds its numbers in this form.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.7g", static_cast<double>(value));
  return text;
}

// A hash outside the table comes out as "class" and its decimal value, so an unknown link class
// shows up as a difference from the fixture and doesn't stop the dump.
std::string LinkClassName(uint32_t hash) {
  static const std::map<uint32_t, std::string> kNames = {
      {weather_link_class::kAtmosphere, "WeatherAtmosphere"},
      {weather_link_class::kSun, "WeatherSun"},
      {weather_link_class::kGodRays, "WeatherGodRays"},
      {weather_link_class::kSunMask, "WeatherSunMask"},
      {weather_link_class::kMoon, "WeatherMoon"},
      {weather_link_class::kStars, "WeatherStars"},
      {weather_link_class::kClouds, "WeatherClouds"},
      {weather_link_class::kDistantClouds, "WeatherDistantClouds"},
      {weather_link_class::kRain, "WeatherRain"},
  };
  const auto found = kNames.find(hash);
  return found != kNames.end() ? found->second : "class " + std::to_string(hash);
}

// The cast is unchecked: the declaration must be one whose options are curve records, and `i` must
// lie below its option count.
const ParmEnumGraphData& Curve(const VariableDecl& decl, uint32_t i) {
  return *static_cast<const ParmEnumGraphData*>(decl.options[i]);
}

// One line per curve record of every graph variable. A record has a slot exactly when it has a
// link class.
std::string DumpCurves(const BaseClass& descriptor) {
  std::string text;
  for (const VariableDecl& decl : descriptor.GetVariables()) {
    text += "curves " + std::string(decl.name) + "\n";
    for (uint32_t i = 0; i < decl.options.Count(); ++i) {
      const ParmEnumGraphData& curve = Curve(decl, i);
      const bool linked = curve.link_slot != nullptr && curve.link_class != 0;
      // True when just one of slot and link class is set. Such a record prints as "half", which
      // keeps a broken pair visible in the dump instead of letting it pass as unlinked.
      const bool half_linked = (curve.link_slot != nullptr) != (curve.link_class != 0);
      text += "  " + std::string(curve.name) + " | label " + test::QuotedOrNone(curve.label) +
              " | value " + test::QuotedOrNone(curve.description) + " | id " +
              std::to_string(curve.parameter_id) + " | kind " + std::to_string(curve.value_kind) +
              " | components " + std::to_string(curve.components) + " | " + curve.interpolation +
              " | x " + Number(curve.x_minimum) + " " + Number(curve.x_maximum) + " | y " +
              Number(curve.y_minimum) + " " + Number(curve.y_maximum) + " | link " +
              (half_linked ? "half"
               : linked    ? LinkClassName(curve.link_class)
                           : "none") +
              " | reserved " + std::to_string(curve.reserved) + "\n";
    }
  }
  return text;
}

TEST(WeatherClassesTest, DeclarationsAndCurveRecordsMatchTheirTables) {
  // The walk supplies both the descriptors in order and the registry for lookup by name; the dump
  // below needs the two classes to be found through it.
  test::ModuleWalk walk("WeatherModule");
  // Of equal orders the registrator constructed last stands first.
  ASSERT_EQ(walk.descriptors().size(), 2u);
  EXPECT_STREQ(walk.descriptors()[0]->GetName(), "WeatherParameters");
  const BaseClass* items = walk.registry().FindByName("WeatherItems");
  ASSERT_NE(items, nullptr);
  // The fixture is a single text: both class dumps in the order named here, then the curve lines
  // of WeatherItems alone. A change to the order or to a separator in DumpCurves needs the same
  // change in the fixture.
  EXPECT_EQ(test::DumpClasses(walk, {"WeatherParameters", "WeatherItems"}) + DumpCurves(*items),
            test::ReadFixture("config/weather.txt"));
}

// The current category is state shared by all descriptors, so a class that left its own category
// set would pass it on to variables registered after it. Starting from 3 shows that registering
// ends at -1 whatever was current before.
TEST(WeatherClassesTest, TheWetnessCategoryEndsWithItsClass) {
  WeatherParametersClass parameters("WeatherParameters", nullptr);
  VariableCategories::SetCurrentCategory(3);  // left current by another descriptor
  parameters.RegisterVariables(nullptr, nullptr);
  EXPECT_EQ(VariableCategories::GetCurrentCategory(), -1);
  ASSERT_EQ(parameters.GetVariableCount(), 13u);
  EXPECT_EQ(parameters.GetCategories().Count(), 1u);
  // The default is compared as text, with its six decimals. The number that a data object gets
  // from it is checked in DataObjectsStartWithTheirDefaults.
  EXPECT_STREQ(
      parameters.GetVariable(WeatherParametersClass::water_accum_cracks_start_index).default_text,
      "0.800000");

  // Its own descriptor as the parent only copies.
  WeatherParametersClass copy("WeatherParameters", nullptr);
  // The count stays at 13: the variables taken from the parent aren't declared a second time,
  // which would give 26.
  copy.RegisterVariables(nullptr, &parameters);
  EXPECT_EQ(copy.GetVariableCount(), 13u);
  // Indexes start at 0, so 12 is the last of the 13 variables, and a lookup by name works on
  // copied declarations too.
  EXPECT_EQ(copy.FindVariable("LightningPrefab"), 12u);
}

// Sharing is checked by address, not by content: two records with equal fields still count as
// different. Sun and moon may share a whole record, or have separate records whose links point at
// one slot.
TEST(WeatherClassesTest, GraphVariablesShareRecordsAndLinkSlotsWhereTheyDriveOneParameter) {
  WeatherItemsClass items("WeatherItems", nullptr);
  items.RegisterVariables(nullptr, nullptr);
  const VariableDecl& sun = items.GetVariable(WeatherItemsClass::sun_lightning_params_index);
  const VariableDecl& moon = items.GetVariable(WeatherItemsClass::moon_lightning_params_index);
  ASSERT_EQ(sun.options.Count(), 2u);
  ASSERT_EQ(moon.options.Count(), 2u);
  EXPECT_EQ(sun.options[0], moon.options[0]);
  EXPECT_EQ(sun.options[1], moon.options[1]);

  // The moon's lighting repeats the sun's first three records in records of its own.
  const VariableDecl& sun_lighting =
      items.GetVariable(WeatherItemsClass::sun_lighting_params_index);
  const VariableDecl& moon_lighting =
      items.GetVariable(WeatherItemsClass::moon_lighting_params_index);
  ASSERT_EQ(moon_lighting.options.Count(), 3u);
  EXPECT_NE(moon_lighting.options[0], sun_lighting.options[0]);

  // Returns the address of the slot, so the comparisons below ask whether two curves use the same
  // storage, not whether the stored numbers happen to agree.
  auto slot_of = [&](uint32_t index, uint32_t curve) {
    return Curve(items.GetVariable(index), curve).link_slot;
  };
  // The shared parameter stands at different positions in the two tables, third for the sun and
  // second for the moon, so each side needs its own index.
  EXPECT_EQ(slot_of(WeatherItemsClass::sun_atmosphere_params_index, 2),
            slot_of(WeatherItemsClass::moon_atmosphere_params_index, 1));  // DirectionalIntensity
  EXPECT_EQ(slot_of(WeatherItemsClass::sun_params_index, 0),
            slot_of(WeatherItemsClass::moon_params_index, 0));      // SunLV and MoonLV
  EXPECT_EQ(*slot_of(WeatherItemsClass::sun_params_index, 0), -1);  // nothing writes them here

  // Every other linked record has a slot of its own.
  std::map<const int32_t*, int> uses;
  for (const VariableDecl& decl : items.GetVariables()) {
    // Compared by address, which works because both references lead to the declarations held by
    // `items`. The moon's records here are the sun's own, and counting them again would add a use
    // to each slot they link.
    if (&decl == &moon) continue;  // the shared lightning table
    for (uint32_t i = 0; i < decl.options.Count(); ++i) {
      if (Curve(decl, i).link_slot != nullptr) ++uses[Curve(decl, i).link_slot];
    }
  }
  EXPECT_EQ(uses.size(), 76u);
  // Two uses are allowed because of the sun and moon pairs checked above: the DirectionalIntensity
  // slot, for one, is counted once for each of them.
  for (const auto& [slot, count] : uses) EXPECT_LE(count, 2);
}

TEST(WeatherClassesTest, GraphEnumStopsAtTheFirstUnnamedRecord) {
  // The declaration keeps pointers to these records and doesn't copy them, as the address check
  // below shows, so the table must outlive it.
  static const ParmEnumGraphData kCurves[] = {
      {"A", 1, GraphValueKind::kVector2, 0, 1, 0, 1},
      {"", 2, GraphValueKind::kFloat, 0, 1, 0, 1},
      {"C", 3, GraphValueKind::kFloat, 0, 1, 0, 1},
  };
  VariableDecl decl;
  EXPECT_EQ(&ConstructGraphEnum(decl, VariableType::kScalarArray, "Curves", 3, nullptr,
                                "graphDialog", "0", nullptr, kCurves, 0),
            &decl);
  // The empty name in the second record ends the table. "A" is taken, and "C" is never reached
  // although it has a name, which leaves one option.
  ASSERT_EQ(decl.options.Count(), 1u);
  EXPECT_EQ(decl.options[0], &kCurves[0]);
  // The record was given only its kind; the two components follow from kVector2.
  EXPECT_EQ(kCurves[0].components, 2);
  EXPECT_EQ(decl.category, kNoCategory);

  // A null table is valid input and yields a declaration without options.
  VariableDecl none;
  ConstructGraphEnum(none, VariableType::kScalarArray, "Curves", 3, nullptr, "graphDialog", "0",
                     nullptr, nullptr, 0);
  EXPECT_TRUE(none.options.IsEmpty());
}

TEST(WeatherClassesTest, DataObjectsStartWithTheirDefaults) {
  WeatherParametersClass parameters_class("WeatherParameters", nullptr);
  parameters_class.RegisterVariables(nullptr, nullptr);
  // A page of this size is in place, so no superblock is taken below.
  GlobalAllocator->Free(GlobalAllocator->Alloc(sizeof(WeatherParameters)));
  // Read after the warm-up allocation, so that a heap block taken for a new page isn't charged to
  // CreateContainer.
  const int64_t heap_blocks = GetHeapBlockCount();
  RefPtr<BaseContainer> made = parameters_class.CreateContainer(ResourceName());
  EXPECT_EQ(GetHeapBlockCount(), heap_blocks);  // from the GlobalAllocator
  ASSERT_NE(made, nullptr);
  // The type key must match before the static_cast below, which checks nothing itself. The
  // assertion ends the test if it doesn't.
  ASSERT_EQ(made->GetTypeKey(), WeatherParameters::kClassHash);
  EXPECT_EQ(made->GetClass(), &parameters_class);
  EXPECT_EQ(made->GetDepth(), 6u);
  // A plain pointer that holds no reference. Once `made` is reset it serves only as an address to
  // compare and must not be read through.
  const auto* parameters = static_cast<const WeatherParameters*>(made.Get());
  EXPECT_FALSE(parameters->WetnessUseGameTime);
  EXPECT_EQ(parameters->WetnessWetTime, 0.5f);
  EXPECT_EQ(parameters->WaterAccumCracksStart, 0.8f);
  EXPECT_EQ(parameters->WaterAccumPuddlesDryTime, 4.0f);
  EXPECT_EQ(parameters->LightningPrefab.Get(), nullptr);
  // Drops the last reference, which destroys the object and gives its block back to the
  // GlobalAllocator.
  made.Reset();
  // The freed block is the next the allocator hands out for that size.
  void* again = GlobalAllocator->Alloc(sizeof(WeatherParameters));
  EXPECT_EQ(again, static_cast<const void*>(parameters));
  GlobalAllocator->Free(again);

  WeatherItemsClass items_class("WeatherItems", nullptr);
  RefPtr<BaseContainer> items_made = items_class.CreateContainer(ResourceName());
  ASSERT_NE(items_made, nullptr);
  ASSERT_TRUE(items_made->IsA(BaseSource::kClassHash));
  ASSERT_EQ(items_made->GetTypeKey(), WeatherItems::kClassHash);
  const auto* items = static_cast<const WeatherItems*>(items_made.Get());
  // A new object counts as neither built nor changed, and its curves and pending list are empty.
  EXPECT_FALSE(items->built);
  EXPECT_FALSE(items->changed);
  EXPECT_TRUE(items->curves.colors[0].IsEmpty());
  EXPECT_TRUE(items->curves.floats[1].IsEmpty());
  EXPECT_TRUE(items->pending.IsEmpty());
}

}  // namespace
}  // namespace tsr
