/*
 * Draws arrays of script-made command objects through a widget draw context. DrawArray resets the
 * per-draw state and walks the array; for each element, Draw looks up a cached layout of its class
 * and passes the command to the method for its kind, which reads members by byte offset. Composite
 * commands lead back into WalkArray one level deeper, sharing the command count, the class caches
 * and the list of open composites. Points and indices are gathered in buffers that the next
 * command reuses, so nothing may keep a view of them after its draw call.
 */
#include "widgets/library/canvas/canvas_commands.h"

#include <cstring>

#include "script/containers/script_container.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "system/log/log.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/font_properties.h"
#include "widgets/library/canvas/canvas_textures.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

using Kind = CanvasCommandDrawer::Kind;

// How many commands ahead of the one drawn are fetched into the cache.
constexpr uint32_t kPrefetchDistance = 4;

// What a command member must hold. LayoutOf checks this once per class through HasType, and the
// readers below then trust the offset without checking again.
enum class MemberType : uint8_t { kInt, kFloat, kBool, kVector, kString, kObject };

struct CommandMember {
  const char* name;
  MemberType type;
};

// One drawable class, matched by its exact script name. A member's position in `members` is also
// its index into the layout's offsets and weak flags, so reordering a row means changing the enum
// in the matching draw method too.
struct CommandKind {
  const char* class_name;
  Kind kind;
  int32_t member_count;
  CommandMember members[CanvasCommandDrawer::kMaxMembers];
};

// Each kind's members in the order its drawing below names them.
constexpr CommandKind kKinds[] = {
    {"TextDrawCommand",
     Kind::kText,
     7,
     {{"m_iColor", MemberType::kInt},
      {"m_Position", MemberType::kVector},
      {"m_sText", MemberType::kString},
      {"m_iFontPropertiesId", MemberType::kInt},
      {"m_fSize", MemberType::kFloat},
      {"m_Pivot", MemberType::kVector},
      {"m_fRotation", MemberType::kFloat}}},
    {"LineDrawCommand",
     Kind::kLine,
     8,
     {{"m_iColor", MemberType::kInt},
      {"m_Vertices", MemberType::kObject},
      {"m_fWidth", MemberType::kFloat},
      {"m_fOutlineWidth", MemberType::kFloat},
      {"m_iOutlineColor", MemberType::kInt},
      {"m_pTexture", MemberType::kObject},
      {"m_UVScale", MemberType::kVector},
      {"m_bShouldEnclose", MemberType::kBool}}},
    {"PolygonDrawCommand",
     Kind::kPolygon,
     4,
     {{"m_iColor", MemberType::kInt},
      {"m_Vertices", MemberType::kObject},
      {"m_fUVScale", MemberType::kFloat},
      {"m_pTexture", MemberType::kObject}}},
    {"TriMeshDrawCommand",
     Kind::kTriMesh,
     5,
     {{"m_iColor", MemberType::kInt},
      {"m_Vertices", MemberType::kObject},
      {"m_Indices", MemberType::kObject},
      {"m_fUVScale", MemberType::kFloat},
      {"m_pTexture", MemberType::kObject}}},
    {"ImageDrawCommand",
     Kind::kImage,
     7,
     {{"m_iColor", MemberType::kInt},
      {"m_fRotation", MemberType::kFloat},
      {"m_Pivot", MemberType::kVector},
      {"m_pTexture", MemberType::kObject},
      {"m_Position", MemberType::kVector},
      {"m_Size", MemberType::kVector},
      {"m_iFlags", MemberType::kInt}}},
    {"CompositeDrawCommand", Kind::kComposite, 1, {{"m_Commands", MemberType::kObject}}},
};

