// Making the resource-import, entity data and script project descriptors:
// each registrator of those groups creates its descriptor, which joins a
// class registry and declares its variables, against GLib registering one
// GObject class per descriptor whose class_init installs the same variables
// as GParamSpecs (names, descriptions, ranges and defaults). GObject types
// cannot be unregistered, so each GLib round registers new type names.

#include <benchmark/benchmark.h>
#include <glib-object.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reflection/base_class.h"
#include "reflection/class_registrator.h"
#include "reflection/class_registry.h"
#include "reflection/variable_decl.h"
#include "system/core/base_item.h"

namespace {

bool IsDataClassGroup(uint64_t group_key) {
  return group_key == tsr::ClassHash("ResourceImportModule") ||
         group_key == tsr::ClassHash("EntityModule");
}

bool IsScriptProjectClass(const char* name) {
  return std::strcmp(name, "ScriptModulePathClass") == 0 ||
         std::strcmp(name, "ScriptConfigurationClass") == 0 ||
         std::strcmp(name, "ScriptProjectManagerSettings") == 0;
}

// The registrators of the measured descriptors, in list order.
const std::vector<const tsr::BaseClassRegistrator*>& Registrators() {
  static const std::vector<const tsr::BaseClassRegistrator*> found = [] {
    std::vector<const tsr::BaseClassRegistrator*> list;
    for (const tsr::BaseClassRegistrator* r = tsr::BaseClassRegistrator::GetFirst(); r;
         r = r->GetNext()) {
      if (IsDataClassGroup(r->GetGroupKey())) {
        list.push_back(r);
        continue;
      }
      if (r->GetGroupKey() != tsr::ClassHash("GameProject")) continue;
      std::unique_ptr<tsr::BaseClass> probe(r->CreateClass());
      if (probe && IsScriptProjectClass(probe->GetName())) list.push_back(r);
    }
    return list;
  }();
  return found;
}

void BM_DescriptorsFromRegistrators(benchmark::State& state) {
  const auto& registrators = Registrators();
  uint64_t variables = 0;
  for (auto _ : state) {
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<tsr::BaseClass>> descriptors;
    descriptors.reserve(registrators.size());
    for (const tsr::BaseClassRegistrator* r : registrators) {
      descriptors.emplace_back(r->CreateClass());
      registry.AddClass(descriptors.back().get());
    }
    for (const auto& descriptor : descriptors) descriptor->RegisterVariables(&registry, nullptr);
    variables = 0;
    for (const auto& descriptor : descriptors) variables += descriptor->GetVariableCount();
    benchmark::DoNotOptimize(variables);
  }
  state.counters["classes"] = static_cast<double>(registrators.size());
  state.counters["variables"] = static_cast<double>(variables);
}
BENCHMARK(BM_DescriptorsFromRegistrators);

// One GObject property per declaration, taken from the descriptors once.
struct PropertyRow {
  std::string name;
  std::string blurb;
  tsr::VariableType type = tsr::VariableType::kNull;
  double minimum = 0;
  double maximum = 0;
  double default_value = 0;
  std::string default_text;
};

struct ClassRows {
  std::string name;
  std::vector<PropertyRow> properties;
};

// GObject property names allow letters, digits and '-' only.
std::string PropertyName(const char* name) {
  std::string text;
  for (const char* c = name; *c; ++c) text += (*c == '_') ? '-' : *c;
  return text;
}

const std::vector<ClassRows>& GObjectRows() {
  static const std::vector<ClassRows> rows = [] {
    std::vector<ClassRows> classes;
    tsr::ClassRegistry registry;
    std::vector<std::unique_ptr<tsr::BaseClass>> descriptors;
    for (const tsr::BaseClassRegistrator* r : Registrators()) {
      descriptors.emplace_back(r->CreateClass());
      registry.AddClass(descriptors.back().get());
    }
    for (const auto& descriptor : descriptors) {
      descriptor->RegisterVariables(&registry, nullptr);
      ClassRows made{descriptor->GetName(), {}};
      for (const tsr::VariableDecl& decl : descriptor->GetVariables()) {
        PropertyRow row;
        row.name = PropertyName(decl.name);
        row.blurb = decl.description ? decl.description : "";
        row.type = decl.type;
        if (decl.range_text != nullptr) {
          std::sscanf(decl.range_text, "%lf %lf", &row.minimum, &row.maximum);
        } else {
          row.minimum = -1e9;
          row.maximum = 1e9;
        }
        if (decl.default_text != nullptr) {
          row.default_text = decl.default_text;
          row.default_value = std::atof(decl.default_text);
        }
        if (row.default_value < row.minimum) row.minimum = row.default_value;
        if (row.default_value > row.maximum) row.maximum = row.default_value;
        made.properties.push_back(row);
      }
      classes.push_back(made);
    }
    return classes;
  }();
  return rows;
}

GParamSpec* MakeParam(const PropertyRow& row) {
  const char* name = row.name.c_str();
  const char* blurb = row.blurb.c_str();
  const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
  switch (row.type) {
    case tsr::VariableType::kInteger:
      return g_param_spec_int(name, name, blurb, static_cast<int>(row.minimum),
                              static_cast<int>(row.maximum), static_cast<int>(row.default_value),
                              flags);
    case tsr::VariableType::kScalar:
      return g_param_spec_float(name, name, blurb, static_cast<float>(row.minimum),
                                static_cast<float>(row.maximum),
                                static_cast<float>(row.default_value), flags);
    case tsr::VariableType::kBoolean:
      return g_param_spec_boolean(name, name, blurb, row.default_value != 0, flags);
    case tsr::VariableType::kString:
    case tsr::VariableType::kResourceName:
      return g_param_spec_string(
          name, name, blurb, row.default_text.empty() ? nullptr : row.default_text.c_str(), flags);
    case tsr::VariableType::kStringArray:
    case tsr::VariableType::kResourceNameArray:
      return g_param_spec_boxed(name, name, blurb, G_TYPE_STRV, flags);
    default:  // vectors and object arrays
      return g_param_spec_pointer(name, name, blurb, flags);
  }
}

// GObject installs properties only on classes that can set and get them.
void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* param) {}
void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* param) {}

