#pragma once
// The kinds of a signal project's items and inputs, and their names.

#include <cstdint>

namespace tsr::iop {

enum ItemKind : uint8_t {
  kItemBank = 0,
  kItemGenerator = 1,
  kItemSelector = 2,
  kItemBus = 3,
  kItemDummy = 4,
  kItemSound = 5,
  kItemSplitter = 6,
  kItemOutputState = 7,
  kItemConstant = 8,
  kItemSignal = 9,
  kItemCategory = 10,
  kItemDsp = 11,
  kItemFile = 12,
  kItemStream = 13,
  kItemShader = 14,
  kItemAmplitude = 15,
  kItemCurve = 16,
  kItemFrequency = 17,
  kItemFilter = 18,
  kItemFilterChain = 19,
  kItemPlaylist = 20,
  kItemReplacer = 21,
  kItemDucker = 22,
  kItemBankShared = 23,
  kItemSpatiality = 24,
  kItemAuxOut = 25,
  kItemVariable = 26,
  kItemOutput = 27,
  kItemBus2 = 28,
  kItemLast = 29,
  kItemUnknown = 30,
};

inline constexpr uint32_t kItemKindCount = 31;
inline constexpr uint32_t kInputKindCount = 4;

// "unknown" for a kind the table does not list.
const char* GetItemKindName(uint8_t kind);
const char* GetInputKindName(uint8_t kind);
// The range text ("min max step") of audio properties given in decibels.
const char* GetAudioRangeText();

}  // namespace tsr::iop
