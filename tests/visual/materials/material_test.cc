// Runtime materials: cells and the packed block, animated texture frames, texture loading by use
// count (special names and the gated kind left alone), and which script variables may feed a
// parameter.

#include "visual/materials/material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "reflection/variables/variable_decl.h"
#include "support/files/resource_names.h"
#include "support/process/capture_log.h"
#include "system/log/log.h"
#include "visual/materials/growable_allocator.h"
#include "visual/materials/material_class.h"
#include "visual/materials/material_layer_class.h"
#include "visual/materials/material_renderer.h"
#include "visual/materials/material_source.h"
#include "visual/materials/recording_material_renderer.h"

namespace tsr {
namespace {

using test::MakeName;

// The optional word travels in the declaration's tag. The fixture uses 1 for an ordinary texture
// and 17 for the gated one, and the loading test expects a texture declared with 1 to get the kind
// DefaultTextureSlot(1).
uint32_t DeclareMaterialVariable(BaseClass& cls, VariableType type, const char* name,
                                 uint16_t texture_word = 0) {
  VariableDecl decl;
  decl.ConstructIntEnum(type, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  decl.tag = texture_word;
  return cls.RegisterVariable(decl);
}

// A clock frozen at a chosen time, so that frame picking gives the same answer on each run.
class ClockObject : public MaterialRenderObject {
 public:
  explicit ClockObject(double time) : time_(time) {}
  double GetTime() const override { return time_; }
  Texture* GetObjectTexture() override { return nullptr; }

 private:
  double time_;
};

class MaterialTest : public ::testing::Test {
 protected:
  // The source and the material are made from the same class, so one index means the same
  // parameter in both. The tests set values on the source, and LoadFromSource then turns them into
  // cells of the material.
  MaterialTest() {
    roughness_ = DeclareMaterialVariable(class_, VariableType::kScalar, "roughness");
    tint_ = DeclareMaterialVariable(class_, VariableType::kColor, "tint");
    albedo_ = DeclareMaterialVariable(class_, VariableType::kTexture, "albedo", 1);
    gated_ = DeclareMaterialVariable(class_, VariableType::kTexture, "gated", 17);
    label_ = DeclareMaterialVariable(class_, VariableType::kString, "label");
    source_ = RefPtr<MaterialSource>(new MaterialSource(&class_));
    material_ = RefPtr<Material>(new Material(&renderer_, &class_, MakeName(0, "m.tmat")));
  }

  // Names are appended to whatever the list already holds, so clear the value first when calling
  // this twice for one parameter. The index must be that of a texture parameter, since
  // GetTextureList gives null for others and the result is used unchecked.
  void SetTextures(uint32_t index, std::initializer_list<const char*> paths, float rate = 0) {
    GenericArray<ResourceName>* list = source_->GetTextureList(index);
    for (const char* path : paths) list->Push(MakeName(0, path));
    // The lookup hands out a const value, so the cast is needed to set the rate. The value is
    // there even when no path was given, because the list request above created it.
    const_cast<MaterialTexture*>(PropertySetGetValue(*source_, index))->rate = rate;
  }

  // The cast is unchecked: use it only for a texture parameter that has been loaded, as other
  // cells have a different layout.
  MaterialTextureParam* Record(uint32_t index) {
    return static_cast<MaterialTextureParam*>(material_->GetCell(index));
  }

  // The material keeps a pointer to the renderer and to the class. Both are declared ahead of it
  // and so are destroyed after it.
  RecordingMaterialRenderer renderer_;
  MaterialClass class_{"TestMaterial", nullptr};
  uint32_t roughness_ = 0, tint_ = 0, albedo_ = 0, gated_ = 0, label_ = 0;
  RefPtr<MaterialSource> source_;
  RefPtr<Material> material_;
};

TEST_F(MaterialTest, AnimatedTexturesPickTheirFrameByTimeAndStayOnTheEntries) {
  SetTextures(albedo_, {"a.png", "b.png"}, 2.5f);
  ASSERT_TRUE(material_->LoadFromSource(*source_));
  // The rate is stored in hundredths of a frame per second, so 2.5 becomes 250.
  ASSERT_EQ(Record(albedo_)->rate, 250);
  // The frame is the whole part of time times rate, taken modulo the number of textures. At 1.0
  // that is 2.5, so frame 2, and 2 mod 2 gives "a.png"; at 1.2 it is 3, and 3 mod 2 gives "b.png".
  // Without an object the first frame is used whatever the time. The last rows pass a negative, a
  // NaN and a huge clock, which must still end on a valid entry.
  struct Case {
    double object_time;
    double time;
    bool with_object;
    const char* path;
  } cases[] = {
      {0.0, 1.0, true, "a.png"},
      {0.0, 1.2, true, "b.png"},
      {0.0, 1.2, false, "a.png"},
      {1.2, -1.0, true, "b.png"},  // a negative time reads the object's clock
      {-3.0, -1.0, true, "a.png"},
      {std::nan(""), -1.0, true, "a.png"},
      {1e300, -1.0, true, "a.png"},
  };
  for (const Case& c : cases) {
    ClockObject object(c.object_time);
    // The path is read from the returned entry, so this checks the chosen frame without any
    // texture being loaded.
    const MaterialTextureEntry* entry =
        material_->GetTextureEntry(albedo_, c.with_object ? &object : nullptr, -1, c.time);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(ResourceName::GetPath(entry->name).c_str(), c.path)
        << c.object_time << " " << c.time;
  }
}

TEST_F(MaterialTest, TextureRatesAreClampedBeforeNarrowing) {
  // A million frames per second would be 100000000 hundredths and is held at 65535, the largest
  // 16-bit value. Negative and NaN rates become 0. Converting such floats straight to uint16_t is
  // undefined in C++, so the clamp has to come before the cast.
  const struct {
    float fps;
    uint16_t rate;
  } cases[] = {{2.5f, 250}, {1e6f, 65535}, {-4.0f, 0}, {std::nanf(""), 0}};
  for (const auto& c : cases) {
    // SetTextures appends, so without this each round would add two more frames to the list.
    source_->ClearValue(albedo_);
    SetTextures(albedo_, {"a.png", "b.png"}, c.fps);
    material_->LoadFromSource(*source_);
    EXPECT_EQ(Record(albedo_)->rate, c.rate) << c.fps;
  }
}

TEST_F(MaterialTest, UseCountingLoadsNamedTexturesOnlyAndGatedKindsOnlyWhenAllowed) {
  // One ordinary name and two special ones share a parameter, to show that the choice is made for
  // each entry and not for the whole list.
  SetTextures(albedo_, {"a.png", "$object", "$view2"});
  SetTextures(gated_, {"g.png"});
  ASSERT_TRUE(material_->LoadFromSource(*source_));
  // The flags are set while loading from the source, before any use is counted and any texture is
  // fetched.
  EXPECT_NE(material_->GetFlags() & kMaterialObjectTexture, 0u);
  EXPECT_NE(material_->GetFlags() & kMaterialViewTexture, 0u);

  // The count going from 0 to 1 is what loads the textures. Building the parameters alone leaves
  // the entries without one.
  EXPECT_EQ(material_->AddUse(), 1u);
  MaterialTextureEntry* entries = Record(albedo_)->Entries();
  ASSERT_NE(entries[0].texture, nullptr);
  EXPECT_EQ(entries[0].texture->GetKind(), DefaultTextureSlot(1));
  EXPECT_EQ(entries[1].texture, nullptr);
  EXPECT_EQ(entries[2].texture, nullptr);
  EXPECT_EQ(Record(gated_)->Entries()[0].texture, nullptr);
  // Four entries were declared but one load was made: the two special names and the gated texture
  // never reached the renderer.
  EXPECT_EQ(renderer_.texture_loads.load(), 1u);

  EXPECT_EQ(material_->ReleaseUse(), 0u);
  // The last release drops the texture but keeps the record, so the entries pointer taken earlier
  // can still be read here.
  EXPECT_EQ(entries[0].texture, nullptr);
  EXPECT_EQ(material_->ReleaseUse(), 0u);  // unmatched: stays at zero

  // The permission is looked at when textures are loaded. It is changed while the count is zero,
  // so the next AddUse is a first use again and picks it up.
  renderer_.SetAllowGatedTextures(true);
  material_->AddUse();
  EXPECT_NE(Record(gated_)->Entries()[0].texture, nullptr);
  // Allowing gated kinds does not affect special names, which stay without a loaded texture.
  EXPECT_EQ(Record(albedo_)->Entries()[1].texture, nullptr);
  material_->ReleaseUse();
}

// While the head lives, a use of the variant is counted on the head, so all variants share one
// count. Once the head is gone the variant falls back to its own count.
TEST_F(MaterialTest, AVariantOutlivingItsHeadCountsItsOwnUses) {
  RefPtr<Material> variant(new Material(&renderer_, &class_, MakeName(0, "m.tmat")));
  material_->AddVariant(variant);
  EXPECT_EQ(variant->AddUse(), 1u);
  EXPECT_EQ(material_->GetUseCount(), 1u);  // counted on the head
  material_.Reset();                        // the head goes first
  // The use above was counted on the head and went away with it, so the variant's own count is
  // still 0 here. The release has to stop there and not wrap below zero.
  EXPECT_EQ(variant->ReleaseUse(), 0u);
  EXPECT_EQ(variant->GetUseCount(), 0u);
  // Counting starts again from 1, which shows that the variant no longer refers to the destroyed
  // head.
  EXPECT_EQ(variant->AddUse(), 1u);
  EXPECT_EQ(variant->ReleaseUse(), 0u);
}

// A renderer that cannot read a texture says so; the line sits under the material's and the
// texture's scopes.
class ComplainingRenderer : public RecordingMaterialRenderer {
 public:
  // The message is printed from inside the load, while the scopes opened by the caller are active.
  // The base class then does the actual work, so the load itself goes on as usual.
  RefPtr<Texture> LoadTexture(const ResourceName& name, uint32_t kind) override {
    LogPrintf(ERROR, MATERIAL, "Cannot read the texture");
    return RecordingMaterialRenderer::LoadTexture(name, kind);
  }
};

TEST_F(MaterialTest, TextureLoadsAreLoggedUnderTheMaterialAndTheTexture) {
  ComplainingRenderer complaining;
  // The material needs its own renderer here, so the fixture's is not used. The renderer is
  // declared first and therefore outlives it.
  RefPtr<Material> material(new Material(&complaining, &class_, MakeName(0, "walls/brick.tmat")));
  SetTextures(albedo_, {"walls/brick.png"});
  ASSERT_TRUE(material->LoadFromSource(*source_));
  // Just the first use is captured, because that is the step that loads textures.
  const test::CapturedStreams streams = test::CaptureStreams([&] { material->AddUse(); });
  const std::string log = streams.out + streams.err;
  const size_t material_line = log.find("Material load");
  const size_t texture_line = log.find("Texture load");
  const size_t message = log.find("Cannot read the texture");
  // find gives npos, the largest size_t, for missing text. If the message were missing, the
  // comparisons below could pass by accident, hence the assert. A missing material or texture line
  // needs no check of its own, as npos would fail its comparison.
  ASSERT_NE(message, std::string::npos) << log;
  EXPECT_LT(material_line, texture_line) << log;
  EXPECT_LT(texture_line, message) << log;
  EXPECT_NE(log.find("walls/brick.png"), std::string::npos) << log;
  material->ReleaseUse();
}

TEST_F(MaterialTest, FirstAndLastUseFromManyThreadsLoadAndReleaseOnce) {
  SetTextures(albedo_, {"a.png"});
  RefPtr<Texture> loaded(new Texture(MakeName(0, "a.png"), 1, 0xFF123456));
  // Under this path the renderer gives out a texture the test also holds, so its reference count
  // can be watched.
  renderer_.loadable["a.png"] = loaded;
  ASSERT_TRUE(material_->LoadFromSource(*source_));
  // Taken after the source is loaded but before the first use, so it covers the references of the
  // test and the renderer but none from the material.
  const int32_t base = loaded->RefCount();
  std::vector<std::thread> threads;
  // Eight threads add 1000 uses each, and any of them may be the one that goes from 0 to 1.
  // Whichever wins, the 8000 uses must lead to a single load.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 1000; ++i) material_->AddUse();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(renderer_.texture_loads.load(), 1u);
  // The one extra reference belongs to the material's texture entry. Uses are counted apart and
  // add none of their own.
  EXPECT_EQ(loaded->RefCount(), base + 1);
  threads.clear();
  // The same 8000 uses are given back, so the count reaches 0 once and the entry's reference is
  // dropped once. A lost update on either side would leave the count above zero.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < 1000; ++i) material_->ReleaseUse();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(material_->GetUseCount(), 0u);
  EXPECT_EQ(loaded->RefCount(), base);
}

TEST_F(MaterialTest, UnchangedSetsKeepThePackedBlockAndNewCellsLeaveIt) {
  *source_->GetWritableValue<VariableType::kScalar>(roughness_) = 0.5f;
  ASSERT_TRUE(material_->LoadFromSource(*source_));
  ASSERT_NE(material_->GetFlags() & kMaterialPacked, 0u);
  // Setting the value a cell already has returns the same cell and leaves the block as it is.
  EXPECT_EQ(material_->SetParamFloat(roughness_, 0.5f), material_->GetCell(roughness_));
  EXPECT_NE(material_->GetFlags() & kMaterialPacked, 0u);
  const float tint[4] = {1, 0, 0, 1};
  // The source had no tint, so the block has no room for it. The new cell is made outside, and the
  // material stops counting as packed until it is packed again.
  ASSERT_NE(material_->SetParamVector4(tint_, tint), nullptr);
  EXPECT_EQ(material_->GetFlags() & kMaterialPacked, 0u);
  // Setters refuse with null when the index has no parameter or when the parameter is of another
  // type. No conversion from int to float is made.
  EXPECT_EQ(material_->SetParamFloat(99, 1.0f), nullptr);
  EXPECT_EQ(material_->SetParamInt(roughness_, 1), nullptr);  // not an int parameter
  EXPECT_TRUE(material_->PackParameters());
  // The cell is fetched again after packing, since packing may move it. The value must have
  // survived the move.
  EXPECT_FLOAT_EQ(static_cast<const float*>(material_->GetCell(tint_))[0], 1.0f);
}

TEST_F(MaterialTest, PackingPlacesEveryCellAndEntryArrayInsideTheBlock) {
  *source_->GetWritableValue<VariableType::kScalar>(roughness_) = 0.25f;
  source_->GetWritableValue<VariableType::kString>(label_)->Assign("gloss");
  SetTextures(albedo_, {"a.png", "b.png", "c.png"}, 1.0f);
  ASSERT_TRUE(material_->LoadFromSource(*source_));
  ASSERT_NE(material_->GetBlock(), nullptr);
  const auto* begin = static_cast<const uint8_t*>(material_->GetBlock());
  const auto* end = begin + material_->GetBlockSize();
  // The end is exclusive: a range that finishes exactly at the end of the block still counts as
  // inside.
  auto inside = [&](const void* p, size_t size) {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= begin && b + size <= end;
  };
  // One scalar, one string and one texture parameter are checked, as each kind of cell is built
  // differently.
  for (uint32_t i : {roughness_, label_, albedo_}) {
    EXPECT_TRUE(inside(material_->GetCell(i), 4)) << i;
  }
  const MaterialTextureParam* record = Record(albedo_);
  EXPECT_TRUE(inside(record, sizeof(*record)));
  // The 8 bytes in front of the first entry belong to the array as well, so they must also lie in
  // the block. The range covers them and the three entries.
  EXPECT_TRUE(inside(reinterpret_cast<const uint8_t*>(record->entries) - 8,
                     8 + 3 * sizeof(MaterialTextureEntry)));
  // The last entry and the string are read back through the packed cells, so their contents are
  // checked as well as their addresses.
  EXPECT_STREQ(ResourceName::GetPath(record->entries[2].name).c_str(), "c.png");
  EXPECT_STREQ(static_cast<const DynStringBase*>(material_->GetCell(label_))->c_str(), "gloss");
}

// Frame and layer counts come from files: arrays of any allowed length are made, packed and
// freed, and layers past the cap are left out.
TEST_F(MaterialTest, LongFrameListsAndManyLayersAreHeld) {
  GenericArray<ResourceName>* list = source_->GetTextureList(albedo_);
  // Each name is its own index, so a misplaced or cut entry shows up by its path.
  for (uint32_t i = 0; i < kMaxMaterialTextureNames; ++i) {
    list->Push(MakeName(0, (std::to_string(i) + ".png").c_str()));
  }
  ASSERT_TRUE(material_->LoadFromSource(*source_));
  ASSERT_EQ(Record(albedo_)->count, kMaxMaterialTextureNames);
  EXPECT_STREQ(ResourceName::GetPath(Record(albedo_)->entries[254].name).c_str(), "254.png");

  MaterialLayerClass layer_class("Layer", nullptr, 1, 0);
  DeclareMaterialVariable(layer_class, VariableType::kScalar, "weight");
  MaterialClass layered("Layered", nullptr);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kObjectArray, "layers", 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, 0);
  // An object array needs the class of its elements, which is why this declaration is built by
  // hand instead of with the helper.
  decl.object_class = &layer_class;
  const uint32_t layers = layered.RegisterVariable(decl);
  RefPtr<MaterialSource> source(new MaterialSource(&layered));
  auto* elements = source->GetWritableArray<VariableType::kObjectArray>(layers);
  // Three elements over the cap go into the source, which takes them all. The cap is applied when
  // the material is loaded, and loading still succeeds.
  for (uint32_t i = 0; i < kMaxMaterialLayers + 3; ++i) {
    elements->Push(layer_class.CreateContainer(ResourceName()));
  }
  RefPtr<Material> material(new Material(&renderer_, &layered, MakeName(0, "l.tmat")));
  ASSERT_TRUE(material->LoadFromSource(*source));
  EXPECT_EQ(material->GetLayerCount(), kMaxMaterialLayers);
  // Freeing the parameters gives up the layers too, and the count must follow so that nobody walks
  // a freed array.
  material->FreeParameters();
  EXPECT_EQ(material->GetLayerCount(), 0u);
}

TEST(GrowableAllocatorTest, RefusesWhatDoesNotFit) {
  // The buffer is aligned to 16 so that the offsets below depend on the allocator alone.
  alignas(16) uint8_t block[32];
  GrowableAllocator allocator(block, sizeof(block));
  EXPECT_EQ(allocator.Allocate(4, 4), block);
  // The first request used bytes 0 to 3. The next 8-byte boundary is at 8, so bytes 4 to 7 are
  // skipped and 16 bytes remain.
  EXPECT_EQ(allocator.Allocate(8, 8), block + 8);
  // A request for 17 bytes does not fit and must not move the position either. That is why the
  // following request for 16 still succeeds and fills the block exactly.
  EXPECT_EQ(allocator.Allocate(17, 8), nullptr);
  EXPECT_EQ(allocator.Allocate(16, 16), block + 16);
  EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
}

TEST_F(MaterialTest, SpecialViewNamesResolvePerDrawToTheViewOrTheFallback) {
  // A special name is not loaded by AddUse but looked up on each request, so this test counts no
  // use at all.
  SetTextures(albedo_, {"$view1"});
  ASSERT_TRUE(material_->LoadFromSource(*source_));
  RefPtr<Texture> view(new Texture(ResourceName(), 0, 0xFF00FF00));
  renderer_.view_textures[1] = view;
  // The renderer gives out its view textures for this object number alone. Number 7 gets the
  // texture in slot 1, as "$view1" asks, while 3 and -1 get the fallback and not null.
  renderer_.accepted_object = 7;
  EXPECT_EQ(material_->GetTextureEntry(albedo_, nullptr, 7, 0.0)->texture, view.Get());
  EXPECT_EQ(material_->GetTextureEntry(albedo_, nullptr, 3, 0.0)->texture,
            renderer_.GetFallbackTexture().Get());
  EXPECT_EQ(material_->GetTextureEntry(albedo_, nullptr, -1, 0.0)->texture,
            renderer_.GetFallbackTexture().Get());
}

TEST_F(MaterialTest, DetailRequestsKeepTheFrameAnswerFromTheSecondRequestOn) {
  EXPECT_TRUE(material_->RequestDetail(nullptr, 1, 1.0f, 100.0f, 0.0f));
  // The first request is answered as well, but its answer is not yet kept in the flags. Just the
  // second one sets kMaterialDetailed.
  EXPECT_EQ(material_->GetFlags() & kMaterialDetailed, 0u);
  EXPECT_TRUE(material_->RequestDetail(nullptr, 1, 1.0f, 100.0f, 0.0f));
  EXPECT_NE(material_->GetFlags() & kMaterialDetailed, 0u);
}

// A layer array builds layers in place of a cell: each element's kind, value and integers,
// packed into the block with the binding of a bound element variable.
TEST(MaterialLayerTest, LayerArraysBuildPackedLayersWithTheirBindings) {
  // The number 7 is the kind that each layer built from this class must carry, as checked further
  // down.
  MaterialLayerClass layer_class("Layer", nullptr, 7, 0);
  DeclareMaterialVariable(layer_class, VariableType::kScalar, "weight");
  // The scalar becomes the layer's value, and the integers fill its cells in the order they are
  // declared: a is cell 0 and b is cell 1.
  const uint32_t a = DeclareMaterialVariable(layer_class, VariableType::kInteger, "a");
  const uint32_t b = DeclareMaterialVariable(layer_class, VariableType::kInteger, "b");
  MaterialClass material_class("Layered", nullptr);
  const uint32_t roughness =
      DeclareMaterialVariable(material_class, VariableType::kScalar, "roughness");
  VariableDecl layers_decl;
  layers_decl.ConstructIntEnum(VariableType::kObjectArray, "layers", 0, nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0);
  layers_decl.object_class = &layer_class;
  const uint32_t layers = material_class.RegisterVariable(layers_decl);

  RefPtr<MaterialSource> source(new MaterialSource(&material_class));
  *source->GetWritableValue<VariableType::kScalar>(roughness) = 0.5f;
  RefPtr<BaseContainer> first = layer_class.CreateContainer(ResourceName());
  *first->GetWritableValue<VariableType::kScalar>(0) = 0.25f;
  *first->GetWritableValue<VariableType::kInteger>(a) = 3;
  // The second element sets b but neither weight nor a. Together the two elements show that unset
  // variables become 0 and do not take over the neighbour's values.
  RefPtr<BaseContainer> second = layer_class.CreateContainer(ResourceName());
  *second->GetWritableValue<VariableType::kInteger>(b) = 4;
  // The binding is set on the element and not on the outer source. Loading has to carry it over to
  // the matching cell of the built layer.
  ItemCast<MaterialSource>(second.Get())->SetBinding(b, "g_blend", nullptr);
  auto* elements = source->GetWritableArray<VariableType::kObjectArray>(layers);
  elements->Push(first);
  elements->Push(second);

  RecordingMaterialRenderer renderer;
  RefPtr<Material> material(new Material(&renderer, &material_class, MakeName(0, "l.tmat")));
  ASSERT_TRUE(material->LoadFromSource(*source));
  // A layer array has no cell of its own. It is reached through GetLayers, and the flag tells that
  // it is there.
  EXPECT_EQ(material->GetCell(layers), nullptr);
  EXPECT_NE(material->GetFlags() & kMaterialLayerArray, 0u);
  ASSERT_EQ(material->GetLayerCount(), 2u);
  const MaterialLayer* built = material->GetLayers();
  const auto* begin = static_cast<const uint8_t*>(material->GetBlock());
  const auto* end = begin + material->GetBlockSize();
  auto inside = [&](const void* p, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    return bytes >= begin && bytes + size <= end;
  };
  EXPECT_TRUE(inside(built, 2 * sizeof(MaterialLayer)));
  const struct {
    float value;
    int32_t a;
    int32_t b;
  } expected[] = {{0.25f, 3, 0}, {0.0f, 0, 4}};
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(built[i].kind, 7);
    EXPECT_FLOAT_EQ(built[i].value, expected[i].value);
    // A cell exists even for an integer the element never set, and it then holds 0. Null is kept
    // for integers the class does not have.
    ASSERT_NE(built[i].cells[0], nullptr);
    ASSERT_NE(built[i].cells[1], nullptr);
    EXPECT_EQ(*built[i].cells[0], expected[i].a);
    EXPECT_EQ(*built[i].cells[1], expected[i].b);
    EXPECT_EQ(built[i].cells[2], nullptr);  // the class has no third integer
    EXPECT_TRUE(inside(built[i].cells[0], 4));
    EXPECT_TRUE(inside(built[i].cells[1], 4));
  }
  EXPECT_EQ(material->GetBindingCount(), 1u);
  // On the material a binding is found by the address of its cell, whereas the source uses the
  // parameter index. An index would not be enough here, as both layers have a variable b.
  const MaterialBinding* binding = material->FindBinding(built[1].cells[1]);
  ASSERT_NE(binding, nullptr);
  EXPECT_STREQ(binding->variable_name, "g_blend");
  EXPECT_FLOAT_EQ(*static_cast<const float*>(material->GetCell(roughness)), 0.5f);

