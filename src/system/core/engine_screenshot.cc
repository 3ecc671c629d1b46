/*
 * Turns a path and two switches into a filled ScreenshotRequest, then counts that request down to
 * a single capture. The request carries the size, countdown, saved display mode and target path
 * between the two steps, so it has to be prepared before it is counted. Immediate screenshots run
 * both steps in one call, and the script form puts the path check in front of that.
 */
#include "system/core/engine_screenshot.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/render_target_copy.h"
#include "system/core/base_item.h"
#include "system/core/engine.h"
#include "system/io/file_system.h"
#include "system/log/log.h"

namespace tsr {
namespace {

constexpr char kDefaultNameText[] = "$screenshot";
constexpr char kScreenshotDirectory[] = "$profile:screenshots/";
constexpr char kProfileRoot[] = "$profile:";
constexpr uint32_t kSuperSampledHeight = 2160;

// Values of the limit and above, negative ones included (taken as unsigned), become the limit.
uint32_t LimitCaptureSize(uint32_t size) {
  return size >= Engine::kMaxCaptureSize ? Engine::kMaxCaptureSize : size;
}

uint32_t ReadVideoSetting(const Engine& engine, const char* variable) {
  int32_t value = 0;
  // A missing reader, a missing variable and a stored 0 all give 0, which the caller takes as "not
  // set".
  if (engine.user_settings == nullptr ||
      !engine.user_settings->GetSettingsInt(ClassHash("VideoUserSettingsClass"), variable, value)) {
    return 0;
  }
  return LimitCaptureSize(static_cast<uint32_t>(value));
}

// The width of a 2160-line capture with the output's aspect. An output of
// height 0 gives 0 rather than a division by zero and an infinite float.
uint32_t SuperSampledWidth(RenderOutputSize output) {
  if (output.height == 0) return 0;
  // An output of 1280x1024 gives 1.25 * 2160 = 2700; an 8:1 output would give 17280 and is held at
  // 16384.
  const float width = static_cast<float>(output.width) / static_cast<float>(output.height) *
                      static_cast<float>(kSuperSampledHeight);
  // Compared before the conversion, which is undefined past the target's range.
  return width >= static_cast<float>(Engine::kMaxCaptureSize) ? Engine::kMaxCaptureSize
                                                              : static_cast<uint32_t>(width);
}

RenderOutputSize CurrentOutputSize() {
  const Renderer* renderer = GetRenderer();
  return renderer != nullptr ? renderer->GetCurrentOutputSize() : RenderOutputSize{};
}

// Reads the first character unchecked, so the path must not be null; an empty one gives false.
bool StartsAsRooted(const char* path) {
  return path[0] == '$' || path[0] == '.' || path[0] == '/' || path[0] == '\\';
}

// At least 3 characters, and the first ':' followed by a separator ("C:/x").
bool HasDrivePrefix(const char* path) {
  if (std::strlen(path) < 3) return false;
  const char* colon = std::strchr(path, ':');
  return colon != nullptr && (colon[1] == '/' || colon[1] == '\\');
}

// "$profile:screenshots/" and the local date and time; the directory part is
// dropped when it neither exists nor can be made.
std::string DefaultScreenshotPath(const Engine& engine, bool super_sampled) {
  const DateTime now = engine.GetLocalDateTime();
  char name[Engine::kScreenshotNameCapacity + 1];
  std::snprintf(name, sizeof(name), "%d.%02d.%02d %02d.%02d.%02d.%03d", now.year, now.month,
                now.day, now.hour, now.minute, now.second, now.millisecond);
  std::string path;
  FileSystem* file_system = GetFileSystem();
  // MakeDirectory is tried only when the directory is not there yet. Without a file system the
  // error branch runs too, and the bare name is then used with no root in front.
  if (file_system != nullptr && (file_system->Exists(kScreenshotDirectory, -1) ||
                                 file_system->MakeDirectory(kScreenshotDirectory))) {
    path = kScreenshotDirectory;
  } else {
    LogPrintf(ERROR, ENGINE, "MakeScreenshot:: cannot create directory (%s)", kScreenshotDirectory);
  }
  path += name;
  if (super_sampled) path += "(super)";
  return path;
}

}  // namespace

bool IsScriptScreenshotPath(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  // Has to come before the root test below, which refuses any other leading '$'.
  if (std::strcmp(path, kDefaultNameText) == 0) return true;
  if (std::strstr(path, "..") != nullptr) return false;
  const size_t root_length = std::strlen(kProfileRoot);
  // "$profile:" alone names no file and is refused.
  if (std::strncmp(path, kProfileRoot, root_length) == 0) return path[root_length] != '\0';
  return !StartsAsRooted(path) && std::strchr(path, ':') == nullptr;
}

void Engine::PrepareScreenshotRequest(ScreenshotRequest& request, const char* path,
                                      bool superSampled, bool applyMode) {
  request.countdown = 0;
  request.savedMode = DisplayMode();
  request.path = DynStringBase();
  request.width = 0;
  request.height = 0;

  if (superSampled) {
    request.countdown = kSuperSampledCountdown;
    // Taken before ApplyDisplayMode can overwrite display_mode. A non-zero width here later
    // selects the "(super)" ending and makes the countdown put this mode back.
    request.savedMode = display_mode;
    uint32_t width = ReadVideoSetting(*this, "SuperWidth");
    uint32_t height = ReadVideoSetting(*this, "SuperHeight");
    // The settings count only as a pair: a width of 5000 without a height is dropped, and both
    // values come from the 2160-line default.
    if (width == 0 || height == 0) {
      height = kSuperSampledHeight;
      width = SuperSampledWidth(CurrentOutputSize());
    }
    request.width = width;
    request.height = height;
    if (applyMode) {
      // Starts from the current mode so that refresh rate, format and flags stay as they are.
      DisplayMode mode = display_mode;
      mode.width = width;
      mode.height = height;
      mode.kind = 1;
      ApplyDisplayMode(mode);
    }
  } else {
    const RenderOutputSize output = CurrentOutputSize();
    request.width = output.width;
    request.height = output.height;
    request.countdown = 2;
  }

  if (path == nullptr || path[0] == '\0') return;
  if (std::strcmp(path, kDefaultNameText) == 0) {
    request.path = DefaultScreenshotPath(*this, request.savedMode.width != 0).c_str();
  } else if (StartsAsRooted(path) || HasDrivePrefix(path)) {
    request.path = path;
  } else {
    // "shots/a" becomes "$profile:shots/a", while "$profile:a" and "C:/a" were kept unchanged
    // above.
    request.path = (std::string(kProfileRoot) + path).c_str();
  }
}

bool Engine::TakeScreenshotCountdown(ScreenshotRequest& request) {
  // A finished request stays at 0; decrementing it would wrap the unsigned counter.
  if (request.countdown == 0) return false;
  // The capture falls on the step to 1: the first call for a countdown of 2, the 59th for 60. One
  // further call reaches 0 without capturing.
  if (--request.countdown != 1) return false;

  Renderer* renderer = GetRenderer();
  std::unique_ptr<RenderTargetCopy> copy =
      renderer != nullptr ? renderer->CopyRenderTarget(true) : nullptr;
  // The switched mode goes back whether or not the copy worked.
  if (request.savedMode.width != 0) ApplyDisplayMode(request.savedMode);
  if (copy == nullptr) {
    LogPrintf(NORMAL, ENGINE, "Screenshot cannot be done, copy of render target failed");
    return false;
  }
  SaveScreenshot(*copy, request.path.data() != nullptr ? request.path.data() : "");
  return true;
}

void Engine::RequestScreenshot(const char* path) {
  ScreenshotRequest request;
  PrepareScreenshotRequest(request, path, false, true);
  // One call is enough, as an ordinary request starts at 2.
  TakeScreenshotCountdown(request);
}

bool Engine::RequestScriptScreenshot(const char* path) {
  if (!IsScriptScreenshotPath(path)) {
    LogPrintf(ERROR, ENGINE,
              "MakeScreenshot: path '%s' refused; scripts may name \"$screenshot\", a relative "
              "name or a \"$profile:\" path without \"..\"",
              path != nullptr ? path : "");
    return false;
  }
  RequestScreenshot(path);
  // Tells only that the path was accepted; the capture itself may still have failed.
  return true;
}

}  // namespace tsr
