#pragma once
// WidgetManager: the one process-wide object of the user interface. It knows the reference
// screen size layouts are authored for, the localization table of the current language, the
// default font, the widget under the mouse and the one that captured it; it keeps the registry
// of live widgets and the root list of widgets without a parent, creates widgets by kind through
// the widget classes of its module, loads layouts and runs the frame update.
//
// Widget code reaches it through GetWidgetManager(), null when no user interface exists:
//
//   WidgetManager manager;  // installs itself; its destructor uninstalls it
//   manager.GetClassRegistry()->AddClass(frame_class);
//   RefPtr<Widget> root = manager.CreateWidget(FrameWidget::kClassHash, nullptr, nullptr,
//                                              WidgetFlags::VISIBLE, nullptr, 0);
//
// User-interface thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/widget_render.h"
#include "reflection/classes/class_registry.h"
#include "system/containers/generic_array.h"
#include "system/containers/hash_map.h"
#include "system/core/engine.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"
#include "system/strings/unicode_string.h"
#include "visual/device/screen_view.h"
#include "widgets/core/widget.h"
#include "widgets/core/widget_draw.h"
#include "widgets/core/widget_weak_ref.h"
#include "widgets/manager/localization_table.h"
#include "widgets/manager/localize_text.h"
#include "widgets/manager/widget_font_library.h"

namespace tsr {

class BaseContainer;
class WidgetClass;
class WidgetFont;
class WidgetTooltip;

// What ReportMouse reads of the engine's mouse device.
struct WidgetMouseState {
  uint8_t buttons[3] = {0, 0, 0};
  int32_t wheel = 0;
  int32_t wheel_horizontal = 0;
};

// A loaded layout: the widget sources its file holds at the top level, in file order.
class WidgetLayout : public SharedItem {
  TSR_TYPED_ITEM(WidgetLayout, SharedItem);

 public:
  const ResourceName& GetName() const { return name_; }
  const GenericArray<RefPtr<BaseContainer>>& GetSources() const { return sources_; }

 private:
  friend class WidgetManager;

  ResourceName name_;
  GenericArray<RefPtr<BaseContainer>> sources_;
};

// The language groups of LanguageDefinition.
enum class LanguageGroup : int32_t { kLatin = 0, kEastAsian = 1 };

class WidgetManager : public EngineModule {
  TSR_TYPED_ITEM(WidgetManager, EngineModule);

 public:
  // The text cursor's default blink period half, in milliseconds.
  static constexpr int32_t kDefaultTextCursorBlinkTime = 500;

  // Installs this manager as the process-wide one; the destructor removes it.
  WidgetManager();
  ~WidgetManager() override;
  WidgetManager(const WidgetManager&) = delete;
  WidgetManager& operator=(const WidgetManager&) = delete;

  // The widget classes (and the other descriptors) of the user-interface module.
  ModuleClassRegistry* GetClassRegistry() override { return &classes_; }
  ClassRegistry* GetWidgetClasses() { return &classes_; }

