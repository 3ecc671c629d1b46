// tsr_render_model: draws the visual objects' debug pictures into a PNG without a display, so a
// person can look at them: every debug shape kind solid and as wireframe, small and large
// spheres, flat and pointed cylinders, a posed 20-bone skeleton as arrows (one bone overridden,
// one kept), and the BSP quads of a model file written here, each in its material's colour.
//
//   tsr_render_model OUTPUT.png [WIDTH HEIGHT]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png_file.h"
#include "host/render/host_material_renderer.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "platform/render_target_copy.h"
#include "system/io/stream.h"
#include "visual/materials/material.h"
#include "visual/materials/material_source.h"
#include "visual/model/bsp_tree.h"
#include "visual/model/bsp_writer.h"
#include "visual/model/iff.h"
#include "visual/model/iff_writer.h"
#include "visual/model/material_name_table.h"
#include "visual/objects/skeleton.h"
#include "visual/render/dynamic_geometry_pool.h"
#include "visual/shapes/shape.h"
#include "visual/shapes/shape_manager.h"

namespace tsr {
namespace {

constexpr uint32_t kBackground = 0xFF202428;
constexpr uint32_t kBoneCount = 20;

void AddShapeRows(ShapeManager& shapes, std::vector<RefPtr<Shape>>& held) {
  const uint32_t colors[] = {0xFFE05A47, 0xFFE0B447, 0xFF7AC74F, 0xFF47A8E0, 0xFFB05AE0};
  for (int row = 0; row < 2; ++row) {
    const uint32_t flags = row == 0 ? 0u : kShapeWireframe;
    const float z = row == 0 ? 0.0f : 5.0f;
    float x = -12.0f;
    auto next = [&x]() { return x += 2.6f; };
    auto color = [&](int i) { return colors[i % 5]; };
    float at = next();
    held.push_back(
        Shape::CreateBox({at - 1, 0, z - 1}, {at + 1, 2, z + 1}, color(0), flags, &shapes));
    at = next();
    held.push_back(
        Shape::CreateDiamond({at - 1, 0, z - 1}, {at + 1, 2, z + 1}, color(1), flags, &shapes));
    at = next();
    held.push_back(
        Shape::CreatePyramid({at - 1, 0, z - 1}, {at + 1, 2, z + 1}, color(2), flags, &shapes));
    at = next();
    const Vector3 tri[3] = {{at - 1, 0, z}, {at + 1, 0, z}, {at, 2, z}};
    held.push_back(Shape::CreateTris(tri, 3, color(3), flags, &shapes));
    at = next();
    held.push_back(Shape::CreateSphere({at, 1, z}, {1, 1, 1}, color(4), flags, &shapes));
    held.push_back(Shape::CreateSphere({at + 1.2f, 0.1f, z - 1.2f}, {0.1f, 0.1f, 0.1f}, color(0),
                                       flags, &shapes));
    at = next();
    held.push_back(Shape::CreateCylinder({at, 1, z}, 0.8f, 2.0f, true, color(1), flags, &shapes));
    at = next();
    held.push_back(Shape::CreateCylinder({at, 1, z}, 0.8f, 2.0f, false, color(2), flags, &shapes));
    at = next();
    held.push_back(Shape::CreateLine({at - 1, 0, z}, {at + 1, 2, z}, color(3), flags, &shapes));
    const Vector3 strip[4] = {{at - 1, 2, z}, {at - 0.3f, 0, z}, {at + 0.3f, 2, z}, {at + 1, 0, z}};
    held.push_back(Shape::CreateLines(strip, 4, color(4), flags, &shapes));
    at = next();
    held.push_back(
        Shape::CreateArrow({at - 1, 0, z}, {at + 1, 2, z}, 0.5f, color(0), flags, &shapes));
  }
  // A large sphere far behind the rows.
  held.push_back(
      Shape::CreateSphere({0, 4, 60}, {10, 10, 10}, 0xFF3C5A78, kShapeWireframe, &shapes));
}

// A spine of eight bones with two arms and a head, posed with a bend; bone 6 overridden (lifted)
// and bone 14 kept where it was put before.
void AddSkeleton(ShapeManager& shapes, std::vector<RefPtr<Shape>>& held) {
  Skeleton skeleton;
  skeleton.Allocate(kBoneCount);
  std::vector<BonePose> poses(kBoneCount);
  for (uint32_t k = 0; k < kBoneCount; ++k) {
    const int32_t parent = k == 0 ? -1 : k == 8 ? 4 : k == 14 ? 4 : static_cast<int32_t>(k - 1);
    BonePose& pose = poses[k];
    const float angle = k == 8 ? 1.3f : k == 14 ? -1.3f : 0.12f;
    pose.rotation = {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
    pose.translation = k == 0 ? Vector3{-10.0f, -2.0f, -6.0f} : Vector3{0.0f, 0.6f, 0.0f};
    skeleton.SetBone(k, ("bone" + std::to_string(k)).c_str(), parent, pose);
  }
  BoneOverrideBlock block;
  std::vector<Matrix34> overrides(kBoneCount);
  for (Matrix34& m : overrides) m.SetIdentity();
  overrides[6].position = {0.8f, 0.0f, 0.0f};
  block.override_mask[0] |= uint64_t{1} << 6;
  block.keep_mask[0] |= uint64_t{1} << 14;
  block.overrides = overrides.data();
  std::vector<Matrix34> out(kBoneCount);
  out[14].SetIdentity();
  out[14].position = {-12.5f, 1.0f, -6.0f};
  skeleton.ComputeBoneTransforms(&block, poses.data(), out.data());
  for (uint32_t k = 1; k < kBoneCount; ++k) {
    const int32_t parent = skeleton.GetParent(static_cast<int32_t>(k));
    const uint32_t color = k == 6 ? 0xFFFFFF40 : k == 14 ? 0xFF40FFFF : 0xFFF0F0F0;
    held.push_back(Shape::CreateArrow(out[static_cast<size_t>(parent)].position, out[k].position,
                                      0.2f, color, 0, &shapes));
  }
}

// A model file with four quads in three materials and one without, read back as a tree.
RefPtr<BspTree> WriteAndReadModel(MaterialNameTable& names,
                                  const std::vector<std::string>& materials) {
  BspPayload payload;
  payload.nodes.push_back(BspNode{{0, 0, 0, 0}, {0, 0}, {-1, -1}});
  for (int q = 0; q < 4; ++q) {
    BspQuad quad{};
    const float x = -4.0f + static_cast<float>(q) * 2.2f;
    quad.corners[0] = {x, -3.0f, -7.0f};
    quad.corners[1] = {x + 2.0f, -3.0f, -7.0f};
    quad.corners[2] = {x + 2.0f, -1.0f, -7.0f};
    quad.corners[3] = {x, -1.0f, -7.0f};
    payload.quads.push_back(quad);
    payload.quad_materials.push_back(q < 3 ? static_cast<uint16_t>(q) : kBspNoMaterial);
  }
  IffWriter writer("XOB0");
  writer.BeginChunk("BSP0");
  WriteBspPayload(writer, payload);
  writer.EndChunk();
  const std::vector<uint8_t> file = writer.Finish();
  CBufferInputStream stream(file.data(), file.size());
  IffInput iff;
  char form[4], id[4];
  if (!iff.Open(&stream, form) || iff.EnterChunk(id) < 0) return nullptr;
  RefPtr<BspTree> tree = BspTree::Read(iff, names, materials);
  return iff.LeaveChunk(true) ? tree : nullptr;
}

bool DrawModel(HostMaterialRenderer& material_renderer, SceneRenderer& scene) {
  const std::vector<std::string> names = {"brick", "moss", "slate"};
  const float colors[3][4] = {
      {0.75f, 0.3f, 0.2f, 1}, {0.3f, 0.65f, 0.25f, 1}, {0.35f, 0.4f, 0.5f, 1}};
  MaterialNameTable table;
  RefPtr<BspTree> tree = WriteAndReadModel(table, names);
  if (!tree) return false;
  MaterialClass* color_class = material_renderer.FindClass("ColorMaterial");
  std::vector<RefPtr<Material>> slots;
  for (uint32_t slot = 0; slot < table.Count(); ++slot) {
    RefPtr<MaterialSource> source(new MaterialSource(color_class));
    const float* c = colors[table[slot].value % 3];
    *source->GetWritableValue<VariableType::kColor>(color_class->FindVariable("Color")) = {
        c[0], c[1], c[2], c[3]};
    ResourceName name;
    ResourceNameFromText(name, (table[slot].name + ".tmat").c_str());
    slots.push_back(material_renderer.MakeMaterial("ColorMaterial", *source, name));
    slots.back()->AddUse();
  }
  for (const BspQuad& quad : tree->GetQuads()) {
    const uint32_t color = quad.material_slot >= 0
                               ? HostMaterialRenderer::GetDrawColor(*slots[quad.material_slot])
                               : 0xFF808080;
    const Vector3* c = quad.corners;
    scene.DrawTriangles({c[0], c[1], c[2], c[0], c[2], c[3]}, color);
  }
  for (const RefPtr<Material>& material : slots) material->ReleaseUse();
  return true;
}

int Run(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: tsr_render_model OUTPUT.png [WIDTH HEIGHT]\n");
    return 2;
  }
  const uint32_t width =
      argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1024;
  const uint32_t height =
      argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 640;
  SoftwareRenderer renderer;
  if (!renderer.AddOutput(width, height) || !renderer.SetRenderTarget(0, kBackBufferTarget)) {
    std::fprintf(stderr, "tsr_render_model: no %ux%u target\n", width, height);
    return 1;
  }
  renderer.currentWidth = width;
  renderer.currentHeight = height;
  HostMaterialRenderer material_renderer(renderer);
  Renderer* previous_renderer = SetRenderer(&renderer);
  MaterialRenderer* previous_materials = SetMaterialRenderer(&material_renderer);
  renderer.AdvanceFrame();
  renderer.Clear(0, kClearColor | kClearDepth, &kBackground, nullptr);

  DynamicGeometryPool pool({kStructuredBufferKind, 256 * 1024, 16, 16, 4, 0});
  SceneRenderer scene(renderer, pool);
  SceneCamera camera;
  camera.world.axes.right = {1, 0, 0};
  camera.world.axes.up = {0, 0.92f, 0.38f};
  camera.world.axes.forward = {0, -0.38f, 0.92f};
  camera.world.position = {0, 7.5f, -24};
  camera.vertical_fov = 0.9f;
  scene.SetCamera(camera);

  ShapeManager shapes;
  // The shapes live while held, as a script holds the ones it made.
  std::vector<RefPtr<Shape>> held;
  AddShapeRows(shapes, held);
  AddSkeleton(shapes, held);
  scene.DrawShapes(shapes);
  const bool model = DrawModel(material_renderer, scene);

  int status = 0;
  std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
  std::string error;
  if (!model || copy == nullptr || scene.GetFailedBatches() != 0 ||
      !WritePngFile(argv[1], *copy, error)) {
    std::fprintf(stderr, "tsr_render_model: %s\n",
                 model ? error.c_str() : "the model did not read");
    status = 1;
  }
  SetMaterialRenderer(previous_materials);
  SetRenderer(previous_renderer);
  return status;
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  return tsr::Run(argc, argv);
}