  // Loading again from a source without layers gives them up.
  source->ClearValue(layers);
  // Loading replaces the earlier result, so both the count and the flag must be reset. The layer
  // pointers taken above must not be used after this.
  ASSERT_TRUE(material->LoadFromSource(*source));
  EXPECT_EQ(material->GetLayerCount(), 0u);
  EXPECT_EQ(material->GetFlags() & kMaterialLayerArray, 0u);
}

// An object parameter holds a copy of the source's object, not the object itself.
TEST(MaterialObjectTest, ObjectParametersHoldTheirOwnCopy) {
  BaseClass settings_class("Settings", nullptr);
  const uint32_t gloss = DeclareMaterialVariable(settings_class, VariableType::kScalar, "gloss");
  MaterialClass material_class("WithSettings", nullptr);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kObject, "settings", 0, nullptr, nullptr, nullptr, nullptr,
                        nullptr, 0);
  // The parameter declares which class its object has, and the copy is expected to be of that same
  // class.
  decl.object_class = &settings_class;
  const uint32_t settings = material_class.RegisterVariable(decl);

  RefPtr<MaterialSource> source(new MaterialSource(&material_class));
  RecordingMaterialRenderer renderer;
  RefPtr<Material> material(new Material(&renderer, &material_class, MakeName(0, "o.tmat")));
  RefPtr<BaseContainer> object = settings_class.CreateContainer(MakeName(0, "s.conf"));
  *object->GetWritableValue<VariableType::kScalar>(gloss) = 0.5f;
  *source->GetWritableValue<VariableType::kObject>(settings) = object;
  ASSERT_TRUE(material->LoadFromSource(*source));
  const auto* cell = static_cast<const ObjectRef*>(material->GetCell(settings));
  ASSERT_NE(cell, nullptr);
  const auto* copy = ItemCast<BaseContainer>(cell->Get());
  ASSERT_NE(copy, nullptr);
  // A different address alone would not show a separate value. The source's object is therefore
  // changed to 0.9 afterwards, and the copy must still read 0.5.
  EXPECT_NE(copy, object.Get());
  EXPECT_EQ(copy->GetClass(), &settings_class);
  *object->GetWritableValue<VariableType::kScalar>(gloss) = 0.9f;
  EXPECT_FLOAT_EQ(copy->GetValue<VariableType::kScalar>(gloss), 0.5f);

