#pragma once
// AnimSetTemplate: an anim-set template compiled for lookups. Groups are sorted by name, and
// within a group the animation and column names too (ASCII case-insensitively), so names are
// found by halving. A group owns animation count x column count slots of an instance's flat
// table from its base on, column-major: slot (c, a) is base + c x animation count + a.
//
// A packed source reference names one slot: bits 0-15 the animation, 16-22 the column, bit 23
// set when the column is given, 24-31 the group; -1 is none.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"

namespace tsr {

class AnimCompileMessages;

// What packed references and the flat table can address.
inline constexpr uint32_t kAnimSetMaxGroups = 256;
inline constexpr uint32_t kAnimSetMaxColumns = 128;
inline constexpr uint32_t kAnimSetMaxAnimations = 65536;
// Slots of all groups together: a file must not make an instance allocate without bound.
inline constexpr uint32_t kAnimSetMaxSlots = 1u << 20;

inline constexpr int32_t kAnimRefColumnGiven = 0x800000;

// Halving search of `key` in texts sorted by StrICmp (a null text first); any one of equal
// names may be found. -1 when absent.
int32_t FindSortedName(const char* const* names, uint32_t count, const char* key);

struct AnimSetGroup {
  const char* name = "";
  std::vector<const char*> animations;
  std::vector<const char*> columns;
  uint32_t animationCount = 0;
  uint32_t columnCount = 0;
  uint32_t base = 0;
};

class AnimSetTemplate {
 public:
  // Compiles a template source; false, with a compile error in `context`, when it has more
  // groups, columns, animations or slots than references can address.
  bool Build(const BaseContainer& source, AnimCompileMessages& context);

  int32_t FindGroup(const char* name) const;
  // `group` must be a valid group index.
  int32_t FindColumn(int32_t group, const char* name) const;
  // Packed reference, or -1; without a column the column bits stay clear.
  int32_t FindAnimation(const char* group, const char* column, const char* animation) const;
  // "group.animation" or "group.column.animation"; -1 when it names no slot or does not split.
  int32_t FindAnimationByPath(const char* text) const;
  // Index in the source's Rbf list by exact comparison; -1 when absent.
  int32_t FindRbf(const char* name) const;

  const std::vector<AnimSetGroup>& GetGroups() const { return groups_; }
  int32_t GetGroupCount() const { return static_cast<int32_t>(groups_.size()); }
  // Slots of all groups: the size of an instance's flat table.
  uint32_t GetSlotCount() const { return slot_count_; }
  // The flat index of a packed reference with its column; -1 outside this template.
  int64_t FlatIndex(int32_t reference) const;

 private:
  const char* Keep(const char* text);

  std::vector<AnimSetGroup> groups_;
  std::deque<std::string> texts_;  // pointers into it stay valid as it grows
  uint32_t slot_count_ = 0;
  RefPtr<BaseContainer> source_;
};

}  // namespace tsr
