// The graphics quality chain as a renderer reads it: a display settings container's eight effect
// steps resolved to materials through the project's effect configuration (GetQualityMaterial),
// and an overall preset's fifteen values read through a chain of three ancestors; against GLib
// GObjects holding the same values, read with g_object_get.

#include <benchmark/benchmark.h>
#include <glib-object.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "config/quality/display_settings.h"
#include "config/quality/overall_setting_preset.h"
#include "config/quality/pp_materials.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"

namespace {

using tsr::BaseClass;
using tsr::BaseContainer;
using tsr::ObjectRef;
using tsr::RefPtr;
using tsr::ResourceName;
using tsr::VariableType;

constexpr int kEffects = 8;
// The steps chosen by the user and the materials class of each effect (by variable count).
constexpr std::array<int, kEffects> kSteps = {3, 0, 0, 2, 1, 4, 4, 1};
// Entry k belongs to effect k, in step with kSteps and with the effect_index tables. Every class
// named here must derive from PPMaterialsClass, since the display benchmark casts to it without a
// check.
constexpr std::array<const char*, kEffects> kMaterialsClasses = {
    "PPMaterials5", "PPMaterials1", "PPMaterials1",  "PPMaterials6",
    "PPMaterials4", "PPMaterials5", "PPMaterialsAA", "PPMaterials2"};

// A settings class of another part of the engine that this build may lack, standing in for it.
class StandInSettingsClass : public BaseClass {
 public:
  // The key is the hash of the name with "Class" appended, so GrassMaterialSettings is keyed by
  // the hash of GrassMaterialSettingsClass. Only the pointers to the variable names are stored, so
  // they must outlive the object; the string literals used here do.
  StandInSettingsClass(const char* name, std::vector<const char*> variables)
      : BaseClass(name, nullptr),
        hash_(tsr::ClassHash(std::string(name) + "Class")),
        variables_(std::move(variables)) {}
  bool IsA(uint64_t class_hash) const override {
    return class_hash == hash_ || BaseClass::IsA(class_hash);
  }
  uint32_t GetTypeKey() const override { return hash_; }
  // Runs the base registration first, then declares one integer per name in list order. Classes
  // passes null for both arguments, which go on to the base unchanged.
  void RegisterVariables(tsr::ClassRegistry* registry, const BaseClass* parent) override {
    BaseClass::RegisterVariables(registry, parent);
    for (const char* variable : variables_) {
      tsr::VariableDecl decl;
      decl.ConstructIntEnum(VariableType::kInteger, variable, 0, "1", "spinbox", nullptr, nullptr,
                            nullptr, 0);
      RegisterVariable(decl);
    }
  }

 private:
  uint32_t hash_;
  std::vector<const char*> variables_;
};

// The game project module's descriptors, declared in list order.
struct Classes {
  // Works in two passes: every class is put in the registry before any of the created descriptors
  // registers its variables. A descriptor that looks up another class at that point does not
  // depend on the order of the list.
  Classes() {
    for (auto* r = tsr::BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
      // The registrator list covers all groups linked into the program; only those of the game
      // project are created.
      if (r->GetGroupKey() != tsr::ClassHash("GameProject")) continue;
      owned.emplace_back(r->CreateClass());
    }
    for (auto& stand_in : stand_ins) {
      if (FindHash(stand_in.GetTypeKey()) == nullptr) {
        stand_in.RegisterVariables(nullptr, nullptr);
        registry.AddClass(&stand_in);
      }
    }
    for (auto& descriptor : owned) registry.AddClass(descriptor.get());
    for (auto& descriptor : owned) descriptor->RegisterVariables(&registry, nullptr);
  }
  BaseClass* FindHash(uint32_t hash) {
    for (auto& descriptor : owned) {
      if (descriptor->GetTypeKey() == hash) return descriptor.get();
    }
    return nullptr;
  }
  BaseClass* Find(const char* name) { return registry.FindByName(name); }

