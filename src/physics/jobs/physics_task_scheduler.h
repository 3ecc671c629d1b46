#pragma once
// The physics library's parallel loops run as engine jobs through one process-wide task
// scheduler (jobs/internal/my_task_scheduler.h). InstallPhysicsHooks hands it to the library at
// start-up.

namespace tsr {

// Gives the library the engine's task scheduler; later calls change nothing.
void InstallPhysicsTaskScheduler();

}  // namespace tsr
