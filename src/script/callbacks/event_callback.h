#pragma once
// EventCallback: the 16-byte holder of one callback of an event. It owns what `data` points to:
// a native handler object, the argument block of a callback kind registered from data, or a
// ScriptCallback. Holders move without allocating (the source is left empty) and release what
// they own when they go.

#include <cstdint>

#include "script/types/script_types.h"

namespace tsr {

class BaseItem;
class ScriptCallback;
struct EventCallback;

// A callback written in native code.
class NativeEventHandler {
 public:
  virtual ~NativeEventHandler() = default;
  // True when the handler handled the event. `holder` is the holder as the call started; it may
  // move while the handler runs (a handler that adds to its own set), so it is not kept.
  virtual bool Invoke(Instance* instance, BaseItem* arguments, EventCallback* holder) = 0;
  virtual bool IsOwnedBy(Instance* instance) = 0;
};

// EventCallback::holdKind.
inline constexpr uint8_t kHoldNativeHandler = 1;
inline constexpr uint8_t kHoldArgumentBlock = 2;
inline constexpr uint8_t kHoldScriptCallback = 4;
inline constexpr uint16_t kNoCallbackKind = 0xFFFF;

struct EventCallback {
  EventCallback() = default;
  EventCallback(void* owned, uint16_t kind_index, uint8_t hold_kind)
      : data(owned), kindIndex(kind_index), holdKind(hold_kind) {}
  ~EventCallback() { Release(); }
  EventCallback(EventCallback&& other) noexcept;
  EventCallback& operator=(EventCallback&& other) noexcept;
  EventCallback(const EventCallback&) = delete;
  EventCallback& operator=(const EventCallback&) = delete;

  // Frees what the holder owns; nothing when `data` is null.
  void Release();
  // True when the callback handled the event; an empty or unbuildable callback never does.
  bool Invoke(Instance* instance, BaseItem* arguments);

  ScriptCallback* GetScriptCallback() const {
    return holdKind == kHoldScriptCallback ? static_cast<ScriptCallback*>(data) : nullptr;
  }
  NativeEventHandler* GetNativeHandler() const {
    return holdKind == kHoldNativeHandler ? static_cast<NativeEventHandler*>(data) : nullptr;
  }

  void* data = nullptr;
  uint16_t kindIndex = kNoCallbackKind;
  uint8_t holdKind = 0;
};

static_assert(sizeof(EventCallback) == 16, "holders are moved by the thousand; keep them small");

}  // namespace tsr