  // ---- Interface ----
  virtual void ReportMouse(uint32_t x, uint32_t y, const WidgetMouseState& state, Widget* root);
  virtual void SetCursor(int32_t index);
  virtual void GetMousePos(int32_t* x, int32_t* y) const;
  virtual uint32_t GetWidgetClassCount();
  virtual WidgetClass* GetWidgetClass(uint32_t index);
  // The layout of that resource name; `out` is null on failure.
  virtual void LoadLayout(RefPtr<WidgetLayout>& out, const ResourceName& name, uint32_t flags);
  // Makes the widgets of the layout under `parent` (or as roots); `out` holds the first
  // top-level widget with one reference.
  virtual void CreateWidgetsFromLayout(RefPtr<Widget>& out, WidgetLayout* layout, Widget* parent,
                                       uint32_t flags);
  virtual void RegisterWidget(Widget* widget);
  virtual void UnregisterWidget(Widget* widget);
  virtual bool IsWidgetRegistered(const Widget* widget) const;
  // Deletes the widget at the end of the current update.
  virtual void QueueWidgetDeletion(Widget* widget);
  virtual bool IsDeletionDeferred() const { return in_update_; }
  // Packed 0xAARRGGBB, 0 for none.
  virtual uint32_t GetWidgetHighlightColor(Widget* widget) { return 0; }
  // Switches the localization table to the language; false when no table names it.
  virtual bool SetLanguage(const char* code);
  virtual int32_t GetLanguageGroup() const { return static_cast<int32_t>(language_group_); }
  // 1 (character wrapping) while East Asian texts are shown, which are written without spaces;
  // else 0 (word wrapping).
  int32_t GetTextWrapMode() const {
    return GetLanguageGroup() == static_cast<int32_t>(LanguageGroup::kEastAsian) ? 1 : 0;
  }
  // A new widget of the kind `type_id` (its class hash) with one reference, added to `parent`
  // (with the holder's slot, else the parent's default) or to the root list; null when no class
  // makes that kind.
  virtual RefPtr<Widget> CreateWidget(uint32_t type_id, Widget* parent, WidgetSlotPtr* slot,
                                      uint32_t flags, const WidgetColor* color, int32_t z_order);
  // The font of a font resource, made once per name by the installed factory; null for a
  // missing or non-font file, and callers then take the default font. Fonts are made at the
  // factory's native size and scaled where drawn, so the size and the force flag select no
  // other font.
  virtual WidgetFont* GetFont(const ResourceName& name, int32_t size, uint32_t flag) {
    return fonts_.Find(name);
  }
  // Installed by the host, which knows the renderer fonts draw into.
  void SetFontFactory(WidgetFontLibrary::Factory factory) { fonts_.SetFactory(std::move(factory)); }
  // The visible widgets under (x, y) below `root`, outermost first.
  virtual void TraceWidgets(int32_t x, int32_t y, Widget* root, GenericArray<Widget*>& out);
  // The root list holds one reference per widget, in ascending z-order.
  virtual void AddRootWidget(Widget* widget);
  virtual bool RemoveRootWidget(Widget* widget);
  // True when the candidate is the modal widget or below it.
  virtual bool MayFocusUnderModal(Widget* modal, Widget* candidate);
  virtual uint32_t GetInputModifiers() const { return input_modifiers_; }
  virtual void ShowTooltip(Widget* widget, WidgetTooltip* tooltip, void* argument);
  // The widget whose tooltip shows; null for none.
  Widget* GetTooltipWidget() const { return tooltip_widget_.Get(); }
  virtual void NotifyTextInput() { blink_elapsed_ms_ = 0; }
  virtual bool IsCaretVisible() const;
  virtual int32_t GetTextCursorBlinkTime() const { return blink_time_ms_; }
  virtual void SetTextCursorBlinkTime(int32_t milliseconds) { blink_time_ms_ = milliseconds; }
  virtual void DrawStats(void* first, void* second, void* third) {}

  // The mouse buttons whose pressed widget the manager keeps.
  static constexpr int32_t kTrackedMouseButtons = 3;

  // ---- Accessors ----
  Widget* GetMouseCapture() const { return mouse_capture_.Get(); }
  // Holds a weak reference to the widget (null releases the capture).
  void SetMouseCapture(Widget* widget);
  Widget* GetWidgetUnderCursor() const { return widget_under_cursor_.Get(); }
  // The hover highlight of `widget` in the top byte: the widget under the cursor fades in over
  // the focus fade duration (full at once without one), every other widget has 0.
  uint32_t GetHighlightAlpha(const Widget* widget) const;
  // The widget on which mouse button `button` last went down, kept for the buttons 0 to 2 (a
  // weak reference); null for other buttons.
  Widget* GetPressedWidget(int32_t button) const;
  void SetPressedWidget(int32_t button, Widget* widget);

  // Input state bits the host sets for the widgets; kReorderKeys lets arrows move list cells.
  static constexpr uint32_t kReorderKeys = 0x100;
  uint32_t GetInputStateBits() const { return input_state_bits_; }
  void SetInputStateBits(uint32_t bits) { input_state_bits_ = bits; }
  WidgetFont* GetDefaultFont() const { return default_font_; }
  // Not counted: the host keeps the font alive while the manager lives.
  void SetDefaultFont(WidgetFont* font) { default_font_ = font; }
  LocalizationTable* GetLocalizationTable() { return &localization_; }

