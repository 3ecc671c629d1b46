// Loading a model of about 10^6 triangles from memory. The stored XOB LOD against tinygltf reading
// the same mesh from a GLB file and copying its accessors into typed arrays; the LZ4 XOB LOD
// against liblz4 decoding the same blocks alone (the ceiling of any LZ4 reader).

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <lz4.h>
#include <lz4hc.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include <benchmark/benchmark.h>

#include "system/io/stream.h"
#include "visual/model/xob_format.h"
#include "visual/model/xob_writer.h"
#include "visual/objects/mesh/mesh_object.h"

namespace {

constexpr uint32_t kQuads = 128;      // per side of each grid geometry
constexpr uint32_t kGeometries = 31;  // 31 x 32768 triangles: 1,015,808
constexpr uint32_t kSide = kQuads + 1;

uint32_t PackUV(float u, float v) {
  auto q = [](float t) {
    return static_cast<uint16_t>(static_cast<int16_t>(t * 65534.0f - 32767.0f));
  };
  return q(u) | (uint32_t{q(v)} << 16);
}

// A rippled grid, shifted per geometry.
tsr::XobGeometrySource Grid(uint32_t index) {
  tsr::XobGeometrySource g;
  g.part_name = "grid";
  g.attribute_flags =
      tsr::kXobPositions | tsr::kXobNormals | tsr::kXobUVs | tsr::kXobRenderVertices;
  g.material_index = 0;
  g.uv_records.push_back({0, 1, 0, 1, 1});
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      const float h = 0.1f * std::sin(0.3f * static_cast<float>(x + index)) *
                      std::cos(0.2f * static_cast<float>(y));
      const auto p = static_cast<uint32_t>(g.positions.size());
      g.positions.push_back({static_cast<float>(x) + 130.0f * index, h, static_cast<float>(y), 0});
      g.normals.push_back(tsr::XobPackVector(0, 1, 0));
      g.uvs.push_back(PackUV(static_cast<float>(x) / kQuads, static_cast<float>(y) / kQuads));
      g.render_vertices.push_back(
          {p, tsr::XobPackVector(0, 0, 1), tsr::XobPackVector(1, 0, 0), 0, 0});
    }
  }
  for (uint32_t y = 0; y < kQuads; ++y) {
    for (uint32_t x = 0; x < kQuads; ++x) {
      const auto a = static_cast<uint16_t>(y * kSide + x);
      const auto b = static_cast<uint16_t>(a + kSide);
      for (uint16_t i : {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b,
                         static_cast<uint16_t>(b + 1)}) {
        g.position_triangles.push_back(i);
        g.vertex_triangles.push_back(i);
      }
    }
  }
  return g;
}

tsr::XobModelSource Model(bool lz4) {
  tsr::XobModelSource model;
  model.bounds = {{0, -1, 0}, {130.0f * kGeometries, 1, kSide}};
  model.materials.push_back({"", "models/grid.emat"});
  model.bones.resize(1);
  model.bones[0].name = "root";
  tsr::XobLODSource lod;
  lod.lz4 = lz4;
  for (uint32_t i = 0; i < kGeometries; ++i) lod.geometries.push_back(Grid(i));
  model.lods.push_back(std::move(lod));
  return model;
}

const std::vector<uint8_t>& XobFile(bool lz4) {
  static const std::vector<uint8_t> stored = tsr::WriteXob(Model(false));
  static const std::vector<uint8_t> packed = tsr::WriteXob(Model(true));
  return lz4 ? packed : stored;
}

