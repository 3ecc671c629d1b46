#pragma once
// The engine's screenshots (Engine::PrepareScreenshotRequest,
// TakeScreenshotCountdown, RequestScreenshot and RequestScriptScreenshot are
// defined here, beside the render target copy's type), and the path rules
// they share.

namespace tsr {

// True for a path scripts may name: "$screenshot", a relative name (not
// starting with '$', '.', '/' or '\', without ':' and without "..") or a
// "$profile:" path with a name and without "..".
bool IsScriptScreenshotPath(const char* path);

}  // namespace tsr