// Tells whether a script variable is stored in the instance with exactly the expected shape. Bools
// are kept apart from ints because the readers differ: IntOf copies four bytes, BoolOf looks at
// one.
bool HasType(const Variable& v, MemberType type) {
  if (!v.HasInstanceStorage()) return false;
  const uint32_t kind = TypeWordKind(v.typeWord);
  switch (type) {
    case MemberType::kInt:
      return (kind == KIND_INT || kind == KIND_INT_LIKE) && !Variable::IsBool(&v) &&
             !v.IsStaticArray();
    case MemberType::kBool:
      return Variable::IsBool(&v) && !v.IsStaticArray();
    case MemberType::kFloat:
      return kind == KIND_FLOAT && !v.IsStaticArray();
    case MemberType::kVector:
      // A vector has to be a static array of three floats; the other types must not be arrays at
      // all.
      return kind == KIND_VECTOR && v.IsStaticArray() && v.dim1 == 3 && v.dim2 <= 1;
    case MemberType::kString:
      return kind == KIND_STRING && !v.IsStaticArray();
    case MemberType::kObject:
      return kind == KIND_CLASS && !v.IsStaticArray();
  }
  return false;
}

// Member readers, at the member's byte offset in the object: the layout has checked each
// member's type.
void* MemberAt(const Instance* command, uint32_t offset) {
  return reinterpret_cast<char*>(const_cast<Instance*>(command)) + offset;
}
// Copies the bytes, so the member's alignment and declared type do not matter. Colours pass
// through here as signed values and keep their bits when cast: -1 becomes 0xFFFFFFFF.
int32_t IntOf(const Instance* command, uint32_t offset) {
  int32_t value;
  std::memcpy(&value, MemberAt(command, offset), sizeof value);
  return value;
}
float FloatOf(const Instance* command, uint32_t offset) {
  float value;
  std::memcpy(&value, MemberAt(command, offset), sizeof value);
  return value;
}
bool BoolOf(const Instance* command, uint32_t offset) {
  return *static_cast<const uint8_t*>(MemberAt(command, offset)) != 0;
}
// Takes the first two of the vector's three components, as drawing is flat; a cell without floats
// reads as (0, 0).
Vector2 VectorOf(const Instance* command, uint32_t offset) {
  const float* v = CellFloats(MemberAt(command, offset));
  return v != nullptr ? Vector2{v[0], v[1]} : Vector2{0.0f, 0.0f};
}
// Gives an empty text in place of null, which DrawText needs because it passes the result to
// strlen.
const char* TextOf(const Instance* command, uint32_t offset) {
  const char* text = CellText(MemberAt(command, offset));
  return text != nullptr ? text : "";
}
Instance* ObjectOf(const Instance* command, uint32_t offset, bool weak) {
  void* stored = CellPointer(MemberAt(command, offset));
  if (stored == nullptr) return nullptr;
  // A weak member stores a pointer to its tracker, not to the object, so casting it straight to an
  // Instance would read the wrong memory.
  if (weak) return GetTrackedInstance(static_cast<const WeakPtrTracker*>(stored));
  return static_cast<Instance*>(stored);
}

// Element `i` of an array of objects, whatever way it holds them; null for other arrays.
Instance* ObjectElement(ScriptContainerInstance& array, uint32_t i) {
  // The index is not checked here, so it has to be below ObjectCount. Each form stores a different
  // element type and must be read as that type.
  switch (array.Form()) {
    case ElementForm::kStrongRef:
      return array.Elements<StrongInstancePointer>()[i];
    case ElementForm::kWeakRef:
      return GetTrackedInstance(array.Elements<WeakTrackerPointer>()[i]);
    case ElementForm::kRawPointer:
      return array.Elements<RawInstancePointer>()[i];
    default:
      return nullptr;
  }
}

// The element count of an array of objects, read as ObjectElement reads the elements (the
// container's generic count asks the class's name chain every time); 0 for other arrays.
uint32_t ObjectCount(ScriptContainerInstance& array) {
  switch (array.Form()) {
    case ElementForm::kStrongRef:
      return array.Elements<StrongInstancePointer>().Count();
    case ElementForm::kWeakRef:
      return array.Elements<WeakTrackerPointer>().Count();
    case ElementForm::kRawPointer:
      return array.Elements<RawInstancePointer>().Count();
    default:
      return 0;
  }
}

