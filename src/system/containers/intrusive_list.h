#pragma once
// Circular doubly linked lists whose links live in the items. An item that is in no list has
// both links pointing at itself, so unlinking twice, or unlinking a lone item, is harmless.

namespace tsr {

template <typename T>
class IntrusiveListItem {
 public:
  IntrusiveListItem() = default;
  // Links belong to one place in one list: a copy starts unlinked, and assignment keeps the
  // target where it is.
  IntrusiveListItem(const IntrusiveListItem&) {}
  IntrusiveListItem& operator=(const IntrusiveListItem&) { return *this; }
  ~IntrusiveListItem() { Unlink(); }

  bool IsLinked() const { return next_ != this; }
  IntrusiveListItem* Next() const { return next_; }
  IntrusiveListItem* Prev() const { return prev_; }
  T* Object() { return static_cast<T*>(this); }

  // Links this item (first unlinking it) just before `position`.
  void LinkBefore(IntrusiveListItem* position) {
    Unlink();
    next_ = position;
    prev_ = position->prev_;
    prev_->next_ = this;
    position->prev_ = this;
  }
  void LinkAfter(IntrusiveListItem* position) { LinkBefore(position->next_); }

  void Unlink() {
    prev_->next_ = next_;
    next_->prev_ = prev_;
    next_ = prev_ = this;
  }

 private:
  IntrusiveListItem* next_ = this;
  IntrusiveListItem* prev_ = this;
};

// A list head: a sentinel link that never stands for an item. Items unlink themselves when
// destroyed; the list unlinks what it still holds when it goes.
template <typename T>
class IntrusiveList {
 public:
  using Item = IntrusiveListItem<T>;

  IntrusiveList() = default;
  IntrusiveList(const IntrusiveList&) = delete;
  IntrusiveList& operator=(const IntrusiveList&) = delete;
  ~IntrusiveList() { Clear(); }

  bool IsEmpty() const { return !head_.IsLinked(); }
  T* Front() { return IsEmpty() ? nullptr : static_cast<T*>(head_.Next()); }
  T* Back() { return IsEmpty() ? nullptr : static_cast<T*>(head_.Prev()); }

  void PushBack(T* object) { static_cast<Item*>(object)->LinkBefore(&head_); }
  void PushFront(T* object) { static_cast<Item*>(object)->LinkAfter(&head_); }
  static void Remove(T* object) { static_cast<Item*>(object)->Unlink(); }

  void Clear() {
    while (!IsEmpty()) head_.Next()->Unlink();
  }

  // Walks front to back; the current item may unlink itself.
  class Iterator {
   public:
    explicit Iterator(Item* item) : item_(item), next_(item->Next()) {}
    T& operator*() const { return *static_cast<T*>(item_); }
    T* operator->() const { return static_cast<T*>(item_); }
    Iterator& operator++() {
      item_ = next_;
      next_ = item_->Next();
      return *this;
    }
    bool operator==(const Iterator& other) const { return item_ == other.item_; }

   private:
    Item* item_;
    Item* next_;
  };

  Iterator begin() { return Iterator(head_.Next()); }
  Iterator end() { return Iterator(&head_); }

 private:
  Item head_;
};

}  // namespace tsr
