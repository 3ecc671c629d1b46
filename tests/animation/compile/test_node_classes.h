#pragma once
// Node types for compile tests: "TestBlend" links two children (Child, Child2), "TestLeaf"
// none; both may name a source (Source), and fail when it does not resolve. Mode chooses what the
// compile does: 0 succeeds, 1 fails with its own error, 2 fails silently, 3 succeeds with a
// warning, 4 makes no runtime node.

#include <functional>
#include <new>

#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/definitions/anim_src_node.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "reflection/classes/class_registry.h"
#include "reflection/variables/variable_table.h"

namespace tsr::test {

class TestRuntimeNode : public AnimNode {
 public:
  void Evaluate(AnimEvalContext&) override {}
  int32_t children[2] = {-2, -2};
  int32_t source = -2;
};

class TestNodeClass : public AnimSrcNodeClass {
 public:
  TestNodeClass(const char* name, uint32_t links) : AnimSrcNodeClass(name, nullptr), links(links) {}

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override {
    const VariableRow kRows[] = {
        {.type = VariableType::kString, .name = "Child", .index = &child_index},
        {.type = VariableType::kString, .name = "Child2", .index = &child2_index},
        {.type = VariableType::kString, .name = "Source", .index = &source_index},
        {.type = VariableType::kInteger, .name = "Mode", .default_text = "0", .index = &mode_index},
    };
    RegisterVariableRows<AnimSrcNodeClass>(*this, registry, parent, kRows, &FindObjectClass);
  }
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;

  const uint32_t links;
  inline static uint32_t child_index = kNotFound;
  inline static uint32_t child2_index = kNotFound;
  inline static uint32_t source_index = kNotFound;
  inline static uint32_t mode_index = kNotFound;
};

class TestNode : public AnimSrcNode {
 public:
  TestNode(TestNodeClass* node_class, const ResourceName& name)
      : AnimSrcNode(node_class, name), links_(node_class->links) {}

  const char* GetChild(uint32_t index) const override {
    if (index >= links_) return "";
    return GetString(index == 0 ? TestNodeClass::child_index : TestNodeClass::child2_index);
  }
  uint32_t GetChildCount() const override { return links_; }

  AnimNode* CreateRuntimeNode(AnimNodeArena& allocator, AnimCompileContext&) override {
    if (GetInt(TestNodeClass::mode_index) == 4) return nullptr;
    return ::new (allocator.Allocate(sizeof(TestRuntimeNode))) TestRuntimeNode();
  }

  bool Compile(AnimNode* node, AnimCompileContext& context) override {
    if (on_compile) on_compile(*this);
    auto* runtime = static_cast<TestRuntimeNode*>(node);
    for (uint32_t i = 0; i < links_; ++i)
      ResolveNodeLink(runtime->children[i], GetChild(i), context);
    const char* source = GetString(TestNodeClass::source_index);
    if (source[0] != '\0' &&
        !ResolveSourceId(runtime->source, source, context, context.graph->animSetTemplate)) {
      return false;
    }
    switch (GetInt(TestNodeClass::mode_index)) {
      case 1:
        context.ErrorF("Own error");
        return false;
      case 2:
        return false;
      case 3:
        context.WarningF("Careful");
        return true;
      default:
        return true;
    }
  }

  // Runs at the start of every compile: a test's stand-in for node code that changes the
  // definitions while the graph compiles.
  inline static std::function<void(TestNode&)> on_compile;

 private:
  uint32_t links_;
};

inline RefPtr<BaseContainer> TestNodeClass::CreateContainer(const ResourceName& name) {
  return RefPtr<BaseContainer>(new TestNode(this, name));
}

// Adds "TestBlend" and "TestLeaf" to `registry`; they live as long as this object.
class TestNodeClasses {
 public:
  explicit TestNodeClasses(ClassRegistry& registry) {
    registry.AddClass(&blend_);
    registry.AddClass(&leaf_);
    blend_.RegisterVariables(&registry, nullptr);
    leaf_.RegisterVariables(&registry, nullptr);
  }

 private:
  TestNodeClass blend_{"TestBlend", 2};
  TestNodeClass leaf_{"TestLeaf", 0};
};

}  // namespace tsr::test
