#pragma once
// Counts the global operator new calls of the calling thread. counted_new.cc replaces operator
// new and delete for this test program alone (in tests/support it would replace them in every
// suite), so that the tests of paths that must not allocate can show it:
//
//   EXPECT_EQ(test::NewCallsDuring([&] { instance.EvaluateIfDirty(); }), 0);

#include <cstdint>

namespace tsr::test {

int64_t NewCallsOnThisThread();

template <class Body>
int64_t NewCallsDuring(Body body) {
  const int64_t before = NewCallsOnThisThread();
  body();
  return NewCallsOnThisThread() - before;
}

}  // namespace tsr::test
