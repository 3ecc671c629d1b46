#pragma once
// The graph compile: an AnimSrcGraph becomes an AnimCompiledGraph. The control template is
// compiled first, then the functions of the expression table; then every node of every sheet
// of the graph files, in file, sheet and node order, gets its runtime node and its name before
// any node compiles, so links may name nodes further on; then each node compiles. Links that form a
// cycle are refused, since evaluation would re-enter the cycle without end. Last, the default run
// node is looked up.

#include <cstdint>
#include <functional>

#include "reflection/containers/base_container.h"

namespace tsr {

class AnimCompileContext;
class AnimCompiledGraph;
class AnimSetTemplate;

// More nodes than this in one graph are refused.
inline constexpr uint32_t kAnimMaxGraphNodes = 65536;

// Loads a graph file by resource name; the default asks the resource manager.
using AnimGraphFileLoader = std::function<RefPtr<BaseContainer>(const ResourceName&)>;

// True when nothing reported an error. `anim_set_template` (not owned, may be null) resolves
// source ids and is kept by the compiled graph.
bool CompileAnimGraph(const BaseContainer& graph, AnimCompiledGraph& out,
                      AnimCompileContext& context, const AnimSetTemplate* anim_set_template,
                      const AnimGraphFileLoader& load_file = {});

}  // namespace tsr
