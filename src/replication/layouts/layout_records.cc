/*
 * Deletes the invokers and attachments that layout records point at, while the records themselves
 * stay. Each pointer is cleared after its delete, so running over the same records again deletes
 * nothing twice.
 */
#include "replication/layouts/layout_records.h"

namespace tsr::il {

void DeleteOwnedObjects(std::vector<MemberRecord>& members, std::vector<RpcRecord>& rpcs) {
  for (RpcRecord& rpc : rpcs) {
    delete rpc.invoker;
    rpc.invoker = nullptr;
    delete rpc.attachment;
    rpc.attachment = nullptr;
    for (RpcArgumentRecord& argument : rpc.arguments) {
      delete argument.attachment;
      argument.attachment = nullptr;
    }
  }
  for (MemberRecord& member : members) {
    for (LayoutAttachment*& attachment : member.attachments) {
      delete attachment;
      attachment = nullptr;
    }
  }
}

}  // namespace tsr::il
