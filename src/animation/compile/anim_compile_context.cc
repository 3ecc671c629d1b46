#include "animation/compile/anim_compile_context.h"

#include <cstring>

#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_expr_store.h"

namespace tsr {

uint32_t AnimExprCacheTraits::Hash(const AnimExprCacheKey& key) {
  uint32_t hash = 0;
  for (const char* c = key.text; c && *c; ++c) {
    hash = hash * 37 + static_cast<uint32_t>(static_cast<int8_t>(*c));
  }
  return (hash ^ key.type) * 435u;
}

bool AnimExprCacheTraits::Equal(const AnimExprCacheKey& a, const AnimExprCacheKey& b) {
  return a.type == b.type && std::strcmp(a.text ? a.text : "", b.text ? b.text : "") == 0;
}

int AnimCompileContext::FindCachedExpr(const char* text, AnimExpr& out, DynStringBase& message,
                                       bool post_eval) {
  const AnimExprCacheEntry* entry = exprCache.Get(AnimExprCacheKey{text, out.resultType});
  if (entry == nullptr) return 0;
  out = entry->expression;
  message = post_eval ? entry->message : entry->messageOther;
  return (post_eval ? entry->seen : entry->seenOther) ? 2 : 1;
}

void AnimCompileContext::RecordExprResult(const char* text, const AnimExpr& expression,
                                          const DynStringBase& message, bool post_eval) {
  if (AnimExprCacheEntry* entry = exprCache.Get(AnimExprCacheKey{text, expression.resultType})) {
    (post_eval ? entry->seen : entry->seenOther) = 1;
    (post_eval ? entry->message : entry->messageOther) = message;
    return;
  }
  AnimExprCacheEntry entry;
  entry.text = text;
  entry.type = expression.resultType;
  entry.expression = expression;
  (post_eval ? entry.message : entry.messageOther) = message;
  entry.seen = post_eval ? 1 : 0;
  entry.seenOther = post_eval ? 0 : 1;
  // The key points at the entry's own copy of the text, which lives as long as the entry.
  CacheExpr(AnimExprCacheKey{nullptr, entry.type}, std::move(entry));
}

bool AnimCompileContext::CacheExpr(const AnimExprCacheKey& key, AnimExprCacheEntry entry) {
  const AnimExprCacheKey own{entry.text.data() ? entry.text.data() : "", key.type};
  if (exprCache.Contains(own)) return false;
  // Entries move when the map grows; the text block does not, so the key stays valid.
  return exprCache.Insert(own, std::move(entry));
}

bool CompileAnimExpr(AnimExpr& out, const char* text, AnimCompileContext& context,
                     const char* caption, bool post_eval,
                     const std::vector<AnimExprLocal>* arguments) {
  AnimExprCompileOptions options;
  options.controlTemplate = context.graph ? &context.graph->controlTemplate : nullptr;
  options.store = context.graph ? &context.graph->exprStore : nullptr;
  options.fold = 1;
  options.postEval = post_eval ? 1 : 0;
  if (arguments != nullptr) {
    options.arguments = arguments->data();
    options.argumentCount = static_cast<uint32_t>(arguments->size());
  }
  text = text ? text : "";
  // The cache knows texts by their words alone: with arguments the same text can name a local
  // here and a graph variable elsewhere, so such texts are compiled apart and not kept.
  const bool cacheable = options.argumentCount == 0;
  DynStringBase message;
  const int cached = cacheable ? context.FindCachedExpr(text, out, message, post_eval) : 0;
  if (cached == 2) {
    if (message.data() && message.data()[0]) context.AddWarning(message.data());
    return true;
  }
  if (cached == 1) {
    // Only the warnings of this setting are missing: compile once more into a store that is
    // thrown away, and keep the cached code.
    AnimExprStore scratch;
    options.store = &scratch;
    AnimExpr throw_away(out.resultType);
    ++context.exprCompiles;
    AnimExprCompileResult result = CompileAnimExprText(text, options, throw_away);
    if (result.warnings.data() && result.warnings.data()[0]) {
      context.AddWarning(result.warnings.data());
    }
    context.RecordExprResult(text, out, result.warnings, post_eval);
    return true;
  }
  ++context.exprCompiles;
  AnimExprCompileResult result = CompileAnimExprText(text, options, out);
  if (result.warnings.data() && result.warnings.data()[0]) {
    context.AddWarning(result.warnings.data());
  }
  if (result.error != kExprOk) {
    context.ErrorF("Expr '%s' - %s", caption ? caption : "", result.FormatError().data());
    return false;
  }
  if (cacheable) context.RecordExprResult(text, out, result.warnings, post_eval);
  return true;
}

}  // namespace tsr
