#pragma once
// The physics library's parallel loops run as engine jobs through one process-wide task
// scheduler (jobs/internal/my_task_scheduler.h). The world hands it to the library when the
// first physics world is made.

namespace tsr {

// Gives the library the engine's task scheduler; later calls change nothing.
void InstallPhysicsTaskScheduler();

}  // namespace tsr
