#pragma once
// Item types for the container tests that notice leaks, double destruction and lost
// references.

#include <cstdint>

#include <gtest/gtest.h>

#include "system/core/ref_count.h"

namespace tsr::test {

// Counts the live objects of its kind; each test checks the count drops back to zero.
class Tracked : public RefCountObject {
 public:
  explicit Tracked(int value) : value(value) { ++live; }
  ~Tracked() override { --live; }
  int value;
  static inline int live = 0;
};

// An item that owns a resource: a counted reference plus an id. Destroying an object twice, or
// using it after destruction, trips the magic check (and ASan).
class CountedItem {
 public:
  static constexpr uint32_t kAlive = 0xA11CE;

  CountedItem() { ++live; }
  explicit CountedItem(int id) : ref_(new Tracked(id)), id_(id) { ++live; }
  CountedItem(const CountedItem& other) : ref_(other.ref_), id_(other.id_) {
    other.Check();
    ++live;
  }
  CountedItem(CountedItem&& other) noexcept : ref_(std::move(other.ref_)), id_(other.id_) {
    other.Check();
    other.id_ = -1;
    ++live;
  }
  CountedItem& operator=(const CountedItem& other) {
    Check();
    other.Check();
    ref_ = other.ref_;
    id_ = other.id_;
    return *this;
  }
  CountedItem& operator=(CountedItem&& other) noexcept {
    Check();
    other.Check();
    ref_ = std::move(other.ref_);
    id_ = other.id_;
    if (&other != this) other.id_ = -1;
    return *this;
  }
  ~CountedItem() {
    Check();
    magic_ = 0;
    --live;
  }

  int id() const { return id_; }
  int RefCount() const { return ref_ ? ref_->RefCount() : 0; }
  Tracked* Object() const { return ref_.Get(); }

  static inline int live = 0;

 private:
  void Check() const { EXPECT_EQ(magic_, kAlive) << "use of a destroyed item"; }

  RefPtr<Tracked> ref_;
  int id_ = 0;
  uint32_t magic_ = kAlive;
};

// Fails a test that leaves counted items or their objects behind.
class NoLeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CountedItem::live = 0;
    Tracked::live = 0;
  }
  void TearDown() override {
    EXPECT_EQ(CountedItem::live, 0);
    EXPECT_EQ(Tracked::live, 0);
  }
};

}  // namespace tsr::test