  *source->GetWritableValue<VariableType::kObject>(settings) = nullptr;
  ASSERT_TRUE(material->LoadFromSource(*source));
  // A null object leaves no cell at all, so readers have to test the cell before they look at the
  // reference in it.
  EXPECT_EQ(material->GetCell(settings), nullptr);
}

TEST(MaterialBindingTest, ScriptVariablesFeedParametersOfTheirKind) {
  constexpr uint32_t kInt = 2, kFloat = 3, kVector = 4;
  // The third column is the array length, with 0 for a parameter that is no array. Length matters
  // as much as kind: a Vector4 may feed three floats but not two, a colour needs four, and a
  // matrix needs an array of four vectors. A colour also fits a single int, but not an array of
  // two.
  const struct {
    VariableType type;
    uint32_t kind;
    uint32_t array;
    bool compatible;
  } cases[] = {
      {VariableType::kScalar, kFloat, 0, true},   {VariableType::kScalar, kInt, 0, false},
      {VariableType::kVector4, kVector, 0, true}, {VariableType::kVector4, kFloat, 3, true},
      {VariableType::kVector4, kFloat, 2, false}, {VariableType::kMatrix, kVector, 4, true},
      {VariableType::kMatrix, kVector, 0, false}, {VariableType::kColor, kFloat, 4, true},
      {VariableType::kColor, kFloat, 3, false},   {VariableType::kColor, kInt, 0, true},
      {VariableType::kColor, kInt, 2, false},     {VariableType::kInteger, kInt, 0, true},
      {VariableType::kTexture, kFloat, 0, false}, {VariableType::kVector2, kInt, 0, true},
      {VariableType::kString, kFloat, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsParamTypeCompatible(c.type, c.kind, c.array), c.compatible)
        << static_cast<int>(c.type) << " " << c.kind << " " << c.array;
  }
}

