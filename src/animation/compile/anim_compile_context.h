#pragma once
// AnimCompileContext: what one compile of one graph shares: the graph, the cache of compiled
// expressions, and the errors and warnings (AnimCompileMessages).

#include <cstdint>
#include <vector>

#include "animation/expr/anim_expr_compiler.h"
#include "animation/messages/anim_compile_messages.h"
#include "animation/runtime/anim_expr.h"
#include "system/containers/hash_map.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class AnimCompiledGraph;
class AnimNode;
class AnimSetTemplate;
class AnimSrcNode;

// A compiled expression the graph compile already has, by (text, wanted type), with the
// warnings it gave for each post-eval setting.
struct AnimExprCacheEntry {
  DynStringBase text;
  uint8_t type = kAnimExprInt;
  AnimExpr expression;
  DynStringBase message;       // with postEval 1
  DynStringBase messageOther;  // with postEval 0
  uint8_t seen = 0;
  uint8_t seenOther = 0;
};

struct AnimExprCacheKey {
  const char* text;
  uint8_t type;
};

struct AnimExprCacheTraits {
  static uint32_t Hash(const AnimExprCacheKey& key);
  static bool Equal(const AnimExprCacheKey& a, const AnimExprCacheKey& b);
};

class AnimCompileContext : public AnimCompileMessages {
 public:
  explicit AnimCompileContext(AnimCompiledGraph* graph = nullptr) : graph(graph) {}

  // Makes the definition's runtime node in the graph's arena and appends it; the definition's
  // status gets its runtime index with the invalid bit. Null, with an error, on failure.
  AnimNode* CreateRuntimeNode(AnimSrcNode& definition);
  // Registers a free-standing node's name, interns its tags and runs its compile; the status
  // word then tells whether it warned and whether it failed.
  bool CompileNode(AnimSrcNode& definition, AnimNode* node);

  // 0 not cached; 1 cached without the warnings of this postEval; 2 cached with them.
  int FindCachedExpr(const char* text, AnimExpr& out, DynStringBase& message, bool post_eval);
  void RecordExprResult(const char* text, const AnimExpr& expression, const DynStringBase& message,
                        bool post_eval);
  bool CacheExpr(const AnimExprCacheKey& key, AnimExprCacheEntry entry);

  HashMap<AnimExprCacheKey, AnimExprCacheEntry, AnimExprCacheTraits> exprCache;
  AnimCompiledGraph* graph = nullptr;
  // Expression texts compiled so far (cache misses and post-eval re-compiles).
  uint32_t exprCompiles = 0;
};

// The runtime index of the node registered under `name`. An empty or unknown name is a warning
// and gives runtime node 0; the graph compile refuses the links that then form a cycle.
void ResolveNodeLink(int32_t& out, const char* name, AnimCompileContext& context);
// The packed source reference of "group.animation" or "group.column.animation"; -1 and an error
// for an empty or unresolvable id, or when there is no template.
bool ResolveSourceId(int32_t& out, const char* id, AnimCompileContext& context,
                     const AnimSetTemplate* anim_set_template);

// Compiles an expression property through the graph's cache and store; errors become
// "Expr '<caption>' - <message>". `out` carries the wanted type in.
bool CompileAnimExpr(AnimExpr& out, const char* text, AnimCompileContext& context,
                     const char* caption, bool post_eval,
                     const std::vector<AnimExprLocal>* arguments = nullptr);

}  // namespace tsr
