#pragma once
// Which thread is the main one: the thread that ran static initialisation.

namespace tsr {

bool IsMainThread();

}  // namespace tsr
