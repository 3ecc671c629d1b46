#pragma once
// What scripts see of replication: the eight enumerations, RplIdentity and RplId with their
// static methods, the static class Replication (queries on the service and BumpMe), and the
// managed class RplConnectionStats with a connection's round-trip time and packet loss.

#include <span>

#include "replication/service/connection_stats.h"
#include "script/instances/instance.h"
#include "script/registration/api_registrator.h"
#include "script/registration/class_natives.h"
#include "script/registration/enum_registrator.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr::il {

class RplConnectionStats final : public ManagedNativeInstance {
 public:
  // Made by the VM (a script `new`): default statistics.
  explicit RplConnectionStats(Class* type);
  // Made by GetConnectionStats on the heap; attach it to a class afterwards.
  explicit RplConnectionStats(const RplConnectionStatsRecord& record);
  ~RplConnectionStats() override;

  void Delete() override;
  void DeleteObject() override;

  RplConnectionStatsRecord record;

 private:
  bool in_vm_memory_ = false;
};

using RplConnectionStatsClass = NativeScriptClass<RplConnectionStats, "RplConnectionStats">;

// Binds a table of static natives to the class the scripts declare, when they do.
class ReplicationAPIRegistratorType final : public APIRegistrator {
 public:
  ReplicationAPIRegistratorType(const char* class_name, std::span<const ClassNative> natives)
      : APIRegistrator(class_name), natives_(natives) {}

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;

 private:
  std::span<const ClassNative> natives_;
};

// Named here so that a program naming them keeps the registrators.
extern NativeClassRegistrator<RplConnectionStatsClass> RplConnectionStatsClassRegistrator;
extern ReplicationAPIRegistratorType RplIdentityAPIRegistrator;
extern ReplicationAPIRegistratorType RplIdAPIRegistrator;
extern ReplicationAPIRegistratorType ReplicationAPIRegistrator;
extern EnumRegistrator RplChannelRegistrator;
extern EnumRegistrator RplRcverRegistrator;
extern EnumRegistrator RplConditionRegistrator;
extern EnumRegistrator RplRoleRegistrator;
extern EnumRegistrator RplGroupRegistrator;
extern EnumRegistrator RplErrorRegistrator;
extern EnumRegistrator RplStateOverrideRegistrator;
extern EnumRegistrator RplKickCauseGroupRegistrator;

}  // namespace tsr::il
