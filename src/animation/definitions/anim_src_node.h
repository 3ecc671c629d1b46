#pragma once
// AnimSrcNode: the definition of one graph node, held in a sheet's Nodes. A node type derives
// its data class from AnimSrcNode and its descriptor from AnimSrcNodeClass; at compile time the
// definition makes its runtime node and fills it. Links to child nodes are text properties
// naming the child, which the editor and tools reach through the child operations.

#include <cstdint>

#include "animation/definitions/anim_source.h"
#include "animation/runtime/anim_node.h"

namespace tsr {

class AnimCompileContext;
class AnimNodeArena;

// Bits of a definition's status word besides the runtime index.
inline constexpr uint32_t kAnimNodeStatusWarnings = 1u << 30;
inline constexpr uint32_t kAnimNodeStatusInvalid = 1u << 31;
inline constexpr uint32_t kAnimNodeStatusIndexMask = (1u << 30) - 1;

class AnimSrcNode : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcNode, BaseSource);

 public:
  using BaseSource::BaseSource;

  // The name of child `index`; the empty text past the links.
  virtual const char* GetChild(uint32_t index) const { return ""; }
  virtual uint32_t GetChildCount() const { return 0; }
  virtual bool SetChild(uint32_t index, const char* text) { return false; }
  virtual TimeStorageMode GetTimeStorageMode() const { return kTimeInherit; }
  // Each rewrites the node's references to a renamed item; true when anything changed.
  virtual bool RenameGroupRef(const char* old_group, const char* new_group) { return false; }
  virtual bool RenameColumnRef(const char* group, const char* old_column, const char* new_column) {
    return false;
  }
  virtual bool RenameAnimationRef(const char* group, const char* old_animation,
                                  const char* new_animation) {
    return false;
  }
  virtual bool RenameIkChain(const char* old_chain, const char* new_chain) { return false; }
  virtual void StampDataVersion() {}
  // The runtime node, made from `allocator`; null when it cannot be made.
  virtual AnimNode* CreateRuntimeNode(AnimNodeArena& allocator, AnimCompileContext& context) = 0;
  // Fills the node CreateRuntimeNode made for this definition.
  virtual bool Compile(AnimNode* node, AnimCompileContext& context) = 0;

  // Runtime index, and whether the compile warned or left no valid node.
  uint32_t status = kAnimNodeStatusInvalid;
};

class AnimSrcNodeClass : public BaseClass {
  TSR_TYPED_ITEM(AnimSrcNodeClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  using BaseClass::GetDisplayName;

  // Tags, EditorPos and NodeGroup: every node class declares them first.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  virtual const char* GetDisplayName() const { return "<invalid node>"; }
  virtual const char* GetSheetKind() const { return "Other"; }
  virtual const char* GetCategory() const { return "Other"; }
  virtual uint32_t GetColor() const { return 0xFF808080u; }
  // True when the node may stand alone in a sheet; a node that lives inside another answers
  // false and names that class in `out` when asked.
  virtual bool GetRequiredParentClass(BaseClass** out) const { return true; }
  virtual bool IsAnimationReferenceVariable(uint32_t index) const { return false; }

  inline static uint32_t tags_index = kNotFound;
  inline static uint32_t editor_pos_index = kNotFound;
  inline static uint32_t node_group_index = kNotFound;
};

// The object through which the editor edits one node; its name is not saved.
TSR_ANIM_SOURCE(AnimSrcNodeEdit, BaseSource);

class AnimSrcNodeEditClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcNodeEdit, BaseClass);

 public:
  bool ShouldWriteVariable(const BaseContainer* container, const VariableDecl& decl,
                           const void* value) const override;

  inline static uint32_t node_name_index = kNotFound;
  inline static uint32_t node_properties_index = kNotFound;
};

}  // namespace tsr