  // Holds raw pointers into owned and stand_ins. Being declared first, it is destroyed after both,
  // so its destructor must not touch the classes.
  tsr::ClassRegistry registry;
  std::vector<std::unique_ptr<BaseClass>> owned;
  std::array<StandInSettingsClass, 4> stand_ins = {
      StandInSettingsClass("TerrainGenMaterialSettings", {"Detail"}),
      StandInSettingsClass("GrassMaterialSettings", {"Distance", "Lod", "Quality"}),
      StandInSettingsClass("MaterialSystemUserSettings", {"TextureFilter"}),
      StandInSettingsClass("GraphicsQualitySettings", {"ObjectDrawDistanceScale"})};
};

Classes& GetClasses() {
  // Built on the first call and shared by every OurChain, so the descriptors outlive the
  // containers made from them in the benchmarks.
  static Classes classes;
  return classes;
}

std::string MaterialPath(int effect, int step) {
  // The braces hold 16 digits: a 1, thirteen zeros, the effect and the step. Effect 3 with step 2
  // ends in 32 and names pp/e3_2.tmat. Both numbers must be single digits, or the width changes.
  // The GLib side uses the same function, so both sides hold equal text.
  return "{1" + std::string(13, '0') + std::to_string(effect) + std::to_string(step) + "}pp/e" +
         std::to_string(effect) + "_" + std::to_string(step) + ".tmat";
}

// ---- ours ----

struct OurChain {
  // Fills the chain from the far end: materials for each effect, the configuration that refers to
  // them, the user's steps, and last the three presets with their ancestor links.
  OurChain() {
    Classes& classes = GetClasses();
    effects = classes.Find("PPEffectsConfig")->CreateContainer(ResourceName());
    for (int k = 0; k < kEffects; ++k) {
      RefPtr<BaseContainer> materials =
          classes.Find(kMaterialsClasses[k])->CreateContainer(ResourceName());
      // The count comes from the class, so each materials container has all its variables filled,
      // however many it declares.
      const uint32_t steps = materials->GetClass()->GetVariableCount();
      for (uint32_t s = 0; s < steps; ++s) {
        tsr::ResourceNameFromText(*materials->GetWritableValue<VariableType::kResourceName>(s),
                                  MaterialPath(k, static_cast<int>(s)).c_str());
      }
      *effects->GetWritableValue<VariableType::kObject>(
          tsr::PPEffectsConfigClass::effect_index[k]) = ObjectRef(materials.Get());
    }
    display = classes.Find("DisplayUserSettings")->CreateContainer(ResourceName());
    // The steps live in an object inside the display container. It is taken from the new container
    // and written to at once, so CreateContainer has to have made it already.
    BaseContainer* quality = display->GetObject(tsr::DisplayUserSettingsClass::pp_quality_index);
    for (int k = 0; k < kEffects; ++k) {
      *quality->GetWritableValue<VariableType::kInteger>(
          tsr::PPEffectsSettingsClass::effect_index[k]) = kSteps[k];
    }
    // The preset, its ancestor and theirs: the root sets every value, the others some.
    BaseClass* preset_class = classes.Find("OverallSettingPreset");
    // All three levels share one class, so a variable index means the same thing at each level.
    for (auto& level : presets) level = preset_class->CreateContainer(ResourceName());
    count = preset_class->GetVariableCount();
    for (uint32_t i = 0; i < count; ++i) {
      types.push_back(preset_class->GetVariable(i).type);
      for (int level = 0; level < 3; ++level) {
        // The root sets every variable. Level 1 adds those where i + 1 divides by 3 (2, 5, 8, 11,
        // 14) and level 2 those where i + 2 does (1, 4, 7, 10, 13). Of fifteen variables read from
        // level 2, five are therefore set there, five one ancestor up, and 0, 3, 6, 9 and 12 only
        // at the root.
        if (level > 0 && (i + level) % 3 != 0) continue;
        BaseContainer* holder = presets[level].Get();
        switch (types.back()) {
          // The values differ by level, so the level a read came from shows: variable 4 is 4 at
          // the root and 6 at level 2, and a scalar is 0.5, 1.0 or 1.5.
          case VariableType::kInteger:
            *holder->GetWritableValue<VariableType::kInteger>(i) = static_cast<int>(i) + level;
            break;
          case VariableType::kScalar:
            *holder->GetWritableValue<VariableType::kScalar>(i) = 0.5f * (level + 1);
            break;
          case VariableType::kObject:
            *holder->GetWritableValue<VariableType::kObject>(i) = ObjectRef(quality);
            break;
          // Other types are left unset, yet still count towards count and types.
          default:
            break;
        }
      }
    }
    // Level 2 descends from level 1 and level 1 from level 0, so presets[2] is the one to read
    // through the whole chain.
    tsr::SetAncestor(presets[1].Get(), presets[0].Get());
    tsr::SetAncestor(presets[2].Get(), presets[1].Get());
  }

