#pragma once
// The script registrator of a widget library kind: declares the script class named like the kind
// (a widget class with a 200-byte native part, no base named), keeps it when the pass binds,
// and binds the kind's natives in table order. A native receives the widget's script instance
// as argument 0; managed natives (those with output arguments) receive it as their instance.
//
//   LibraryKindRegistrator ScaleWidgetRegistrator("ScaleWidget", kScaleWidgetNatives);

#include <cstdint>
#include <span>

#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"

namespace tsr {

class Class;

struct LibraryNative {
  constexpr LibraryNative(const char* native_name, ScriptNative native)
      : name(native_name), plain(native) {}
  constexpr LibraryNative(const char* native_name, ScriptMethodNative native)
      : name(native_name), managed(native) {}

  const char* name;
  // One of the two is set.
  ScriptNative plain = nullptr;
  ScriptMethodNative managed = nullptr;
};

class LibraryKindRegistrator final : public ScriptRegistrator {
 public:
  // The native part the library's script classes declare.
  static constexpr uint32_t kNativePartSize = 200;

  explicit LibraryKindRegistrator(const char* class_name,
                                  std::span<const LibraryNative> natives = {},
                                  ScriptRegistrator** list = nullptr);

  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override { return true; }

  const char* class_name() const { return class_name_; }
  // The class the last binding pass kept; null before one.
  Class* script_class() const { return script_class_; }

 private:
  const char* class_name_;
  std::span<const LibraryNative> natives_;
  Class* script_class_ = nullptr;
};

}  // namespace tsr
