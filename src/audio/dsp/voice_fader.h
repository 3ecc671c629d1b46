#pragma once
// The fader of a source or generator voice: the curve in use (scalar and block form), the
// position on it and the fade's length in milliseconds. A new fade that interrupts another
// continues from the volume the old one had reached.

#include <cstdint>

#include "audio/dsp/fade_curves.h"

namespace tsr {

struct VoiceFader {
  FadeCurve curve = FadeConstantOne;
  FadeBlockGenerator block_generator = FadeBlockConstantOne;
  float position = 1.0f;
  float duration = 0.0f;

  // Begins a fade (command 21): `fade_out` non-zero fades out, `curve` picks the shape.
  void Start(uint8_t fade_out, uint8_t curve, uint32_t duration_ms);
  // The volume the fader stands at.
  float Value() const { return curve(position); }
};

}  // namespace tsr
