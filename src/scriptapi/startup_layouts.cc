// The script API's start-up registers the replication service's layout beside its own
// registrators (the connection and statistics layouts register themselves).

#include "replication/builtin_layouts.h"
#include "replication/layout_registry.h"

namespace tsr::API {
namespace {

const bool kReplicationLayoutRegistered = GetLayoutRegistry().Register(&_Replication_Layout);

}  // namespace
}  // namespace tsr::API
