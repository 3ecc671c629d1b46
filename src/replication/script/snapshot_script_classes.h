#pragma once
// The script classes of snapshots: SSnapshot holds the bytes, SSnapSerializerBase is the cursor
// interface scripts call, and SSnapSerializer the cursor over one SSnapshot that MakeWriter and
// MakeReader hand out. A cursor holds a counted reference to its snapshot, so a script that
// drops the snapshot first leaves the cursor writing into live memory.

#include <cstdint>
#include <memory>

#include "replication/script/snap_serializer.h"
#include "replication/script/snapshot.h"
#include "script/instances/instance.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"
#include "system/core/ref_count.h"

namespace tsr::il {

class SSnapshot final : public ManagedScriptInstance {
 public:
  // `record.native_arg`, when given, points at the int capacity; a VM-made snapshot starts
  // empty and grows on its first write.
  explicit SSnapshot(const NativeConstruct& record);

  Snapshot snapshot;
};

class SSnapSerializerBase : public ManagedNativeInstance {
 public:
  // Made by the VM (a script `new`): no cursor, every method does nothing.
  explicit SSnapSerializerBase(Class* type);
  // Made by native code on the heap over `cursor`; attach it to a class afterwards.
  explicit SSnapSerializerBase(std::unique_ptr<SnapSerializerBase> cursor);
  ~SSnapSerializerBase() override;

  void Delete() override;
  void DeleteObject() override;

  SnapSerializerBase* cursor() const { return cursor_.get(); }

 private:
  std::unique_ptr<SnapSerializerBase> cursor_;
  bool in_vm_memory_ = false;
};

class SSnapSerializer final : public SSnapSerializerBase {
 public:
  using SSnapSerializerBase::SSnapSerializerBase;

  // A cursor over `snapshot`, holding a reference to it; `moves_packet_bytes` makes the
  // transport's kind, which moves bytes between the snapshot and a packet.
  static SSnapSerializer* Make(SSnapshot* snapshot, bool writing, bool moves_packet_bytes);

 private:
  RefPtr<ManagedInstance> held_;
};

using SSnapshotClass = NativeScriptClass<SSnapshot, "SSnapshot">;
using SSnapSerializerBaseClass = NativeScriptClass<SSnapSerializerBase, "SSnapSerializerBase">;
using SSnapSerializerClass = NativeScriptClass<SSnapSerializer, "SSnapSerializer">;

extern NativeClassRegistrator<SSnapshotClass> SSnapshotClassRegistrator;
extern NativeClassRegistrator<SSnapSerializerBaseClass> SSnapSerializerBaseClassRegistrator;
extern NativeClassRegistrator<SSnapSerializerClass> SSnapSerializerClassRegistrator;

}  // namespace tsr::il
