/*
 * Keeps each diagnostic text in step with the sorted list it is drawn from. The base class does
 * the inserting, removing and re-sorting, and asks the virtual ListIn and SortOrder which entries
 * and which order apply to the kind at hand. Owner links a text to its list: a creator's record
 * sets it, LeaveOwner clears it. A sort value of a listed text must change through
 * ChangeSortValue, or later searches would look in the wrong place.
 */
#include "scriptapi/debug_text/debug_text.h"

#include "script/types/script_class.h"
#include "scriptapi/debug_text/debug_text_list.h"
#include "scriptapi/debug_text/debug_text_order.h"

namespace tsr {
namespace {

const DebugTextInit* InitOf(const NativeConstruct& record) {
  return static_cast<const DebugTextInit*>(record.native_arg);
}

}  // namespace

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
      // Counts bytes, not glyphs, and leaves the line breaks out. "ab\nabcd" gives 2 lines and a
      // longest of 4; an empty text is still one line high.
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
  // With cells of 8 by 20, a base size of 16 and a font size of 8, the scale is 0.5, so 4
  // characters on 2 lines give (-8, -10).
  return {-0.5f * static_cast<float>(longest) * width * scale,
          -0.5f * static_cast<float>(lines) * height * scale};
}

DebugText::DebugText(Class* type, const DebugTextInit* init) : ManagedNativeInstance(type) {
  // Without a record the fields keep their defaults; the null owner is what makes the text inert.
  if (init == nullptr) return;
  owner = init->owner;
  text = init->text;
  backgroundColor = init->backgroundColor;
  fontSize = init->fontSize;
  priority = init->priority;
  centerOffset = MeasureDebugTextCenterOffset(owner, init->text, init->fontSize);
}

DebugText::DebugText(const NativeConstruct& record) : DebugText(record.type, InitOf(record)) {}

DebugText::~DebugText() {
  // For the derived kinds the owner is already null here, because their destructors left the list
  // while their own ListIn could still be called.
  LeaveOwner();
}

void DebugText::Delete() {
  if (Class* type = GetClass()) type->DeleteInstance(this);
}

void DebugText::LeaveOwner() {
  if (owner == nullptr) return;
  RemoveFromList(owner);
  // Makes a second call return at once.
  owner = nullptr;
}

void DebugText::InsertIntoList(DebugTextList* list) {
  if (GenericArray<DebugText*>* entries = ListIn(list)) {
    InsertSortedDebugText(*entries, this, SortOrder());
  }
}

void DebugText::RemoveFromList(DebugTextList* list) {
  if (GenericArray<DebugText*>* entries = ListIn(list)) {
    RemoveSortedDebugText(*entries, this, SortOrder());
  }
}

template <typename Store>
void DebugText::ChangeSortValue(Store store) {
  GenericArray<DebugText*>* entries = owner != nullptr ? ListIn(owner) : nullptr;
  if (entries == nullptr) {
    store();
    return;
  }
  // The same as taking the text out and putting it back, without shifting the entries beyond
  // both places.
  const uint32_t at = FindSortedDebugText(*entries, this, SortOrder());
  // The search above has to come before this store, since it finds the entry by the old sort
  // value.
  store();
  if (at < entries->Count()) {
    ResortDebugTextAt(*entries, at, SortOrder());
  } else {
    // The owner is set but the text was not in the list, so there is no entry to move and it is
    // inserted at its new place.
    InsertSortedDebugText(*entries, this, SortOrder());
  }
}

void DebugText::SetBackgroundColor(uint32_t color) {
  if (color == backgroundColor) return;
  ChangeSortValue([this, color] { backgroundColor = color; });
}

void DebugText::SetPriority(int32_t value) {
  if (value == priority) return;
  ChangeSortValue([this, value] { priority = value; });
}

DebugTextScreenSpace::DebugTextScreenSpace(const NativeConstruct& record)
    : DebugTextScreenSpace(record.type, InitOf(record)) {}

GenericArray<DebugText*>* DebugTextScreenSpace::ListIn(DebugTextList* list) {
  return &list->screenTexts;
}

DebugTextWorldSpace::DebugTextWorldSpace(Class* type, const DebugTextInit* init)
    : DebugText(type, init) {
  transform.FromPosition(Vector3{0.0f, 0.0f, 0.0f});
}

DebugTextWorldSpace::DebugTextWorldSpace(const NativeConstruct& record)
    : DebugTextWorldSpace(record.type, InitOf(record)) {}

// The answer follows the current flags, so they must not change between insertion and removal.
GenericArray<DebugText*>* DebugTextWorldSpace::ListIn(DebugTextList* list) {
  return (flags & kDebugTextInWorld) != 0 ? &list->inWorldTexts : &list->worldTexts;
}

}  // namespace tsr