// ObjectCount gives 0 both for an empty object array and for an array of something else; this
// tells the two apart before a walk begins.
bool HoldsObjects(const ScriptContainerInstance& array) {
  const ElementForm form = array.Form();
  return form == ElementForm::kStrongRef || form == ElementForm::kWeakRef ||
         form == ElementForm::kRawPointer;
}

// Splits a colour with alpha in the top byte into red, green, blue and alpha from 0 to 1; the
// factor is about 1/255. For example 0x80FF0000 becomes roughly 1, 0, 0 and 0.502.
void UnpackColour(uint32_t colour, float (&out)[4]) {
  out[0] = static_cast<float>((colour >> 16) & 0xFF) * 0.003921569f;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) * 0.003921569f;
  out[2] = static_cast<float>(colour & 0xFF) * 0.003921569f;
  out[3] = static_cast<float>(colour >> 24) * 0.003921569f;
}

const WidgetMatrix& Identity() {
  static const WidgetMatrix kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  return kIdentity;
}

}  // namespace

// Returns the object as a script array, or null when it is null, has no class or is not an array.
// Both outcomes of the name walk are remembered for the class, so repeated objects cost only a
// short search.
ScriptContainerInstance* CanvasCommandDrawer::ArrayOf(Instance* object) {
  if (object == nullptr) return nullptr;
  const Class* type = object->GetClass();
  if (type == nullptr) return nullptr;
  // The name walk is asked once per class a draw meets.
  bool is_array = false;
  bool known = false;
  for (const auto& [seen, array] : array_classes_) {
    if (seen == type) {
      is_array = array;
      known = true;
      break;
    }
  }
  if (!known) {
    is_array = type->InheritsFromName("array");
    array_classes_.emplace_back(type, is_array);
  }
  if (!is_array) return nullptr;
  // The cast checks nothing at run time, so it is valid only after the class test above has
  // passed.
  auto* array = static_cast<ScriptContainerInstance*>(object);
  return array->Kind() == ContainerKind::kArray ? array : nullptr;
}

// Finds or builds the member layout of a class. Classes that match no row are stored as well, so
// their names are compared once per draw and not once per command. The returned reference is good
// only until a call adds another layout.
const CanvasCommandDrawer::Layout& CanvasCommandDrawer::LayoutOf(const Class* type) {
  for (const Layout& layout : layouts_) {
    if (layout.type == type) return layout;
  }
  Layout layout;
  layout.type = type;
  for (const CommandKind& command : kKinds) {
    // The class's own name has to match, so a script class derived from a command but named
    // differently counts as unknown.
    if (type->name == nullptr || std::strcmp(type->name, command.class_name) != 0) continue;
    layout.kind = command.kind;
    layout.complete = true;
    for (int32_t m = 0; m < command.member_count; ++m) {
      // The last member of that name wins, as a derived class's redeclaration would.
      const Variable* found = nullptr;
      for (const Variable* variable : type->variables) {
        if (variable != nullptr && variable->name != nullptr &&
            std::strcmp(variable->name, command.members[m].name) == 0) {
          found = variable;
        }
      }
      if (found != nullptr && found->memberIndex >= 0 && HasType(*found, command.members[m].type)) {
        // Slots are four bytes each and follow the native part of the object: a native size of 16
        // and slot 3 give offset 28.
        layout.offsets[m] = type->nativeSize + uint32_t{found->memberSlot} * 4u;
        // Remembers which way the reference is stored, because ObjectOf has to read tracked and
        // plain pointers differently.
        layout.weak[m] = found->IsTrackedRef() && (found->flags & VAR_STRONG) == 0;
      } else {
        // One missing or wrongly typed member is enough for Draw to skip all commands of this
        // class, without a log message.
        layout.complete = false;
      }
    }
    break;
  }
  layouts_.push_back(layout);
  return layouts_.back();
}

void CanvasCommandDrawer::DrawArray(Instance* commands, const CanvasDrawInput& input) {
  // Classes are resolved afresh each time: a reloaded script may have new ones.
  layouts_.clear();
  array_classes_.clear();
  open_composites_.clear();
  ScriptContainerInstance* array = ArrayOf(commands);
  // The context is checked once here; the draw methods below use it without testing it again.
  if (array == nullptr || !HoldsObjects(*array) || input.context == nullptr) return;
  input_ = input;
  // Reset per DrawArray call and not per nested array, so commands inside composites count towards
  // the same limit.
  drawn_ = 0;
  // Keeps the array alive for the whole walk, even if its owner lets go of it.
  RefPtr<ManagedInstance> hold = HoldForCall(array);
  WalkArray(array, 0);
}

