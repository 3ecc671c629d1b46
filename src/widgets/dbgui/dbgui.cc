#include "widgets/dbgui/dbgui.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "system/containers/hash_map.h"

namespace tsr {
namespace {

GenericArray<uint32_t>& IdStack() {
  static GenericArray<uint32_t> stack;
  return stack;
}

std::vector<DbgUI::RecordedText>& RecordedTexts() {
  static std::vector<DbgUI::RecordedText> texts;
  return texts;
}

}  // namespace

void DbgUI::PushIdInt(uint32_t value) {
  // The integer-key hash of the engine's hash maps is exactly this id.
  IdStack().Push(HashIntegerKey(value));
}

void DbgUI::PushIdString(const char* text) {
  IdStack().Push(HashTextKey(text));
}

void DbgUI::PopId() {
  if (!IdStack().IsEmpty()) IdStack().PopBack();
}

const GenericArray<uint32_t>& DbgUI::GetIdStack() {
  return IdStack();
}

void DbgUI::ClearIdStack() {
  IdStack().Clear();
}

void DbgUI::Text(int32_t window, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
  }
  va_end(arguments);
  RecordedTexts().push_back({window, std::move(text)});
}

const std::vector<DbgUI::RecordedText>& DbgUI::GetRecordedTexts() {
  return RecordedTexts();
}

void DbgUI::ClearRecordedTexts() {
  RecordedTexts().clear();
}

}  // namespace tsr
