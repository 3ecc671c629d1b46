#pragma once
// The script classes "IEntitySource" (the identity fields of an entity source, a container that
// describes one entity) and the two marker classes "IEntityComponentSource" and "WidgetSource",
// which are only looked up. A source arrives as a native handle; anything that is no live
// EntitySource reads as null and gives 0 or null.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr::API::ContainersAPI {

// The natives of "IEntitySource", in binding order; argument 0 is the source.
void GetSubScene(ScriptArgs* args, Funct* funct);
void GetLayerID(ScriptArgs* args, Funct* funct);
void GetComponentCount(ScriptArgs* args, Funct* funct);
void GetComponent(ScriptArgs* args, Funct* funct);
void GetID(ScriptArgs* args, Funct* funct);

class EntitySourceAPI final : public APIRegistrator {
 public:
  EntitySourceAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// A class the natives of other sets look up: the Link pass only records it.
class MarkerClassAPI final : public APIRegistrator {
 public:
  explicit MarkerClassAPI(const char* class_name);

 protected:
  void BindNatives(ScriptContext* /*context*/, Class* /*type*/) override {}
};

// Named here so that a program naming them keeps the registrators (see script_enums.h).
extern EntitySourceAPI EntitySourceAPIRegistrator;
extern MarkerClassAPI EntityComponentSourceAPIRegistrator;
extern MarkerClassAPI WidgetSourceAPIRegistrator;

}  // namespace tsr::API::ContainersAPI
