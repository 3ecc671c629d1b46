#pragma once
// File extensions of the animation resource kinds, and of the audio projects their workspace
// names.

#include <cstdint>

namespace tsr {

// The extension (without the dot) of animation resource kind 1 ("aw") to 12 ("apr"); null for
// kind 0, which has none, and for kinds outside the table.
const char* GetNameTableEntry(int32_t kind);

// The extension of the audio library's project files, "acp". It lives here because the animation
// editor's workspace offers it and the animation library stands below audio.
const char* GetAudioProjectExtension();

}  // namespace tsr