  RefPtr<BaseContainer> effects;
  RefPtr<BaseContainer> display;
  std::array<RefPtr<BaseContainer>, 3> presets;
  // The type of each variable, noted once so that the timed loop can choose a getter without
  // asking the class.
  std::vector<VariableType> types;
  uint32_t count = 0;
};

void BM_Ours_DisplayStepsToMaterials(benchmark::State& state) {
  OurChain chain;
  for (auto _ : state) {
    // Fetched inside the timed loop, since a renderer starting from the display container pays for
    // this lookup too.
    const BaseContainer* quality =
        chain.display->GetObject(tsr::DisplayUserSettingsClass::pp_quality_index);
    for (int k = 0; k < kEffects; ++k) {
      // The step picked by the user is only an index; the material comes from the effect's own
      // materials object, whose class turns the step into a resource name.
      const int32_t step = quality->GetInt(tsr::PPEffectsSettingsClass::effect_index[k]);
      const BaseContainer* materials =
          chain.effects->GetObject(tsr::PPEffectsConfigClass::effect_index[k]);
      const auto* materials_class =
          static_cast<const tsr::PPMaterialsClass*>(materials->GetClass());
      ResourceName material;
      materials_class->GetQualityMaterial(material, materials, step);
      benchmark::DoNotOptimize(material.Get());
    }
  }
  // Counts effects, not passes, so that the rate compares directly with the GLib benchmark's.
  state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_Ours_DisplayStepsToMaterials);

void BM_Ours_PresetValuesThroughAncestors(benchmark::State& state) {
  OurChain chain;
  // The GLib bag carries exactly 13 ints, a float and an object, so any other count would compare
  // unequal work. After SkipWithError the timed loop does not run.
  if (chain.count != 15) state.SkipWithError("the preset does not copy fifteen variables");
  const BaseContainer* preset = chain.presets[2].Get();
  for (auto _ : state) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < chain.count; ++i) {
      switch (chain.types[i]) {
        case VariableType::kInteger:
          sum += preset->GetInt(i);
          break;
        case VariableType::kScalar:
          // The cast drops the fraction (1.5 adds 1); the sum exists only to make each read count
          // as used.
          sum += static_cast<int64_t>(preset->GetFloat(i));
          break;
        default:
          benchmark::DoNotOptimize(preset->GetObject(i));
          break;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * chain.count);
}
BENCHMARK(BM_Ours_PresetValuesThroughAncestors);

// ---- GLib: one object type with numbered int, float, string and object properties ----

constexpr int kInts = 16, kStrings = 6;
// GObject wants property ids above 0, so the ints take 1 to 16, the float 17, the strings 18 to 23
// and the object 24. BagSet and BagGet turn an id back into an array index by subtracting the
// base.
enum : guint {
  kIntBase = 1,
  kFloatProp = kIntBase + kInts,
  kStringBase,
  kObjectProp = kStringBase + kStrings
};

// The parent must be the first member, because GObject and the casts here treat a BenchBag pointer
// as a GObject pointer. GObject zero-fills new instances, so the strings and the object start as
// null.
struct BenchBag {
  GObject parent;
  gint ints[kInts];
  gfloat number;
  gchar* strings[kStrings];
  GObject* object;
};
struct BenchBagClass {
  GObjectClass parent;
};

// Empty until BagClassInit runs, which the first g_object_new of the type brings about. Use them
// only after a bag has been made.
std::array<std::string, kInts> g_int_names;
std::array<std::string, kStrings> g_string_names;

void BagSet(GObject* object, guint id, const GValue* value, GParamSpec*) {
  auto* bag = reinterpret_cast<BenchBag*>(object);
  if (id >= kIntBase && id < kIntBase + kInts) {
    bag->ints[id - kIntBase] = g_value_get_int(value);
  } else if (id == kFloatProp) {
    bag->number = g_value_get_float(value);
  } else if (id >= kStringBase && id < kStringBase + kStrings) {
    // The bag owns its strings: the old one is freed, which does nothing for null, and the new one
    // is a copy of the value's text.
    g_free(bag->strings[id - kStringBase]);
    bag->strings[id - kStringBase] = g_value_dup_string(value);
  } else if (id == kObjectProp) {
    // Setting the object that is already held works too, as the GValue keeps its own reference
    // while the old one is dropped.
    if (bag->object) g_object_unref(bag->object);
    bag->object = G_OBJECT(g_value_dup_object(value));
  }
}

// The string setter copies the text and the object setter adds a reference, so whoever calls
// g_object_get owns the result and must release it.
void BagGet(GObject* object, guint id, GValue* value, GParamSpec*) {
  auto* bag = reinterpret_cast<BenchBag*>(object);
  if (id >= kIntBase && id < kIntBase + kInts) {
    g_value_set_int(value, bag->ints[id - kIntBase]);
  } else if (id == kFloatProp) {
    g_value_set_float(value, bag->number);
  } else if (id >= kStringBase && id < kStringBase + kStrings) {
    g_value_set_string(value, bag->strings[id - kStringBase]);
  } else if (id == kObjectProp) {
    g_value_set_object(value, bag->object);
  }
}

void BagFinalize(GObject* object) {
  auto* bag = reinterpret_cast<BenchBag*>(object);
  for (gchar* text : bag->strings) g_free(text);
  if (bag->object) g_object_unref(bag->object);
  // Chains up last, once the bag's own fields are released. The parent is looked up from the
  // object's actual class, which relies on BenchBag having no subtypes.
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void BagClassInit(gpointer klass, gpointer) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  // The accessors have to be in place before any property is installed, since GObject refuses a
  // readable or writable property whose class lacks them.
  object_class->set_property = BagSet;
  object_class->get_property = BagGet;
  object_class->finalize = BagFinalize;
  for (int i = 0; i < kInts; ++i) {
    // The index in the name is one less than the id: "i0" has id 1 and "i15" has id 16.
    g_int_names[i] = "i" + std::to_string(i);
    g_object_class_install_property(object_class, kIntBase + i,
                                    g_param_spec_int(g_int_names[i].c_str(), nullptr, nullptr,
                                                     G_MININT, G_MAXINT, 0, G_PARAM_READWRITE));
  }
  g_object_class_install_property(
      object_class, kFloatProp,
      g_param_spec_float("f", nullptr, nullptr, -G_MAXFLOAT, G_MAXFLOAT, 0, G_PARAM_READWRITE));
  for (int i = 0; i < kStrings; ++i) {
    g_string_names[i] = "s" + std::to_string(i);
    g_object_class_install_property(object_class, kStringBase + i,
                                    g_param_spec_string(g_string_names[i].c_str(), nullptr, nullptr,
                                                        nullptr, G_PARAM_READWRITE));
  }
  g_object_class_install_property(
      object_class, kObjectProp,
      g_param_spec_object("o", nullptr, nullptr, G_TYPE_OBJECT, G_PARAM_READWRITE));
}

GType BenchBagType() {
  // A type name can be registered only once per process, so the result is kept in a static.
  static const GType type = [] {
    GTypeInfo info = {};
    info.class_size = sizeof(BenchBagClass);
    info.class_init = BagClassInit;
    info.instance_size = sizeof(BenchBag);
    return g_type_register_static(G_TYPE_OBJECT, "TsrBenchBag", &info, GTypeFlags(0));
  }();
  return type;
}

struct GlibChain {
  GlibChain() {
    // This first object also triggers BagClassInit, which fills g_int_names and g_string_names
    // before the loop below reads them.
    settings = G_OBJECT(g_object_new(BenchBagType(), nullptr));
    for (int k = 0; k < kEffects; ++k) {
      g_object_set(settings, g_int_names[k].c_str(), kSteps[k], nullptr);
      materials[k] = G_OBJECT(g_object_new(BenchBagType(), nullptr));
      // Every bag gets six paths whatever its effect, so each value in kSteps must stay below
      // kStrings; the highest is 4.
      for (int s = 0; s < kStrings; ++s) {
        g_object_set(materials[k], g_string_names[s].c_str(), MaterialPath(k, s).c_str(), nullptr);
      }
    }
    preset = G_OBJECT(g_object_new(BenchBagType(), nullptr));
    // Thirteen ints here plus "f" and "o" below make the fifteen values. They sit in one flat
    // object, with no ancestors to go through.
    for (int i = 0; i < 13; ++i) g_object_set(preset, g_int_names[i].c_str(), i, nullptr);
    g_object_set(preset, "f", 1.5f, "o", settings, nullptr);
  }
  // The preset holds its own reference to settings through "o", so settings is freed only once
  // both that one and the chain's are dropped.
  ~GlibChain() {
    for (GObject* object : materials) g_object_unref(object);
    g_object_unref(preset);
    g_object_unref(settings);
  }