void ClassInit(gpointer klass, gpointer data) {
  auto* object_class = G_OBJECT_CLASS(klass);
  object_class->set_property = SetProperty;
  object_class->get_property = GetProperty;
  const auto* rows = static_cast<const ClassRows*>(data);
  guint id = 1;
  for (const PropertyRow& row : rows->properties) {
    g_object_class_install_property(object_class, id++, MakeParam(row));
  }
}

void BM_GObjectClassesWithParamSpecs(benchmark::State& state) {
  const std::vector<ClassRows>& classes = GObjectRows();
  // Type names must be new across the calibration runs of this function too.
  static uint64_t round = 0;
  char type_name[128];
  for (auto _ : state) {
    ++round;
    for (const ClassRows& rows : classes) {
      std::snprintf(type_name, sizeof(type_name), "TsrBench%llu%s",
                    static_cast<unsigned long long>(round), rows.name.c_str());
      GTypeInfo info = {};
      info.class_size = sizeof(GObjectClass);
      info.class_init = ClassInit;
      info.class_data = &rows;
      info.instance_size = sizeof(GObject);
      const GType type =
          g_type_register_static(G_TYPE_OBJECT, type_name, &info, static_cast<GTypeFlags>(0));
      gpointer klass = g_type_class_ref(type);
      benchmark::DoNotOptimize(klass);
    }
  }
  uint64_t properties = 0;
  for (const ClassRows& rows : classes) properties += rows.properties.size();
  state.counters["classes"] = static_cast<double>(classes.size());
  state.counters["variables"] = static_cast<double>(properties);
}
BENCHMARK(BM_GObjectClassesWithParamSpecs);

}  // namespace

BENCHMARK_MAIN();
