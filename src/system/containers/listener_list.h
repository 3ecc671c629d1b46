#pragma once
// The one list of listeners, observers and callbacks. A listener may add or remove listeners
// (itself included), or destroy what the owner would walk next, while it is being called; the
// list keeps three promises through that:
//   - a round calls each listener that was registered when the round began and is still
//     registered when its turn comes, exactly once (none added during the round);
//   - a listener removed during a round is never called afterwards, and nothing moves the others;
//   - the owner can stop the round after any call (its callback returns false), for instance once
//     the state the listeners were told about has been torn down.
// Rounds may nest. Entries removed during a round are dropped when the outermost round ends.
// Not thread-safe: the owner's lock, if any, covers it.
//
// A list made with ListenerRepeats::kAllowed takes one listener more than once (it is then called
// once per entry); otherwise Add refuses a listener that is already there.
//
//   ListenerList<VoiceListener*> listeners;
//   listeners.Notify([&](VoiceListener* l) { l->OnVoiceEnd(id); });
//   listeners.Notify([&](Listener* l) { l->OnStep(slots); return generation == before; });

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tsr {

enum class ListenerRepeats { kRefused, kAllowed };

template <class Listener, ListenerRepeats kRepeats = ListenerRepeats::kRefused>
class ListenerList {
 public:
  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  // False (and nothing added) for a listener already registered, unless repeats are allowed.
  bool Add(Listener listener) {
    if constexpr (kRepeats == ListenerRepeats::kRefused) {
      if (Contains(listener)) return false;
    }
    entries_.push_back(Entry{std::move(listener), true});
    ++live_;
    return true;
  }

  // Removes the listener's first entry; false when it was not registered.
  bool Remove(const Listener& listener) {
    auto it = FindLive(listener);
    if (it == entries_.end()) return false;
    Drop(it);
    return true;
  }

  // Removes every entry of the listener; how many went.
  size_t RemoveEvery(const Listener& listener) {
    size_t removed = 0;
    for (auto it = FindLive(listener); it != entries_.end(); it = FindLive(listener)) {
      Drop(it);
      ++removed;
    }
    return removed;
  }

  // Removes the last entry and hands it back; nothing when the list is empty.
  std::optional<Listener> TakeLast() {
    for (auto it = entries_.end(); it != entries_.begin();) {
      --it;
      if (!it->live) continue;
      std::optional<Listener> last(it->listener);
      Drop(it);
      return last;
    }
    return std::nullopt;
  }

  void Clear() {
    if (depth_ > 0) {
      for (Entry& entry : entries_) entry.live = false;
      has_dead_ = !entries_.empty();
    } else {
      entries_.clear();
    }
    live_ = 0;
  }

  bool Contains(const Listener& listener) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) {
      return entry.live && entry.listener == listener;
    });
  }
  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // Calls `call(listener)` for each listener of the round (see above). When `call` returns bool,
  // false ends the round. Returns false when the round was stopped.
  template <class Call>
  bool Notify(Call&& call) {
    RoundScope scope(this);
    const size_t count = entries_.size();  // listeners added during the round wait for the next
    for (size_t i = 0; i < count; ++i) {
      if (!entries_[i].live) continue;
      // A copy: the call may grow the vector and move the entries.
      Listener listener = entries_[i].listener;
      if constexpr (std::is_same_v<std::invoke_result_t<Call&, Listener&>, bool>) {
        if (!call(listener)) return false;
      } else {
        call(listener);
      }
    }
    return true;
  }

  // The live listeners, in order, for an owner that reads them without calling out.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const Entry& entry : entries_) {
      if (entry.live) visit(entry.listener);
    }
  }

  // The first live listener `match` accepts, or null; read it before anything changes the list.
  template <class Match>
  const Listener* FindIf(Match&& match) const {
    for (const Entry& entry : entries_) {
      if (entry.live && match(entry.listener)) return &entry.listener;
    }
    return nullptr;
  }

 private:
  struct Entry {
    Listener listener;
    bool live;
  };

  class RoundScope {
   public:
    explicit RoundScope(ListenerList* list) : list_(list) { ++list_->depth_; }
    ~RoundScope() {
      if (--list_->depth_ == 0 && list_->has_dead_) list_->Compact();
    }
    RoundScope(const RoundScope&) = delete;
    RoundScope& operator=(const RoundScope&) = delete;

   private:
    ListenerList* list_;
  };

  typename std::vector<Entry>::iterator FindLive(const Listener& listener) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
      return entry.live && entry.listener == listener;
    });
  }

  // During a round the entry only turns dead, so that nothing moves under the walk.
  void Drop(typename std::vector<Entry>::iterator it) {
    if (depth_ > 0) {
      it->live = false;
      has_dead_ = true;
    } else {
      entries_.erase(it);
    }
    --live_;
  }

  void Compact() {
    std::erase_if(entries_, [](const Entry& entry) { return !entry.live; });
    has_dead_ = false;
  }

  std::vector<Entry> entries_;
  size_t live_ = 0;
  int depth_ = 0;
  bool has_dead_ = false;
};

}  // namespace tsr
