#pragma once
// The C-like preprocessor's conditions: the stack of #ifdef/#ifndef levels of one tokenize
// call, and the directives that are found by their bytes while a condition is open.

#include <cstdint>

#include "system/containers/generic_array.h"

namespace tsr {

// The condition levels; the outer level (depth 0) is always active.
class CConditionStack {
 public:
  CConditionStack() { levels_.Push(1); }

  uint32_t Depth() const { return levels_.Count() - 1; }
  bool Active() const { return levels_[levels_.Count() - 1] != 0; }
  // Opens a level that is active when the enclosing one is and `holds`.
  void Push(bool holds) { levels_.Push(Active() && holds); }
  // #else at depth 1 or more: the level switches, but only when the enclosing one is active.
  void Else() {
    const uint32_t depth = Depth();
    levels_[depth] = levels_[depth - 1] && !levels_[depth];
  }
  // #endif at depth 1 or more.
  void EndIf() { levels_.PopBack(); }

 private:
  GenericArray<uint8_t> levels_;
};

enum class CDirective { kNone, kLineComment, kBlockComment, kElse, kEndif, kIfdef, kIfndef };

// The directive or comment opener whose whole text starts at `p` ("//", "/*", "#else",
// "#endif", "#ifdef", "#ifndef"), or kNone; `length` gets its length.
CDirective MatchDirective(const char* p, const char* end, uint32_t* length);

}  // namespace tsr
