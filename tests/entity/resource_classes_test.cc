// Resource classes: the answers of the tools' questions, the meta data they
// make, and how the container reader names objects of the import classes.
#include "entity/resources/resource_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entity/resources/import_param_classes.h"
#include "entity/resources/meta_data.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/class_registry.h"
#include "system/containers/generic_array.h"
#include "system/io/stream.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

// The eleven answers in slot order, texts as "null" or quoted.
std::vector<std::string> Answers(const ResourceClass& descriptor) {
  // Turning the answers into strings lets one vector comparison cover questions of different
  // types. A null text becomes the bare word null and a real text gets quotes, so null, an empty
  // text and a text that reads "null" stay three different results.
  auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  auto text = [](const char* value) {
    return value == nullptr ? std::string("null") : "\"" + std::string(value) + "\"";
  };
  std::vector<std::string> answers = {
      flag(descriptor.AcceptsPath("a.txt", 0)),
      flag(descriptor.AcceptsPathForImport("a.txt", 0)),
      flag(descriptor.CanCreate()),
      flag(descriptor.IsInternal()),
      flag(descriptor.KeepsMetaFile()),
  };
  // The seed shows up as quoted "unset" when a call leaves its out parameter alone. It is set
  // again before each call, because otherwise the previous question's text could pass for an
  // answer to the next one.
  const char* out = "unset";
  // The numbers 1 and 2 differ so that an override can tell whether they arrive in the right
  // order.
  descriptor.GetPrimaryText(out, 1, 2);
  answers.push_back(text(out));
  out = "unset";
  descriptor.GetImportText(out, 1, 2);
  answers.push_back(text(out));
  out = "unset";
  descriptor.GetExportText(out, 1, 2);
  answers.push_back(text(out));
  out = "unset";
  descriptor.GetTypeCaption(out);
  answers.push_back(text(out));
  out = "unset";
  descriptor.GetIconText(out);
  answers.push_back(text(out));
  out = "unset";
  descriptor.GetBuildText(out, 1, 2);
  answers.push_back(text(out));
  return answers;
}

// A derived class that changes only the first question and the first text:
// the questions that answer as those follow it.
class ReadOnlyTextClass : public ResourceClass {
 public:
  using ResourceClass::ResourceClass;
  // Answers false for exactly the pair that Answers passes, "a.txt" with flags 0, and true for
  // other input. A false from AcceptsPathForImport therefore shows that both arguments were handed
  // on unchanged.
  bool AcceptsPath(const char* path, uint32_t flags) const override {
    return std::strcmp(path, "a.txt") != 0 || flags != 0;
  }
  void GetPrimaryText(const char*& out, uint32_t first, uint32_t second) const override {
    // Swapped or altered arguments turn into a visible text, which makes the list comparison fail
    // and names the cause.
    out = first == 1 && second == 2 ? "txt" : "wrong arguments";
  }
};

TEST(ResourceClassTest, AnswersTheToolsQuestionsInSlotOrder) {
  ResourceClass base("Resource", nullptr);
  FolderResourceClass folder("FolderResourceClass", nullptr);
  ReadOnlyTextClass derived("Text", nullptr);
  using AnswerList = std::vector<std::string>;
  // An empty text and null are different answers here: the four argument-taking texts default to
  // empty, the caption and the icon to null.
  EXPECT_EQ(Answers(base), (AnswerList{"true", "true", "false", "false", "true", "\"\"", "\"\"",
                                       "\"\"", "null", "null", "\"\""}));
  EXPECT_EQ(Answers(folder), (AnswerList{"true", "true", "true", "false", "true", "\"\"", "\"\"",
                                         "\"\"", "\"Folder\"", "null", "\"\""}));
  // The class overrides two questions, yet five entries differ from the base: the import question
  // follows AcceptsPath, and the import, export and build texts follow GetPrimaryText. Caption and
  // icon stay null, so they do not follow.
  EXPECT_EQ(Answers(derived), (AnswerList{"false", "false", "false", "false", "true", "\"txt\"",
                                          "\"txt\"", "\"txt\"", "null", "null", "\"txt\""}));
  EXPECT_TRUE(base.IsAbstract());
  EXPECT_FALSE(folder.IsAbstract());
}

