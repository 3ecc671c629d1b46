#include "animation/compile/anim_compile_context.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "animation/compile/anim_expr_store.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "system/log/log.h"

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

void AnimCompileContext::FormatAndAdd(bool error, const char* format, va_list arguments) {
  char local[1024];
  va_list copy;
  va_copy(copy, arguments);
  const int length = std::vsnprintf(local, sizeof(local), format, copy);
  va_end(copy);
  if (length < 0) return;
  std::string heap;
  const char* text = local;
  if (static_cast<size_t>(length) >= sizeof(local)) {
    heap.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(heap.data(), heap.size(), format, arguments);
    text = heap.c_str();
  }
  error ? AddError(text) : AddWarning(text);
}

void AnimCompileContext::ErrorF(const char* format, ...) {
  if (!logMessages && !keepMessages) {
    ++errorCount;
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  FormatAndAdd(true, format, arguments);
  va_end(arguments);
}

void AnimCompileContext::WarningF(const char* format, ...) {
  if (!logMessages && !keepMessages) {
    ++warningCount;
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  FormatAndAdd(false, format, arguments);
  va_end(arguments);
}

void AnimCompileContext::Record(std::vector<AnimCompileMessage>& list, const char* text) {
  AnimCompileMessage message;
  if (sheetName != nullptr && sheetName[0] != '\0') {
    message.location = sheetName;
    message.location.AppendChar('.');
    message.location.Append(nodeName.data() ? nodeName.data() : "");
  } else {
    message.location = nodeName;
  }
  message.value = messageValue;
  message.message = text;
  message.object = messageObject;
  list.push_back(std::move(message));
}

void AnimCompileContext::LogMessage(uint32_t level, const char* text) {
  if (errorCount == 0 && warningCount == 0) {
    DynStringBase name;
    ResourceName::AppendToString(graphName, name);
    LogPrintf(WARNING, ANIMATION,
              "Animation graph %s contains errors:", name.data() ? name.data() : "");
  }
  const char* node = nodeName.data() && nodeName.data()[0] ? nodeName.data() : "<Unknown>";
  if (sheetName != nullptr && sheetName[0] != '\0') {
    LogPrintf(level, ANIMATION, "%s.%s: %s", sheetName, node, text);
  } else {
    LogPrintf(level, ANIMATION, "%s: %s", node, text);
  }
}

void AnimCompileContext::AddError(const char* text) {
  if (keepMessages) Record(errors, text);
  if (logMessages) LogMessage(ERROR, text);
  ++errorCount;
}

void AnimCompileContext::AddWarning(const char* text) {
  if (keepMessages) Record(warnings, text);
  if (logMessages) LogMessage(WARNING, text);
  ++warningCount;
}

void AnimCompileContext::AppendToLastError(const char* text) {
  if (errorCount == 0) return;
  if (keepMessages && !errors.empty()) errors.back().message.Append(text);
  if (logMessages) LogPrintf(ERROR, ANIMATION, "    %s", text);
}

void AnimCompileContext::AppendToLastErrorF(const char* format, ...) {
  if (!logMessages && !keepMessages) return;
  char local[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(local, sizeof(local), format, arguments);
  va_end(arguments);
  AppendToLastError(local);
}

void AnimCompileContext::SetCurrentNode(const char* name, int32_t value, RefCountObject* object) {
  nodeName = name;
  messageValue = value;
  messageObject.Reset(object);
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
