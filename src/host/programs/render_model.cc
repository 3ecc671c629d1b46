// tsr_render_model: draws the visual objects' debug pictures into a PNG without a display, so a
// person can look at them: every debug shape kind solid and as wireframe, small and large
// spheres, flat and pointed cylinders, a posed 20-bone skeleton as arrows (one bone overridden,
// one kept), and the BSP quads of a model file written here, each in its material's colour. Given
// an XOB model it loads it (its LODs streamed through their load jobs) and draws one LOD's
// triangles from their CPU arrays, flat-shaded, with the bones as arrows; it also writes the
// sample models (a cube, a sphere of three LODs and a skinned arm of three bones).
//
//   tsr_render_model OUTPUT.png [WIDTH HEIGHT]
//   tsr_render_model MODEL.xob OUTPUT.png [--lod N] [--wire]
//   tsr_render_model --write-samples FOLDER
//   tsr_render_model --scene OUTPUT.png [--distance D] [--wire]
//   tsr_render_model --occlusion OUTPUT.png [voxel|hybrid|raytrace]
//   tsr_render_model --particles OUTPUT.png EFFECT.ptc...
//   tsr_render_model --decals N OUTPUT.png
//
// The scene draws through the real path (render_model_scene.h): upload, Render, the view's lists
// and the scene renderer; so does the decal scene (render_model_decals.h), with N projectors on a
// cube and the bent arm and a track on a terrain patch.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/host_engine.h"
#include "host/programs/render_model_decals.h"
#include "host/programs/render_model_scene.h"
#include "host/programs/render_occlusion.h"
#include "host/render/host_material_renderer.h"
#include "host/render/offscreen_picture.h"
#include "host/render/particle_drawing.h"
#include "host/render/scene_renderer.h"
#include "platform/render/software_renderer.h"
#include "system/io/read_status.h"
#include "system/io/stream.h"
#include "system/resources/resource_manager.h"
#include "visual/device/dynamic_geometry_pool.h"
#include "visual/materials/material.h"
#include "visual/materials/material_source.h"
#include "visual/model/bsp_tree.h"
#include "visual/model/bsp_writer.h"
#include "visual/model/iff.h"
#include "visual/model/iff_writer.h"
#include "visual/model/material_name_table.h"
#include "visual/model/xob_samples.h"
#include "visual/model/xob_writer.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/skeleton/skeleton.h"
#include "visual/shapes/shape.h"
#include "visual/shapes/shape_manager.h"

