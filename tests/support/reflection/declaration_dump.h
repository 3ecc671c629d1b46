#pragma once
// A module's descriptors as its module walk makes them, and a text dump of
// descriptors with every field of every declaration, compared with fixtures
// under tests/data/. Fixture lines starting with "#" are
// comments; blank lines are ignored.
//
// A class line: "class <name>: <descriptor class> order <n> depth <n>
// abstract <0|1> naming <n> editor-flag <n> categories <name=order, ...|none>".
// A declaration line: "  <index> <name> | <type> | decimals <n> | category
// <name|none> | default <text> value <parsed value> | editor <text> | range
// <text> | description <text> | flags <n> | tag <n> | object <class|none> |
// options <name=value, ...|none>", texts quoted, absent texts as none.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "reflection/values/value_text.h"
#include "reflection/variables/variable_decl.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "system/core/base_item.h"
#include "system/strings/dyn_string.h"

namespace tsr::test {

// Every descriptor of one module group, made from the registrator list in
// list order, added to one registry and then filled with RegisterVariables.
class ModuleWalk {
 public:
  explicit ModuleWalk(const char* module_class_name) : ModuleWalk({module_class_name}) {}
  // Several groups in one registry, for sources whose objects are of another group's classes.
  explicit ModuleWalk(std::initializer_list<const char*> module_class_names) {
    auto in_walk = [&](uint64_t key) {
      for (const char* name : module_class_names) {
        if (key == ClassHash(name)) return true;
      }
      return false;
    };
    for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
      if (!in_walk(r->GetGroupKey())) continue;
      descriptors_.emplace_back(r->CreateClass());
      orders_.push_back(r->GetOrder());
      registry_.AddClass(descriptors_.back().get());
    }
    for (const std::unique_ptr<BaseClass>& descriptor : descriptors_) {
      descriptor->RegisterVariables(&registry_, nullptr);
    }
  }

  ClassRegistry& registry() { return registry_; }
  const std::vector<std::unique_ptr<BaseClass>>& descriptors() const { return descriptors_; }
  // The registrator order of the descriptor named `name`; 0 when absent.
  uint32_t OrderOf(const char* name) const {
    for (size_t i = 0; i < descriptors_.size(); ++i) {
      if (std::string(descriptors_[i]->GetName()) == name) return orders_[i];
    }
    return 0;
  }

 private:
  ClassRegistry registry_;
  std::vector<std::unique_ptr<BaseClass>> descriptors_;
  std::vector<uint32_t> orders_;
};

inline std::string QuotedOrNone(const char* text) {
  return text ? "\"" + std::string(text) + "\"" : "none";
}

inline std::string TypeName(VariableType type) {
  static const char* const kNames[] = {
      "null", "float",   "vector2", "vector3", "vector4", "matrix", "matrix34", "colour",
      "int",  "texture", "bool",    "string",  "pointer", "flags",  "object",   "resource name"};
  const uint32_t element = TypeCode(ElementType(type));
  const std::string name = element < std::size(kNames) ? kNames[element] : "?";
  return IsArrayType(type) ? "array of " + name : name;
}

inline std::string DefaultValueText(const VariableDecl& decl) {
  if (decl.default_value == nullptr) return "none";
  DynStringBase text;
  if (IsArrayType(decl.type)) {
    if (!ArrayValueToText(decl.default_value, decl, text)) return "{-}";
    return "{" + std::string(text.data() ? text.data() : "") + "}";
  }
  if (!ValueToText(decl.default_value, decl, text, /*no_options=*/true)) return "-";
  return "[" + std::string(text.data() ? text.data() : "") + "]";
}

inline std::string OptionsText(const VariableDecl& decl) {
  if (decl.options.IsEmpty()) return "none";
  std::string text;
  for (const ParmEnum* option : decl.options) {
    if (!text.empty()) text += ", ";
    text += option->name;
    if (const ParmEnumInteger* integer = option->AsInteger()) {
      text += "=" + std::to_string(integer->value);
    }
  }
  return text;
}

