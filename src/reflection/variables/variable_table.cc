/*
 * Turns table rows into registered variable declarations: each row's texts are chosen or printed,
 * a local VariableDecl is built with its kind of options, and the descriptor registers it. The
 * declarer remembers the open category group between rows, while the current category itself is
 * shared state in VariableCategories. Closing the group therefore matters to whatever is declared
 * next.
 */
#include "reflection/variables/variable_table.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

#include "reflection/classes/class_registry.h"
#include "reflection/values/value_text.h"
#include "reflection/variables/variable_type_traits.h"
#include "system/containers/string_hash_map.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// Values written as decimal numbers show three decimals in the editor.
uint8_t DecimalsOf(VariableType type) {
  // Arrays follow their element: kVector3 and kVector3Array give 3. kMatrix has 16 floats but no
  // value text and gives 0, as does kInteger, which has no floats.
  return ElementRules(type).value_text && FloatCount(type) > 0 ? 3 : 0;
}

const char* DefaultTextOf(const VariableRow& row) {
  // The optional separates a printed 0 from no printed default. An integer default wins over a
  // float one, and either wins over default_text.
  if (row.printed_default) {
    const char* text = nullptr;
    IntToString(&text, *row.printed_default);
    return text;
  }
  if (row.printed_float_default) {
    // A sign, 309 digits, the point, six decimals and the terminator need 318 bytes.
    char buffer[352];  // the largest double in "%f" has 309 digits before the point
    std::snprintf(buffer, sizeof(buffer), "%f", *row.printed_float_default);
    // The declaration stores the pointer, so the text must outlive this stack buffer.
    return KeepDeclarationText(buffer);
  }
  return row.default_text;
}

const char* RangeTextOf(const VariableRow& row) {
  if (!row.printed_range) return row.range_text;
  const char* text = nullptr;
  FormatRangeText(&text, row.printed_range->minimum, row.printed_range->maximum,
                  row.printed_range->step);
  return text;
}

BaseClass* ResolveObjectClass(ClassRegistry* registry, const char* name,
                              ObjectClassFinder engine_find_class) {
  BaseClass* found = registry != nullptr ? registry->FindBaseClass(name) : nullptr;
  if (found == nullptr && engine_find_class != nullptr) found = engine_find_class(nullptr, name);
  return found;
}

}  // namespace

// There is no name pool: the texts are kept here, once each, for the rest of the program.
const char* KeepDeclarationText(const char* text) {
  // Neither object is ever deleted, so kept texts stay valid even while static destructors run at
  // exit.
  static std::mutex* const lock = new std::mutex;
  static auto* const texts = new std::unordered_set<std::string>;
  std::lock_guard<std::mutex> guard(*lock);
  // A repeated text finds the stored element and gives the same pointer. Set elements do not move
  // on a rehash, so earlier pointers survive growth. The text must not be null.
  return InternName(texts->emplace(text).first->c_str());
}

VariableRowDeclarer::VariableRowDeclarer(BaseClass& descriptor, ClassRegistry* registry,
                                         ObjectClassFinder engine_find_class)
    : descriptor_(descriptor), registry_(registry), engine_find_class_(engine_find_class) {
  VariableCategories::SetCurrentCategory(-1);
}

uint32_t VariableRowDeclarer::Declare(const VariableRow& row) {
  // For categories "A", "A", null, "B", the first row opens A, the second changes nothing, the
  // third resets to none and the fourth opens B.
  if (!TextKeysEqual(row.category, group_)) {
    if (group_ != nullptr) VariableCategories::SetCurrentCategory(-1);
    if (row.category != nullptr) descriptor_.SetCategory(row.category, row.category_sort_order);
    // Keeps the pointer, not a copy, so the category text must last until the next row is
    // compared.
    group_ = row.category;
  }
  VariableDecl decl;
  // Graph options win over the others, and text options count only without integer options. A row
  // with no options takes the last branch with a null list.
  if (row.graph_options != nullptr) {
    ConstructGraphEnum(decl, row.type, row.name, DecimalsOf(row.type), DefaultTextOf(row),
                       row.editor_kind, RangeTextOf(row), row.description, row.graph_options, 0);
  } else if (row.options == nullptr && row.text_options != nullptr) {
    decl.ConstructTextEnum(row.type, row.name, DecimalsOf(row.type), DefaultTextOf(row),
                           row.editor_kind, RangeTextOf(row), row.description, row.text_options, 0);
  } else {
    decl.ConstructIntEnum(row.type, row.name, DecimalsOf(row.type), DefaultTextOf(row),
                          row.editor_kind, RangeTextOf(row), row.description, row.options, 0);
  }
  const uint32_t index = descriptor_.RegisterVariable(decl);
  if (row.index != nullptr) *row.index = index;
  // The builders leave object_class null, so the class is set on the registered declaration. A
  // name that nobody resolves stores null.
  if (row.object_class != nullptr) {
    descriptor_.GetVariable(index).object_class =
        ResolveObjectClass(registry_, row.object_class, engine_find_class_);
  }
  return index;
}

void VariableRowDeclarer::Finish() {
  // The destructor calls this again after an explicit Finish; the cleared group makes the second
  // call leave the current category alone.
  if (group_ != nullptr) VariableCategories::SetCurrentCategory(-1);
  group_ = nullptr;
}

void DeclareVariableRows(BaseClass& descriptor, ClassRegistry* registry, const VariableRow* rows,
                         size_t count, ObjectClassFinder engine_find_class) {
  // Its destructor closes the last group when the function returns.
  VariableRowDeclarer declarer(descriptor, registry, engine_find_class);
  for (size_t i = 0; i < count; ++i) declarer.Declare(rows[i]);
}

VariableDecl& ConstructGraphEnum(VariableDecl& decl, VariableType type, const char* name,
                                 uint8_t decimals, const char* default_text,
                                 const char* editor_kind, const char* range_text,
                                 const char* description, const ParmEnumGraphData* options,
                                 uint8_t flags) {
  // Passes no list because ConstructTextEnum would step by the size of ParmEnum; the loop below
  // steps by whole ParmEnumGraphData records.
  decl.ConstructTextEnum(type, name, decimals, default_text, editor_kind, range_text, description,
                         nullptr, flags);
  if (options == nullptr) return decl;
  for (const ParmEnumGraphData* option = options; option->name != nullptr && *option->name != 0;
       ++option) {
    decl.options.Push(option);
  }
  return decl;
}

}  // namespace tsr
