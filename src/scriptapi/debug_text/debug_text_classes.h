#pragma once
// The class objects of "DebugText", "DebugTextScreenSpace" and "DebugTextWorldSpace" and their
// registrators. The texts are made in their classes' instance memory: each class constructs its
// own kind of text there.

#include <cstdint>

#include "script/registration/class_registrator.h"
#include "script/types/script_class.h"

namespace tsr {

class DebugTextClass : public ManagedClass {
 public:
  DebugTextClass(ScriptContext* context, const char* class_name, uint32_t native_size, Class* base);

  // `record.native_arg`: a DebugTextInit, or null for a script's `new`.
  Instance* ConstructNative(const NativeConstruct& record) override;
  const char* GetInstanceTypeName() const override { return "DebugText"; }
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

class DebugTextScreenSpaceClass final : public DebugTextClass {
 public:
  using DebugTextClass::DebugTextClass;

  Instance* ConstructNative(const NativeConstruct& record) override;
  const char* GetInstanceTypeName() const override { return "DebugTextScreenSpace"; }
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

class DebugTextWorldSpaceClass final : public DebugTextClass {
 public:
  using DebugTextClass::DebugTextClass;

  Instance* ConstructNative(const NativeConstruct& record) override;
  const char* GetInstanceTypeName() const override { return "DebugTextWorldSpace"; }
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

class DebugTextClassRegistratorType final : public ClassRegistrator {
 public:
  explicit DebugTextClassRegistratorType(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
  void BindNatives(ScriptContext* context, Class* type) override;
};

class DebugTextScreenSpaceClassRegistratorType final : public DerivedClassRegistrator {
 public:
  explicit DebugTextScreenSpaceClassRegistratorType(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
  void BindNatives(ScriptContext* context, Class* type) override;
};

class DebugTextWorldSpaceClassRegistratorType final : public DerivedClassRegistrator {
 public:
  explicit DebugTextWorldSpaceClassRegistratorType(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
  void BindNatives(ScriptContext* context, Class* type) override;
};

// The classes the last Link took (null before): the creators make their texts in these.
Class* LinkedDebugTextScreenSpaceClass();
Class* LinkedDebugTextWorldSpaceClass();

// Named here so that a program naming them keeps the registrators (see script_enums.h).
extern DebugTextClassRegistratorType DebugTextClassRegistrator;
extern DebugTextScreenSpaceClassRegistratorType DebugTextScreenSpaceClassRegistrator;
extern DebugTextWorldSpaceClassRegistratorType DebugTextWorldSpaceClassRegistrator;

}  // namespace tsr
