#include "host/ui_host.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard.h"
#include "platform/font/software_font.h"
#include "platform/render.h"
#include "platform/threads/clock.h"
#include "reflection/classes/class_registrator.h"
#include "system/strings/utf.h"
#include "system/time/timer.h"
#include "visual/device/render_context.h"
#include "widgets/dbgui/dbgui.h"
#include "widgets/events/widget_event.h"

namespace tsr {
namespace {

// The size the default font is made at; widgets scale it to what they draw.
constexpr float kFontNativeHeight = 32.0f;

ControlID ControlOf(platform::UiArrow arrow) {
  switch (arrow) {
    case platform::UiArrow::kLeft:
      return ControlID::LEFT;
    case platform::UiArrow::kRight:
      return ControlID::RIGHT;
    case platform::UiArrow::kUp:
      return ControlID::UP;
    case platform::UiArrow::kDown:
      return ControlID::DOWN;
  }
  return ControlID::NONE;
}

}  // namespace

UiHost::FontReference::FontReference(WidgetFont* font) : font_(font) {
  AddFontReference(font_);
}

UiHost::FontReference::~FontReference() {
  ReleaseFontReference(font_);
}

UiHost::RendererInstall::RendererInstall(Renderer* renderer)
    : installed_(renderer), previous_(SetRenderer(renderer)) {}

UiHost::RendererInstall::~RendererInstall() {
  // Put back what was installed before only while this one is still the installed one.
  if (tsr::GetRenderer() == installed_) SetRenderer(previous_);
}

UiHost::UiHost(int width, int height)
    : renderer_install_(&renderer_),
      widget_renderer_(renderer_),
      device_(renderer_),
      previous_device_(SetRenderTargetDevice(&device_)),
      camera_painter_(renderer_),
      previous_camera_renderer_(SetWorldCameraRenderer(&camera_painter_)),
      font_(SoftwareWidgetFont::CreateDefault(kFontNativeHeight, renderer_)) {
  // Text goes through the widget renderer's transform, as geometry does.
  if (font_.Get() != nullptr) {
    static_cast<SoftwareWidgetFont*>(font_.Get())->FollowTransformOf(&widget_renderer_);
  }
  // Widgets made from here on (tooltip panels among them) take the default font.
  manager_.SetDefaultFont(font_.Get());
  // Font resources are drawn as the default font is; they go with the manager, before the
  // widget renderer they follow.
  manager_.SetFontFactory([this](std::vector<uint8_t> bytes) -> WidgetFont* {
    SoftwareWidgetFont* font =
        SoftwareWidgetFont::CreateFromBytes(std::move(bytes), kFontNativeHeight, renderer_);
    if (font != nullptr) font->FollowTransformOf(&widget_renderer_);
    return font;
  });
  // The widget classes as the start-up walk makes them for the widget manager's module.
  for (const BaseClassRegistrator* r = BaseClassRegistrator::GetFirst(); r; r = r->GetNext()) {
    if (r->GetGroupKey() != ClassHash("WidgetManager")) continue;
    classes_.emplace_back(r->CreateClass());
    manager_.GetWidgetClasses()->AddClass(classes_.back().get());
  }
  for (const std::unique_ptr<BaseClass>& descriptor : classes_) {
    descriptor->RegisterVariables(manager_.GetWidgetClasses(), nullptr);
  }

  width = std::max(width, 1);
  height = std::max(height, 1);
  // The workspace clears its target to the renderer's clear colour.
  renderer_.SetClearColor(kBackground);
  manager_.SetDrawRenderer(&widget_renderer_);

  workspace_holder_ = manager_.CreateWidget(WorkspaceWidget::kClassHash, nullptr, nullptr,
                                            WidgetFlags::VISIBLE, nullptr, 0);
  workspace_ = ItemCast<WorkspaceWidget>(workspace_holder_.Get());
  MakeTarget(width, height);
  workspace_->SetPixelSize(width, height);
  // Debug texts of this program go into a window of its workspace.
  DbgUI::CreateDefaultWindow(workspace_);
  last_frame_ticks_ = GetPerfTicks();
}

bool UiHost::MakeTarget(int width, int height) {
  // Cleared to the renderer's clear colour, which the workspace's clears use too.
  const RenderClearValues clear = ClearValuesOf(renderer_.GetClearColor());
  RefPtr<RenderTarget> target = device_.CreateRenderTarget(
      static_cast<uint32_t>(width), static_cast<uint32_t>(height),
      GetRenderContext().GetTargetFormat(), 0, 0, kRenderTargetOrdinary, "Workspace", clear);
  if (!target) return false;
  target_ = target;
  // The window shows this target: render widgets compose onto it as onto the screen.
  device_.SetOutputTarget(device_.GetOutputContext(), target);
  workspace_->SetRenderTarget(target);
  return true;
}

UiHost::~UiHost() {
  DbgUI::Shutdown();
  // Whoever else holds the font must not reach the widget renderer that goes with the host.
  if (font_.Get() != nullptr)
    static_cast<SoftwareWidgetFont*>(font_.Get())->FollowTransformOf(nullptr);
  workspace_ = nullptr;
  // The workspace goes with the manager's roots, before the font and the renderer it used.
  workspace_holder_.Release();
  target_.Release();
  device_.SetOutputTarget(device_.GetOutputContext(), nullptr);
  SetWorldCameraRenderer(previous_camera_renderer_);
  SetRenderTargetDevice(previous_device_);
}

platform::UiFrameResult UiHost::OnFrame() {
  const uint64_t now = GetPerfTicks();
  int64_t frequency = 0;
  float seconds = 0.0f;
  if (platform::QueryPerformanceFrequency(&frequency) && frequency > 0) {
    seconds = static_cast<float>(static_cast<double>(now - last_frame_ticks_) /
                                 static_cast<double>(frequency));
  }
  last_frame_ticks_ = now;
  DbgUI::NewFrame();
  // The frame update lays the tree out and draws it into the workspace's target.
  manager_.Update(seconds);
  image_.reset();
  if (target_ && device_.BindRenderTarget(0, target_.Get())) {
    image_ = renderer_.CopyRenderTarget(true);
    device_.UnbindRenderTarget(0);
  }
  ReportFocus();
  return close_requested_ ? platform::UiFrameResult::kClose : platform::UiFrameResult::kRedraw;
}

platform::UiImage UiHost::GetImage() {
  platform::UiImage image;
  if (image_ == nullptr || !image_->IsValid()) return image;
  image.pixels = image_->pixels.data();
  image.width = static_cast<int>(image_->width);
  image.height = static_cast<int>(image_->height);
  image.stride = static_cast<int>(image_->stride);
  return image;
}

void UiHost::OnSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  if (!MakeTarget(width, height)) return;
  workspace_->SetPixelSize(width, height);
  if (report) {
    char line[64];
    std::snprintf(line, sizeof(line), "dpi: %g", static_cast<double>(workspace_->GetDpiScale()));
    report(line);
  }
}

