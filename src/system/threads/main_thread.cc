#include "system/threads/main_thread.h"

#include <thread>

namespace tsr {
namespace {

// Taken before ordinary static initialisers run, so that code they call
// already sees the main thread.
[[gnu::init_priority(101)]] const std::thread::id g_main_thread_id = std::this_thread::get_id();

}  // namespace

bool IsMainThread() {
  return std::this_thread::get_id() == g_main_thread_id;
}

}  // namespace tsr
