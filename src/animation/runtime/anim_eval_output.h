#pragma once
// AnimEvalOutput: the events and tags one evaluation gathers into lists of fixed capacity that
// its owner provides; a list of capacity 0 gathers nothing and no list grows.

#include <cstdint>

namespace tsr {

struct AnimOutputEvent {
  int32_t name = -1;
  int32_t text = -1;
  int32_t value = 0;
  uint8_t keep = 0;
  uint8_t unused[3] = {};
  float start = 0.0f;
  float end = 0.0f;
};

template <class T>
struct AnimOutputList {
  // Appends `item` unless the list holds it already or is full.
  void AddUnique(const T& item) {
    for (uint32_t i = 0; i < count; ++i) {
      if (items[i] == item) return;
    }
    if (count < capacity) items[count++] = item;
  }

  T* items = nullptr;
  uint32_t capacity = 0;
  uint32_t count = 0;
};

struct AnimDataEvent;

struct AnimEvalOutput {
  // Adds or replaces the event of that name and text; a main-path-only event off the main path
  // and a list of capacity 0 take nothing. An entry kept earlier stays as it is. False only
  // when the list is full.
  bool AddEvent(const AnimDataEvent& event, float start, float end, bool main_path, bool keep);

  AnimOutputList<AnimOutputEvent> events;
  AnimOutputList<int32_t> mainPathTags;
  AnimOutputList<int32_t> otherTags;
};

}  // namespace tsr
