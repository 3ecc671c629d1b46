#include "widgets/manager/localization_table.h"

#include "config/strings/string_tables.h"
#include "reflection/containers/base_container.h"
#include "system/strings/utf.h"

namespace tsr {
namespace {

// The engine's text-key hash, h = h * 37 + c over signed bytes, over a known length: four
// bytes a step with the powers of 37, which is the same value modulo 2^32.
uint32_t HashIdBytes(std::string_view id) {
  const auto c = [&id](size_t i) { return static_cast<uint32_t>(static_cast<int8_t>(id[i])); };
  uint32_t hash = 0;
  size_t i = 0;
  for (; i + 4 <= id.size(); i += 4) {
    hash = hash * (37u * 37 * 37 * 37) + c(i) * (37u * 37 * 37) + c(i + 1) * (37u * 37) +
           c(i + 2) * 37u + c(i + 3);
  }
  for (; i < id.size(); ++i) hash = hash * 37 + c(i);
  return hash;
}

}  // namespace

const char16_t* LocalizationTable::FindText(const char* id) const {
  const std::u16string* text = FindEntry(id);
  return text != nullptr ? text->c_str() : nullptr;
}

const std::u16string* LocalizationTable::FindEntry(const char* id) const {
  return id != nullptr ? texts_.Get(id) : nullptr;
}

const std::u16string* LocalizationTable::FindEntry(std::string_view id) const {
  return texts_.Get(SizedId{id, HashIdBytes(id)});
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
