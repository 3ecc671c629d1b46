#pragma once
// A thread whose work is one function, for work that needs no thread class of its own.

#include <functional>
#include <utility>

#include "system/threads/thread.h"

namespace tsr {

class FunctionThread : public CThread {
 public:
  explicit FunctionThread(std::function<void()> work) : work_(std::move(work)) {}
  // The work may use what the owner's frame holds: it ends before the thread object does.
  ~FunctionThread() override { Join(); }
  void Run() override { work_(); }

 private:
  std::function<void()> work_;
};

}  // namespace tsr
