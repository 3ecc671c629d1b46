/*
 * Exposes the replication service to scripts as static natives, enumeration tables and a small
 * managed statistics object. The service queries fetch the service anew through GetReplication and
 * fall back to false, -1 or a null object when there is none. Calls that start from a script
 * object go through the layout registry, whose entry for the class casts the instance to its
 * BaseItem; FindItem goes the opposite way through the item's layout. GetConnectionStats copies a
 * record into a heap object, attaches it to the linked class and hands it out, and that object's
 * methods compute from the copy.
 */
#include "replication/script/replication_api.h"

#include <iterator>

#include "replication/layouts/layout.h"
#include "replication/layouts/layout_registry.h"
#include "replication/service/replication_service.h"
#include "script/context/script_context.h"
#include "script/interpreter/script_thread.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"
#include "script/registration/class_natives.h"
#include "script/registration/enum_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "system/core/base_item.h"
#include "system/log/log.h"
#include "system/time/timer.h"

namespace tsr::il {

// Marks the memory as the class's, so that Delete gives the object back through DeleteInstance
// instead of the delete operator.
RplConnectionStats::RplConnectionStats(Class* type)
    : ManagedNativeInstance(type), in_vm_memory_(true) {}

// in_vm_memory_ keeps its false default here, which makes Delete free the object with plain
// delete. The statistics are copied, so the object does not change as the connection goes on.
RplConnectionStats::RplConnectionStats(const RplConnectionStatsRecord& stats) : record(stats) {}

RplConnectionStats::~RplConnectionStats() {
  // A heap object was put on its class with AttachInstance and has to be taken off again before
  // its memory goes.
  if (!in_vm_memory_) {
    if (Class* type = GetClass()) type->DetachInstance(this);
  }
}

void RplConnectionStats::Delete() {
  // The flag decides who frees: the class for VM memory, the delete operator for a heap object,
  // whose destructor then detaches it.
  if (in_vm_memory_) {
    if (Class* type = GetClass()) type->DeleteInstance(this);
    return;
  }
  delete this;
}

void RplConnectionStats::DeleteObject() {
  // A heap record goes with its references; only VM memory is the class's to free.
  if (in_vm_memory_) ManagedNativeInstance::DeleteObject();
}

namespace {

// --- enumerations --------------------------------------------------------------------------

constexpr ScriptEnumValue kChannel[] = {{"Reliable", 0}, {"Unreliable", 1}};
// Numbering starts at 1, so a zero-initialized value matches none of these names.
constexpr ScriptEnumValue kRcver[] = {{"Server", 1}, {"Owner", 2}, {"Broadcast", 3}};
constexpr ScriptEnumValue kCondition[] = {
    {"None", 0}, {"OwnerOnly", 1}, {"NoOwner", 2}, {"Custom", 3}};
constexpr ScriptEnumValue kRole[] = {{"Authority", 0}, {"Proxy", 1}};
constexpr ScriptEnumValue kGroup[] = {{"Mandatory", 0}, {"Group_1", 1}, {"Group_2", 2},
                                      {"Group_3", 3},   {"Group_4", 4}, {"Group_5", 5},
                                      {"Group_6", 6}};
constexpr ScriptEnumValue kError[] = {
    {"SYSTEM_FAILURE", 1}, {"DISCONNECTION", 2},    {"CONNECTION_FAILURE", 3}, {"TIMEOUT", 4},
    {"FLOODED", 5},        {"STALLED", 6},          {"SERVICE_FAILURE", 7},    {"JIP_ERROR", 8},
    {"SHUTDOWN", 9},       {"CREATION_FAILURE", 10}};
constexpr ScriptEnumValue kStateOverride[] = {{"None", 0}, {"Runtime", 1}};
constexpr ScriptEnumValue kKickCauseGroup[] = {{"NONE", 0}, {"REPLICATION", 1}};

// --- RplIdentity and RplId -----------------------------------------------------------------

void Local(ScriptArgs*, Funct* funct) {
  SetIntResult(funct->result, kLocalRplIdentity);
}

void Invalid(ScriptArgs*, Funct* funct) {
  SetIntResult(funct->result, -1);
}

void IsValid(ScriptArgs* args, Funct* funct) {
  // -1 is the one invalid value: 0 and other negative numbers, such as -2, count as valid. The
  // service takes ids unsigned, where -1 becomes 0xFFFFFFFF.
  SetBoolResult(funct->result, GetIntArg(args, 0) != -1);
}

// --- Replication ---------------------------------------------------------------------------

void FindId(ScriptArgs* args, Funct* funct) {
  // Stays -1 unless each step succeeds: an instance with a class, a registry entry with a cast, a
  // non-null item, and a service to ask.
  int32_t id = -1;
  IReplication* service = GetReplication();
  Instance* instance = GetInstanceArg(args, 0);
  ScriptClassEntry* entry = instance != nullptr && instance->GetClass() != nullptr
                                ? GetLayoutRegistry().FindScriptClassEntry(instance->GetClass())
                                : nullptr;
  BaseItem* item = entry != nullptr && entry->cast != nullptr ? entry->cast(instance) : nullptr;
  if (service != nullptr && item != nullptr) id = static_cast<int32_t>(service->FindItemId(item));
  SetIntResult(funct->result, id);
}

// The script object of an item: the instance its most derived registered layout gives.
Instance* ScriptObjectOf(BaseItem* item) {
  const uint32_t depth = item->GetDepth();
  // The array below holds kMaxClassChainDepth hashes, so a deeper chain is refused before
  // GetClassHashes fills it.
  if (depth == 0 || depth > kMaxClassChainDepth) return nullptr;
  uint64_t chain[kMaxClassChainDepth];
  item->GetClassHashes(chain);
  // Walks from the most derived class towards the base and stops before index 0, which is not
  // tried. A depth of 3 looks up chain[2], then chain[1]; a depth of 1 looks up nothing and gives
  // null. The first class with a layout decides, even if its script_instance gives null.
  for (uint32_t i = depth; i-- > 1;) {
    if (CLayout* layout = GetLayoutRegistry().FindLayout(chain[i])) {
      return layout->functions().script_instance(item);
    }
  }
  return nullptr;
}

void FindItem(ScriptArgs* args, Funct* funct) {
  IReplication* service = GetReplication();
  BaseItem* item =
      service != nullptr ? service->FindItem(static_cast<uint32_t>(GetIntArg(args, 0))) : nullptr;
  Instance* object = item != nullptr ? ScriptObjectOf(item) : nullptr;
  Variable* result = funct->result;
  // Without a class-typed result variable there is nothing to assign to, and the variable is left
  // as it was.
  if (result == nullptr || IsNullArg(result) || TypeWordKind(result->typeWord) != KIND_CLASS) {
    return;
  }
  // No service, an unknown id and an item without a script object end the same way for the script.
  if (object == nullptr) {
    SetNullObjectResult(result);
    return;
  }
  AssignObjectValue(result, result, object);
}

void FindOwner(ScriptArgs* args, Funct* funct) {
  IReplication* service = GetReplication();
  SetIntResult(funct->result, service != nullptr
                                  ? service->FindOwner(static_cast<uint32_t>(GetIntArg(args, 0)))
                                  : -1);
}

// The question is a template argument, so each instantiation has the plain signature of a static
// native and one null check serves them all. Without a service the answer is false whatever the
// question, so IsServer and IsClient can both be false.
template <bool (*kAsk)(const IReplication&)>
void ServiceQuery(ScriptArgs*, Funct* funct) {
  IReplication* service = GetReplication();
  SetBoolResult(funct->result, service != nullptr && kAsk(*service));
}

bool Running(const IReplication& s) {
  return s.IsRunning();
}
bool AtRuntime(const IReplication& s) {
  return s.GetState() == IReplication::kStateRuntime;
}
bool AtLoadTime(const IReplication& s) {
  return s.GetState() == IReplication::kStateLoadTime;
}
bool Server(const IReplication& s) {
  return s.IsServer();
}
bool Client(const IReplication& s) {
  return !s.IsServer();
}

void BumpMe(ScriptArgs*, Funct*) {
  IReplication* service = GetReplication();
  // A call on a client or without a service is ignored silently, ahead of the checks that log.
  if (service == nullptr || !service->IsServer()) return;
  ScriptContext* vm = CurrentScriptVM;
  // BumpMe takes no argument: the item is the object whose script method is running, found from
  // the innermost frame of the current thread. A static method has no such instance and ends in
  // the error below.
  Instance* caller = vm != nullptr ? InnermostFrameInstance(vm->currentThread) : nullptr;
  if (caller == nullptr || caller->GetClass() == nullptr) {
    LogPrintf(ERROR, RPL,
              "IReplication::BumpMe::Error: Script called BumpMe from a static context!");
    return;
  }
  // The name goes to a %s in the messages below, which must not be given a null pointer.
  const char* class_name = caller->GetClass()->name != nullptr ? caller->GetClass()->name : "";
  ScriptClassEntry* entry = GetLayoutRegistry().FindScriptClassEntry(caller->GetClass());
  if (entry == nullptr) {
    LogPrintf(ERROR, RPL,
              "IReplication::BumpMe::Error: Script called BumpMe from item without layout! This "
              "likely means that its class is not derived from native Item type that supports "
              "replication. class=%s",
              class_name);
    return;
  }
  // An entry may lack a cast and a cast may give null; both end in the same error.
  BaseItem* item = entry->cast != nullptr ? entry->cast(caller) : nullptr;
  if (item == nullptr) {
    LogPrintf(ERROR, RPL,
              "Replication::BumpMe::Error: Script provided an instance of a class that could not "
              "be converted to an Item instance! class=%s",
              class_name);
    return;
  }
  // The registry entry shows that the class is known; the composed layout shows whether this item
  // has members to replicate. Without members the call is reported and nothing is bumped.
  const ComposedLayout* layout = GetLayoutRegistry().GetComposedLayout(item);
  if (layout == nullptr || layout->members.empty()) {
    LogPrintf(ERROR, RPL,
              "IReplication::BumpMe::Error: Script called BumpMe from an Item without any "
              "replicable state! class=%s",
              class_name);
    return;
  }
  if (RplBumpTarget* target = service->GetBumpTarget()) target->Bump(item);
}

void SetNumVirtualConnections(ScriptArgs*, Funct*) {}

void GetConnectionStats(ScriptArgs* args, Funct* funct) {
  IReplication* service = GetReplication();
  Class* type = RplConnectionStatsClassRegistrator.linked_class();
  RplConnectionStatsRecord record;
  // The class is needed to attach the new object, so a missing one counts as a failure. The record
  // is used only after GetConnectionStats reports success: a failed lookup gives the script a null
  // object, not default statistics.
  if (service == nullptr || type == nullptr ||
      !service->GetConnectionStats(GetIntArg(args, 0), &record)) {
    SetNullObjectResult(funct->result);
    return;
  }
  auto* stats = new RplConnectionStats(record);
  // Attaching comes before handing out, so the script receives an object that already has its
  // class.
  type->AttachInstance(stats);
  HandOutNewObject(funct->result, stats);
}

// --- RplConnectionStats --------------------------------------------------------------------

void GetRoundTripTimeInMs(Instance* self, ScriptArgs*, Funct* funct) {
  // A null self leaves the result variable untouched.
  if (self == nullptr) return;
  const auto* stats = static_cast<RplConnectionStats*>(self);
  // The record keeps the round trip in timer ticks, so the timer's frequency is needed to express
  // it in milliseconds.
  SetFloatResult(funct->result,
                 RoundTripMilliseconds(stats->record.round_trip_ticks, GetPerfFrequency()));
}

void GetPacketLoss(Instance* self, ScriptArgs*, Funct* funct) {
  if (self == nullptr) return;
  const auto* stats = static_cast<RplConnectionStats*>(self);
  SetFloatResult(funct->result,
                 PacketLoss(stats->record.packets_base, stats->record.packets_delivered));
}

const ClassNative kStatsNatives[] = {
    MethodNative("GetRoundTripTimeInMs", GetRoundTripTimeInMs),
    MethodNative("GetPacketLoss", GetPacketLoss),
};

const ClassNative kIdentityNatives[] = {
    StaticNative("Local", Local),
    StaticNative("Invalid", Invalid),
    StaticNative("IsValid", IsValid),
};

// Shares its functions with RplIdentity, since both classes treat a plain int of -1 as invalid.
const ClassNative kIdNatives[] = {
    StaticNative("Invalid", Invalid),
    StaticNative("IsValid", IsValid),
};

// Runtime and Loadtime compare the service's state with one value each, so both are false in any
// other state.
const ClassNative kReplicationNatives[] = {
    StaticNative("FindId", FindId),
    StaticNative("FindItem", FindItem),
    StaticNative("FindOwner", FindOwner),
    StaticNative("IsRunning", ServiceQuery<Running>),
    StaticNative("Runtime", ServiceQuery<AtRuntime>),
    StaticNative("Loadtime", ServiceQuery<AtLoadTime>),
    StaticNative("BumpMe", BumpMe),
    StaticNative("SetNumVirtualConnections", SetNumVirtualConnections),
    StaticNative("IsServer", ServiceQuery<Server>),
    StaticNative("IsClient", ServiceQuery<Client>),
    StaticNative("GetConnectionStats", GetConnectionStats),
};

}  // namespace

void ReplicationAPIRegistratorType::BindNatives(ScriptContext* context, Class* type) {
  // natives_ is a view, so the table given to the constructor must live as long as the
  // registrator; the tables above have static storage.
  BindClassNatives(context, type, natives_);
}

// One name yields both the variable and the script's enumeration: RplRole with kRole defines
// RplRoleRegistrator, registered as "RplRole" with 2 values.
#define TSR_RPL_ENUM(Name, table) EnumRegistrator Name##Registrator(#Name, table, std::size(table))

TSR_RPL_ENUM(RplChannel, kChannel);
TSR_RPL_ENUM(RplRcver, kRcver);
TSR_RPL_ENUM(RplCondition, kCondition);
TSR_RPL_ENUM(RplRole, kRole);
TSR_RPL_ENUM(RplGroup, kGroup);
TSR_RPL_ENUM(RplError, kError);
TSR_RPL_ENUM(RplStateOverride, kStateOverride);
TSR_RPL_ENUM(RplKickCauseGroup, kKickCauseGroup);
#undef TSR_RPL_ENUM

// The native tables are defined above the registrators, so they are initialized before a
// registrator takes a view of them.
NativeClassRegistrator<RplConnectionStatsClass> RplConnectionStatsClassRegistrator(
    "RplConnectionStats", kStatsNatives);
ReplicationAPIRegistratorType RplIdentityAPIRegistrator("RplIdentity", kIdentityNatives);
ReplicationAPIRegistratorType RplIdAPIRegistrator("RplId", kIdNatives);
ReplicationAPIRegistratorType ReplicationAPIRegistrator("Replication", kReplicationNatives);

}  // namespace tsr::il