  GObject* settings;
  std::array<GObject*, kEffects> materials;
  GObject* preset;
};

void BM_GLib_DisplayStepsToMaterials(benchmark::State& state) {
  GlibChain chain;
  for (auto _ : state) {
    for (int k = 0; k < kEffects; ++k) {
      gint step = 0;
      g_object_get(chain.settings, g_int_names[k].c_str(), &step, nullptr);
      gchar* material = nullptr;
      // Gives a newly allocated copy of the path, so the free below belongs to the cost of each
      // read.
      g_object_get(chain.materials[k], g_string_names[step].c_str(), &material, nullptr);
      benchmark::DoNotOptimize(material);
      g_free(material);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEffects);
}
BENCHMARK(BM_GLib_DisplayStepsToMaterials);

// All fifteen values in one call, the cheapest form GLib offers.
void BM_GLib_PresetValues(benchmark::State& state) {
  GlibChain chain;
  for (auto _ : state) {
    std::array<gint, 13> ints;
    gfloat number = 0;
    GObject* object = nullptr;
    g_object_get(chain.preset, "i0", &ints[0], "i1", &ints[1], "i2", &ints[2], "i3", &ints[3], "i4",
                 &ints[4], "i5", &ints[5], "i6", &ints[6], "i7", &ints[7], "i8", &ints[8], "i9",
                 &ints[9], "i10", &ints[10], "i11", &ints[11], "i12", &ints[12], "f", &number, "o",
                 &object, nullptr);
    benchmark::DoNotOptimize(ints);
    benchmark::DoNotOptimize(number);
    // g_object_get added a reference to the settings object; without this, every pass would leave
    // one more behind.
    g_object_unref(object);
  }
  state.SetItemsProcessed(state.iterations() * 15);
}
BENCHMARK(BM_GLib_PresetValues);

}  // namespace

BENCHMARK_MAIN();
