#pragma once
// Writing a render target copy as a PNG file: 8-bit RGBA, straight alpha, rows top first.

#include <string>

namespace tsr {

struct RenderTargetCopy;

// Writes `image` to the native file `path`, replacing it. False, with `error` saying why, when
// the image is empty or invalid, the file cannot be made or the encoder fails; a half-written
// file is removed.
bool WritePngFile(const char* path, const RenderTargetCopy& image, std::string& error);

}  // namespace tsr
