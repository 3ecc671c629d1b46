#pragma once
// Deterministic gradient noise on 32-bit floats: improved Perlin noise in three dimensions
// (and its version mapped to 0..1) and a one-dimensional gradient noise with a polynomial
// falloff. Pure functions: the same input gives the same output on every machine.

#include <array>
#include <cstdint>

namespace tsr {

// The 256-entry permutation of the improved-noise reference, stored twice in a row so that an
// index plus a value below 256 needs no wrap.
extern const std::array<int32_t, 512> kNoisePermutation;

// The dot product of (x, y, z) with one of twelve gradient directions, chosen by hash & 15.
float PerlinGrad(int32_t hash, float x, float y, float z);

// About -1 to 1; 0 at every lattice point. The lattice repeats every 256 on each axis.
float PerlinNoise3(float x, float y, float z);

// (PerlinNoise3(x, y, z) + 1) * 0.5.
float PerlinNoise01(float x, float y, float z);

// 0 at every integer.
float GradientNoise1D(float x);

}  // namespace tsr
