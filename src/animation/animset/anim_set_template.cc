/*
 * Compiles a template definition into sorted groups and looks slots up in them. Build copies the
 * texts, sorts animations, columns and groups, and gives each group a base in one flat slot range.
 * FindAnimation packs sorted positions into a 32-bit reference, which FlatIndex turns into a slot
 * number. Since positions depend on the sorted order, a reference belongs to the build that made
 * it. RBF names are not copied but read from the definition, which source_ keeps alive.
 */
#include "animation/animset/anim_set_template.h"

#include <algorithm>
#include <cstring>

#include "animation/animset/anim_ref.h"
#include "animation/animset/anim_set_source_classes.h"
#include "animation/messages/anim_compile_messages.h"
#include "reflection/variables/typed_variable.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

// Equal pointers are equal; a null text comes first.
int CompareNames(const char* a, const char* b) {
  // This also covers two null names, so StrICmp below gets two real texts.
  if (a == b) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  return StrICmp(a, b);
}

bool NameLess(const char* a, const char* b) {
  return CompareNames(a, b) < 0;
}

const GenericArray<DynStringBase>* TextsOf(const BaseContainer& group, const char* variable) {
  const uint32_t index = FindTypedVariable(group, variable, VariableType::kStringArray);
  if (index == BaseClass::kNotFound) return nullptr;
  return group.GetArray<VariableType::kStringArray>(index);
}

}  // namespace

