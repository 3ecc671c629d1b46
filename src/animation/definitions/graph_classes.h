#pragma once
// The graph definition: the graph resource (its anim-set template, sync and expression tables,
// control template, debug controls, graph files and default run node), the graph files with
// their sheets, the node groups, and the clipboard form of a sheet.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animation/definitions/anim_resource_container_class.h"
#include "animation/definitions/anim_source.h"

namespace tsr {

class AnimSrcGraph : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcGraph, BaseSource);

 public:
  using BaseSource::BaseSource;

  using NameLists = std::pair<std::vector<std::string>, std::vector<std::string>>;
  // Filled by tools; both start empty.
  std::vector<RefPtr<BaseContainer>> containers;
  std::unordered_map<std::string, NameLists> name_map;
};

class AnimSrcGraphFile : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcGraphFile, BaseSource);

 public:
  using BaseSource::BaseSource;

  // The resource manager's per-type index of graph files; -1 until it assigns one.
  int32_t GetResourceTypeIndex() const override { return resource_type_index; }
  // The last release hands the file to the resource manager when there is one.
  void Destroy() override;

  inline static int32_t resource_type_index = -1;
};

TSR_ANIM_SOURCE(AnimSrcGraphSheet, BaseSource);
TSR_ANIM_SOURCE(AnimSrcGraphNodeGroup, BaseSource);
TSR_ANIM_SOURCE(AnimSrcGraphSheetClipboard, AnimSrcGraphSheet);

class AnimSrcGraphClass : public AnimResourceContainerClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGraph, AnimResourceContainerClass);

 public:
  inline static uint32_t anim_set_template_index = kNotFound;
  inline static uint32_t anim_sync_table_index = kNotFound;
  inline static uint32_t anim_expression_table_index = kNotFound;
  inline static uint32_t control_template_index = kNotFound;
  inline static uint32_t debug_index = kNotFound;
  inline static uint32_t graph_files_index = kNotFound;
  inline static uint32_t default_run_node_index = kNotFound;
};

class AnimSrcGraphFileClass : public AnimResourceContainerClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGraphFile, AnimResourceContainerClass);

 public:
  inline static uint32_t sheets_index = kNotFound;
};

class AnimSrcGraphSheetClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGraphSheet, BaseClass);

 public:
  inline static uint32_t nodes_index = kNotFound;
  inline static uint32_t node_groups_index = kNotFound;
};

class AnimSrcGraphNodeGroupClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGraphNodeGroup, BaseClass);

 public:
  inline static uint32_t editor_color_index = kNotFound;
};

class AnimSrcGraphSheetClipboardClass : public AnimSrcGraphSheetClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGraphSheetClipboard, AnimSrcGraphSheetClass);

 public:
  inline static uint32_t sm_transitions_index = kNotFound;
};

}  // namespace tsr
