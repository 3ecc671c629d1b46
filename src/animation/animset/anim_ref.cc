/*
 * Splits dotted references and rebuilds them with one part replaced. The rename functions share
 * one path: the name's text is split, its parts are compared with the old names, and only on a
 * match is a new text joined and stored. On a mismatch the reference stays as it was and the
 * answer is false.
 */
#include "animation/animset/anim_ref.h"

#include <cstring>

namespace tsr {
namespace {

// The null test comes first because comparing a std::string with a null pointer is undefined.
bool Matches(const std::string& part, const char* text) {
  return text != nullptr && part == text;
}

// The parts of a reference value; a name without a dot (or one that does not split) gives
// three empty parts.
AnimRefParts PartsOf(const ResourceName& reference) {
  AnimRefParts parts;
  SplitAnimRef(ResourceName::GetPath(reference).c_str(), parts);
  return parts;
}

void Replace(ResourceName& reference, const AnimRefParts& parts) {
  std::string text;
  // An empty column is left out with its dot, so a two-part reference stays two-part: renaming
  // group walk to move turns walk.run into move.run.
  if (!parts.group.empty()) {
    text = parts.group + ".";
    if (!parts.column.empty()) text += parts.column + ".";
  }
  text += parts.animation;
  ResourceName renamed;
  ResourceNameFromTextUnregistered(renamed, text.c_str());
  reference = renamed;
}

}  // namespace

bool SplitAnimRef(const char* text, AnimRefParts& out) {
  if (text == nullptr) return false;
  const char* first_dot = std::strchr(text, '.');
  if (first_dot == nullptr) return false;
  const char* rest = first_dot + 1;
  const char* second_dot = std::strchr(rest, '.');
  const size_t group_length = static_cast<size_t>(first_dot - text);
  const size_t column_length = second_dot ? static_cast<size_t>(second_dot - rest) : 0;
  // walk.fast.run.left gives walk, fast and run.left; walk.run has column length 0 and its
  // animation starts after the only dot.
  const char* animation = second_dot ? second_dot + 1 : rest;
  const size_t animation_length = std::strlen(animation);
  // All lengths are checked before the first assignment, which keeps `out` unchanged on failure. A
  // part of exactly kAnimRefPartCapacity characters passes.
  if (group_length > kAnimRefPartCapacity || column_length > kAnimRefPartCapacity ||
      animation_length > kAnimRefPartCapacity) {
    return false;
  }
  out.group.assign(text, group_length);
  out.column.assign(rest, column_length);
  out.animation.assign(animation, animation_length);
  return true;
}

bool RenameAnimRefGroup(ResourceName& reference, const char* old_group, const char* new_group) {
  AnimRefParts parts = PartsOf(reference);
  if (!Matches(parts.group, old_group)) return false;
  parts.group = new_group ? new_group : "";
  Replace(reference, parts);
  return true;
}

bool RenameAnimRefColumn(ResourceName& reference, const char* group, const char* old_column,
                         const char* new_column) {
  AnimRefParts parts = PartsOf(reference);
  if (!Matches(parts.group, group) || !Matches(parts.column, old_column)) return false;
  parts.column = new_column ? new_column : "";
  Replace(reference, parts);
  return true;
}

bool RenameAnimRefAnimation(ResourceName& reference, const char* group, const char* old_animation,
                            const char* new_animation) {
  AnimRefParts parts = PartsOf(reference);
  if (!Matches(parts.group, group) || !Matches(parts.animation, old_animation)) return false;
  parts.animation = new_animation ? new_animation : "";
  Replace(reference, parts);
  return true;
}

}  // namespace tsr
