/*
 * Collects errors and warnings raised while an animation graph compiles, each tagged with the
 * current sheet, node, value and object. The formatting calls build the text and pass it to
 * AddError or AddWarning, which store it if keepMessages is set, log it if logMessages is set, and
 * then count it. SetCurrentNode has to run before a node's messages, because its values apply
 * until the next call.
 */
#include "animation/messages/anim_compile_messages.h"

#include <cstdio>
#include <string>

#include "system/log/log.h"

namespace tsr {

void AnimCompileMessages::FormatAndAdd(bool error, const char* format, va_list arguments) {
  char local[1024];
  va_list copy;
  // The first vsnprintf uses up the list it is given, so it works on a copy and arguments stays
  // usable for the second pass.
  va_copy(copy, arguments);
  const int length = std::vsnprintf(local, sizeof(local), format, copy);
  va_end(copy);
  if (length < 0) return;
  std::string heap;
  const char* text = local;
  // length leaves out the terminator: 1023 characters still fit in local, while 1024 need a heap
  // buffer of 1025 bytes.
  if (static_cast<size_t>(length) >= sizeof(local)) {
    heap.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(heap.data(), heap.size(), format, arguments);
    text = heap.c_str();
  }
  error ? AddError(text) : AddWarning(text);
}

void AnimCompileMessages::ErrorF(const char* format, ...) {
  // With nobody to read the text, formatting is skipped, but the count still has to show that the
  // compile had an error.
  if (!logMessages && !keepMessages) {
    ++errorCount;
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  FormatAndAdd(true, format, arguments);
  va_end(arguments);
}

void AnimCompileMessages::WarningF(const char* format, ...) {
  if (!logMessages && !keepMessages) {
    ++warningCount;
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  FormatAndAdd(false, format, arguments);
  va_end(arguments);
}

// The location is "sheet.node" when a sheet is set, otherwise just the node name.
void AnimCompileMessages::Record(std::vector<AnimCompileMessage>& list, const char* text) {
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

void AnimCompileMessages::LogMessage(uint32_t level, const char* text) {
  // Prints the graph's name once, ahead of its first message. This relies on AddError and
  // AddWarning raising their counts only after logging.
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

void AnimCompileMessages::AddError(const char* text) {
  if (keepMessages) Record(errors, text);
  if (logMessages) LogMessage(ERROR, text);
  ++errorCount;
}

void AnimCompileMessages::AddWarning(const char* text) {
  if (keepMessages) Record(warnings, text);
  if (logMessages) LogMessage(WARNING, text);
  ++warningCount;
}

void AnimCompileMessages::AppendToLastError(const char* text) {
  if (errorCount == 0) return;
  // The list can be empty despite a nonzero count, when earlier errors came in while keepMessages
  // was off.
  if (keepMessages && !errors.empty()) errors.back().message.Append(text);
  if (logMessages) LogPrintf(ERROR, ANIMATION, "    %s", text);
}

// Adds detail to the last error without counting a new one. Text beyond 1023 characters is cut, as
// there is no heap pass here.
void AnimCompileMessages::AppendToLastErrorF(const char* format, ...) {
  if (!logMessages && !keepMessages) return;
  char local[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(local, sizeof(local), format, arguments);
  va_end(arguments);
  AppendToLastError(local);
}

void AnimCompileMessages::SetCurrentNode(const char* name, int32_t value, RefCountObject* object) {
  nodeName = name;
  messageValue = value;
  messageObject.Reset(object);
}

}  // namespace tsr