bool UiHost::OnKey(uint32_t key, bool down) {
  if (TrackModifier(key, down)) return false;
  const bool ctrl = (input_.GetModifiers() & kKeyModifierCtrl) != 0;
  bool used = false;
  if (down && ctrl && key == platform::kUiKeyV) {
    used = Paste();
  } else if (down && ctrl && key == platform::kUiKeyC) {
    used = Copy();
  } else {
    used = input_.SendKey(key, down);
    if (!used && down) used = SendKeyAsControl(key);
  }
  if (!used && unused_key) used = unused_key(key, down);
  ReportFocus();
  return used;
}

bool UiHost::TrackModifier(uint32_t key, bool down) {
  uint32_t bit = 0;
  if (key == platform::kUiKeyLeftShift || key == platform::kUiKeyRightShift) {
    bit = kKeyModifierShift;
  } else if (key == platform::kUiKeyLeftCtrl || key == platform::kUiKeyRightCtrl) {
    bit = kKeyModifierCtrl;
  } else {
    return false;
  }
  const uint32_t modifiers = input_.GetModifiers();
  input_.SetModifiers(down ? modifiers | bit : modifiers & ~bit);
  return true;
}

bool UiHost::Paste() {
  std::string text;
  platform::ReadClipboardText(
      [](const char* bytes, size_t length, void* context) {
        // A huge clipboard is cut: an edit takes what a user would type or paste.
        static_cast<std::string*>(context)->assign(bytes, std::min(length, kMaxPasteBytes));
      },
      &text);
  return !text.empty() && input_.SendText(Utf8ToUtf16Replacing(text));
}

bool UiHost::Copy() {
  const std::u16string selected = input_.GetSelectedText();
  // Nothing selected (or nothing that may be copied) leaves the clipboard as it is.
  if (selected.empty()) return false;
  std::string bytes;
  for (size_t i = 0; i < selected.size(); ++i) {
    char32_t point = selected[i];
    const bool pair = point >= 0xD800 && point <= 0xDBFF && i + 1 < selected.size() &&
                      selected[i + 1] >= 0xDC00 && selected[i + 1] <= 0xDFFF;
    if (pair) {
      point = 0x10000 + ((point - 0xD800) << 10) + (selected[++i] - 0xDC00);
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      point = kReplacementCharacter;
    }
    char encoded[4];
    bytes.append(encoded, EncodeUtf8Point(point, encoded));
  }
  return platform::PutClipboardText(bytes.data(), bytes.size());
}

