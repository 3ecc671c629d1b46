/*
 * Drives a stack of conditional levels through nested pushes, else switches and pops, and matches
 * directive texts at the start of a bounded range. The stack's steps build on each other, so
 * moving one changes what the later checks see.
 */
#include "formats/lexer/c_preprocessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsr {
namespace {

TEST(CConditionStackTest, ElseSwitchesOnlyUnderAnActiveLevel) {
  CConditionStack conditions;
  EXPECT_EQ(conditions.Depth(), 0u);
  EXPECT_TRUE(conditions.Active());
  conditions.Push(false);  // #ifdef of an undefined name
  EXPECT_FALSE(conditions.Active());
  conditions.Push(true);  // nested: inactive although its own test holds
  EXPECT_FALSE(conditions.Active());
  conditions.Else();  // the enclosing level is inactive: stays off
  EXPECT_FALSE(conditions.Active());
  conditions.EndIf();
  // The false level is now the innermost and nothing encloses it, so this switch turns it on and
  // the next one turns it off again.
  conditions.Else();
  EXPECT_TRUE(conditions.Active());
  conditions.Else();
  EXPECT_FALSE(conditions.Active());
  conditions.EndIf();
  EXPECT_EQ(conditions.Depth(), 0u);
  EXPECT_TRUE(conditions.Active());
}

TEST(CConditionStackTest, DirectivesAreFoundOnlyWhole) {
  struct Case {
    const char* text;
    CDirective directive;
    uint32_t length;
  } const cases[] = {
      {"// x", CDirective::kLineComment, 2}, {"/* x", CDirective::kBlockComment, 2},
      {"#else", CDirective::kElse, 5},       {"#endif\n", CDirective::kEndif, 6},
      {"#ifdef A", CDirective::kIfdef, 6},   {"#ifndef A", CDirective::kIfndef, 7},
      {"#endi", CDirective::kNone, 0},       {"/", CDirective::kNone, 0},
      {"#elsewhere", CDirective::kElse, 5},  {"#include", CDirective::kNone, 0},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a call that leaves length unset fails even where 0 is expected.
    uint32_t length = 99;
    EXPECT_EQ(MatchDirective(c.text, c.text + std::strlen(c.text), &length), c.directive) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
}

}  // namespace
}  // namespace tsr
