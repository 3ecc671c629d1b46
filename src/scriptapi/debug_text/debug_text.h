#pragma once
// Diagnostic texts that scripts put on the screen or into the world. A text made by a creator
// sits in one sorted list of its owner (a world's DebugTextList or the default one) for as long
// as counted references hold it; whenever it is destroyed it leaves that list first. A text a
// script makes with `new` has no owner and stays inert.
//
// Texts live in their class's instance memory (so script members and destructors work as for any
// managed object); ConstructNative builds them from a DebugTextInit, or inert from none.

#include <cstdint>

#include "script/instances/instance.h"
#include "scriptapi/debug_text/debug_text_order.h"
#include "system/containers/generic_array.h"
#include "system/math/math_types.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class Class;
class DebugTextList;
struct NativeConstruct;

// The values of DebugTextFlags.
inline constexpr uint32_t kDebugTextCenter = 1;
inline constexpr uint32_t kDebugTextFaceCamera = 2;
inline constexpr uint32_t kDebugTextOnce = 4;
inline constexpr uint32_t kDebugTextInWorld = 8;

// What a creator constructs a text from.
struct DebugTextInit {
  DebugTextList* owner = nullptr;
  const char* text = nullptr;
  float fontSize = 0.0f;
  uint32_t backgroundColor = 0;
  int32_t priority = 0;
};

class DebugText : public ManagedNativeInstance {
 public:
  // `init` null: a text made by a script's `new`, with no owner.
  DebugText(Class* type, const DebugTextInit* init);
  // Made in its class's instance memory: the record's argument is the DebugTextInit, or null.
  explicit DebugText(const NativeConstruct& record);
  ~DebugText() override;

  // The last reference: the class frees the instance (the destructor unlists it).
  void Delete() override;

  // Into (out of) the list of `list` that this kind of text belongs in, at its sorted place;
  // nothing for a text already there (not there).
  virtual void InsertIntoList(DebugTextList* list);
  virtual void RemoveFromList(DebugTextList* list);

  // The entries of `list` this text belongs in (null: a plain text is never listed) and their
  // order.
  virtual GenericArray<DebugText*>* ListIn(DebugTextList* /*list*/) { return nullptr; }
  virtual DebugTextOrder SortOrder() const { return DebugTextOrder::kScreen; }

  // Re-sort the text in its owner's list when the value changes.
  void SetBackgroundColor(uint32_t color);
  void SetPriority(int32_t value);

  DebugTextList* owner = nullptr;  // not counted
  DynStringBase text;
  uint32_t textColor = 0;
  uint32_t backgroundColor = 0;
  float fontSize = 0.0f;
  int32_t priority = 0;
  Vector2 centerOffset{0.0f, 0.0f};
  uint32_t flags = 0;

 protected:
  // Every kind's destructor calls this while its own ListIn is still the one called.
  void LeaveOwner();

 private:
  // Stores a new sort value; a listed text moves from its place to the new one in one shift.
  template <typename Store>
  void ChangeSortValue(Store store);
};

class DebugTextScreenSpace final : public DebugText {
 public:
  DebugTextScreenSpace(Class* type, const DebugTextInit* init) : DebugText(type, init) {}
  explicit DebugTextScreenSpace(const NativeConstruct& record);
  ~DebugTextScreenSpace() override { LeaveOwner(); }

  GenericArray<DebugText*>* ListIn(DebugTextList* list) override;

  Vector2 position{0.0f, 0.0f};
};

class DebugTextWorldSpace final : public DebugText {
 public:
  DebugTextWorldSpace(Class* type, const DebugTextInit* init);
  explicit DebugTextWorldSpace(const NativeConstruct& record);
  ~DebugTextWorldSpace() override { LeaveOwner(); }

  // In-world texts (flags with IN_WORLD) or world texts.
  GenericArray<DebugText*>* ListIn(DebugTextList* list) override;
  DebugTextOrder SortOrder() const override { return DebugTextOrder::kWorld; }

  Matrix34 transform;
  float sortKey = 0.0f;
};

// The offset that centres a text: half its longest line's width and half its height, in the
// owner's character cells scaled from the font's base size to `font_size`.
Vector2 MeasureDebugTextCenterOffset(const DebugTextList* owner, const char* text, float font_size);

}  // namespace tsr
