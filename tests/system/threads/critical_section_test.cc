/*
 * Probes ownership from a second thread, since the owner may re-enter and its own TryEnter would
 * prove nothing. The main-thread check is likewise asked from both sides.
 */
#include "system/threads/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

#include "system/threads/main_thread.h"

namespace tsr {
namespace {

bool OtherThreadCanEnter(CriticalSection& section) {
  bool entered = false;
  std::thread([&] {
    entered = section.TryEnter();
    if (entered) section.Leave();
  }).join();
  return entered;
}

TEST(CriticalSectionTest, OwnerReentersOthersWait) {
  CriticalSection section;
  {
    CriticalSectionGuard outer(section);
    CriticalSectionGuard inner(section);
    EXPECT_FALSE(OtherThreadCanEnter(section));
    // Two guards entered the section, so this gives up one level and the outer guard still keeps
    // others out.
    inner.Leave();
    inner.Leave();  // a second Leave has nothing to give up
    EXPECT_FALSE(OtherThreadCanEnter(section));
  }
  EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(MainThreadTest, OnlyTheThreadThatRanStaticInitialisation) {
  EXPECT_TRUE(IsMainThread());
  bool other = true;
  std::thread([&] { other = IsMainThread(); }).join();
  EXPECT_FALSE(other);
}

}  // namespace
}  // namespace tsr
