/*
 * Adapts script calls to the list box widgets. The row natives accept a BaseListboxWidget, so the
 * derived list classes can share them, while the item natives need a TextListboxWidget. Calls that
 * may run handlers hold a reference to the list until they finish; the others use a plain pointer.
 */
#include "widgets/library/script/listbox_natives.h"

#include <string>

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "widgets/library/lists/text_listbox_widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

// Null for a widget that is not a list box, which every caller tests for.
BaseListboxWidget* ListArg(const ScriptArgs* args) {
  return ItemCast<BaseListboxWidget>(WidgetArg(args, 0));
}

TextListboxWidget* TextListArg(const ScriptArgs* args) {
  return ItemCast<TextListboxWidget>(WidgetArg(args, 0));
}

// Handlers the natives raise may release the list box.
void ClearItems(ScriptArgs* args, Funct* funct) {
  RefPtr<BaseListboxWidget> list(ListArg(args));
  if (list) list->ClearItems();
}

void RemoveRow(ScriptArgs* args, Funct* funct) {
  RefPtr<BaseListboxWidget> list(ListArg(args));
  if (list) list->RemoveRow(GetIntArg(args, 1));
}

void EnsureVisible(ScriptArgs* args, Funct* funct) {
  RefPtr<BaseListboxWidget> list(ListArg(args));
  if (list) list->EnsureVisible(GetIntArg(args, 1));
}

void GetSelectedRow(ScriptArgs* args, Funct* funct) {
  BaseListboxWidget* list = ListArg(args);
  // A wrong instance reads as row -1, the same value AddItem reports for one.
  SetIntResult(funct->result, list != nullptr ? list->GetSelectedRow() : -1);
}

void SelectRow(ScriptArgs* args, Funct* funct) {
  RefPtr<BaseListboxWidget> list(ListArg(args));
  if (list) list->SelectRow(GetIntArg(args, 1));
}

void AddItem(ScriptArgs* args, Funct* funct) {
  RefPtr<TextListboxWidget> list(TextListArg(args));
  // Text is argument 1, the data instance argument 2, and two integers follow. The arguments are
  // read only if the list exists.
  const int32_t row = list ? list->AddItem(GetTextArgOrEmpty(args, 1), GetInstanceArg(args, 2),
                                           GetIntArg(args, 3), GetIntArg(args, 4))
                           : -1;
  SetIntResult(funct->result, row);
}

void SetItem(ScriptArgs* args, Funct* funct) {
  if (TextListboxWidget* list = TextListArg(args)) {
    list->SetItem(GetIntArg(args, 1), GetTextArgOrEmpty(args, 2), GetInstanceArg(args, 3),
                  GetIntArg(args, 4));
  }
}

void SetItemColor(ScriptArgs* args, Funct* funct) {
  if (TextListboxWidget* list = TextListArg(args)) {
    // Script integers are signed, so a colour with its top bit set arrives negative. The cast
    // restores the bits: -16776961 becomes 0xFF0000FF.
    list->SetItemColor(GetIntArg(args, 1), GetIntArg(args, 2),
                       static_cast<uint32_t>(GetIntArg(args, 3)));
  }
}

void GetItemData(ScriptArgs* args, Funct* funct) {
  TextListboxWidget* list = TextListArg(args);
  SetObjectResult(funct->result, list != nullptr
                                     ? list->GetItemData(GetIntArg(args, 1), GetIntArg(args, 2))
                                     : nullptr);
}

void GetItemText(ScriptArgs* args, Funct* funct) {
  TextListboxWidget* list = TextListArg(args);
  // The local string owns the characters, so the pointer from c_str() stays valid while the result
  // is written. A wrong instance gives an empty string, not null.
  const std::string text =
      list != nullptr ? list->GetItemText(GetIntArg(args, 1), GetIntArg(args, 2)) : std::string();
  SetStringResult(funct->result, text.c_str());
}

// An array cannot be spliced into another's initialiser, so a macro repeats the shared rows in
// both tables. It is undefined again right after them.
#define TSR_BASE_LISTBOX_NATIVES                                                          \
  {"ClearItems", ClearItems}, {"RemoveRow", RemoveRow}, {"EnsureVisible", EnsureVisible}, \
      {"GetSelectedRow", GetSelectedRow}, {                                               \
    "SelectRow", SelectRow                                                                \
  }

constexpr LibraryNative kListboxBaseTable[] = {TSR_BASE_LISTBOX_NATIVES};
constexpr LibraryNative kTextTable[] = {
    TSR_BASE_LISTBOX_NATIVES,       {"AddItem", AddItem},         {"SetItem", SetItem},
    {"SetItemColor", SetItemColor}, {"GetItemData", GetItemData}, {"GetItemText", GetItemText},
};

#undef TSR_BASE_LISTBOX_NATIVES

}  // namespace

constinit const std::span<const LibraryNative> kBaseListboxNatives = kListboxBaseTable;
constinit const std::span<const LibraryNative> kTextListboxNatives = kTextTable;

}  // namespace tsr
