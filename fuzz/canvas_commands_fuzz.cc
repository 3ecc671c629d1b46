// Canvas draw commands as scripts build them: lines, polygons and meshes of any vertex and index
// lists, composites nested and cycling, commands of unknown or incomplete classes. Every draw
// must end, drawing what the draw context accepts and logging the rest.
#include <cstdint>
#include <cstring>
#include <vector>

#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/library/canvas/canvas_commands.h"
#include "widgets/library/canvas/canvas_script.h"

namespace {

using tsr::ManagedInstance;
using tsr::RefPtr;

// Only the number of vertices handed over is summed, from both draw paths; the vertex data itself
// is not looked at.
class CountingRenderer : public tsr::test::RecordingWidgetRenderer {
 public:
  void DrawVertices(uint32_t, uint32_t count, const tsr::WidgetVertex*) override {
    vertices += count;
  }
  void DrawMeshVertices(uint32_t, uint32_t count, const tsr::WidgetVertex*) override {
    vertices += count;
  }
  uint64_t vertices = 0;
};

// Reads never run past the input: once it is used up, Byte() gives 0 and Float() gives 0.0f. at_
// never exceeds size_, so the unsigned size_ - at_ cannot wrap.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  float Float() {
    float value = 0.0f;
    if (size_ - at_ >= sizeof value) {
      // Copied bytewise because at_ may be unaligned; any bit pattern passes, NaN and infinities
      // included.
      std::memcpy(&value, data_ + at_, sizeof value);
      at_ += sizeof value;
    } else {
      // One to three leftover bytes are dropped, so Empty() turns true and the command loop ends.
      at_ = size_;
    }
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

constexpr size_t kMaxCommands = 64;

tsr::test::CanvasScript& Script() {
  static tsr::test::CanvasScript* script = new tsr::test::CanvasScript();
  return *script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tsr::test::CanvasScript& script = Script();
  Input in(data, size);
  // Owns every command made here; composites holds bare pointers that stay valid only while this
  // vector lives.
  std::vector<RefPtr<ManagedInstance>> made;
  std::vector<ManagedInstance*> composites;
  // Each round takes at least the op byte, so the loop ends even when case 4 adds nothing to made.
  while (!in.Empty() && made.size() < kMaxCommands) {
    const uint8_t op = in.Byte();
    std::vector<float> vertices(in.Byte() % 40);
    for (float& v : vertices) v = in.Float();
    const uint32_t colour = 0xFF000000u | in.Byte();
    switch (op % 7) {
      case 0:
        made.push_back(script.Line(vertices, colour, in.Float()));
        break;
      case 1:
        made.push_back(script.Polygon(vertices, colour));
        break;
      case 2: {
        std::vector<int32_t> indices(in.Byte() % 40);
        // The signed cast lets indices run from -128 to 127: byte 0xFF becomes -1, and many others
        // lie beyond the vertex list.
        for (int32_t& index : indices) index = static_cast<int8_t>(in.Byte());
        made.push_back(script.Mesh(vertices, indices, colour));
        break;
      }
      case 3: {
        RefPtr<ManagedInstance> composite = script.Composite({});
        // Up to three members, drawn only from earlier commands, since the composite joins made
        // after this loop; the same command may be picked twice.
        for (uint8_t n = in.Byte() % 4; n > 0 && !made.empty(); --n) {
          tsr::test::CanvasScript::Append(
              static_cast<ManagedInstance*>(
                  tsr::test::CanvasScript::ObjectOf(composite.Get(), "m_Commands")),
              made[in.Byte() % made.size()].Get());
        }
        composites.push_back(composite.Get());
        made.push_back(composite);
        break;
      }
      case 4:
        // A later command joins an earlier composite: cycles are possible.
        if (!composites.empty() && !made.empty()) {
          // The command picked may be the composite itself or one that already contains it.
          tsr::test::CanvasScript::Append(
              static_cast<ManagedInstance*>(tsr::test::CanvasScript::ObjectOf(
                  composites[in.Byte() % composites.size()], "m_Commands")),
              made[in.Byte() % made.size()].Get());
        }
        break;
      case 5:
        made.push_back(script.Unknown());
        break;
      default:
        made.push_back(script.Partial());
        break;
    }
  }
  RefPtr<ManagedInstance> commands = script.Commands({});
  // Commands nested in a composite are listed here as well, so they can be reached both directly
  // and through it.
  for (const RefPtr<ManagedInstance>& command : made) {
    tsr::test::CanvasScript::Append(commands.Get(), command.Get());
  }

  tsr::ResetWidgetDrawState();
  CountingRenderer renderer;
  tsr::WidgetDrawContext context;
  context.renderer = &renderer;
  tsr::CanvasCommandDrawer drawer;
  drawer.DrawArray(commands.Get(), {&context, {3.0f, 4.0f}, {}, nullptr});
  context.EndPrimitive();
  tsr::ResetWidgetDrawState();

  // Cycles hold their members: they are cut so that every object goes.
  for (ManagedInstance* composite : composites) {
    // Must run while made still holds the composites, or these pointers would dangle.
    auto* list =
        tsr::test::CanvasScript::Array(tsr::test::CanvasScript::ObjectOf(composite, "m_Commands"));
    tsr::StrongRefArray::Clear(list->Elements<tsr::StrongInstancePointer>(), false);
  }
  return 0;
}
