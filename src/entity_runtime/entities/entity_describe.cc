// The entity's description in log lines and log scopes.
#include <cinttypes>

#include "entity/sources/entity_source.h"
#include "entity_runtime/components/entity_visual.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "script/types/script_class.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

// Room for the usual description; a longer one is formatted once more.
constexpr int32_t kDescriptionHint = 256;

// Gives "" both for a missing class and for a class without a name, so the result can go straight
// to a %s.
const char* ScriptClassName(const Entity* entity) {
  const Class* type = entity->GetClass();
  return type != nullptr && type->name != nullptr ? type->name : "";
}

// The resource path of the shown visual object; null when it has no name.
const char* VisualObjectPath(const Entity* entity) {
  const EntityVisual* visual = entity->GetVisualComponent();
  const EntityVisualObject* object = visual != nullptr ? visual->GetObject() : nullptr;
  if (object == nullptr || object->GetName().Get() == nullptr) return nullptr;
  return object->GetName()->path.c_str();
}

}  // namespace

DynStringBase DescribeEntity(const Entity* entity) {
  DynStringBase text;
  if (entity == nullptr) {
    text = "\"ENTITY:NULL\"";
    return text;
  }
  // %llu takes an unsigned long long, and a 64-bit id type may be a different type on some
  // platforms, so the id is converted first.
  const unsigned long long id = entity->GetID();
  const Vector3& origin = *entity->GetOriginPtr();
  // Kept in a local so that the pointer from c_str() stays valid during the Format call.
  const DynStringBase name = entity->GetName();
  const char* path = nullptr;
  // A name wins over the visual's path, which is looked up only when the name is empty. Id 7 named
  // door, of class Prop at 1 2 3, gives @"ENTITY:7" ('door', Prop) at <1.000000 2.000000
  // 3.000000>.
  if (!name.IsEmpty()) {
    text.Format(kDescriptionHint, "@\"ENTITY:%llu\" ('%s', %s) at <%f %f %f>", id, name.c_str(),
                ScriptClassName(entity), origin.x, origin.y, origin.z);
  } else if ((path = VisualObjectPath(entity)) != nullptr) {
    text.Format(kDescriptionHint, "@\"ENTITY:%llu\" ('%s','%s') at <%f %f %f>", id,
                ScriptClassName(entity), path, origin.x, origin.y, origin.z);
  } else {
    text.Format(kDescriptionHint, "@\"ENTITY:%llu\" ('%s') at <%f %f %f>", id,
                ScriptClassName(entity), origin.x, origin.y, origin.z);
  }
  const EntitySource* source = entity->GetPrefabSource();
  // The prefab part follows whichever form was chosen above and is left out when the source has no
  // name.
  if (source != nullptr && source->GetName().Get() != nullptr) {
    text.Append(" @\"");
    AppendResourceNameText(text, source->GetName());
    text.AppendChar('"');
  }
  return text;
}

DynStringBase Entity::DescribeForLog() const {
  return DescribeEntity(this);
}

}  // namespace tsr