TEST(MaterialSortKeyTest, KeysOrderByFirstIdThenSecondThenPass) {
  // Sort keys use nothing but the two ids and the pass, so the material can do without a renderer
  // and a class here.
  Material material(nullptr, nullptr, ResourceName());
  // The key is first * 134217728 + second * 256 + pass. The largest second id and pass give 65535
  // * 256 + 255 = 16777215, which stays below one step of the first id, so the lower parts never
  // disturb the order. First ids from -16 to 15 fit; 16 gives 2147483648, one past the largest
  // signed 32-bit value, and wraps to the lowest.
  const struct {
    int16_t first;
    uint16_t second;
    uint32_t pass;
    int64_t key;
  } cases[] = {
      {-1, 0, 0, -134217728},
      {0, 0, 3, 3},
      {0, 1, 0, 256},
      {1, 0, 0, 134217728},
      {0, 0xFFFF, 0xFF, 16777215},
      {15, 0, 0, 2013265920},
      {16, 0, 0, -2147483648LL},  // the key is 32 bits wide: larger first ids wrap
  };
  for (const auto& c : cases) {
    material.SetSortIds(c.first, c.second);
    EXPECT_EQ(material.GetSortKey(c.pass), c.key) << c.first << " " << c.second << " " << c.pass;
  }
}

TEST(RenderUsageTest, SpecialNamesAreClassifiedByTheRenderersNames) {
  RecordingMaterialRenderer renderer;
  // The names must match exactly: views 0 to 3 are known, while "$view4" is treated like any
  // ordinary path despite its dollar sign.
  const struct {
    const char* path;
    uint32_t flag;
  } cases[] = {{"$object", kSpecialObjectTextureFlag},
               {"$view0", kSpecialViewTextureFlag},
               {"$view3", kSpecialViewTextureFlag},
               {"$view4", 0},
               {"textures/a.png", 0}};
  for (const auto& c : cases) {
    ResourceName name;
    ResourceNameFromText(name, c.path);
    EXPECT_EQ(ClassifyKnownName(&renderer, name), c.flag) << c.path;
    // The special names come from the renderer, so without one each name counts as ordinary and
    // the result is 0.
    EXPECT_EQ(ClassifyKnownName(nullptr, name), 0u);
  }
}

}  // namespace
}  // namespace tsr
