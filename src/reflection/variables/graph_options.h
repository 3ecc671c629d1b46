#pragma once
// The options of a graph variable: one record per curve that the variable's float array holds,
// telling the graph editor what the curve drives, its value kind and the ranges to draw.

#include <cstdint>

#include "reflection/variables/variable_decl.h"

namespace tsr {

// The value kind of a curve, by its code in the records.
enum class GraphValueKind : int32_t {
  kColor = 0,
  kVector3 = 1,
  kVector2 = 2,
  kFloat = 3,
};

// The number of components the editor edits for a value kind.
constexpr int32_t GraphComponentCount(GraphValueKind kind) {
  switch (kind) {
    case GraphValueKind::kColor:
    case GraphValueKind::kVector3:
      return 3;
    case GraphValueKind::kVector2:
      return 2;
    case GraphValueKind::kFloat:
      return 1;
  }
  return 1;
}

struct ParmEnumGraphData : ParmEnum {
  constexpr ParmEnumGraphData() = default;
  // The label repeats the name and every curve is drawn with Akima interpolation.
  constexpr ParmEnumGraphData(const char* name, int32_t parameter_id, GraphValueKind kind,
                              float x_minimum, float x_maximum, float y_minimum, float y_maximum,
                              int32_t* link_slot = nullptr, uint32_t link_class = 0)
      : ParmEnum(name),
        label(name),
        parameter_id(parameter_id),
        value_kind(static_cast<int32_t>(kind)),
        components(GraphComponentCount(kind)),
        interpolation("akima"),
        x_minimum(x_minimum),
        x_maximum(x_maximum),
        y_minimum(y_minimum),
        y_maximum(y_maximum),
        link_slot(link_slot),
        link_class(link_class) {}

  const char* label = nullptr;
  // The weather parameter the curve drives; the same parameter keeps its id in every table.
  int32_t parameter_id = 0;
  int32_t value_kind = 0;
  int32_t components = 0;
  const char* interpolation = nullptr;
  float x_minimum = 0.0f;
  float x_maximum = 0.0f;
  float y_minimum = 0.0f;
  float y_maximum = 0.0f;
  // Where the class owning the linked variable keeps that variable's index once registered;
  // null without a link.
  int32_t* link_slot = nullptr;
  // The class hash of that class; 0 without a link.
  uint32_t link_class = 0;
  uint64_t reserved = 0;
};

}  // namespace tsr