bool UiHost::SendKeyAsControl(uint32_t key) {
  ControlID control = ControlID::NONE;
  if (key == platform::kUiKeySpace || key == platform::kUiKeyEnter) {
    control = ControlID::SELECT;
  } else if (key == platform::kUiKeyEscape) {
    control = ControlID::BACK;
  } else {
    return false;
  }
  Widget* focused = workspace_->GetFocusedWidget();
  if (focused == nullptr) return false;
  // A focused listener gets Space again as a typed character: it is not also a SELECT.
  KeyboardListener* listener = input_.GetKeyboardListener();
  if (key == platform::kUiKeySpace && listener != nullptr &&
      dynamic_cast<KeyboardListener*>(focused) == listener) {
    return false;
  }
  RefPtr<Widget> hold(focused);
  WidgetEventController event(focused, control, 1);
  return focused->DispatchEvent(event);
}

void UiHost::OnChar(uint32_t character) {
  input_.SendChar(character);
  ReportFocus();
}

void UiHost::OnArrow(platform::UiArrow arrow) {
  Widget* focused = workspace_->GetFocusedWidget();
  if (focused == nullptr) return;
  WidgetEventController event(focused, ControlOf(arrow), 1);
  focused->DispatchEvent(event);
  ReportFocus();
}

void UiHost::OnMouseMove(int x, int y) {
  manager_.ReportMouse(static_cast<uint32_t>(std::max(x, 0)), static_cast<uint32_t>(std::max(y, 0)),
                       mouse_, workspace_);
  UpdateTooltip();
  if (Widget* target = MouseTarget()) {
    WidgetEventMouseMove event(target, x, y);
    target->DispatchEvent(event);
  }
  ReportFocus();
}

void UiHost::UpdateTooltip() {
  Widget* owner = manager_.GetWidgetUnderCursor();
  while (owner != nullptr && owner->GetTooltip() == nullptr) owner = owner->GetParent();
  // The manager records whose tooltip shows.
  if (owner == manager_.GetTooltipWidget()) return;
  // Showing builds the tooltip's panel: the owner is held while that runs.
  RefPtr<Widget> hold(owner);
  if (owner != nullptr) {
    owner->RequestTooltip(nullptr);
  } else {
    manager_.ShowTooltip(nullptr, nullptr, nullptr);
  }
}

void UiHost::OnMouseButton(int button, bool down, int x, int y) {
  if (button < 0 || button >= WidgetManager::kTrackedMouseButtons) return;
  mouse_.buttons[button] = down ? 0x80 : 0;
  manager_.ReportMouse(static_cast<uint32_t>(std::max(x, 0)), static_cast<uint32_t>(std::max(y, 0)),
                       mouse_, workspace_);
  Widget* target = MouseTarget();
  if (down) manager_.SetPressedWidget(button, target);
  if (down && button == platform::kUiMouseLeft) FocusUnder(manager_.GetWidgetUnderCursor());
  if (target != nullptr) {
    RefPtr<Widget> hold(target);
    if (down) {
      WidgetEventMouseButtonDown event(target, x, y, button);
      target->DispatchEvent(event);
    } else {
      WidgetEventMouseButtonUp event(target, x, y, button);
      target->DispatchEvent(event);
    }
  }
  ReportFocus();
}

void UiHost::FocusUnder(Widget* widget) {
  while (widget != nullptr && !widget->CanFocus()) widget = widget->GetParent();
  if (widget == nullptr) return;
  // Focus handlers may run script that drops the widget: it stays until they are done.
  RefPtr<Widget> hold(widget);
  workspace_->SetFocusedWidget(widget, false);
}

void UiHost::OnMouseWheel(float notches, int x, int y) {
  manager_.ReportMouse(static_cast<uint32_t>(std::max(x, 0)), static_cast<uint32_t>(std::max(y, 0)),
                       mouse_, workspace_);
  if (Widget* target = MouseTarget()) {
    RefPtr<Widget> hold(target);
    WidgetEventMouseWheel event(target, x, y, notches);
    target->DispatchEvent(event);
  }
  ReportFocus();
}

void UiHost::OnDoubleClick(int button, int x, int y) {
  if (Widget* target = MouseTarget()) {
    RefPtr<Widget> hold(target);
    WidgetEventMouseDoubleClick event(target, x, y);
    target->DispatchEvent(event);
  }
  ReportFocus();
}

Widget* UiHost::MouseTarget() const {
  if (Widget* capture = manager_.GetMouseCapture()) return capture;
  return manager_.GetWidgetUnderCursor();
}

void UiHost::ReportFocus() {
  Widget* focused = workspace_->GetFocusedWidget();
  if (focused == reported_focus_.Get()) return;
  reported_focus_.Set(focused);
  if (report) report(std::string("focus: ") + (focused != nullptr ? focused->GetName() : ""));
}

}  // namespace tsr
