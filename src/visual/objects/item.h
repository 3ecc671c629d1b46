#pragma once
// Item: a shared, counted object with a name. The name is an engine string, so an item shares
// the text block it is given instead of copying it, and gives its hold back when the name
// changes or the item goes.
//
//   DynStringBase name = "Default";
//   RefPtr<Item> item(new Item);
//   item->SetName(name);  // name and item now hold one block

#include "system/core/base_item.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class Item : public SharedItem {
  TSR_TYPED_ITEM(Item, SharedItem);

 public:
  Item() = default;
  ~Item() override = default;

  const DynStringBase& GetName() const { return name_; }
  // Takes a counted hold on the text of `name` and drops the one on the former name.
  void SetName(const DynStringBase& name) { name_ = name; }

 private:
  DynStringBase name_;
};

}  // namespace tsr
