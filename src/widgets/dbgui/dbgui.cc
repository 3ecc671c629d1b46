#include "widgets/dbgui/dbgui.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <utility>

#include "platform/numbers/saturating_cast.h"
#include "system/containers/hash_map.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/ui/ui_widget.h"

namespace tsr {
namespace {

constexpr uint32_t kGolden = 0x9E3779B9u;
constexpr float kTextFontSize = 16.0f;
constexpr int32_t kTextZOrder = 512;

struct State {
  GenericArray<uint32_t> id_stack;
  std::deque<DbgUIWindow> windows;
  std::vector<uint32_t> window_stack;
  int32_t placement_mode = DbgUI::kBelow;
  Vector2 explicit_position{0.0f, 0.0f};
  Vector2 last_position{0.0f, 0.0f};
  float last_width = 0.0f;
  std::vector<DbgUI::RecordedText> recorded;
  // The item whose update function runs, for the text measure it keeps.
  DbgUIItem* updating = nullptr;
  // Set while items are taken away wholesale: handlers that run as widgets leave the tree may
  // show texts, and an item made for each would keep the clearing going for ever.
  int32_t clearing = 0;
};

State& GetState() {
  static State state;
  return state;
}

// Counts a wholesale clearing; a Shutdown run meanwhile resets the state, and the count with it.
class ClearingScope {
 public:
  ClearingScope() { ++GetState().clearing; }
  ~ClearingScope() {
    State& state = GetState();
    if (state.clearing > 0) --state.clearing;
  }
  ClearingScope(const ClearingScope&) = delete;
  ClearingScope& operator=(const ClearingScope&) = delete;
};

uint32_t Mix(uint32_t seed, uint32_t value) {
  return seed ^ (value + kGolden + (seed << 6) + (seed >> 2));
}

// The current window's widget, or null when the window has none.
Widget* CurrentWindowWidget() {
  return DbgUI::CurrentWindow().window_widget.Get();
}

FrameWidgetSlot* FrameSlotOf(Widget* widget) {
  return widget != nullptr ? ItemCast<FrameWidgetSlot>(widget->GetSlot()) : nullptr;
}

// Items are placed again every frame, mostly where they were: an unchanged rectangle asks for
// no layout pass.
void SetWidgetRect(Widget* widget, float x, float y, float width, float height) {
  if (widget == nullptr) return;
  FrameWidgetSlot* slot = FrameSlotOf(widget);
  if (slot != nullptr) {
    const Vector2 pos = slot->GetPos();
    const Vector2 size = slot->GetSlotSize();
    if (pos.x == x && pos.y == y && size.x == width && size.y == height) return;
  }
  widget->InvalidateLayout();
  if (slot != nullptr) slot->SetRect(x, y, width, height);
}

RefPtr<Widget> CreateWindowWidget(Widget* parent) {
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return {};
  WidgetSlotPtr slot(new FrameWidgetSlot());
  RefPtr<Widget> made = manager->CreateWidget(WindowWidget::kClassHash, parent, &slot,
                                              WidgetFlags::VISIBLE, nullptr, 0);
  if (!made || !made->IsA(WindowWidget::kClassHash)) return {};
  if (auto* ui = ItemCast<UIWidget>(made.Get())) ui->SetStyleByName("debugUI");
  return made;
}

// Places a found or new item at the current placement and grows its window around it.
// Shows `text` in the widget and answers its size, measured again only when the text changed.
Vector2 UpdateText(Widget* widget, const char* text, bool created) {
  State& state = GetState();
  auto* text_widget = ItemCast<TextWidget>(widget);
  if (text_widget == nullptr) {
    // An item of another kind under the same id keeps its content.
    return widget->Measure(Vector2{Widget::kUnboundedExtent, Widget::kUnboundedExtent}, 0);
  }
  const WidgetFont* font = text_widget->GetFontProperties().font;
  DbgUIItem::TextMeasure* kept = state.updating != nullptr && state.updating->widget.Get() == widget
                                     ? &state.updating->text_measure
                                     : nullptr;
  if (!created && kept != nullptr && kept->font == font &&
      kept->font_size == static_cast<float>(text_widget->GetDesiredFontSize()) && text[0] != '#' &&
      kept->source == text) {
    return kept->size;
  }
  text_widget->SetText(text);
  const Vector2 size =
      text_widget->Measure(Vector2{Widget::kUnboundedExtent, Widget::kUnboundedExtent}, 0);
  if (kept != nullptr)
    *kept = {size, font, static_cast<float>(text_widget->GetDesiredFontSize()), text};
  return size;
}

// The item of `id` in the window, looked for at `hint` first; null when it is gone.
DbgUIItem* FindItemById(DbgUIWindow& window, uint32_t id, size_t hint) {
  if (hint < window.items.size() && window.items[hint].id == id) return &window.items[hint];
  for (DbgUIItem& item : window.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// Stands for "not found": no id, no widget.
DbgUIItem& EmptyItem() {
  static DbgUIItem empty;
  empty = DbgUIItem();
  return empty;
}

// Keeps the latest texts only: a program without a user interface may show texts for ever.
void RecordText(int32_t color, const char* text) {
  std::vector<DbgUI::RecordedText>& recorded = GetState().recorded;
  if (recorded.size() >= DbgUI::kMaxRecordedTexts) recorded.erase(recorded.begin());
  recorded.push_back({color, text});
}

// The update function may run script that adds or removes items: it gets the widget held, and
// the item is looked up again after it. Answers the placed item, or null when it went meanwhile.
DbgUIItem* PlaceItem(DbgUIWindow& window, size_t at, const DbgUI::UpdateFunction& update,
                     bool created) {
  State& state = GetState();
  const uint32_t id = window.items[at].id;
  const RefPtr<Widget> widget = window.items[at].widget;
  state.updating = &window.items[at];
  const Vector2 size = update(widget.Get(), created);
  state.updating = nullptr;
  DbgUIItem* found = FindItemById(window, id, at);
  if (found == nullptr || found->widget.Get() != widget.Get() || found->placed) {
    state.placement_mode = DbgUI::kBelow;
    return found;
  }
  DbgUIItem& item = *found;
  float w = size.x;
  if (item.label) w += item.label_width + DbgUI::kSpacing;
  // Sizes come from update functions (script): saturated, NaN as 0.
  const float iw = static_cast<float>(SaturatingCast<int32_t>(w));
  const float ih = static_cast<float>(SaturatingCast<int32_t>(size.y));
  const int32_t mode = state.placement_mode;
  float x = 0.0f;
  float y = 0.0f;
  switch (mode) {
    case DbgUI::kRightOfLast:
    case DbgUI::kAtLast:
      x = mode == DbgUI::kRightOfLast ? state.last_position.x + state.last_width + DbgUI::kSpacing
                                      : state.last_position.x;
      y = state.last_position.y;
      window.cursor_y = std::max(window.cursor_y, ih + state.last_position.y + DbgUI::kSpacing);
      break;
    case DbgUI::kExplicit:
      x = state.explicit_position.x;
      y = state.explicit_position.y;
      break;
    default:
      x = DbgUI::kSpacing;
      y = window.cursor_y;
      window.cursor_y += ih + DbgUI::kSpacing;
      break;
  }
  float width = iw;
  if (item.label) {
    SetWidgetRect(item.label.Get(), x, y, item.label_width, ih);
    x += item.label_width + DbgUI::kSpacing;
    width = iw - item.label_width - DbgUI::kSpacing;
  }
  SetWidgetRect(item.widget.Get(), x, y, width, ih);
  if (mode != DbgUI::kExplicit) {
    const FrameWidgetSlot* slot = FrameSlotOf(item.widget.Get());
    state.last_position = slot != nullptr ? slot->GetPos() : Vector2{x, y};
    state.last_width = w;
  }
  switch (mode) {
    case DbgUI::kRightOfLast:
    case DbgUI::kAtLast:
      window.content_width =
          std::max(window.content_width, iw + state.last_position.x + DbgUI::kSpacing);
      break;
    case DbgUI::kExplicit:
      break;
    default:
      window.content_width = std::max(window.content_width, iw + 2.0f * DbgUI::kSpacing);
      break;
  }
  if (WindowWidget* window_widget = window.window_widget.Get()) {
    const Vector2 grown{window.content_width, window_widget->GetTitleHeight() + window.cursor_y};
    FrameWidgetSlot* slot = FrameSlotOf(window_widget);
    const bool same =
        slot != nullptr && slot->GetSlotSize().x == grown.x && slot->GetSlotSize().y == grown.y;
    if (!same) {
      window_widget->InvalidateLayout();
      if (slot != nullptr) slot->SetSize(grown.x, grown.y);
    }
  }
  state.placement_mode = DbgUI::kBelow;
  item.placed = true;
  return &item;
}

}  // namespace

void DbgUI::PushIdInt(uint32_t value) {
  // The integer-key hash of the engine's hash maps is exactly this id.
  GetState().id_stack.Push(HashIntegerKey(value));
}

void DbgUI::PushIdString(const char* text) {
  GetState().id_stack.Push(HashTextKey(text));
}

void DbgUI::PopId() {
  GenericArray<uint32_t>& stack = GetState().id_stack;
  if (!stack.IsEmpty()) stack.PopBack();
}

const GenericArray<uint32_t>& DbgUI::GetIdStack() {
  return GetState().id_stack;
}

void DbgUI::ClearIdStack() {
  GetState().id_stack.Clear();
}

uint32_t DbgUI::HashIdStack(const char* name) {
  State& state = GetState();
  uint32_t seed = state.window_stack.empty() ? 0u : CurrentWindow().id;
  for (const uint32_t id : state.id_stack) seed = Mix(seed, id);
  return Mix(seed, HashTextKey(name));
}

bool DbgUI::CreateDefaultWindow(Widget* parent) {
  RefPtr<Widget> made = CreateWindowWidget(parent);
  std::deque<DbgUIWindow>& windows = GetState().windows;
  {
    // Handlers may show texts meanwhile (recorded, not made into items) or shut the debug UI
    // down: the window is looked up again after every removal.
    ClearingScope clearing;
    while (!windows.empty() && !windows.front().items.empty()) {
      RemoveItem(windows.front(), windows.front().items.size() - 1);
    }
    RefPtr<WindowWidget> old =
        windows.empty() ? RefPtr<WindowWidget>() : std::move(windows.front().window_widget);
    if (old) old->RemoveFromHierarchy();
  }
  if (windows.empty()) windows.emplace_back();
  DbgUIWindow& window = windows.front();
  window.window_widget = RefPtr<WindowWidget>(ItemCast<WindowWidget>(made.Get()));
  // Hidden until its first item: a program that shows no debug texts shows no empty window.
  if (window.window_widget) window.window_widget->SetVisible(false);
  window.cursor_y = 0.0f;
  window.content_width = 0.0f;
  return made.Get() != nullptr;
}

DbgUIWindow& DbgUI::CurrentWindow() {
  State& state = GetState();
  if (!state.window_stack.empty() && state.window_stack.back() < state.windows.size()) {
    return state.windows[state.window_stack.back()];
  }
  // Items need a window: without the host's default one they land in an empty record.
  if (state.windows.empty()) state.windows.emplace_back();
  return state.windows.front();
}

std::deque<DbgUIWindow>& DbgUI::GetWindows() {
  return GetState().windows;
}

void DbgUI::Begin(const char* name) {
  State& state = GetState();
  const char* key = name != nullptr ? name : "";
  if (state.windows.empty()) state.windows.emplace_back();
  uint32_t index = 1;
  while (index < state.windows.size() && state.windows[index].name != key) ++index;
  if (index == state.windows.size() && state.clearing > 0) {
    // No new window while the debug UI is being cleared: its items go to the default one,
    // which makes none either.
    index = 0;
  } else if (index == state.windows.size()) {
    Widget* home = state.windows.front().window_widget.Get();
    DbgUIWindow window;
    RefPtr<Widget> made = CreateWindowWidget(home != nullptr ? home->GetParent() : nullptr);
    window.window_widget = RefPtr<WindowWidget>(ItemCast<WindowWidget>(made.Get()));
    window.name = key;
    window.id = HashTextKey(key);
    state.windows.push_back(std::move(window));
  }
  state.window_stack.push_back(index);
}

void DbgUI::End() {
  std::vector<uint32_t>& stack = GetState().window_stack;
  if (!stack.empty()) stack.pop_back();
}

void DbgUI::NewFrame() {
  State& state = GetState();
  for (DbgUIWindow& window : state.windows) {
    window.item_counter = 0;
    window.search_start = 0;
    window.cursor_y = 0.0f;
    window.content_width = 0.0f;
    for (DbgUIItem& item : window.items) item.placed = false;
  }
  state.window_stack.clear();
  // An item call that pushed an id and never popped it must not rename every item of the next
  // frame (which would make them all again).
  state.id_stack.Clear();
  state.placement_mode = kBelow;
}

void DbgUI::Shutdown() {
  State& state = GetState();
  state.window_stack.clear();
  // Handlers that run while a widget leaves the tree may show texts or open windows: from here
  // on neither makes anything, so one pass over what exists takes it all away.
  ++state.clearing;
  for (size_t w = 0; w < state.windows.size(); ++w) {
    while (!state.windows[w].items.empty()) {
      RemoveItem(state.windows[w], state.windows[w].items.size() - 1);
    }
  }
  for (size_t w = 0; w < state.windows.size(); ++w) {
    RefPtr<WindowWidget> window_widget = state.windows[w].window_widget;
    if (window_widget) window_widget->RemoveFromHierarchy();
  }
  state = State();
}

void DbgUI::SetPlacementMode(int32_t mode) {
  GetState().placement_mode = mode;
}

int32_t DbgUI::GetPlacementMode() {
  return GetState().placement_mode;
}

void DbgUI::SetExplicitPosition(float x, float y) {
  GetState().explicit_position = Vector2{x, y};
}

Vector2 DbgUI::GetLastItemPosition() {
  return GetState().last_position;
}

float DbgUI::GetLastItemWidth() {
  return GetState().last_width;
}

DbgUIItem& DbgUI::FindOrCreateItem(uint32_t type, const char* name, UpdateFunction update,
                                   bool with_label, bool recreate, CreateFunction create) {
  const uint32_t id = HashIdStack(name);
  DbgUIWindow& window = CurrentWindow();
  DbgUIItem* item = nullptr;
  const size_t count = window.items.size();
  const size_t start = window.search_start < count ? window.search_start : 0;
  for (size_t step = 0; step < count; ++step) {
    const size_t i = start + step < count ? start + step : start + step - count;
    if (window.items[i].id != id) continue;
    if (recreate) {
      RemoveItem(window, i);
    } else {
      item = &window.items[i];
      window.search_start = i + 1;
    }
    break;
  }
  bool created = false;
  if (item == nullptr && GetState().clearing > 0) {
    GetState().placement_mode = kBelow;
    return EmptyItem();
  }
  if (item == nullptr) {
    if (!create) throw std::bad_function_call();
    RefPtr<TextWidget> label = with_label ? CreateTextItemWidget() : RefPtr<TextWidget>();
    RefPtr<Widget> widget = create(type);
    if (auto* ui = ItemCast<UIWidget>(widget.Get())) ui->SetStyleByName("debugUI");
    if (WindowWidget* window_widget = window.window_widget.Get()) {
      if ((window_widget->GetStateFlags() & WindowWidget::kStateCollapsed) != 0) {
        if (widget) widget->SetVisible(false);
        if (label) label->SetVisible(false);
      }
      window_widget->SetVisible(true);
    }
    DbgUIItem made;
    made.id = id;
    made.widget = std::move(widget);
    made.label = std::move(label);
    window.items.push_back(std::move(made));
    item = &window.items.back();
    window.search_start = window.items.size();
    if (item->label) {
      item->label->SetText(name != nullptr ? name : "");
      item->label_width =
          item->label->Measure(Vector2{Widget::kUnboundedExtent, Widget::kUnboundedExtent}, 0).x;
    }
    created = true;
  }
  if (!item->widget || item->placed) {
    GetState().placement_mode = kBelow;
    return *item;
  }
  if (!update) throw std::bad_function_call();
  DbgUIItem* placed =
      PlaceItem(window, static_cast<size_t>(item - window.items.data()), update, created);
  return placed != nullptr ? *placed : EmptyItem();
}

void DbgUI::RemoveItem(DbgUIWindow& window, size_t index) {
  if (index >= window.items.size()) return;
  // The record leaves the list before its widgets leave the tree: the handlers that run then may
  // show texts, which grows the list.
  DbgUIItem item = std::move(window.items[index]);
  if (index + 1 != window.items.size()) window.items[index] = std::move(window.items.back());
  window.items.pop_back();
  if (item.label) item.label->RemoveFromHierarchy();
  if (item.widget) {
    if (item.handler) item.widget->RemoveHandler(item.handler.get());
    item.widget->RemoveFromHierarchy();
  }
  item.handler.reset();
}

RefPtr<TextWidget> DbgUI::CreateTextItemWidget() {
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return {};
  auto* frame_slot = new FrameWidgetSlot();
  frame_slot->SetSizeToContent(true);
  WidgetSlotPtr slot(frame_slot);
  const WidgetColor white{1.0f, 1.0f, 1.0f, 1.0f};
  RefPtr<TextWidget> text = CreateTextWidget(*manager, CurrentWindowWidget(), &slot,
                                             WidgetFlags::VISIBLE, &white, kTextZOrder);
  if (text) text->SetExactFontSize(static_cast<int32_t>(kTextFontSize));
  return text;
}

void DbgUI::Text(int32_t color, const char* format, ...) {
  char local[1024];
  std::string grown;
  const char* text = local;
  // The arguments are walked again from the start for a long text rather than copied up front:
  // almost every text fits, and the copy costs a store-to-load stall on every call.
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(local, sizeof(local), format, arguments);
  va_end(arguments);
  if (length < 0) {
    local[0] = '\0';
  } else if (static_cast<size_t>(length) >= sizeof(local)) {
    grown.resize(static_cast<size_t>(length) + 1);
    va_start(arguments, format);
    std::vsnprintf(grown.data(), grown.size(), format, arguments);
    va_end(arguments);
    grown.resize(static_cast<size_t>(length));
    text = grown.c_str();
  }

  // Without a user interface no item could show the text, and nothing would find it again.
  if (GetWidgetManager() == nullptr) {
    RecordText(color, text);
    return;
  }
  DbgUIWindow& window = CurrentWindow();
  PushIdInt(window.item_counter++);
  const uint32_t packed = static_cast<uint32_t>(color);
  const DbgUIItem& item = FindOrCreateItem(
      TextWidget::kClassHash, format,
      [text, packed](Widget* widget, bool created) {
        const Vector2 size = UpdateText(widget, text, created);
        const auto channel = [packed](int shift) {
          return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f;
        };
        widget->SetColor(WidgetColor{channel(16), channel(8), channel(0), channel(24)});
        return size;
      },
      false, false, [](uint32_t) { return RefPtr<Widget>(CreateTextItemWidget()); });
  PopId();
  if (!item.widget) RecordText(color, text);
}

const std::vector<DbgUI::RecordedText>& DbgUI::GetRecordedTexts() {
  return GetState().recorded;
}

void DbgUI::ClearRecordedTexts() {
  GetState().recorded.clear();
}

}  // namespace tsr