inline std::string DumpDeclaration(const BaseClass& descriptor, const VariableDecl& decl) {
  const std::string category = decl.category == kNoCategory
                                   ? "none"
                                   : QuotedOrNone(descriptor.GetCategories()[decl.category].name);
  return "  " + std::to_string(decl.index) + " " + (decl.name ? decl.name : "(null)") + " | " +
         TypeName(decl.type) + " | decimals " + std::to_string(decl.decimals) + " | category " +
         category + " | default " + QuotedOrNone(decl.default_text) + " value " +
         DefaultValueText(decl) + " | editor " + QuotedOrNone(decl.editor_kind) + " | range " +
         QuotedOrNone(decl.range_text) + " | description " + QuotedOrNone(decl.description) +
         " | flags " + std::to_string(decl.flags) + " | tag " + std::to_string(decl.tag) +
         " | object " + (decl.object_class ? decl.object_class->GetName() : "none") +
         " | options " + OptionsText(decl) + "\n";
}

inline std::string DumpDescriptor(const BaseClass& descriptor, uint32_t order) {
  std::string categories;
  for (const VariableCategory& category : descriptor.GetCategories()) {
    if (!categories.empty()) categories += ", ";
    categories += QuotedOrNone(category.name) + "=" + std::to_string(category.sort_order);
  }
  std::string text = "class " + std::string(descriptor.GetName()) + ": " +
                     std::string(descriptor.GetClassName()) + " order " + std::to_string(order) +
                     " depth " + std::to_string(descriptor.GetDepth()) + " abstract " +
                     std::to_string(descriptor.IsAbstract() ? 1 : 0) + " naming " +
                     std::to_string(descriptor.GetNamingKind()) + " editor-flag " +
                     std::to_string(descriptor.GetEditorInfo()->flags[2]) + " categories " +
                     (categories.empty() ? "none" : categories) + "\n";
  for (const VariableDecl& decl : descriptor.GetVariables()) {
    text += DumpDeclaration(descriptor, decl);
  }
  return text;
}

// The dump of the named descriptors of the walk, in the order given.
inline std::string DumpClasses(ModuleWalk& walk, const std::vector<const char*>& names) {
  std::string text;
  for (const char* name : names) {
    const BaseClass* descriptor = walk.registry().FindByName(name);
    text += descriptor ? DumpDescriptor(*descriptor, walk.OrderOf(name))
                       : "missing " + std::string(name) + "\n";
  }
  return text;
}

// A fixture under tests/data without its comment and blank lines.
inline std::string ReadFixture(const std::string& relative_path) {
  const std::string raw = ReadFile(test::TestDataDir() + "/" + relative_path);
  std::string text;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\n', start);
    if (end == std::string::npos) end = raw.size();
    const std::string line = raw.substr(start, end - start);
    if (!line.empty() && line[0] != '#') text += line + "\n";
    start = end + 1;
  }
  return text;
}

// The texts of options that carry one, one line each after their class's
// dump: "    option <variable>.<option> \"<text>\"".
inline std::string OptionTextsText(const BaseClass& descriptor) {
  std::string text;
  for (const VariableDecl& decl : descriptor.GetVariables()) {
    for (const ParmEnum* option : decl.options) {
      if (option->description == nullptr) continue;
      text += "    option " + std::string(decl.name) + "." + option->name + " " +
              QuotedOrNone(option->description) + "\n";
    }
  }
  return text;
}

// DumpClasses with each class followed by its option texts.
inline std::string DumpClassesWithOptionTexts(ModuleWalk& walk,
                                              const std::vector<const char*>& names) {
  std::string text;
  for (const char* name : names) {
    const BaseClass* descriptor = walk.registry().FindByName(name);
    text += descriptor
                ? DumpDescriptor(*descriptor, walk.OrderOf(name)) + OptionTextsText(*descriptor)
                : "missing " + std::string(name) + "\n";
  }
  return text;
}

}  // namespace tsr::test
