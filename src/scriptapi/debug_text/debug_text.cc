#include "scriptapi/debug_text/debug_text.h"

#include "script/script_class.h"
#include "scriptapi/debug_text/debug_text_order.h"
#include "visual/debug_text/debug_text_list.h"

namespace tsr {

Vector2 MeasureDebugTextCenterOffset(const DebugTextList* owner, const char* text,
                                     float font_size) {
  uint32_t lines = 1;
  uint32_t longest = 0;
  uint32_t current = 0;
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    if (*c == '\n') {
      ++lines;
      current = 0;
    } else if (++current > longest) {
      longest = current;
    }
  }
  // A list without a base size would divide by zero: such a text is measured as unscaled to
  // nothing, like a text without a list.
  float scale = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  if (owner != nullptr && owner->font.baseSize > 0.0f) {
    scale = font_size / owner->font.baseSize;
    width = owner->charWidth;
    height = owner->lineHeight;
  }
  return {-0.5f * static_cast<float>(longest) * width * scale,
          -0.5f * static_cast<float>(lines) * height * scale};
}

DebugText::DebugText(Class* type, const DebugTextInit* init) : ManagedNativeInstance(type) {
  if (init == nullptr) return;
  owner = init->owner;
  text = init->text;
  backgroundColor = init->backgroundColor;
  fontSize = init->fontSize;
  priority = init->priority;
  centerOffset = MeasureDebugTextCenterOffset(owner, init->text, init->fontSize);
}

DebugText::~DebugText() {
  LeaveOwner();
}

void DebugText::Delete() {
  if (Class* type = GetClass()) type->DeleteInstance(this);
}

void DebugText::LeaveOwner() {
  if (owner == nullptr) return;
  RemoveFromList(owner);
  owner = nullptr;
}

void DebugText::SetBackgroundColor(uint32_t color) {
  if (color == backgroundColor) return;
  if (owner != nullptr) RemoveFromList(owner);
  backgroundColor = color;
  if (owner != nullptr) InsertIntoList(owner);
}

void DebugText::SetPriority(int32_t value) {
  if (value == priority) return;
  if (owner != nullptr) RemoveFromList(owner);
  priority = value;
  if (owner != nullptr) InsertIntoList(owner);
}

void DebugTextScreenSpace::InsertIntoList(DebugTextList* list) {
  InsertSortedDebugText(list->screenTexts, this, DebugTextOrder::kScreen);
}

void DebugTextScreenSpace::RemoveFromList(DebugTextList* list) {
  RemoveSortedDebugText(list->screenTexts, this, DebugTextOrder::kScreen);
}

DebugTextWorldSpace::DebugTextWorldSpace(Class* type, const DebugTextInit* init)
    : DebugText(type, init) {
  transform.FromPosition(Vector3{0.0f, 0.0f, 0.0f});
}

void DebugTextWorldSpace::InsertIntoList(DebugTextList* list) {
  auto& entries = (flags & kDebugTextInWorld) != 0 ? list->inWorldTexts : list->worldTexts;
  InsertSortedDebugText(entries, this, DebugTextOrder::kWorld);
}

void DebugTextWorldSpace::RemoveFromList(DebugTextList* list) {
  auto& entries = (flags & kDebugTextInWorld) != 0 ? list->inWorldTexts : list->worldTexts;
  RemoveSortedDebugText(entries, this, DebugTextOrder::kWorld);
}

}  // namespace tsr
