#pragma once
// Dotted animation references: "group.column.animation", or "group.animation" when the column is
// chosen at run time. Splitting them, and rewriting them when a group, column or animation of a
// template is renamed.

#include <cstdint>
#include <string>

#include "system/resources/resource_name.h"

namespace tsr {

// A part of a reference holds at most this many characters.
inline constexpr uint32_t kAnimRefPartCapacity = 128;

struct AnimRefParts {
  std::string group;
  std::string column;
  std::string animation;
};

// False, leaving `out` as it was, for a text without a '.' or with a part longer than
// kAnimRefPartCapacity. With one dot the column is empty; after a second dot the rest (further
// dots included) is the animation.
bool SplitAnimRef(const char* text, AnimRefParts& out);

// Each compares parts byte-wise (a null argument matches nothing) and, on a match, replaces the
// reference with the rewritten text and answers true.
bool RenameAnimRefGroup(ResourceName& reference, const char* old_group, const char* new_group);
bool RenameAnimRefColumn(ResourceName& reference, const char* group, const char* old_column,
                         const char* new_column);
bool RenameAnimRefAnimation(ResourceName& reference, const char* group, const char* old_animation,
                            const char* new_animation);

}  // namespace tsr