// Commands and their vertex lists lie scattered over the heap: while command i draws, command
// i + 2d is fetched into the cache, and the vertex list of command i + d, itself fetched by now.
void CanvasCommandDrawer::FetchAhead(ScriptContainerInstance& array, uint32_t i) {
  const uint32_t count = ObjectCount(array);
  if (i + 2 * kPrefetchDistance < count) {
    // With a distance of 4, drawing command 10 fetches command 18 here and the vertex list of
    // command 14 below; command 14 itself was fetched while command 6 was drawn. A prefetch is
    // only a hint, so a null element does no harm.
    __builtin_prefetch(ObjectElement(array, i + 2 * kPrefetchDistance));
  }
  if (i + kPrefetchDistance >= count) return;
  Instance* ahead = ObjectElement(array, i + kPrefetchDistance);
  const Class* type = ahead != nullptr ? ahead->GetClass() : nullptr;
  if (type == nullptr) return;
  // This reads the class of a command not yet drawn and may add its layout, which Draw then finds
  // in the cache.
  const Layout& layout = LayoutOf(type);
  const bool has_vertices =
      layout.kind == Kind::kLine || layout.kind == Kind::kPolygon || layout.kind == Kind::kTriMesh;
  // Index 1 is "m_Vertices" in the rows of all three kinds, so moving that member in kKinds would
  // make this fetch the wrong object.
  if (layout.complete && has_vertices)
    __builtin_prefetch(ObjectOf(ahead, layout.offsets[1], layout.weak[1]));
}

// Drawing runs no script and no handler, so nothing can release a command while it is drawn:
// the arrays walked are held, their elements are not counted again one by one.
void CanvasCommandDrawer::WalkArray(ScriptContainerInstance* array, int32_t depth) {
  // By index with the count read again each time: nothing may have been kept across elements.
  for (uint32_t i = 0; i < ObjectCount(*array); ++i) {
    Instance* command = ObjectElement(*array, i);
    // Runs before the null test, so an empty element does not leave a gap in the fetching for
    // later commands.
    FetchAhead(*array, i);
    if (command == nullptr) continue;
    // Null elements are not counted, while a composite counts along with the commands inside it.
    // When a nested walk hits the limit, the outer walk raises the count once more and also stops,
    // but the equality test keeps the message to one per draw.
    if (++drawn_ > kMaxCommandsPerArray) {
      if (drawn_ == kMaxCommandsPerArray + 1) {
        LogPrintf(ERROR, GUI, "CanvasWidget: more than %u draw commands, the rest is not drawn",
                  kMaxCommandsPerArray);
      }
      return;
    }
    Draw(command, depth);
  }
}

void CanvasCommandDrawer::Draw(Instance* command, int32_t depth) {
  const Class* type = command->GetClass();
  const Layout* layout = type != nullptr ? &LayoutOf(type) : nullptr;
  // An unknown class is logged for each command that has it, unlike an incomplete one, which is
  // passed over quietly.
  if (layout == nullptr || layout->kind == Kind::kUnknown) {
    LogPrintf(ERROR, GUI, "CanvasWidget: Unknown draw command %s",
              type != nullptr && type->name != nullptr ? type->name : "(null)");
    return;
  }
  // A command whose class lacks a member it needs is skipped.
  if (!layout->complete) return;
  // The layout may move when LayoutOf adds another: work on a copy.
  const Layout copy = *layout;
  switch (copy.kind) {
    case Kind::kText:
      return DrawText(command, copy);
    case Kind::kLine:
      return DrawLine(command, copy);
    case Kind::kPolygon:
      return DrawPolygon(command, copy);
    case Kind::kTriMesh:
      return DrawTriMesh(command, copy);
    case Kind::kImage:
      return DrawImage(command, copy);
    case Kind::kComposite:
      return DrawComposite(command, copy, depth);
    case Kind::kUnknown:
      return;
  }
}

