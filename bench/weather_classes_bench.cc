// Making the weather and lens flare classes at start-up: our descriptors created from the
// registrator list and filled by RegisterVariables (declarations with parsed defaults, name
// index, categories, curve records and object classes), against GLib registering equivalent
// GObject classes whose class_init installs the same variables as GParamSpecs (name, blurb,
// range and default). GObject types cannot be unregistered, so each of its iterations registers
// new type names; both sides run the same fixed number of iterations.

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glib-object.h>

#include "reflection/base_class.h"
#include "reflection/class_registrator.h"
#include "reflection/class_registry.h"
#include "reflection/variable_decl.h"
#include "reflection/variable_type.h"

namespace {

using tsr::BaseClass;
using tsr::BaseClassRegistrator;
using tsr::VariableType;

constexpr int kIterations = 3000;

bool IsOurGroup(const BaseClassRegistrator* registrator) {
  const uint64_t key = registrator->GetGroupKey();
  return key == tsr::ClassHash("WeatherModule") || key == tsr::ClassHash("LensFlaresModule");
}

// Every descriptor of the two groups, in list order, added to `registry`.
void MakeDescriptors(tsr::ClassRegistry& registry,
                     std::vector<std::unique_ptr<BaseClass>>& descriptors) {
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (!IsOurGroup(r)) continue;
    descriptors.emplace_back(r->CreateClass());
    registry.AddClass(descriptors.back().get());
  }
}

// Every descriptor of the two groups in list order, declared against one registry.
void CreateAndDeclare(benchmark::State& state) {
  size_t variables = 0;
  for (auto _ : state) {
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<BaseClass>> descriptors;
    MakeDescriptors(registry, descriptors);
    for (const std::unique_ptr<BaseClass>& descriptor : descriptors) {
      descriptor->RegisterVariables(&registry, nullptr);
      variables += descriptor->GetVariableCount();
    }
    benchmark::DoNotOptimize(descriptors.data());
  }
  state.counters["variables"] = static_cast<double>(variables) / state.iterations();
}
BENCHMARK(CreateAndDeclare)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

// The peer's property of one declaration.
struct PropertyModel {
  VariableType type = VariableType::kNull;
  std::string name;
  std::string blurb;
  std::string text_default;
  double minimum = -DBL_MAX;
  double maximum = DBL_MAX;
  double number_default = 0;
  bool has_range = false;
};

struct ClassModel {
  std::string name;
  std::vector<PropertyModel> properties;
};

// The GObject classes mirror our declarations, read once from a registered copy.
const std::vector<ClassModel>& Models() {
  static const std::vector<ClassModel> models = [] {
    std::vector<ClassModel> out;
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<BaseClass>> descriptors;
    MakeDescriptors(registry, descriptors);
    for (const std::unique_ptr<BaseClass>& descriptor : descriptors) {
      descriptor->RegisterVariables(&registry, nullptr);
      ClassModel model;
      model.name = descriptor->GetName();
      for (const tsr::VariableDecl& decl : descriptor->GetVariables()) {
        PropertyModel property;
        property.type = decl.type;
        property.name = decl.name;
        property.blurb = decl.description ? decl.description : "";
        if (decl.default_text != nullptr) {
          property.text_default = decl.default_text;
          property.number_default = std::strtod(decl.default_text, nullptr);
          if (property.text_default == "true") property.number_default = 1;
        }
        double minimum = 0;
        double maximum = 0;
        if (decl.range_text != nullptr &&
            std::sscanf(decl.range_text, "%lf %lf", &minimum, &maximum) == 2) {
          property.minimum = minimum;
          property.maximum = maximum;
          property.has_range = true;
        }
        model.properties.push_back(property);
      }
      out.push_back(model);
    }
    return out;
  }();
  return models;
}

void SetProperty(GObject*, guint, const GValue*, GParamSpec*) {}
void GetProperty(GObject*, guint, GValue*, GParamSpec*) {}

GParamSpec* MakeSpec(const PropertyModel& p) {
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  const char* name = p.name.c_str();
  const char* blurb = p.blurb.c_str();
  switch (p.type) {
    case VariableType::kBoolean:
      return g_param_spec_boolean(name, name, blurb, p.number_default != 0, flags);
    case VariableType::kInteger:
      return g_param_spec_int(name, name, blurb,
                              p.has_range ? static_cast<int>(p.minimum) : INT_MIN,
                              p.has_range ? static_cast<int>(p.maximum) : INT_MAX,
                              static_cast<int>(p.number_default), flags);
    case VariableType::kScalar:
      return g_param_spec_float(name, name, blurb, p.has_range ? p.minimum : -FLT_MAX,
                                p.has_range ? p.maximum : FLT_MAX, p.number_default, flags);
    case VariableType::kString:
    case VariableType::kResourceName:
      return g_param_spec_string(name, name, blurb, p.text_default.c_str(), flags);
    case VariableType::kScalarArray:
      return g_param_spec_boxed(name, name, blurb, G_TYPE_ARRAY, flags);
    default:
      return g_param_spec_boxed(name, name, blurb, G_TYPE_PTR_ARRAY, flags);
  }
}

void ClassInit(gpointer klass, gpointer data) {
  const ClassModel& model = *static_cast<const ClassModel*>(data);
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->set_property = SetProperty;
  object_class->get_property = GetProperty;
  guint id = 1;
  for (const PropertyModel& property : model.properties) {
    g_object_class_install_property(object_class, id++, MakeSpec(property));
  }
}

void GObjectClasses(benchmark::State& state) {
  const std::vector<ClassModel>& models = Models();
  static unsigned serial = 0;
  char type_name[96];
  for (auto _ : state) {
    ++serial;
    for (const ClassModel& model : models) {
      GTypeInfo info{};
      info.class_size = sizeof(GObjectClass);
      info.class_init = ClassInit;
      info.class_data = &model;
      info.instance_size = sizeof(GObject);
      std::snprintf(type_name, sizeof(type_name), "%s_%u", model.name.c_str(), serial);
      const GType type = g_type_register_static(G_TYPE_OBJECT, type_name, &info, GTypeFlags{});
      benchmark::DoNotOptimize(g_type_class_ref(type));
    }
  }
}
BENCHMARK(GObjectClasses)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
