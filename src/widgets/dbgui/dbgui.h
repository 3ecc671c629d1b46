#pragma once
// DbgUI: the immediate-mode debug panel. Every call of an item function names an item by a hash
// of the id stack, the window and the item's name; the first call creates a retained widget in
// the current window and later frames find it again. Callers push and pop ids around items that
// would otherwise hash alike.
//
//   DbgUI::CreateDefaultWindow(workspace);  // once, before the first item
//   DbgUI::NewFrame();                      // every frame
//   DbgUI::PushIdInt(row);
//   DbgUI::Text(-1, "%s", label);
//   DbgUI::PopId();
//
// Process-wide and unguarded: only the thread that drives the scripts and the UI touches it.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "widgets/core/widget.h"
#include "widgets/library/window/window_widget.h"
#include "widgets/text/text_widget.h"

namespace tsr {

struct DbgUIItem {
  uint32_t id = 0xFFFFFFFFu;  // 0xFFFFFFFF: the empty record
  RefPtr<Widget> widget;
  RefPtr<TextWidget> label;
  std::unique_ptr<WidgetEventHandler> handler;
  float label_width = 0.0f;
  bool placed = false;
  // What a text item last measured: measuring goes through the font backend, so an unchanged
  // text in an unchanged font keeps its size.
  struct TextMeasure {
    Vector2 size{0.0f, 0.0f};
    const WidgetFont* font = nullptr;
    float font_size = 0.0f;
    std::string source;  // the text as given; "#" texts are translated and never reused
  };
  TextMeasure text_measure;
};

struct DbgUIWindow {
  RefPtr<WindowWidget> window_widget;
  std::vector<DbgUIItem> items;
  std::string name;
  uint32_t id = 0;
  uint32_t item_counter = 0;
  RefPtr<Widget> second_widget;
  float cursor_y = 0.0f;
  float content_width = 0.0f;
  // Where the item search starts: just after the last item found. Items are found in the order
  // they were made, frame after frame, so the search mostly ends at its first step; ids are
  // unique in a window, so the start changes nothing but the time.
  size_t search_start = 0;
};

class DbgUI {
 public:
  // Makes a widget of the type id (its class hash); null when none could be made.
  using CreateFunction = std::function<RefPtr<Widget>(uint32_t type_id)>;
  // Updates the widget (the flag: just created) and answers its size.
  using UpdateFunction = std::function<Vector2(Widget* widget, bool created)>;

  enum Placement : int32_t { kBelow = 0, kRightOfLast = 1, kAtLast = 2, kExplicit = 3 };
  static constexpr float kSpacing = 5.0f;

  // Pushes (value XOR 0x84222325) * 435, modulo 2^32.
  static void PushIdInt(uint32_t value);
  // Pushes h = h * 37 + byte over the text (bytes taken as signed; null hashes like "").
  static void PushIdString(const char* text);
  // Removes the top id; nothing on an empty stack.
  static void PopId();
  static const GenericArray<uint32_t>& GetIdStack();
  static void ClearIdStack();

  // The item id of `name` under the current window and the id stack.
  static uint32_t HashIdStack(const char* name);

  // The default window: a WindowWidget under `parent` (null: the manager's root list), hidden
  // until an item is made in it. Replaces an earlier default window; answers false when no
  // window widget could be made. The old window's items go first; none is made meanwhile.
  static bool CreateDefaultWindow(Widget* parent);
  // The window stack's top, else the first record (an empty one is made when none exists).
  static DbgUIWindow& CurrentWindow();
  // A deque: a window record stays where it is while others are opened.
  static std::deque<DbgUIWindow>& GetWindows();
  // Opens the window named `name` (made next to the default window the first time) and makes
  // it current until End.
  static void Begin(const char* name);
  // Closes the current window; nothing when none is open.
  static void End();
  // Starts a frame: counters, placed flags, cursors and content widths start afresh so the
  // items are found by the same ids and placed again.
  static void NewFrame();
  // Releases every window and its items, the stacks and the placement state. Items and windows
  // asked for meanwhile (by handlers of the widgets leaving) are not made.
  static void Shutdown();

  // The next item's placement (back to kBelow after every item); kExplicit uses the position.
  static void SetPlacementMode(int32_t mode);
  static int32_t GetPlacementMode();
  static void SetExplicitPosition(float x, float y);
  static Vector2 GetLastItemPosition();
  static float GetLastItemWidth();

  // While Shutdown or CreateDefaultWindow clears the items, an item not found is not made: the
  // empty record answers.
  static DbgUIItem& FindOrCreateItem(uint32_t type, const char* name, UpdateFunction update,
                                     bool with_label, bool recreate, CreateFunction create);
  // Takes the item's widgets out of the tree and moves the last item into its slot.
  static void RemoveItem(DbgUIWindow& window, size_t index);
  // A 16-unit white text widget under the current window's widget; null when none is made.
  static RefPtr<TextWidget> CreateTextItemWidget();

  // Formats a text item in `color` (packed 0xAARRGGBB; -1 is opaque white).
  static void Text(int32_t color, const char* format, ...) __attribute__((format(printf, 2, 3)));

  // A text that no widget shows (no user interface) is recorded instead, for tests; only the
  // latest kMaxRecordedTexts are kept. `window` holds the colour argument (the field keeps the
  // name its readers use).
  static constexpr size_t kMaxRecordedTexts = 256;
  struct RecordedText {
    int32_t window;
    std::string text;
  };
  static const std::vector<RecordedText>& GetRecordedTexts();
  static void ClearRecordedTexts();
};

}  // namespace tsr