// Copies a member's float array into points_, replacing the previous command's points. Returns
// false when the member is no float array. An odd count is only flagged, so that each caller can
// log its own message: 7 floats give 3 points and `odd` set.
bool CanvasCommandDrawer::ReadPoints(Instance* command, const Layout& layout, int32_t member,
                                     bool& odd) {
  ScriptContainerInstance* array =
      ArrayOf(ObjectOf(command, layout.offsets[member], layout.weak[member]));
  if (array == nullptr || array->Form() != ElementForm::kFloat) return false;
  const GenericArray<ScriptFloat>& floats = array->Elements<ScriptFloat>();
  const uint32_t count = floats.Count();
  odd = (count & 1u) != 0;
  // x, y pairs are laid out as the points are.
  static_assert(sizeof(Vector2) == 2 * sizeof(ScriptFloat));
  points_.resize(count / 2);
  // An array with no complete pair is left out, since an empty one may have no data to point at.
  if (count >= 2) std::memcpy(points_.data(), floats.Data(), (count / 2) * sizeof(Vector2));
  return true;
}

void CanvasCommandDrawer::DrawText(Instance* command, const Layout& layout) {
  enum { kColour, kPosition, kText, kFontId, kSize, kPivot, kRotation };
  const int32_t id = IntOf(command, layout.offsets[kFontId]);
  const FontProperties* font = input_.default_font;
  // An id that is negative, past the end of the list or naming an entry without a font leaves the
  // default font in use.
  if (id >= 0 && static_cast<size_t>(id) < input_.fonts.size() &&
      input_.fonts[static_cast<size_t>(id)].font != nullptr) {
    font = &input_.fonts[static_cast<size_t>(id)];
  }
  if (font == nullptr || font->font == nullptr) return;
  WidgetDrawContext& context = *input_.context;
  const Vector2 at = VectorOf(command, layout.offsets[kPosition]);
  const Vector2 position{at.x + input_.origin.x, at.y + input_.origin.y};
  const float rotation = FloatOf(command, layout.offsets[kRotation]);
  WidgetMatrix transform;
  // Unrotated text needs no pivot, so that member is read only when there is a rotation.
  if (rotation == 0.0f) {
    SetIdentity(transform);
  } else {
    const Vector2 pivot = VectorOf(command, layout.offsets[kPivot]);
    BuildRotatedRectTransform(transform, {0.0f, 0.0f}, rotation,
                              {position.x, position.y, pivot.x, pivot.y});
  }
  const char* text = TextOf(command, layout.offsets[kText]);
  context.BeginTextPrimitive(*font, 2, &context.clip_rect, transform);
  context.DrawTextVariant(*font, position, FloatOf(command, layout.offsets[kSize]), text,
                          static_cast<int32_t>(std::strlen(text)),
                          static_cast<uint32_t>(IntOf(command, layout.offsets[kColour])), 0.0f);
  // The text primitive stays open: the next text of the same font joins it, anything else
  // ends it.
}