void LoadXob(benchmark::State& state, bool lz4) {
  const std::vector<uint8_t>& file = XobFile(lz4);
  for (auto _ : state) {
    tsr::RefPtr<tsr::MeshObject> mesh(new tsr::MeshObject);
    tsr::CBufferInputStream stream(file.data(), file.size());
    if (!mesh->LoadFromStream(stream, tsr::kMeshLoadLODsNow)) state.SkipWithError("not loaded");
    benchmark::DoNotOptimize(mesh->GetLOD(0)->GetGeom(0).positions.data());
    mesh->Unload();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_XobLoad_Stored(benchmark::State& state) {
  LoadXob(state, false);
}
BENCHMARK(BM_XobLoad_Stored)->Unit(benchmark::kMillisecond);

void BM_XobLoad_Lz4(benchmark::State& state) {
  LoadXob(state, true);
}
BENCHMARK(BM_XobLoad_Lz4)->Unit(benchmark::kMillisecond);

// The same grids as one GLB: per geometry positions, normals (float3), UVs (float2) and 16-bit
// indices in one buffer.
std::string GlbFile() {
  tinygltf::Model model;
  model.buffers.resize(1);
  std::vector<unsigned char>& buffer = model.buffers[0].data;
  auto add_view = [&](const void* data, size_t size, int target) {
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = size;
    view.target = target;
    const auto* bytes = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
  };
  auto add_accessor = [&](int view, int component, size_t count, int type) {
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.componentType = component;
    accessor.count = count;
    accessor.type = type;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size() - 1);
  };
  tinygltf::Mesh mesh;
  for (uint32_t i = 0; i < kGeometries; ++i) {
    const tsr::XobGeometrySource g = Grid(i);
    std::vector<float> positions, normals, uvs;
    for (const auto& p : g.positions) positions.insert(positions.end(), {p[0], p[1], p[2]});
    for (size_t k = 0; k < g.positions.size(); ++k)
      normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
    for (uint32_t uv : g.uvs) {
      uvs.push_back(static_cast<float>(static_cast<int16_t>(uv & 0xFFFF)));
      uvs.push_back(static_cast<float>(static_cast<int16_t>(uv >> 16)));
    }
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    const size_t n = g.positions.size();
    primitive.attributes["POSITION"] =
        add_accessor(add_view(positions.data(), positions.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                     TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC3);
    model.accessors.back().minValues = {0, -1, 0};
    model.accessors.back().maxValues = {130.0 * kGeometries, 1, kSide};
    primitive.attributes["NORMAL"] =
        add_accessor(add_view(normals.data(), normals.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                     TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC3);
    primitive.attributes["TEXCOORD_0"] =
        add_accessor(add_view(uvs.data(), uvs.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                     TINYGLTF_COMPONENT_TYPE_FLOAT, n, TINYGLTF_TYPE_VEC2);
    primitive.indices = add_accessor(
        add_view(g.position_triangles.data(), g.position_triangles.size() * 2,
                 TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, g.position_triangles.size(), TINYGLTF_TYPE_SCALAR);
    mesh.primitives.push_back(primitive);
  }
  model.meshes.push_back(mesh);
  tinygltf::Node node;
  node.mesh = 0;
  model.nodes.push_back(node);
  tinygltf::Scene scene;
  scene.nodes.push_back(0);
  model.scenes.push_back(scene);
  model.defaultScene = 0;
  model.asset.version = "2.0";
  std::ostringstream out;
  tinygltf::TinyGLTF writer;
  writer.WriteGltfSceneToStream(&model, out, false, true);
  return out.str();
}

template <class T>
std::vector<T> CopyAccessor(const tinygltf::Model& model, int index) {
  const tinygltf::Accessor& accessor = model.accessors[index];
  const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
  const unsigned char* at =
      model.buffers[view.buffer].data.data() + view.byteOffset + accessor.byteOffset;
  const size_t components = tinygltf::GetNumComponentsInType(accessor.type);
  std::vector<T> out(accessor.count * components);
  std::memcpy(out.data(), at, out.size() * sizeof(T));
  return out;
}

struct GltfArrays {
  std::vector<float> positions;
  std::vector<float> normals;
  std::vector<float> uvs;
  std::vector<uint16_t> indices;
};

void BM_XobLoad_TinyGltf(benchmark::State& state) {
  static const std::string glb = GlbFile();
  for (auto _ : state) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string error, warning;
    if (!loader.LoadBinaryFromMemory(&model, &error, &warning,
                                     reinterpret_cast<const unsigned char*>(glb.data()),
                                     static_cast<unsigned int>(glb.size()))) {
      state.SkipWithError(error.c_str());
      break;
    }
    // The arrays of every primitive are kept to the end, as a loaded model keeps its own.
    std::vector<GltfArrays> arrays;
    arrays.reserve(model.meshes[0].primitives.size());
    for (const tinygltf::Primitive& p : model.meshes[0].primitives) {
      arrays.push_back({CopyAccessor<float>(model, p.attributes.at("POSITION")),
                        CopyAccessor<float>(model, p.attributes.at("NORMAL")),
                        CopyAccessor<float>(model, p.attributes.at("TEXCOORD_0")),
                        CopyAccessor<uint16_t>(model, p.indices)});
    }
    benchmark::DoNotOptimize(arrays.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * glb.size()));
}
BENCHMARK(BM_XobLoad_TinyGltf)->Unit(benchmark::kMillisecond);

// liblz4 alone on the LZ4 LOD's blocks, into one output buffer (what any reader must do).
void BM_XobLoad_BareLz4(benchmark::State& state) {
  const tsr::XobLODSource lod = Model(true).lods[0];
  const std::vector<uint8_t> data = tsr::WriteXobLODData(lod);
  // The blocks as the writer packs them: independent 64 KB blocks.
  std::vector<std::vector<char>> blocks;
  for (size_t offset = 0; offset < data.size(); offset += 65536) {
    const int n = static_cast<int>(std::min<size_t>(65536, data.size() - offset));
    std::vector<char> block(LZ4_compressBound(n));
    const int packed = LZ4_compress_HC(reinterpret_cast<const char*>(data.data()) + offset,
                                       block.data(), n, static_cast<int>(block.size()), 9);
    block.resize(packed);
    blocks.push_back(std::move(block));
  }
  std::vector<char> out(data.size());
  for (auto _ : state) {
    char* at = out.data();
    size_t left = out.size();
    for (const std::vector<char>& block : blocks) {
      const int n = static_cast<int>(std::min<size_t>(65536, left));
      LZ4_decompress_safe(block.data(), at, static_cast<int>(block.size()), n);
      at += n;
      left -= n;
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_XobLoad_BareLz4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Each side allocates tens of megabytes per load and frees them at its end. With glibc's
  // moving thresholds, large blocks may be mapped, or the freed heap top trimmed, anew on every
  // load, so that the next load faults its pages in again: that would time the allocator's
  // policy (and this machine's page faults), decided by which side freed what before, instead
  // of the loaders. Fixed thresholds keep both sides on reused heap memory.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
