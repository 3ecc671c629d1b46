// libFuzzer target: any bytes as a compiled script module (see script_module_generator.h) run
// by the interpreter with the container and event natives, its parked threads resumed; then
// every global is released and no instance may be left. The generator's fuel bounds each run.
//
// Program shapes the VM is known to mishandle stay off unless TSR_FUZZ_SHAPES names them
// (comma separated): large_locals, unbounded_thread_calls, stop_in_nested_activation,
// new_into_weak, containers_in_destructors.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "script_fuzz_world.h"
#include "script_module_generator.h"
#include "system/log/log.h"

namespace tsr::fuzz {
namespace {

bool Named(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool starts = at == list || at[-1] == ',';
    const bool ends = at[length] == '\0' || at[length] == ',';
    if (starts && ends) return true;
  }
  return false;
}

GeneratorOptions OptionsFromEnvironment() {
  const char* shapes = std::getenv("TSR_FUZZ_SHAPES");
  GeneratorOptions options;
  options.large_locals = Named(shapes, "large_locals");
  options.unbounded_thread_calls = Named(shapes, "unbounded_thread_calls");
  options.stop_in_nested_activation = Named(shapes, "stop_in_nested_activation");
  options.new_into_weak = Named(shapes, "new_into_weak");
  options.containers_in_destructors = Named(shapes, "containers_in_destructors");
  return options;
}

const GeneratorOptions& Options() {
  static const GeneratorOptions options = OptionsFromEnvironment();
  return options;
}

}  // namespace
}  // namespace tsr::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  tsr::SetLogMinimumLevel(tsr::FATAL + 1);
  tsr::fuzz::Options();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tsr::fuzz;
  if (size > 4096) return -1;  // a module's worth: longer inputs add nothing the fuel lets run
  const GeneratorOptions& options = Options();
  ScriptFuzzWorld world(!options.containers_in_destructors);
  tsr::Funct* entry = ScriptModuleGenerator(&world, options).Generate(data, size);
  world.Run(entry);
  if (world.ReleaseAll() != 0) std::abort();
  return 0;
}
