/*
 * Resolves function names to row indices in two tables: the math rows, whose map is built on first
 * use, and a fixed array of context rows filled by registration. A name maps to a list because
 * overloads share it. Lookups return pointers into these lists without copying, so a later
 * registration under the same name can invalidate a list obtained earlier.
 */
#include "animation/expr/anim_expr_functions.h"

#include <cstring>
#include <vector>

#include "animation/expr/anim_expr_math.h"
#include "system/containers/hash_map.h"

namespace tsr {

namespace {

struct NameTraits {
  static uint32_t Hash(StringView name) { return AnimExprFunctionNameHash(name); }
  static uint32_t Hash(const char* name) { return Hash(StringView(name)); }
  static bool Equal(const char* a, StringView b) {
    // The view carries a length, so a matching prefix is not enough: for key "clamp" and view
    // "cla" three characters agree, but a[3] is 'm' and the match fails.
    return std::strncmp(a, b.text, b.length) == 0 && a[b.length] == '\0';
  }
  static bool Equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
};

using NameMap = HashMap<const char*, std::vector<uint16_t>, NameTraits>;

void AddRow(NameMap& map, const char* name, uint16_t row) {
  if (std::vector<uint16_t>* rows = map.Get(name)) {
    rows->push_back(row);
  } else {
    map.Insert(name, std::vector<uint16_t>{row});
  }
}

AnimExprRowList Lookup(const NameMap& map, StringView name) {
  const std::vector<uint16_t>* rows = map.Get(name);
  if (rows == nullptr) return {};
  return {rows->data(), static_cast<uint32_t>(rows->size())};
}

struct ContextTable {
  AnimExprFunctionRow rows[kAnimExprMaxContextRows];
  uint32_t count = 0;
  NameMap names;
};

ContextTable& Context() {
  static ContextTable table;
  return table;
}

const NameMap& MathNames() {
  static const NameMap map = [] {
    NameMap names;
    const AnimExprFunctionRow* rows = GetAnimExprMathRows();
    for (uint16_t i = 0; i < kAnimExprMathRowCount; ++i) AddRow(names, rows[i].name, i);
    return names;
  }();
  return map;
}

}  // namespace

uint32_t AnimExprFunctionNameHash(StringView name) {
  uint32_t hash = 0x6BA76141u;
  for (uint32_t i = 0; i < name.length; ++i) {
    // The cast keeps characters above 127 from sign-extending into the upper bits, so the hash
    // does not depend on whether char is signed.
    hash = (hash ^ static_cast<uint8_t>(name.text[i])) * 0x63CB3239u;
  }
  return hash;
}

bool RegisterAnimExprContextFunction(const AnimExprFunctionRow& row) {
  ContextTable& table = Context();
  if (table.count >= kAnimExprMaxContextRows || row.name == nullptr) return false;
  // The cap of 128 rows, checked above, keeps the index within 16 bits.
  const auto index = static_cast<uint16_t>(table.count++);
  table.rows[index] = row;
  AddRow(table.names, table.rows[index].name, index);
  return true;
}

const AnimExprFunctionRow* GetAnimExprContextRows() {
  return Context().rows;
}
uint32_t GetAnimExprContextRowCount() {
  return Context().count;
}

AnimExprRowList FindAnimExprMathRows(StringView name) {
  return Lookup(MathNames(), name);
}
AnimExprRowList FindAnimExprContextRows(StringView name) {
  return Lookup(Context().names, name);
}

}  // namespace tsr
