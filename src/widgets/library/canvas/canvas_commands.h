#pragma once
// CanvasCommandDrawer: draws a script array of draw-command objects through the widget draw
// context. Commands are objects of six script classes the canvas does not define ("TextDraw-
// Command", "LineDrawCommand", "PolygonDrawCommand", "TriMeshDrawCommand", "ImageDrawCommand",
// "CompositeDrawCommand"); each class is known by its name and its members by theirs, resolved
// once per array drawn. A member that is missing or of another type leaves the command skipped;
// a malformed vertex or index list is logged and skipped; the other commands still draw.
// Composites nest at most kMaxCompositeDepth deep, and one that contains itself is logged; at
// most kMaxCommandsPerArray commands are drawn.
//
//   CanvasCommandDrawer drawer;
//   drawer.DrawArray(commands, {&context, origin, fonts, &default_font});

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

class Class;
class Instance;
class ScriptContainerInstance;
class WidgetDrawContext;
class WidgetTexture;
struct FontProperties;

struct CanvasDrawInput {
  WidgetDrawContext* context = nullptr;
  // Command coordinates are relative to it.
  Vector2 origin{0.0f, 0.0f};
  // Text commands choose by index; others use the default record.
  std::span<const FontProperties> fonts;
  const FontProperties* default_font = nullptr;
};

class CanvasCommandDrawer {
 public:
  static constexpr int32_t kMaxCompositeDepth = 32;
  static constexpr int32_t kMaxMembers = 8;
  // Commands drawn from one array, composites' included: shared composites could otherwise
  // multiply to billions within the depth limit.
  static constexpr uint32_t kMaxCommandsPerArray = 1u << 20;

  enum class Kind : uint8_t { kText, kLine, kPolygon, kTriMesh, kImage, kComposite, kUnknown };

  // Draws each non-null element of the script array `commands` in order; nothing for null or
  // an object that is no array of objects.
  void DrawArray(Instance* commands, const CanvasDrawInput& input);

 private:
  // Where a command class keeps the members its kind reads: each member's byte offset in an
  // object of the class and whether it is a weak reference, worked out once per class so that
  // reading a member costs one load; not complete when one is missing.
  struct Layout {
    const Class* type = nullptr;
    Kind kind = Kind::kUnknown;
    uint32_t offsets[kMaxMembers] = {};
    bool weak[kMaxMembers] = {};
    bool complete = false;
  };

  const Layout& LayoutOf(const Class* type);
  // The object as a script array; null for anything else.
  ScriptContainerInstance* ArrayOf(Instance* object);
  void WalkArray(ScriptContainerInstance* array, int32_t depth);
  void FetchAhead(ScriptContainerInstance& array, uint32_t i);
  void Draw(Instance* command, int32_t depth);
  void DrawText(Instance* command, const Layout& layout);
  void DrawLine(Instance* command, const Layout& layout);
  void DrawPolygon(Instance* command, const Layout& layout);
  void DrawTriMesh(Instance* command, const Layout& layout);
  void DrawImage(Instance* command, const Layout& layout);
  void DrawComposite(Instance* command, const Layout& layout, int32_t depth);
  // The float pairs of an array member as points (into points_); false when the member holds
  // no array of floats. `odd` is set for an odd count.
  bool ReadPoints(Instance* command, const Layout& layout, int32_t member, bool& odd);

  std::vector<Layout> layouts_;
  // Classes met in this draw and whether each is an array class.
  std::vector<std::pair<const Class*, bool>> array_classes_;
  std::vector<const Instance*> open_composites_;
  std::vector<Vector2> points_;
  std::vector<uint32_t> indices_;
  CanvasDrawInput input_;
  uint32_t drawn_ = 0;
};

}  // namespace tsr