namespace tsr {
namespace {

// Turns the command line into a picture or a set of sample files: Run picks the mode, and the
// functions here answer 0 for success, 1 for a failed job and 2 for bad arguments. Both pictures
// drawn here follow one order: an OffscreenPicture gives the target, a geometry pool and a
// SceneRenderer are built over it, the camera is set, triangles and shapes are drawn, and the PNG
// is written last. Debug shapes reach the renderer through a ShapeManager while a vector of
// references keeps them alive. A model file also needs a temporary global file system that feeds
// its LOD loads.
constexpr uint32_t kBackground = 0xFF202428;
constexpr uint32_t kBoneCount = 20;

// Builds the same line of shapes twice, solid at z = 0 and as wireframe at z = 5, so the two rows
// can be compared column by column. The shapes register with the manager, but the references
// pushed into `held` are what keep them alive until the draw.
void AddShapeRows(ShapeManager& shapes, std::vector<RefPtr<Shape>>& held) {
  const uint32_t colors[] = {0xFFE05A47, 0xFFE0B447, 0xFF7AC74F, 0xFF47A8E0, 0xFFB05AE0};
  for (int row = 0; row < 2; ++row) {
    const uint32_t flags = row == 0 ? 0u : kShapeWireframe;
    const float z = row == 0 ? 0.0f : 5.0f;
    float x = -12.0f;
    // Steps before it answers: x starts at -12, so the first column stands at -9.4 and the ninth
    // and last at 11.4. A new kind needs its own call, or it lands on top of the one before.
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
    // The small sphere shares the column of the large one, moved 1.2 to the side and 1.2 nearer
    // the camera so the large one does not hide it.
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
    // Bones 0 to 7 form one chain, and 8 and 14 both branch off bone 4, which gives the side
    // chains 8 to 13 and 14 to 19. A parent has a lower index than its child throughout.
    const int32_t parent = k == 0 ? -1 : k == 8 ? 4 : k == 14 ? 4 : static_cast<int32_t>(k - 1);
    BonePose& pose = poses[k];
    const float angle = k == 8 ? 1.3f : k == 14 ? -1.3f : 0.12f;
    // A quaternion turning about z takes half the angle: a bend of 0.12 gives z = sin(0.06) and w
    // = cos(0.06). The branch bones 8 and 14 turn by 1.3 in opposite directions, so their chains
    // spread to both sides.
    pose.rotation = {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
    pose.translation = k == 0 ? Vector3{-10.0f, -2.0f, -6.0f} : Vector3{0.0f, 0.6f, 0.0f};
    skeleton.SetBone(k, ("bone" + std::to_string(k)).c_str(), parent, pose);
  }
  BoneOverrideBlock block;
  std::vector<Matrix34> overrides(kBoneCount);
  // The array has an entry for each bone although one bit is set in the mask, because it is
  // indexed by bone number. The entries start as identity, and bone 6 then gets its shift.
  for (Matrix34& m : overrides) m.SetIdentity();
  overrides[6].position = {0.8f, 0.0f, 0.0f};
  // Bone k is bit k of the first mask word, so bone 6 sets 0x40 and bone 14 sets 0x4000 in its own
  // mask. All 20 bones fit in that one 64-bit word.
  block.override_mask[0] |= uint64_t{1} << 6;
  block.keep_mask[0] |= uint64_t{1} << 14;
  block.overrides = overrides.data();
  std::vector<Matrix34> out(kBoneCount);
  // This has to be filled before ComputeBoneTransforms: the keep bit leaves the entry for bone 14
  // as it is found, so `out` is input as well as output here.
  out[14].SetIdentity();
  out[14].position = {-12.5f, 1.0f, -6.0f};
  skeleton.ComputeBoneTransforms(&block, poses.data(), out.data());
  // Starts at 1 because the root's parent is -1, which would turn into a huge index in the cast
  // below.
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
    // The quads are 2 wide and start 2.2 apart, which leaves a gap of 0.2: they begin at -4, -1.8,
    // 0.4 and 2.6.
    const float x = -4.0f + static_cast<float>(q) * 2.2f;
    quad.corners[0] = {x, -3.0f, -7.0f};
    quad.corners[1] = {x + 2.0f, -3.0f, -7.0f};
    quad.corners[2] = {x + 2.0f, -1.0f, -7.0f};
    quad.corners[3] = {x, -1.0f, -7.0f};
    payload.quads.push_back(quad);
    // Quads 0, 1 and 2 take the material of the same index, and the last one takes the no-material
    // mark, so the reader's path for unassigned quads is used too.
    payload.quad_materials.push_back(q < 3 ? static_cast<uint16_t>(q) : kBspNoMaterial);
  }
  IffWriter writer("XOB0");
  writer.BeginChunk("BSP0");
  WriteBspPayload(writer, payload);
  writer.EndChunk();
  const std::vector<uint8_t> file = writer.Finish();
  // The stream reads straight from `file`, so that vector has to live until the tree has been read
  // and the chunk left.
  CBufferInputStream stream(file.data(), file.size());
  IffInput iff;
  char form[4], id[4];
  uint32_t size = 0;
  if (!iff.Open(&stream, form) || iff.EnterChunk(id, size) != ReadStatus::kOk) return nullptr;
  RefPtr<BspTree> tree = BspTree::Read(iff, names, materials);
  // Null comes back both when the tree did not read and when the chunk does not close properly, so
  // the caller has one test for all failures.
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
  // Reading the tree filled the table, so its slots are known only now. Materials are pushed in
  // slot order because quads index `slots` by material_slot; skipping a slot would give later
  // quads the wrong material.
  for (uint32_t slot = 0; slot < table.Count(); ++slot) {
    RefPtr<MaterialSource> source(new MaterialSource(color_class));
    // The remainder keeps the index within the three colours: a value of 4 would take entry 1.
    const float* c = colors[table[slot].value % 3];
    *source->GetWritableValue<VariableType::kColor>(color_class->FindVariable("Color")) = {
        c[0], c[1], c[2], c[3]};
    ResourceName name;
    ResourceNameFromText(name, (table[slot].name + ".tmat").c_str());
    slots.push_back(material_renderer.MakeMaterial("ColorMaterial", *source, name));
    // Pairs with the ReleaseUse loop after the quads are drawn. A new early return between the two
    // would have to release the uses taken so far.
    slots.back()->AddUse();
  }
  for (const BspQuad& quad : tree->GetQuads()) {
    const uint32_t color = quad.material_slot >= 0
                               ? HostMaterialRenderer::GetDrawColor(*slots[quad.material_slot])
                               : 0xFF808080;
    const Vector3* c = quad.corners;
    // The quad is split along the diagonal from corner 0 to corner 2, and both halves keep the
    // corner order of the quad.
    scene.DrawTriangles({c[0], c[1], c[2], c[0], c[2], c[3]}, color);
  }
  for (const RefPtr<Material>& material : slots) material->ReleaseUse();
  return true;
}

// A file system of one model file, read on the calling thread: the LOD jobs run as queued.
class ModelFileSystem final : public FileSystem {
 public:
  // Takes its own copy of the bytes, so the caller's vector and this one can be read
  // independently, one by the header load and one by the LOD loads.
  explicit ModelFileSystem(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::unique_ptr<FileSystemFile> OpenById(uint32_t, uint32_t, uint32_t) override;
  std::unique_ptr<FileSystemFile> OpenByName(const DynStringBase&, uint32_t, uint32_t) override {
    return nullptr;
  }
  std::unique_ptr<FileSystemFile> OpenByPath(const char*, uint32_t, uint32_t) override {
    return nullptr;
  }
  bool ResolvePath(StringView, char*, uint32_t) override { return false; }

 private:
  // Refers to the file system's bytes instead of copying them, so an open file must not outlive
  // the file system. Each open file has its own position.
  class File final : public FileSystemFile {
   public:
    explicit File(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t Read(void* destination, uint32_t count) override {
      // Clamping the position first stops the unsigned subtraction from wrapping after a seek past
      // the end. With 100 bytes, position 90 and a count of 20 this reads 10; at position 120 it
      // reads 0.
      const uint32_t n = std::min<uint32_t>(count, Size() - std::min(position_, Size()));
      if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
      position_ += n;
      return n;
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    uint32_t Position() override { return position_; }
    uint32_t Size() override { return static_cast<uint32_t>(bytes_.size()); }
    bool Seek(uint32_t offset, uint32_t origin) override {
      // Offsets from other origins are refused and leave the position alone. An offset beyond the
      // end is accepted, and Read then answers 0.
      if (origin != kFileSeekFromStart) return false;
      position_ = offset;
      return true;
    }

   private:
    const std::vector<uint8_t>& bytes_;
    uint32_t position_ = 0;
  };
  std::vector<uint8_t> bytes_;
};

std::unique_ptr<FileSystemFile> ModelFileSystem::OpenById(uint32_t, uint32_t, uint32_t) {
  // The ids are ignored because there is one file: whatever handle the mesh passes, it gets a new
  // reader at the start of the same bytes.
  return std::make_unique<File>(bytes_);
}

// Replaces what `bytes` held. False means the file did not open; an empty file answers true with
// no bytes and is left for the model loader to judge.
bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Stops at the first file that cannot be written and leaves the earlier ones in place. Files of
// the same name are overwritten, but the folder must exist, since opening an output stream does
// not create one.
int WriteSamples(const std::string& folder) {
  const std::pair<const char*, XobModelSource> samples[] = {
      {"cube.xob", MakeCubeXob()}, {"sphere.xob", MakeSphereXob()}, {"arm.xob", MakeArmXob()}};
  for (const auto& [name, model] : samples) {
    if (!WriteFile(folder + "/" + name, WriteXob(model))) {
      std::fprintf(stderr, "tsr_render_model: cannot write %s/%s\n", folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}

Vector3 PositionOf(const MeshPosition& p) {
  return {p.x, p.y, p.z};
}

// Flat shading: the triangles of each brightness go in one batch.
void DrawLOD(const MeshLOD& lod, bool wire, SceneRenderer& scene) {
  // Already of unit length (0.1296 + 0.64 + 0.2304 = 1), so its dot product with a unit normal
  // stays at or below 1.
  const Vector3 light = {0.36f, 0.8f, -0.48f};
  std::map<uint32_t, std::vector<Vector3>> batches;
  std::vector<Vector3> lines;
  for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
    const MeshGeometry& geom = lod.DataOf(g);
    // Takes the indices three at a time; one or two left over at the end are ignored.
    for (size_t k = 0; k + 2 < geom.indices.size(); k += 3) {
      const Vector3 a = PositionOf(geom.positions[geom.indices[k]]);
      const Vector3 b = PositionOf(geom.positions[geom.indices[k + 1]]);
      const Vector3 c = PositionOf(geom.positions[geom.indices[k + 2]]);
      if (wire) {
        // Each triangle adds its three edges as six end points. An edge shared by two triangles
        // goes in twice.
        lines.insert(lines.end(), {a, b, b, c, c, a});
        continue;
      }
      Vector3 normal = Cross(b - a, c - a);
      normal.Normalize();
      // A face turned away from the light keeps a quarter of the brightness instead of going
      // black. The normal follows the winding, so reversing the index order would light the
      // opposite side.
      const float lit = 0.25f + 0.75f * std::max(0.0f, Dot(normal, light));
      // Rounding to steps keeps the number of batches small: lit runs from 0.25 to 1, so level
      // runs from 4 to 15 and at most 12 colours arise. Grey then runs from 112 to 244, which
      // still fits in a byte.
      const auto level = static_cast<uint32_t>(std::lround(lit * 15.0f));
      const uint32_t grey = 0x40 + level * 12;
      const uint32_t color = 0xFF000000u | ((grey * 9 / 10) << 16) | (grey << 8) | 0xE0u;
      batches[color].insert(batches[color].end(), {a, b, c});
    }
  }
  for (const auto& [color, points] : batches) scene.DrawTriangles(points, color);
  if (!lines.empty()) scene.DrawLines(lines, 0xFFE0E0E0);
}

// Arrows run from parent to child, so the root gets none of its own. A bone is left out when its
// own or its parent's transform is not available.
void AddBones(const Skeleton& skeleton, ShapeManager& shapes, std::vector<RefPtr<Shape>>& held) {
  for (int32_t bone = 1; bone < skeleton.GetBoneCount(); ++bone) {
    Matrix34 from, to;
    if (!skeleton.GetBoneTransform(skeleton.GetParent(bone), from) ||
        !skeleton.GetBoneTransform(bone, to)) {
      continue;
    }
    held.push_back(Shape::CreateArrow(from.position, to.position, 0.15f, 0xFFFFC040, 0, &shapes));
  }
}

// Loads the model with its LODs streamed, asks for `lod` and draws it.
int RenderModelFile(const char* model_path, const char* out, int32_t lod_index, bool wire) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(model_path, bytes)) {
    std::fprintf(stderr, "tsr_render_model: cannot read %s\n", model_path);
    return 1;
  }
  ModelFileSystem files(bytes);
  // Goes in before the mesh loads anything and is put back at the end. Every path after this line
  // has to reach that restore, which is why failures set `status` instead of returning.
  FileSystem* previous_files = SetFileSystem(&files);
  RefPtr<MeshObject> mesh(new MeshObject);
  ResourceName name;
  ResourceNameFromPath(name, DynStringBase(model_path));
  mesh->SetResourceName(name);
  CBufferInputStream stream(bytes.data(), bytes.size());
  int status = 0;
  if (!mesh->LoadFromStream(stream, 0)) {
    std::fprintf(stderr, "tsr_render_model: %s is not a model\n", model_path);
    status = 1;
  }
  // Marks the mesh as having a file to stream from. The number itself does not matter, as the file
  // system here ignores it; it is cleared again after Unload.
  mesh->fileHandle = 1;
  const int32_t asked = status == 0 ? mesh->RequestLODs(lod_index) : -1;
  // The requested LODs arrive through jobs, so these must be finished before the LOD is fetched
  // and tested with IsLoaded. The index used below is the one RequestLODs answered.
  mesh->FinishLoads();
  const MeshLOD* lod = asked >= 0 ? mesh->GetLOD(static_cast<uint32_t>(asked)) : nullptr;
  if (status == 0 && (lod == nullptr || !lod->IsLoaded())) {
    std::fprintf(stderr, "tsr_render_model: LOD %d did not load\n", lod_index);
    status = 1;
  }

  OffscreenPicture picture(640, 480, kBackground);
  if (status == 0 && picture.IsReady()) {
    SoftwareRenderer& renderer = picture.GetRenderer();
    DynamicGeometryPool pool({kStructuredBufferKind, 1024 * 1024, 16, 16, 4, 0});
    SceneRenderer scene(renderer, pool);
    // The camera looks at the model bounds' centre from the front, above and to the left.
    const Aabb& box = mesh->GetModelBounds();
    const Vector3 centre = (box.min + box.max) * 0.5f;
    const Vector3 half = (box.max - box.min) * 0.5f;
    // Half the bounds' diagonal times 2.6, with a floor of 0.5 for tiny models. For half extents
    // of 1 this is 1.73 * 2.6 = 4.5. From there the bounding sphere covers asin(1 / 2.6) = 0.39 to
    // each side of the centre, inside half the field of view of 0.9.
    const float reach = std::max(std::sqrt(Dot(half, half)), 0.5f) * 2.6f;
    SceneCamera camera;
    Vector3 forward = {0.45f, -0.45f, 0.77f};
    forward.Normalize();
    camera.world.axes.FromDirectionAndUp(forward, {0, 1, 0});
    camera.world.position = centre - forward * reach;
    camera.vertical_fov = 0.9f;
    scene.SetCamera(camera);
    // Drawn before the depth is cleared, so the bone arrows that follow are not hidden by these
    // triangles.
    DrawLOD(*lod, wire, scene);
    // The bones lie inside the skin: drawn over it.
    renderer.Clear(0, kClearDepth, nullptr, nullptr);
    ShapeManager shapes;
    std::vector<RefPtr<Shape>> held;
    if (mesh->GetSkeleton() != nullptr) AddBones(*mesh->GetSkeleton(), shapes, held);
    scene.DrawShapes(shapes);
    std::string error;
    // The batch count is tested first, so a picture with a failed batch is not written at all.
    if (scene.GetFailedBatches() != 0 || !picture.WritePng(out, error)) {
      std::fprintf(stderr, "tsr_render_model: %s\n", error.c_str());
      status = 1;
    }
  } else if (status == 0) {
    status = 1;
  }
  // Unloading comes first, while the mesh still has its handle and its file system is still the
  // current one.
  mesh->Unload();
  mesh->fileHandle = kNoFileHandle;
  SetFileSystem(previous_files);
  return status;
}

int RunModel(int argc, char** argv) {
  int32_t lod = 0;
  bool wire = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wire") == 0) {
      wire = true;
    } else if (std::strcmp(argv[i], "--lod") == 0 && i + 1 < argc) {
      // Steps over the value as well. Text without digits reads as 0; a --lod with nothing after
      // it falls through to the usage message.
      lod = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: tsr_render_model MODEL.xob OUTPUT.png [--lod N] [--wire]\n");
      return 2;
    }
  }
  return RenderModelFile(argv[1], argv[2], lod, wire);
}

bool EndsWith(const char* text, const char* suffix) {
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  // The length test comes first, because a text shorter than the suffix would make the pointer
  // start before the text. The comparison is case-sensitive.
  return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

int RunScene(int argc, char** argv) {
  ModelSceneOptions options;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wire") == 0) {
      options.wire = true;
    } else if (std::strcmp(argv[i], "--distance") == 0 && i + 1 < argc) {
      options.distance = std::strtof(argv[++i], nullptr);
    } else {
      std::fprintf(stderr, "usage: tsr_render_model --scene OUTPUT.png [--distance D] [--wire]\n");
      return 2;
    }
  }
  // strtof accepts "nan" and "inf", and NaN would pass a plain test for less than 0, so finiteness
  // is tested separately.
  if (!std::isfinite(options.distance) || options.distance < 0.0f) {
    std::fprintf(stderr, "tsr_render_model: --distance takes a distance of 0 or more\n");
    return 2;
  }
  return RenderModelScene(argv[2], options);
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-samples") == 0) return WriteSamples(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "--scene") == 0) return RunScene(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "--occlusion") == 0) return RunOcclusionPicture(argc, argv);
  if (argc >= 4 && std::strcmp(argv[1], "--particles") == 0) {
    return RenderParticleEffects(argv[2], argv + 3, argc - 3);
  }
  if (argc == 4 && std::strcmp(argv[1], "--decals") == 0) {
    char* end = nullptr;
    const unsigned long count = std::strtoul(argv[2], &end, 10);
    // Text without digits leaves `end` at the start, and "12x" leaves it at the x, so both are
    // refused. A negative number wraps to a huge one and fails the limit. Zero is allowed.
    if (end == argv[2] || *end != '\0' || count > 1000) {
      std::fprintf(stderr, "usage: tsr_render_model --decals N OUTPUT.png (N up to 1000)\n");
      return 2;
    }
    return RenderDecalScene(argv[3], static_cast<uint32_t>(count));
  }
  // Comes after the options and before the plain form, because MODEL.xob OUTPUT.png --wire would
  // otherwise be taken for an output with a width and height.
  if (argc >= 3 && EndsWith(argv[1], ".xob")) return RunModel(argc, argv);
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: tsr_render_model OUTPUT.png [WIDTH HEIGHT]\n");
    return 2;
  }
  const uint32_t width =
      argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1024;
  const uint32_t height =
      argc == 4 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 640;
  OffscreenPicture picture(width, height, kBackground, OffscreenPicture::Materials::kHost);
  if (!picture.IsReady()) {
    std::fprintf(stderr, "tsr_render_model: no %ux%u target\n", width, height);
    return 1;
  }
  SoftwareRenderer& renderer = picture.GetRenderer();
  HostMaterialRenderer& material_renderer = picture.GetMaterials();

  DynamicGeometryPool pool({kStructuredBufferKind, 256 * 1024, 16, 16, 4, 0});
  SceneRenderer scene(renderer, pool);
  SceneCamera camera;
  camera.world.axes.right = {1, 0, 0};
  // Up and forward are at right angles (0.92 * -0.38 + 0.38 * 0.92 = 0) and look down by about 22
  // degrees. A change to one needs the matching change to the other.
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

  std::string error;
  // The tests run in this order so that the PNG is written only when the model was read and no
  // batch failed.
  if (!model || scene.GetFailedBatches() != 0 || !picture.WritePng(argv[1], error)) {
    std::fprintf(stderr, "tsr_render_model: %s\n",
                 model ? error.c_str() : "the model did not read");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tsr

int main(int argc, char** argv) {
  // Named so that it lives until Run has returned; a temporary would be gone before the first
  // picture is made.
  const tsr::HostEngine engine(argc, argv, {});
  return tsr::Run(argc, argv);
}