TEST(ResourceClassTest, MakesMetaDataOfItsClassAndName) {
  FolderResourceClass folder("FolderResourceClass", nullptr);
  // The variables are registered before the container is made, since the test reads one of them
  // back through present_index.
  folder.RegisterVariables(nullptr, nullptr);
  ResourceName name;
  ResourceNameCreate(name, 0x1234, DynStringBase("textures"), -1);
  RefPtr<BaseContainer> meta = folder.CreateContainer(name);
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->GetClass(), &folder);
  EXPECT_EQ(ResourceName::Compare(meta->GetName(), name), 0);
  EXPECT_EQ(meta->GetInt(ResourceClass::present_index), 1);

  const std::vector<const char*> chain = {"BaseItem",      "SharedItem", "BaseResourceObject",
                                          "BaseContainer", "BaseSource", "MetaData"};
  // The object has two identities: GetClass gives the folder descriptor that made it, while
  // GetClassName and the type key give the C++ type, MetaData.
  EXPECT_STREQ(meta->GetClassName(), "MetaData");
  EXPECT_EQ(meta->GetTypeKey(), MetaData::kClassHash);
  // This has to stop the test on a mismatch, because GetClassHashes writes into a buffer sized by
  // the expected chain.
  ASSERT_EQ(meta->GetDepth(), chain.size());
  std::vector<uint64_t> hashes(chain.size());
  meta->GetClassHashes(hashes.data());
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(hashes[i], ClassHash(chain[i])) << chain[i];
    // BaseItem, at index 0, is listed among the hashes, but IsA answers false for it. The other
    // five answer true.
    EXPECT_EQ(meta->IsA(ClassHash(chain[i])), i > 0) << chain[i];
  }
  EXPECT_FALSE(meta->IsA(ClassHash("PropertySet")));
}

// The result of one read. The array holds references, so the objects outlive the adapter, the
// stream and the root pointer of ReadText.
struct Read {
  bool success = false;
  GenericArray<RefPtr<BaseContainer>> objects;  // the top-level objects in file order
};

// Runs a text through LoadContainer as if it were a file. The stream works on the memory of the
// text, and the classes named in it are looked up in the given registry, so both must last for the
// call.
Read ReadText(const std::string& text, ClassRegistry& registry) {
  ContainerSerializeInputAdapter adapter(nullptr, nullptr, nullptr);
  CBufferInputStream in(text.data(), text.size());
  Read read;
  RefPtr<BaseContainer> root;
  LoadContainer(&adapter, root, ResourceName(), &in, &registry, &read.objects);
  // The outcome is asked of the adapter, which keeps it after the load and is gone once this
  // function returns.
  read.success = adapter.Succeeded();
  return read;
}

TEST(ResourceClassTest, TheReaderNamesUnnamedObjectsByTheirClass) {
  // The names given to the descriptors are the words that open the objects in the texts below.
  FurParamClass fur("FurParam", nullptr);
  MeshParamClass mesh("MeshParam", nullptr);
  TXACameraTrackClass track("TXACameraTrack", nullptr);
  MetaFileClass meta_file("MetaFileClass", nullptr);
  // Declared after the descriptors, the registry is destroyed before them and does not outlive the
  // pointers it was given.
  ClassRegistry registry;
  for (BaseClass* descriptor : std::vector<BaseClass*>{&fur, &mesh, &track, &meta_file}) {
    descriptor->RegisterVariables(nullptr, nullptr);
    registry.AddClass(descriptor);
  }
  // The outcomes differ in which half of the name is filled: no name at all, a zero guid with
  // sixteen hex digits as path, or a nonzero guid with an empty path.
  enum class Naming { kNone, kGuidTextPath, kNewGuid };
  struct Case {
    const char* text;
    Naming naming;
  };
  const Case cases[] = {
      {"FurParam {\n FurLods 2\n}", Naming::kNone},
      {"MeshParam {\n Hide 1\n}", Naming::kGuidTextPath},
      {"TXACameraTrack {\n SmoothingRange 0.5\n}", Naming::kNewGuid},
      {"MetaFileClass {\n Name \"x\"\n}", Naming::kNewGuid},
  };
  // The first object of a file is the file's own; naming applies to the
  // objects after it (and to nested ones).
  const std::string first = "FurParam file {\n}\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Read read = ReadText(first + c.text, registry);
    ASSERT_TRUE(read.success);
    // Stops here on a wrong count, because the object at index 1 is used next.
    ASSERT_EQ(read.objects.Count(), 2u);
    // Index 1 is the unnamed object under test; index 0 is the named one put in front of it.
    const ResourceName& name = read.objects[1]->GetName();
    // The path's data can be null, and building a std::string from null is undefined, so null is
    // turned into an empty string first.
    const std::string path =
        ResourceName::GetPath(name).data() ? ResourceName::GetPath(name).data() : "";
    switch (c.naming) {
      case Naming::kNone:
        EXPECT_EQ(name.Get(), nullptr);
        break;
      case Naming::kGuidTextPath:
        ASSERT_NE(name.Get(), nullptr);
        EXPECT_EQ(name->guid, 0u);
        // Sixteen digits are the width of a 64-bit value in hex; the next check also rules out
        // lowercase letters.
        ASSERT_EQ(path.size(), 16u);
        EXPECT_EQ(path.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        break;
      case Naming::kNewGuid:
        ASSERT_NE(name.Get(), nullptr);
        EXPECT_NE(name->guid, 0u);
        EXPECT_EQ(path, "");
        break;
    }
  }
  // Values were read into the unnamed fur object all the same.
  Read fur_read = ReadText(first + cases[0].text, registry);
  ASSERT_EQ(fur_read.objects.Count(), 2u);
  EXPECT_EQ(fur_read.objects[1]->GetInt(FurParamClass::fur_lods_index), 2);
}

}  // namespace
}  // namespace tsr