  // Translates `text` with the manager's table (LocalizeText). Translate takes a null-ended
  // parameter list (null counts none); TranslateN the first `count` entries.
  void Translate(UnicodeString& out, const char* text, const char* const* params);
  void TranslateN(UnicodeString& out, const char* text, const char* const* params, int32_t count);
  // TranslateN recording where parameters were inserted (LocalizeTextMarkingParameters).
  void TranslateMarkingParameters(UnicodeString& out, const char* text, const char* const* params,
                                  int32_t count, std::vector<TextSpan>& inserted);
  const GenericArray<RefPtr<Widget>>& GetRootWidgets() const { return roots_; }
  uint32_t GetRegisteredCount() const { return registered_.Count(); }

  // The widget class that makes the kind, or null.
  WidgetClass* FindWidgetClass(uint32_t type_id);
  // The project's WidgetManagerSettings (its string tables name the languages); not owned.
  void SetSettings(BaseContainer* settings) { settings_ = settings; }
  void SetInputModifiers(uint32_t modifiers) { input_modifiers_ = modifiers; }

  // The frame update: the layout passes the workspaces queued, then, with a draw renderer, the
  // drawing of every visible workspace. Deletions are deferred while it runs and carried out at
  // its end.
  void Update(float time_slice);

  // The renderer the frame update draws through (null: nothing is drawn) and the render context
  // handle handed to it. Not owned.
  void SetDrawRenderer(WidgetRenderInterface* renderer, uint32_t context_id = 0);
  WidgetRenderInterface* GetDrawRenderer() const { return draw_renderer_; }
  // Draws every visible root workspace, lowest z-order first, through the draw renderer.
  void DrawWorkspaces();
  // Where world cameras are shown: it draws a target into a screen rectangle through the
  // render device.
  ScreenView& GetScreenView() { return screen_view_; }
  // Frame updates that drew, and widgets drawn by the last one (for tools and tests).
  uint64_t GetDrawnFrameCount() const { return drawn_frames_; }
  uint32_t GetLastDrawnWidgetCount() const { return last_drawn_widgets_; }

  // Reference screen size of the layouts.
  uint32_t reference_width = 1920;
  uint32_t reference_height = 1080;
  uint32_t focus_fade_duration = 0;

 private:
  // One layout entry and, recursively, its children.
  RefPtr<Widget> CreateWidgetFromSource(BaseContainer* source, Widget* parent);
  void DeleteQueuedWidgets();
  // The draw cache of a workspace, made on first use.
  WidgetDrawCache& DrawCacheOf(Widget* workspace);

  ClassRegistry classes_;
  LocalizationTable localization_;
  LanguageGroup language_group_ = LanguageGroup::kLatin;
  WidgetFont* default_font_ = nullptr;
  WidgetFontLibrary fonts_;
  WidgetWeakRef widget_under_cursor_;
  WidgetWeakRef mouse_capture_;
  WidgetWeakRef pressed_widgets_[kTrackedMouseButtons];
  uint32_t input_state_bits_ = 0;
  HashMap<const Widget*, HashSetNoValue> registered_;
  GenericArray<RefPtr<Widget>> roots_;
  GenericArray<Widget*> deletion_queue_;
  bool in_update_ = false;
  BaseContainer* settings_ = nullptr;
  int32_t mouse_x_ = 0;
  int32_t mouse_y_ = 0;
  int32_t cursor_index_ = 0;
  uint32_t input_modifiers_ = 0;
  int32_t blink_time_ms_ = kDefaultTextCursorBlinkTime;
  int32_t blink_elapsed_ms_ = 0;
  // How far the hover highlight of the widget under the cursor has faded in, 0 to 1.
  float highlight_progress_ = 1.0f;
  WidgetWeakRef tooltip_widget_;
  WidgetTooltip* tooltip_ = nullptr;
  WidgetRenderInterface* draw_renderer_ = nullptr;
  ScreenView screen_view_;
  uint32_t draw_context_id_ = 0;
  uint64_t drawn_frames_ = 0;
  uint32_t last_drawn_widgets_ = 0;
  // What the draw walk keeps of each workspace between frames.
  struct WorkspaceDrawCache {
    WidgetWeakRef workspace;
    WidgetDrawCache cache;
  };
  GenericArray<WorkspaceDrawCache> draw_caches_;
};

// The installed widget manager, or null.
WidgetManager* GetWidgetManager();

}  // namespace tsr
