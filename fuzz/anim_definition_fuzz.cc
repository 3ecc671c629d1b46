// libFuzzer target: any bytes as a container file of animation definitions. Anim-set templates
// are compiled and looked up, instances are built against the first template, and graphs are
// compiled with their graph files taken from the same input (by name) and test node types.
// Parent files resolve under "$data:", the test data folder, through the disk file system.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/animset/anim_set_instance.h"
#include "animation/animset/anim_set_source_classes.h"
#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_graph_compile.h"
#include "animation/compile/test_node_classes.h"
#include "animation/definitions/graph_classes.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/class_registrator.h"
#include "reflection/class_registry.h"
#include "system/io/disk_file_system.h"
#include "system/io/stream.h"

namespace {

// Objects of one input that are compiled; the rest are only read.
constexpr uint32_t kMaxCompiled = 16;

struct AnimationWorld {
  tsr::ClassRegistry registry;
  std::vector<std::unique_ptr<tsr::BaseClass>> descriptors;
  std::unique_ptr<tsr::test::TestNodeClasses> node_classes;
  tsr::AnimSystem system{1u << 24};
  tsr::DiskFileSystem files;
};

AnimationWorld& World() {
  static AnimationWorld* world = [] {
    auto* made = new AnimationWorld();
    std::vector<tsr::BaseClass*> classes;
    for (auto* r = tsr::BaseClassRegistrator::GetFirst(); r != nullptr; r = r->GetNext()) {
      if (r->GetGroupKey() != tsr::ClassHash("AnimationModule")) continue;
      tsr::BaseClass* descriptor = r->CreateClass();
      if (descriptor == nullptr) continue;
      made->registry.AddClass(descriptor);
      classes.push_back(descriptor);
      made->descriptors.emplace_back(descriptor);
    }
    for (tsr::BaseClass* descriptor : classes)
      descriptor->RegisterVariables(&made->registry, nullptr);
    made->node_classes = std::make_unique<tsr::test::TestNodeClasses>(made->registry);
    made->system.class_resolver = &made->registry;
    tsr::SetAnimSystem(&made->system);
    made->files.AddRoot("data", TSR_TEST_DATA_DIR);
    tsr::SetFileSystem(&made->files);
    return made;
  }();
  return *world;
}

bool IsA(const tsr::BaseContainer& container, uint32_t class_hash) {
  return container.GetClass() != nullptr && container.GetClass()->IsA(class_hash);
}

void LookUp(const tsr::AnimSetTemplate& compiled) {
  for (const char* path : {"Walk.fwd", "Walk.Default.fwd", "a.b", "a..b", ".", "x"}) {
    compiled.FlatIndex(compiled.FindAnimationByPath(path));
  }
  compiled.FindRbf("Arm");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  World();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnimationWorld& world = World();
  tsr::ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  tsr::CBufferInputStream stream(data, size);
  tsr::RefPtr<tsr::BaseContainer> root;
  tsr::GenericArray<tsr::RefPtr<tsr::BaseContainer>> created;
  tsr::LoadContainer(&adapter, root, tsr::ResourceName(), &stream, &world.registry, &created);

  tsr::AnimCompileContext context;
  tsr::AnimSetTemplate first_template;
  bool has_template = false;
  const uint32_t count = created.Count() < kMaxCompiled ? created.Count() : kMaxCompiled;
  for (uint32_t i = 0; i < count; ++i) {
    const tsr::BaseContainer& object = *created[i];
    if (IsA(object, tsr::AnimSetTemplateSourceClass::kClassHash)) {
      tsr::AnimSetTemplate compiled;
      if (compiled.Build(object, context)) LookUp(compiled);
      if (!has_template) has_template = first_template.Build(object, context);
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    const tsr::BaseContainer& object = *created[i];
    if (IsA(object, tsr::AnimSetInstanceSourceClass::kClassHash)) {
      tsr::AnimSetInstance instance;
      instance.Build(object, first_template, context);
      instance.GetAnimationById(first_template.FindAnimationByPath("Walk.Default.fwd"));
    } else if (IsA(object, tsr::AnimSrcGraphClass::kClassHash)) {
      // Graph files come from the same input, by their object names.
      auto files = [&created](const tsr::ResourceName& name) -> tsr::RefPtr<tsr::BaseContainer> {
        const tsr::DynStringBase& path = tsr::ResourceName::GetPath(name);
        for (uint32_t j = 0; j < created.Count(); ++j) {
          if (tsr::ResourceName::GetPath(created[j]->GetName()) == path.c_str()) return created[j];
        }
        return nullptr;
      };
      tsr::AnimCompiledGraph compiled;
      tsr::AnimCompileContext graph_context(&compiled);
      tsr::CompileAnimGraph(object, compiled, graph_context,
                            has_template ? &first_template : nullptr, files);
    }
  }
  return 0;
}