// Draws a polyline, textured or plain, with an outline that is renderer state and not part of each
// line. Without a renderer the outline is skipped and the line still goes to the context.
void CanvasCommandDrawer::DrawLine(Instance* command, const Layout& layout) {
  enum { kColour, kVertices, kWidth, kOutlineWidth, kOutlineColour, kTexture, kUvScale, kEnclose };
  bool odd = false;
  if (!ReadPoints(command, layout, kVertices, odd)) return;
  if (odd) {
    LogPrintf(ERROR, SCRIPT, "Line must be an array of Vector2 - even number of floats");
    return;
  }
  WidgetDrawContext& context = *input_.context;
  const WidgetTexture* texture =
      CanvasTextureOf(ObjectOf(command, layout.offsets[kTexture], layout.weak[kTexture]));
  float outline[4];
  UnpackColour(static_cast<uint32_t>(IntOf(command, layout.offsets[kOutlineColour])), outline);
  const float outline_width = FloatOf(command, layout.offsets[kOutlineWidth]);
  if (context.renderer != nullptr) {
    float current[4];
    float current_width = 0.0f;
    context.renderer->GetLineOutline(current, current_width);
    // The outline colours are compared bit by bit, which works because UnpackColour gives the same
    // floats for the same colour. Lines with equal outlines and the same texture can therefore
    // stay in one primitive.
    const bool changed = std::memcmp(current, outline, sizeof outline) != 0 ||
                         current_width != outline_width ||
                         (texture != nullptr && context.material != texture);
    // The outline belongs to the whole open primitive: a new one starts another.
    if (changed) context.EndPrimitive();
    // Must follow EndPrimitive, or lines already gathered would be drawn with the new outline.
    context.renderer->SetLineOutline(outline, outline_width);
  }
  const uint32_t colour = static_cast<uint32_t>(IntOf(command, layout.offsets[kColour]));
  const float width = FloatOf(command, layout.offsets[kWidth]);
  const bool closed = BoolOf(command, layout.offsets[kEnclose]);
  const PointArrayView points{points_.data(), points_.size()};
  if (texture != nullptr) {
    // Set before the primitive begins, and compared with the next textured line's texture to
    // decide whether that line may join.
    context.material = texture;
    context.BeginPrimitive(2, nullptr, Identity());
    const Vector2 uv = VectorOf(command, layout.offsets[kUvScale]);
    const float uv_scale[2] = {uv.x, uv.y};
    context.DrawLine(points, colour, width, input_.origin, 1.0f, closed, texture, uv_scale);
    return;
  }
  // Without a usable texture the line is drawn in plain colour, and the command's UV scale is
  // ignored.
  context.BeginPrimitive(1, nullptr, Identity());
  static constexpr float kUnitUv[2] = {1.0f, 1.0f};
  context.DrawLine(points, colour, width, input_.origin, 1.0f, closed, nullptr, kUnitUv);
}

void CanvasCommandDrawer::DrawPolygon(Instance* command, const Layout& layout) {
  enum { kColour, kVertices, kUvScale, kTexture };
  bool odd = false;
  if (!ReadPoints(command, layout, kVertices, odd)) return;
  if (odd) {
    LogPrintf(ERROR, SCRIPT,
              "Polygon vertices must be an array of Vector2 - even number of floats");
    return;
  }
  WidgetDrawContext& context = *input_.context;
  const uint32_t colour = static_cast<uint32_t>(IntOf(command, layout.offsets[kColour]));
  const PointArrayView points{points_.data(), points_.size()};
  // A missing texture is no error: the polygon is then filled with its colour alone.
  if (const WidgetTexture* texture =
          CanvasTextureOf(ObjectOf(command, layout.offsets[kTexture], layout.weak[kTexture]))) {
    context.FillPolygonTextured(points, colour, input_.origin, 1.0f, texture,
                                FloatOf(command, layout.offsets[kUvScale]));
    return;
  }
  context.FillPolygon(points, colour, input_.origin, 1.0f);
}

