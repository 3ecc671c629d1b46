// The declaration tables of the resource-import and entity data classes, as
// their modules' walks fill them, against fixtures written from the class
// tables; and how a descriptor given another as its source builds its table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/resources/import_param_classes.h"
#include "entity/resources/resource_classes.h"
#include "entity/sources/entity_data_hierarchy.h"
#include "support/reflection/declaration_dump.h"

namespace tsr {
namespace {

// Each case runs one module's walk, dumps the listed classes as one text and compares it whole
// with the fixture, so a changed field or a changed order appears as a text difference.
TEST(EntityDataDeclarationsTest, EveryFieldOfEveryDeclarationMatchesItsTable) {
  struct Case {
    const char* module;
    const char* fixture;
    std::vector<const char*> classes;
  };
  const Case cases[] = {
      {"ResourceImportModule",
       "entity_data/resource_classes.txt",
       {"FolderResourceClass", "TXOCommonClass", "VolumeParam", "MeshParam", "FurParam",
        "TXACameraTrack"}},
      {"ResourceImportModule", "entity_data/meta_file.txt", {"MetaFileClass"}},
      {"EntityModule",
       "entity_data/entity_data_hierarchy.txt",
       {"SubScene", "HierarchyItem", "Layer", "Folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    test::ModuleWalk walk(c.module);
    const std::string expected = test::ReadFixture(c.fixture);
    // An empty expectation would match an empty dump, so the test stops here before comparing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::DumpClassesWithOptionTexts(walk, c.classes), expected);
  }
}

// The walk's names among `ours`, in list order.
std::vector<std::string> ListedAmong(const test::ModuleWalk& walk,
                                     const std::vector<std::string>& ours) {
  // The outer loop follows the walk, so the result has the walk's order and not that of `ours`: a
  // walk of A, X, B with `ours` as B, A gives A, B. A class the walk lists twice is also returned
  // twice.
  std::vector<std::string> names;
  for (const auto& descriptor : walk.descriptors()) {
    const std::string name = descriptor->GetName();
    for (const std::string& own : ours) {
      if (own == name) names.push_back(name);
    }
  }
  return names;
}

TEST(EntityDataDeclarationsTest, EachGroupListsItsClassesByOrderTheLastConstructedFirst) {
  // Other classes of these groups (material assignment, entity components)
  // may stand among them; these keep their relative order.
  const std::vector<std::string> import_classes = {
      "MetaFileClass", "VolumeParam", "TXOCommonClass",     "TXACameraTrack",
      "MeshParam",     "FurParam",    "FolderResourceClass"};
  const std::vector<std::string> entity_classes = {"SubScene", "HierarchyItem", "Layer", "Folder"};
  test::ModuleWalk import_walk("ResourceImportModule");
  test::ModuleWalk entity_walk("EntityModule");
  // The same list is both filter and expectation. A missing class makes the result shorter and a
  // swapped pair reorders it, so one comparison covers presence and order.
  EXPECT_EQ(ListedAmong(import_walk, import_classes), import_classes);
  EXPECT_EQ(ListedAmong(entity_walk, entity_classes), entity_classes);
  // Neither group may list a class of the other.
  EXPECT_TRUE(ListedAmong(import_walk, entity_classes).empty());
  EXPECT_TRUE(ListedAmong(entity_walk, import_classes).empty());
}

// Names stay in table order, so comparing two lists also checks positions and count.
std::vector<std::string> Names(const BaseClass& descriptor) {
  std::vector<std::string> names;
  for (const VariableDecl& decl : descriptor.GetVariables()) names.push_back(decl.name);
  return names;
}

// A layer given an item ends with the same three names as a layer registered alone, and a layer
// given a layer does not get them twice. Both folder classes end with just the mesh's names, while
// the resource class adds Present and BuildTags behind them.
TEST(EntityDataDeclarationsTest, ASourceIsCopiedAndOnlyAnotherClassAppendsToIt) {
  // These three are registered first because the cases below copy their tables.
  EntityDataHierarchyItemClass item("HierarchyItem", nullptr);
  item.RegisterVariables(nullptr, nullptr);
  EntityDataLayerClass layer("Layer", nullptr);
  layer.RegisterVariables(nullptr, nullptr);
  MeshParamClass mesh("MeshParam", nullptr);
  mesh.RegisterVariables(nullptr, nullptr);

  struct Case {
    const char* what;
    BaseClass* descriptor;
    // Null means that the descriptor is registered alone, with nothing to copy.
    const BaseClass* source;
    std::vector<std::string> names;
  };
  EntityDataLayerClass layer_from_item("Layer", nullptr);
  EntityDataLayerClass layer_from_layer("Layer", nullptr);
  EntityDataFolderClass folder_alone("Folder", nullptr);
  EntityDataFolderClass folder_from_mesh("Folder", nullptr);
  FolderResourceClass resource_folder_from_mesh("FolderResourceClass", nullptr);
  ResourceClass resource_from_mesh("Resource", nullptr);
  const Case cases[] = {
      {"layer alone", &layer, nullptr, {"Description", "File", "Index"}},
      {"layer from an item", &layer_from_item, &item, {"Description", "File", "Index"}},
      {"layer from a layer", &layer_from_layer, &layer, {"Description", "File", "Index"}},
      {"folder alone", &folder_alone, nullptr, {"Description"}},
      {"folder from another class", &folder_from_mesh, &mesh, {"Hide", "NoImport", "NoMerge"}},
      {"resource folder from another class",
       &resource_folder_from_mesh,
       &mesh,
       {"Hide", "NoImport", "NoMerge"}},
      {"resource class from another class",
       &resource_from_mesh,
       &mesh,
       {"Hide", "NoImport", "NoMerge", "Present", "BuildTags"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `layer` got its table above and is also the source of another case, so it is not registered
    // a second time.
    if (c.descriptor != &layer) c.descriptor->RegisterVariables(nullptr, c.source);
    EXPECT_EQ(Names(*c.descriptor), c.names);
  }
  // Copied declarations keep their positions; appended ones follow them.
  EXPECT_EQ(layer_from_item.GetVariable(EntityDataLayerClass::file_index).name,
            std::string("File"));
  // The mesh fills positions 0 to 2, so Present, the first appended declaration, lands at 3 and
  // must carry that position as its index.
  EXPECT_EQ(resource_from_mesh.GetVariable(3).index, 3u);
  ASSERT_EQ(resource_from_mesh.GetCategories().Count(), 1u);
  // The one category belongs to the appended part: the declaration copied from the mesh to
  // position 0 has none, while the one at position 3 refers to category 0.
  EXPECT_EQ(resource_from_mesh.GetVariable(0).category, kNoCategory);
  EXPECT_EQ(resource_from_mesh.GetVariable(3).category, 0u);
}

}  // namespace
}  // namespace tsr
