#include "widgets/manager/localization_table.h"

#include "config/string_tables.h"
#include "reflection/base_container.h"
#include "system/strings/utf.h"

namespace tsr {

const char16_t* LocalizationTable::FindText(const char* id) const {
  if (id == nullptr) return nullptr;
  const std::u16string* text = texts_.Get(id);
  return text != nullptr ? text->c_str() : nullptr;
}

bool LocalizationTable::AddRuntimeTable(const BaseContainer* container) {
  if (container == nullptr || container->GetClass() == nullptr ||
      !container->GetClass()->IsA(StringTableRuntimeClass::kClassHash)) {
    return false;
  }
  const auto* ids =
      container->GetArray<VariableType::kStringArray>(StringTableRuntimeClass::ids_index);
  const auto* texts =
      container->GetArray<VariableType::kStringArray>(StringTableRuntimeClass::texts_index);
  if (ids == nullptr || texts == nullptr) return true;
  // The arrays are parallel; an id without a text is left out.
  const uint32_t count = ids->Count() < texts->Count() ? ids->Count() : texts->Count();
  for (uint32_t i = 0; i < count; ++i) {
    const DynStringBase& id = (*ids)[i];
    std::u16string text = Utf8ToUtf16Replacing((*texts)[i].sv());
    if (std::u16string* present = texts_.Get(id.c_str())) {
      *present = std::move(text);
    } else {
      texts_.Insert(id, std::move(text));
    }
  }
  return true;
}

void LocalizationTable::Clear() {
  texts_.Clear();
  language_code_.Release();
}

}  // namespace tsr