void CanvasCommandDrawer::DrawTriMesh(Instance* command, const Layout& layout) {
  enum { kColour, kVertices, kIndices, kUvScale, kTexture };
  bool odd = false;
  if (!ReadPoints(command, layout, kVertices, odd)) return;
  ScriptContainerInstance* index_array =
      ArrayOf(ObjectOf(command, layout.offsets[kIndices], layout.weak[kIndices]));
  // Tested before the odd count, so a mesh without an integer index array is skipped quietly
  // whatever its vertices look like.
  if (index_array == nullptr || index_array->Form() != ElementForm::kInt) return;
  if (odd) {
    LogPrintf(ERROR, SCRIPT,
              "TriMesh vertices must be an array of Vector2 - even number of floats");
    return;
  }
  const GenericArray<ScriptInt>& ints = index_array->Elements<ScriptInt>();
  // Each triangle takes three indices, so a remainder means the last one is cut short and the
  // whole mesh is refused. An empty list passes this test.
  if (ints.Count() % 3 != 0) {
    LogPrintf(ERROR, SCRIPT, "TriMesh indices must be divisible by 3 to form a triangle list");
    return;
  }
  // A negative index becomes one past every point, which the draw context refuses.
  indices_.resize(ints.Count());
  for (uint32_t i = 0; i < ints.Count(); ++i) indices_[i] = static_cast<uint32_t>(ints[i]);
  WidgetDrawContext& context = *input_.context;
  const uint32_t colour = static_cast<uint32_t>(IntOf(command, layout.offsets[kColour]));
  const PointArrayView points{points_.data(), points_.size()};
  const IndexArrayView indices{indices_.data(), indices_.size()};
  // As with polygons, the texture decides between the two draw calls, and both take the same
  // points and indices.
  if (const WidgetTexture* texture =
          CanvasTextureOf(ObjectOf(command, layout.offsets[kTexture], layout.weak[kTexture]))) {
    context.DrawTriMeshTextured(points, indices, colour, input_.origin, 1.0f, texture,
                                FloatOf(command, layout.offsets[kUvScale]));
    return;
  }
  context.DrawTriMesh(points, indices, colour, input_.origin, 1.0f);
}

void CanvasCommandDrawer::DrawImage(Instance* command, const Layout& layout) {
  enum { kColour, kRotation, kPivot, kTexture, kPosition, kSize, kFlags };
  const WidgetTexture* texture =
      CanvasTextureOf(ObjectOf(command, layout.offsets[kTexture], layout.weak[kTexture]));
  // An image has nothing to show without its texture, so there is no plain colour fallback as for
  // lines and polygons.
  if (texture == nullptr) return;
  const Vector2 at = VectorOf(command, layout.offsets[kPosition]);
  const Vector2 size = VectorOf(command, layout.offsets[kSize]);
  const WidgetRect rect{at.x + input_.origin.x, at.y + input_.origin.y, size.x, size.y};
  const Vector2 pivot = VectorOf(command, layout.offsets[kPivot]);
  WidgetMatrix transform;
  // The rectangle already includes the canvas origin, so the rotation is built around the place
  // where the image really appears.
  BuildRotatedRectTransform(transform, {0.0f, 0.0f}, FloatOf(command, layout.offsets[kRotation]),
                            {rect.x, rect.y, pivot.x, pivot.y});
  float colour[4];
  UnpackColour(static_cast<uint32_t>(IntOf(command, layout.offsets[kColour])), colour);
  input_.context->DrawImage(texture, nullptr, rect, colour,
                            static_cast<uint32_t>(IntOf(command, layout.offsets[kFlags])), nullptr,
                            transform, false);
}

// Draws the commands of a nested array after ruling out endless recursion: a composite that is
// already open further up is refused, and so is nesting beyond the depth limit.
void CanvasCommandDrawer::DrawComposite(Instance* command, const Layout& layout, int32_t depth) {
  ScriptContainerInstance* array = ArrayOf(ObjectOf(command, layout.offsets[0], layout.weak[0]));
  if (array == nullptr || !HoldsObjects(*array)) return;
  // Only composites still being drawn are listed, so using the same one twice side by side is
  // fine, while reaching it again from inside itself is caught.
  for (const Instance* open : open_composites_) {
    if (open == command) {
      LogPrintf(ERROR, GUI, "CanvasWidget: Composite draw command contains itself");
      return;
    }
  }
  // The array given to DrawArray is at depth 0, so a composite found at depth kMaxCompositeDepth
  // is the first to be refused.
  if (depth + 1 > kMaxCompositeDepth) {
    LogPrintf(ERROR, GUI, "CanvasWidget: Composite draw commands nest deeper than %d",
              kMaxCompositeDepth);
    return;
  }
  // The outer hold covers only the outer array, so the nested one needs its own for the length of
  // its walk.
  RefPtr<ManagedInstance> hold = HoldForCall(array);
  open_composites_.push_back(command);
  WalkArray(array, depth + 1);
  // WalkArray returns here even when the command limit ends it early, so each push is matched by a
  // pop and the list again holds just the enclosing composites.
  open_composites_.pop_back();
}

}  // namespace tsr
