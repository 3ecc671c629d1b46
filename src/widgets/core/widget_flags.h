#pragma once
// WidgetFlags: the 32-bit flag set of a widget, also a script enumeration with these names and
// values. The bits from 0x100000 up belong to the kinds: image widgets read the image names and
// text widgets the text names of the same bits.

#include <cstdint>

namespace tsr {

struct WidgetFlags {
  enum : uint32_t {
    VISIBLE = 0x1,
    CLIPCHILDREN = 0x2,
    INHERIT_CLIPPING = 0x4,
    DO_NOT_CLIP_RECT = 0x8,
    DIRTY = 0x400,
    IGNORE_CURSOR = 0x8000,
    INHERIT_COLOR = 0x10000,
    DISABLED = 0x20000,
    NOFOCUS = 0x40000,
    NO_PIXEL_PERFECT = 0x80000,
    BLEND = 0x100000,
    CENTER = 0x100000,
    ADDITIVE = 0x200000,
    VCENTER = 0x200000,
    SHADOW = 0x400000,
    RALIGN = 0x400000,
    NOWRAP = 0x800000,
    WRAP_TEXT = 0x800000,
    NOFILTER = 0x1000000,
    NO_LOCALIZATION = 0x1000000,
    STRETCH = 0x2000000,
    FLIPU = 0x4000000,
    FLIPV = 0x8000000,
    CUSTOMUV = 0x10000000,
  };
};

}  // namespace tsr