// A binary search that needs the names in CompareNames order. Among equal names it answers the one
// it meets first, not the lowest index: b in {b, b, c} gives 1.
int32_t FindSortedName(const char* const* names, uint32_t count, const char* key) {
  // An empty table must return here, as count - 1 would wrap around below.
  if (count == 0) return -1;
  if (CompareNames(key, names[count - 1]) > 0 || CompareNames(names[0], key) > 0) return -1;
  int32_t lo = 0;
  int32_t hi = static_cast<int32_t>(count) - 1;
  while (hi >= lo) {
    const int32_t mid = (lo + hi) / 2;
    if (CompareNames(names[mid], key) <= 0) {
      if (CompareNames(key, names[mid]) <= 0) return mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

// The groups store the returned pointer, so texts_ must not move its strings as it grows and may
// be cleared only together with groups_.
const char* AnimSetTemplate::Keep(const char* text) {
  texts_.emplace_back(text ? text : "");
  return texts_.back().c_str();
}

bool AnimSetTemplate::Build(const BaseContainer& source, AnimCompileMessages& context) {
  groups_.clear();
  texts_.clear();
  slot_count_ = 0;
  // The counted reference lets FindRbf read the definition after Build; the cast is there because
  // the RefPtr holds a non-const type.
  source_ = RefPtr<BaseContainer>(const_cast<BaseContainer*>(&source));
  const uint32_t groups_index = FindTypedVariable(source, "Groups", VariableType::kObjectArray);
  const GenericArray<RefPtr<SharedItem>>* groups =
      groups_index == BaseClass::kNotFound
          ? nullptr
          : source.GetArray<VariableType::kObjectArray>(groups_index);
  const uint32_t group_count = groups ? groups->Count() : 0;
  if (group_count > kAnimSetMaxGroups) {
    context.ErrorF("Too many animation groups (%u, at most %u)", group_count, kAnimSetMaxGroups);
    return false;
  }
  for (uint32_t g = 0; g < group_count; ++g) {
    const auto* group = ItemCast<BaseContainer>((*groups)[g].Get());
    if (group == nullptr) continue;
    AnimSetGroup entry;
    const uint32_t name_index = FindTypedVariable(*group, "Name", VariableType::kString);
    entry.name = Keep(name_index == BaseClass::kNotFound ? "" : group->GetString(name_index));
    if (const auto* animations = TextsOf(*group, "Animations")) {
      for (const DynStringBase& text : *animations) entry.animations.push_back(Keep(text.c_str()));
    }
    if (const auto* columns = TextsOf(*group, "Columns")) {
      for (const DynStringBase& text : *columns) entry.columns.push_back(Keep(text.c_str()));
    }
    if (entry.columns.size() > kAnimSetMaxColumns ||
        entry.animations.size() > kAnimSetMaxAnimations) {
      context.ErrorF("Animation group %s has %zu columns and %zu animations (at most %u and %u)",
                     entry.name, entry.columns.size(), entry.animations.size(), kAnimSetMaxColumns,
                     kAnimSetMaxAnimations);
      return false;
    }
    // FindSortedName depends on this order. Repeated names are kept, and each takes up slots.
    std::stable_sort(entry.animations.begin(), entry.animations.end(), NameLess);
    std::stable_sort(entry.columns.begin(), entry.columns.end(), NameLess);
    entry.animationCount = static_cast<uint32_t>(entry.animations.size());
    entry.columnCount = static_cast<uint32_t>(entry.columns.size());
    groups_.push_back(std::move(entry));
  }
  std::stable_sort(
      groups_.begin(), groups_.end(),
      [](const AnimSetGroup& a, const AnimSetGroup& b) { return NameLess(a.name, b.name); });
  uint64_t base = 0;
  for (AnimSetGroup& group : groups_) {
    // Groups of 3 animations by 2 columns and 4 by 1 get bases 0 and 6, with 10 slots in all. The
    // running sum passed the limit check in the previous round, so it fits in 32 bits.
    group.base = static_cast<uint32_t>(base);
    base += static_cast<uint64_t>(group.animationCount) * group.columnCount;
    if (base > kAnimSetMaxSlots) {
      context.ErrorF("Anim set has more than %u animation slots", kAnimSetMaxSlots);
      // slot_count_ is still 0 here; with the groups dropped too, no slot can be found.
      groups_.clear();
      return false;
    }
  }
  slot_count_ = static_cast<uint32_t>(base);
  return true;
}

int32_t AnimSetTemplate::FindGroup(const char* name) const {
  std::vector<const char*> names;
  names.reserve(groups_.size());
  for (const AnimSetGroup& group : groups_) names.push_back(group.name);
  return FindSortedName(names.data(), static_cast<uint32_t>(names.size()), name);
}

int32_t AnimSetTemplate::FindColumn(int32_t group, const char* name) const {
  // `group` must be a valid index, so a -1 from FindGroup has to be handled before this call.
  const AnimSetGroup& entry = groups_[group];
  return FindSortedName(entry.columns.data(), entry.columnCount, name);
}

int32_t AnimSetTemplate::FindAnimation(const char* group_name, const char* column_name,
                                       const char* animation_name) const {
  const int32_t g = FindGroup(group_name);
  if (g < 0) return -1;
  const AnimSetGroup& group = groups_[g];
  // Without columns a group has no slots, even for a lookup that leaves the column open.
  if (group.columnCount == 0) return -1;
  const int32_t a = FindSortedName(group.animations.data(), group.animationCount, animation_name);
  if (a < 0) return -1;
  // The group goes into bits 24 to 31, the column starts at bit 16 and the animation takes the low
  // 16 bits. Group 1, column 2 and animation 3 give 0x01020003 plus kAnimRefColumnGiven. A null
  // column leaves out both the column and that flag.
  const uint32_t group_bits = static_cast<uint32_t>(g) << 24;
  if (column_name == nullptr) return static_cast<int32_t>(group_bits | static_cast<uint32_t>(a));
  const int32_t c = FindSortedName(group.columns.data(), group.columnCount, column_name);
  if (c < 0) return -1;
  return static_cast<int32_t>(group_bits | kAnimRefColumnGiven | static_cast<uint32_t>(c) << 16 |
                              static_cast<uint32_t>(a));
}

int32_t AnimSetTemplate::FindAnimationByPath(const char* text) const {
  AnimRefParts parts;
  // Success means the text is not null and has a dot, which the nested strchr below needs. The
  // parts alone cannot tell walk.run from walk..run, as both have an empty column.
  if (!SplitAnimRef(text, parts)) return -1;
  // One dot names no column; two dots in a row name the empty one.
  const bool has_column = std::strchr(std::strchr(text, '.') + 1, '.') != nullptr;
  return FindAnimation(parts.group.c_str(), has_column ? parts.column.c_str() : nullptr,
                       parts.animation.c_str());
}

int32_t AnimSetTemplate::FindRbf(const char* name) const {
  if (!source_) return -1;
  const uint32_t index = FindTypedVariable(*source_, "Rbf", VariableType::kStringArray);
  if (index == BaseClass::kNotFound) return -1;
  const GenericArray<DynStringBase>* names = source_->GetArray<VariableType::kStringArray>(index);
  if (names == nullptr) return -1;
  const char* key = name ? name : "";
  // Unlike the group lookups, this matches exact case in source order, so the index is the
  // position in the definition and the first of equal names wins.
  for (uint32_t i = 0; i < names->Count(); ++i) {
    if (std::strcmp((*names)[i].c_str(), key) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

int64_t AnimSetTemplate::FlatIndex(int32_t reference) const {
  // Group indices of 128 and up set the sign bit: only -1 means none.
  if (reference == -1) return -1;
  const uint32_t bits = static_cast<uint32_t>(reference);
  const uint32_t g = bits >> 24;
  // The mask leaves out bit 23, and a reference packed without a column reads as column 0.
  const uint32_t c = (bits >> 16) & 0x7f;
  const uint32_t a = bits & 0xffff;
  if (g >= groups_.size()) return -1;
  const AnimSetGroup& group = groups_[g];
  if (c >= group.columnCount || a >= group.animationCount) return -1;
  // A group's slots run through all animations of one column before the next: with base 20 and 10
  // animations, column 2 and animation 3 give 2 * 10 + 20 + 3 = 43.
  return static_cast<int64_t>(c) * group.animationCount + group.base + a;
}

}  // namespace tsr
