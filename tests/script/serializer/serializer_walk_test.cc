// The serializer walk over object graphs: a generated graph of every container form written and
// read back equal, and hostile files and graphs that must fail the call without reading past the
// data, allocating for counts the data cannot hold, or recursing without bound.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "script/containers/element_array.h"
#include "script/containers/element_forms.h"
#include "script/containers/script_container.h"
#include "script/containers/script_set.h"
#include "script/exception_hook.h"
#include "script/serializer/serializer_fixture.h"
#include "script/values/value_rules.h"

namespace tsr::test {
namespace {

// Gives the tests below typed access to member storage and a one-call way to turn a root cell into
// bytes. The casts trust the caller: a member must be read as the type it was declared with, since
// no helper checks it.
class SerializerWalkTest : public SerializerFixture {
 protected:
  // Returns a reference into the object's own storage, so the same call serves to set a member and
  // to check it. It is valid only while the object lives.
  int32_t& IntAt(Instance* object, const Variable* member) {
    return *static_cast<int32_t*>(MemberCell(object, member));
  }
  // Gives null when the member holds no container, as after reading a null one. CollectLeaves
  // tests for that, while most callers use the result at once and so need a node whose containers
  // exist.
  ScriptContainerInstance* ContainerAt(Instance* object, const Variable* member) {
    return static_cast<ScriptContainerInstance*>(CellPointer(MemberCell(object, member)));
  }
  // A new container of the member's class, held by the member.
  ScriptContainerInstance* NewContainer(Instance* object, const Variable* member) {
    auto* container = static_cast<ScriptContainerInstance*>(
        static_cast<Class*>(member->GetType())->NewInstance(false));
    // The member becomes the owner, so the pointer returned is borrowed and good only until the
    // member is cleared or assigned again.
    AssignStrongRef(MemberCell(object, member), container);
    return container;
  }
  // Attaches a fresh file on each call, which replaces whatever file the serializer was reading or
  // writing. The bytes come back as a copy, so an earlier result can still be compared after a
  // later write. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
  // that returns a value.
  std::vector<uint8_t> WriteBytes(Variable* holder) {
    StartWrite();
    EXPECT_TRUE(S().WriteRoot(holder, holder));
    return Written();
  }
};

// Every value form the walk knows, nested: a node holds scalars, arrays, sets and maps of several
// key and value forms, and child nodes held strongly, weakly and by plain pointer.
class GraphTest : public SerializerWalkTest {
 protected:
  // The four scalars and thirteen containers declared here make up the node's stored form, so
  // adding or removing a member changes the byte size that
  // AMapWithObjectKeysWritesAndReadsTheKeyInstance expects.
  GraphTest() {
    node_ = m_.AddManagedClass("Node");
    // Declared with AddClass rather than AddManagedClass, so a leaf carries no reference count.
    // Arrays hold it as a raw pointer and the test has to delete it.
    leaf_ = m_.AddClass("Leaf");
    leaf_value_ = m_.AddMember(leaf_, "value", Int());
    id_ = m_.AddMember(node_, "id", Int());
    m_.AddMember(node_, "weight", Float());
    m_.AddMember(node_, "where", Vec());
    m_.AddMember(node_, "name", Str());
    ints_ = Member("ints", Container("array", "array<int>", Int()));
    names_ = Member("names", Container("array", "array<string>", Str()));
    vectors_ = Member("vectors", Container("array", "array<vector>", Vec()));
    floats_ = Member("floats", Container("array", "array<float>", Float()));
    int_set_ = Member("intSet", Container("set", "set<int>", Int()));
    text_set_ = Member("textSet", Container("set", "set<string>", Str()));
    by_int_ = Member("byInt", Container("map", "map<int,float>", Int(), Float()));
    by_name_ = Member("byName", Container("map", "map<string,vector>", Str(), Vec()));
    nodes_by_id_ = Member("nodesById", Container("map", "map<int,@Node>", Int(), node_));
    // This array and the next differ only in the "@" of the class name and in the member name, yet
    // their elements differ: the tests use this one's as strong pointers and the other's as weak
    // trackers. The name passed to Container therefore matters.
    kids_ = Member("kids", Container("array", "array<@Node>", node_));
    seen_ = Member("seen", Container("array", "array<Node>", node_));
    leaves_ = Member("leaves", Container("array", "array<Leaf>", leaf_));
    node_set_ = Member("nodeSet", Container("set", "set<@Node>", node_));
  }
  ~GraphTest() override {
    // Plain instances are owned by nobody but the test.
    for (Instance* leaf : leaves_made_) leaf->DeleteObject();
    // Objects read into weak elements have no owner either.
    for (ManagedInstance* orphan : weak_read_) {
      // A node that was never owned has a count of zero, and nothing will release it. Raising the
      // count to one and dropping it again sends the node through the normal release, which
      // destroys it. This runs before the base fixture's destructor, while the module still
      // exists.
      AddReference(static_cast<WeakPtrBase*>(orphan));
      ReleaseReference(static_cast<WeakPtrBase*>(orphan));
    }
  }

  Variable* Member(const char* name, Class* type) {
    return m_.AddMember(node_, name, type, VAR_STRONG);
  }

  // Builds a node and, while depth is above zero, two kids of the next lower depth. The node comes
  // back without an owner, so the caller must take a reference or store it with AssignStrongRef.
  // The values depend only on the generator's state and the order of the draws, so an added draw
  // changes every value drawn after it.
  ManagedInstance* MakeNode(std::mt19937& random, int depth) {
    auto* node = static_cast<ManagedInstance*>(node_->NewInstance(false));
    // Yields 0 to bound - 1, so the bound must be above zero.
    auto next = [&](int bound) { return static_cast<int32_t>(random() % bound); };
    IntAt(node, id_) = next(100000);
    *static_cast<float*>(MemberCell(node, node_->FindVariable("weight"))) = next(1000) / 8.0f;
    float* where = CellFloats(MemberCell(node, node_->FindVariable("where")));
    for (int k = 0; k < 3; ++k) where[k] = next(100) - 50.0f;
    const std::string name = "node" + std::to_string(next(1000));
    Variable* name_member = node_->FindVariable("name");
    m_.root()->AssignString(name.c_str(), name_member, MemberCell(node, name_member), false);

    // Between 0 and 5 elements, so a seed can also produce empty containers, which are stored
    // differently from null ones.
    const int n = next(6);
    auto* ints = NewContainer(node, ints_);
    auto* names = NewContainer(node, names_);
    auto* vectors = NewContainer(node, vectors_);
    auto* floats = NewContainer(node, floats_);
    auto* int_set = NewContainer(node, int_set_);
    auto* text_set = NewContainer(node, text_set_);
    for (int i = 0; i < n; ++i) {
      ints->Elements<ScriptInt>().Push(next(1000) - 500);
      ScriptString text;
      ScriptStrings::FromText(&text, ("t" + std::to_string(next(50))).c_str());
      // The array takes over the text, which is why the same variable can be filled again below
      // without a release.
      ScriptStringArray::InsertAt(names->Elements<ScriptString>(), i, &text);
      vectors->Elements<ScriptVector>().Push(ScriptVector{1.0f * i, 2.0f, -1.0f * i});
      floats->Elements<ScriptFloat>().Push(next(100) / 4.0f);
      ScriptInt member = next(20);
      // The result can be ignored here because a repeated integer owns nothing that would need
      // releasing, unlike the text below.
      ScriptSet::Insert(int_set->Elements<ScriptInt>(), &member);
      ScriptStrings::FromText(&text, ("s" + std::to_string(next(20))).c_str());
      // The set takes the text over only when it inserts it. If "s7" is drawn twice, the second
      // one is refused and still belongs to this loop, which must release it or leak it.
      if (!ScriptSet::Insert(text_set->Elements<ScriptString>(), &text)) {
        ScriptStrings::Release(&text);
      }
    }
    // Maps are compared by their bytes, which follow the slot order: one pair each keeps the
    // order independent of how the table grew.
    auto* by_int = NewContainer(node, by_int_);
    // InsertNew is for a key known to be absent, which holds because the map was just made. The
    // value is filled in afterwards through the returned slot.
    auto* int_slot = ScriptHashMap::InsertNew<ScriptInt, ScriptFloat>(&by_int->Map(), next(9));
    int_slot->value = 0.25f;
    auto* by_name = NewContainer(node, by_name_);
    ScriptString key;
    ScriptStrings::FromText(&key, "key");
    // The key's text passes to the map, so it is not released here.
    auto* name_slot = ScriptHashMap::InsertNew<ScriptString, ScriptVector>(&by_name->Map(), key);
    name_slot->value = ScriptVector{1, 2, 3};

    auto* kids = NewContainer(node, kids_);
    auto* seen = NewContainer(node, seen_);
    auto* leaves = NewContainer(node, leaves_);
    // Both containers stay empty but exist, so they are stored with a count of zero rather than as
    // null. AMapWithObjectValuesReadsBackItsObjects relies on the map being there to fill.
    NewContainer(node, node_set_);
    NewContainer(node, nodes_by_id_);
    if (depth > 0) {
      for (int i = 0; i < 2; ++i) {
        ManagedInstance* kid = MakeNode(random, depth - 1);
        // Push stores the bare pointer without counting it, so the array's reference is taken by
        // hand. Without it the kid would be released once more than it was acquired.
        AddReference(static_cast<WeakPtrBase*>(kid));
        kids->Elements<StrongInstancePointer>().Push(kid);
        // The weak list sees the kids the strong list keeps alive.
        WeakTrackerPointer tracker = kid->GetWeakRef();
        // The tracker has a count of its own, separate from the kid's, and the weak array's share
        // of it must also be taken by hand.
        AddReference(tracker);
        seen->Elements<WeakTrackerPointer>().Push(tracker);
      }
      Instance* leaf = leaf_->NewInstance(false);
      // Recorded when made, because the array's raw pointer does not own the leaf and the test's
      // destructor has to delete it.
      leaves_made_.push_back(leaf);
      IntAt(leaf, leaf_value_) = next(10);
      leaves->Elements<RawInstancePointer>().Push(leaf);
    }
    return node;
  }

  // Leaves read back are plain instances: the test deletes them.
  void CollectLeaves(Instance* node) {
    // Walks a graph that was read and records what no container owns. Call it once per graph and
    // before the graph is dropped: a second pass would record the same leaves again and they would
    // be deleted twice, and after a drop they can no longer be reached.
    auto* leaves = ContainerAt(node, leaves_);
    if (leaves != nullptr) {
      for (Instance* leaf : leaves->Elements<RawInstancePointer>()) leaves_made_.push_back(leaf);
    }
    if (auto* seen = ContainerAt(node, seen_)) {
      for (WeakTrackerPointer tracker : seen->Elements<WeakTrackerPointer>()) {
        auto* object = static_cast<ManagedInstance*>(GetTrackedInstance(tracker));
        // A zero count marks a node that was created for this weak element alone. A node that a
        // strong list also holds has a count above zero and is left to its owner, so it is not
        // released twice.
        if (object != nullptr && object->RefCount() == 0) {
          weak_read_.push_back(object);
          // An orphan has kids, leaves and weak elements of its own, and they are reachable only
          // through it.
          CollectLeaves(object);
        }
      }
    }
    auto* kids = ContainerAt(node, kids_);
    if (kids != nullptr) {
      for (ManagedInstance* kid : kids->Elements<StrongInstancePointer>()) CollectLeaves(kid);
    }
  }

  ManagedClass* node_ = nullptr;
  Class* leaf_ = nullptr;
  Variable* leaf_value_ = nullptr;
  Variable *id_, *ints_, *names_, *vectors_, *floats_, *int_set_, *text_set_, *by_int_, *by_name_,
      *nodes_by_id_, *kids_, *seen_, *leaves_, *node_set_;
  // Every plain leaf made or read by a test, each to be listed once, since the destructor deletes
  // every entry.
  std::vector<Instance*> leaves_made_;
  // Nodes with a reference count of zero, found through weak elements of a graph that was read.
  std::vector<ManagedInstance*> weak_read_;
};

// Numbers are read and written in runs: runs longer than the file buffer, starting at an odd
// offset after a text, come back value for value.
TEST_F(GraphTest, RunsLongerThanTheFileBufferReadBackValueForValue) {
  std::mt19937 random(7);
  Variable* holder = Cell(node_);
  ManagedInstance* node = MakeNode(random, 0);
  AssignStrongRef(holder, node);
  Variable* name = node_->FindVariable("name");
  m_.root()->AssignString("odd", name, MemberCell(node, name), false);
  auto& ints = ContainerAt(node, ints_)->Elements<ScriptInt>();
  auto& vectors = ContainerAt(node, vectors_)->Elements<ScriptVector>();
  auto& floats = ContainerAt(node, floats_)->Elements<ScriptFloat>();
  // The arrays may already hold up to five generated elements, so the checks below use the
  // source's counts and not 20000, 7000 and 9001. The values are integers or multiples of a half
  // or a quarter, which floats hold exactly, so exact comparison is right.
  for (int32_t i = 0; i < 20000; ++i) ints.Push(i * 3 - 7);
  for (int32_t i = 0; i < 7000; ++i) vectors.Push(ScriptVector{1.0f * i, -1.0f * i, 0.5f * i});
  for (int32_t i = 0; i < 9001; ++i) floats.Push(i / 4.0f);
  const std::vector<uint8_t> written = WriteBytes(holder);
  // Guards the premise of the test: if the buffer grew until the data no longer spanned it more
  // than three times, this would fail instead of quietly testing less.
  ASSERT_GT(written.size(), 3u * API::kFileSerializerBuffer);

  Variable* copy = Cell(node_);
  StartRead(written);
  ASSERT_TRUE(S().ReadRoot(copy, copy));
  auto* read = static_cast<Instance*>(CellPointer(copy));
  ASSERT_NE(read, nullptr);
  const auto& read_ints = ContainerAt(read, ints_)->Elements<ScriptInt>();
  const auto& read_vectors = ContainerAt(read, vectors_)->Elements<ScriptVector>();
  const auto& read_floats = ContainerAt(read, floats_)->Elements<ScriptFloat>();
  // The counts must match before the loops run, because the loops index the copy by the source's
  // count.
  ASSERT_EQ(read_ints.Count(), ints.Count());
  ASSERT_EQ(read_vectors.Count(), vectors.Count());
  ASSERT_EQ(read_floats.Count(), floats.Count());
  for (uint32_t i = 0; i < ints.Count(); ++i) ASSERT_EQ(read_ints[i], ints[i]) << i;
  for (uint32_t i = 0; i < vectors.Count(); ++i) {
    ASSERT_EQ(read_vectors[i].x, vectors[i].x) << i;
    ASSERT_EQ(read_vectors[i].y, vectors[i].y) << i;
    ASSERT_EQ(read_vectors[i].z, vectors[i].z) << i;
  }
  for (uint32_t i = 0; i < floats.Count(); ++i) ASSERT_EQ(read_floats[i], floats[i]) << i;
  EXPECT_EQ(WriteBytes(copy), written);
}

TEST_F(GraphTest, AGeneratedGraphReadsBackEqual) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Variable* holder = Cell(node_);
    // Depth 2 makes 7 nodes: the root, 2 kids and 4 below them. Each kid is met through both the
    // strong and the weak list and is written each time, so a depth 0 node is written once, a
    // depth 1 node brings 1 + 4 = 5 and the root 1 + 4 * 5 = 21.
    AssignStrongRef(holder, MakeNode(random, 2));
    const std::vector<uint8_t> written = WriteBytes(holder);

    Variable* copy = Cell(node_);
    StartRead(written);
    ASSERT_TRUE(S().ReadRoot(copy, copy));
    auto* read = static_cast<Instance*>(CellPointer(copy));
    ASSERT_NE(read, nullptr);
    // Must come while the copy is still held, since its leaves and weakly held nodes can be found
    // only by walking it.
    CollectLeaves(read);
    EXPECT_NE(read, CellPointer(holder));
    EXPECT_EQ(IntAt(read, id_), IntAt(static_cast<Instance*>(CellPointer(holder)), id_));
    EXPECT_EQ(ScriptContainerCount(ContainerAt(read, kids_)), 2u);
    EXPECT_EQ(ScriptContainerCount(ContainerAt(read, seen_)), 2u);
    // Comparing a second write stands in for a deep comparison: a difference in any stored value
    // or count at any level shows up here.
    EXPECT_EQ(WriteBytes(copy), written) << "the copy writes the same bytes";
  }
}

TEST_F(GraphTest, AMapWithObjectValuesReadsBackItsObjects) {
  std::mt19937 random(7);
  Variable* holder = Cell(node_);
  // Depth 0 gives no kids, weak elements or leaves, so the copy needs no CollectLeaves.
  Instance* root = MakeNode(random, 0);
  AssignStrongRef(holder, root);
  auto* map = ContainerAt(root, nodes_by_id_);
  ManagedInstance* value = MakeNode(random, 0);
  // Counts the map's reference, since setting the slot's value is a plain pointer store.
  AddReference(static_cast<WeakPtrBase*>(value));
  ScriptHashMap::InsertNew<ScriptInt, StrongInstancePointer>(&map->Map(), 5)->value = value;
  const std::vector<uint8_t> written = WriteBytes(holder);

  Variable* copy = Cell(node_);
  StartRead(written);
  ASSERT_TRUE(S().ReadRoot(copy, copy));
  auto* read_map = ContainerAt(static_cast<Instance*>(CellPointer(copy)), nodes_by_id_);
  ASSERT_EQ(ScriptContainerCount(read_map), 1u);
  EXPECT_EQ(WriteBytes(copy), written);
}

TEST_F(GraphTest, AMapWithObjectKeysWritesAndReadsTheKeyInstance) {
  Class* by_node = Container("map", "map<Node,int>", node_, Int());
  Variable* holder = Cell(by_node);
  auto* map = static_cast<ScriptContainerInstance*>(by_node->NewInstance(false));
  AssignStrongRef(holder, map);
  Variable* key_holder = Cell(node_);
  // Made directly rather than with MakeNode, so its name is empty and its containers are null,
  // which keeps the stored size fixed.
  auto* key = static_cast<ManagedInstance*>(node_->NewInstance(false));
  AssignStrongRef(key_holder, key);
  IntAt(key, id_) = 77;
  AddReference(static_cast<WeakPtrBase*>(key));  // the map's own count
  ScriptHashMap::InsertNew<StrongInstancePointer, ScriptInt>(&map->Map(), key)->value = 5;
  // The expected size comes to 4 bytes for the pair count, 84 for the key node and 4 for the
  // value, 92 in all.
  const std::vector<uint8_t> written = WriteBytes(holder);
  // The pair count, the key node (member count, id, weight, where as 3 floats, an empty name, 13
  // null containers) and the value.
  EXPECT_EQ(written.size(), 4u + (4u + 4u + 4u + 16u + 4u + 13u * 4u) + 4u);
  // The low byte of the little-endian pair count, which is one.
  EXPECT_EQ(written[0], 1);

  Variable* copy = Cell(by_node);
  StartRead(written);
  ASSERT_TRUE(S().ReadRoot(copy, copy));
  auto* read = static_cast<ScriptContainerInstance*>(CellPointer(copy));
  ASSERT_EQ(ScriptContainerCount(read), 1u);
  const ScriptHashMap& table = read->Map();
  const auto* slots =
      static_cast<const ScriptHashMap::Slot<StrongInstancePointer, ScriptInt>*>(table.slots);
  // Holding the tracker rather than the key lets the test ask whether the key is still alive
  // without keeping it alive.
  RefPtr<WeakPtrTracker> read_key;
  // The pair can sit in any slot of the table, so the whole capacity is scanned and slots that are
  // not in use are skipped.
  for (uint32_t i = 0; i < table.capacity; ++i) {
    if (slots[i].state != ScriptHashSlotState::kUsed) continue;
    ASSERT_NE(slots[i].key, nullptr);
    EXPECT_NE(slots[i].key, key);
    EXPECT_EQ(IntAt(slots[i].key, id_), 77);
    EXPECT_EQ(slots[i].value, 5);
    read_key.Reset(slots[i].key->GetWeakRef());
  }
  // The read key has no owner but the map: it goes with the map.
  ASSERT_NE(GetTrackedInstance(read_key.Get()), nullptr);
  // Drops the copy's only owner. The slots read above go with the map and must not be used after
  // this line.
  AssignStrongRef(copy, nullptr);
  EXPECT_EQ(GetTrackedInstance(read_key.Get()), nullptr);
}

TEST_F(SerializerWalkTest, SetsStoredInAnyOrderReadBackInSetOrder) {
  // A set of integers stored in descending order (640 KB) and one of texts with repeats: each
  // reads back ascending, the first of equal elements kept.
  constexpr uint32_t kValues = 160000;
  // The count comes first and includes the repeat: 160001, then 479997 down to 0 in steps of
  // three, then 0 again. Reading must therefore end with 160000 elements.
  std::vector<uint32_t> words{kValues + 1};
  for (uint32_t i = kValues; i-- > 0;) words.push_back(i * 3);
  words.push_back(0);  // a repeat
  std::vector<uint8_t> ints;
  // Split by hand because Words takes an initializer list, which cannot be built from a vector at
  // run time.
  for (uint32_t w : words) {
    for (int b = 0; b < 4; ++b) ints.push_back(static_cast<uint8_t>(w >> (8 * b)));
  }
  Variable* int_set = Cell(Container("set", "set<int>", Int()));
  StartRead(ints);
  ASSERT_TRUE(S().ReadRoot(int_set, int_set));
  const auto& read_ints =
      static_cast<ScriptContainerInstance*>(CellPointer(int_set))->Elements<ScriptInt>();
  ASSERT_EQ(read_ints.Count(), kValues);
  for (uint32_t i = 0; i < kValues; ++i) ASSERT_EQ(read_ints[i], static_cast<int32_t>(i * 3));

  StartWrite();
  // Written as an array and read as a set, which works because both are stored as a count followed
  // by the elements. A set could not produce this input itself, since it holds no repeats.
  Variable* source = Cell(Container("array", "array<string>", Str()));
  auto* texts = static_cast<ScriptContainerInstance*>(
      static_cast<Class*>(source->GetType())->NewInstance(false));
  AssignStrongRef(source, texts);
  for (const char* text : {"pear", "apple", "pear", "Pear", "fig", "apple"}) {
    ScriptString cell;
    ScriptStrings::FromText(&cell, text);
    ScriptStringArray::InsertAt(texts->Elements<ScriptString>(), UINT32_MAX, &cell);
  }
  ASSERT_TRUE(S().WriteRoot(source, source));
  Variable* text_set = Cell(Container("set", "set<string>", Str()));
  // Written() copies the bytes before StartRead replaces the file they come from.
  StartRead(Written());
  ASSERT_TRUE(S().ReadRoot(text_set, text_set));
  std::vector<std::string> read_texts;
  for (const ScriptString& text :
       static_cast<ScriptContainerInstance*>(CellPointer(text_set))->Elements<ScriptString>()) {
    read_texts.emplace_back(text.text);
  }
  // Six texts shrink to four. The order is case-sensitive: "Pear" is distinct from "pear" and
  // comes first, because capital letters precede small ones in ASCII.
  EXPECT_EQ(read_texts, (std::vector<std::string>{"Pear", "apple", "fig", "pear"}));
}

// Objects that refer to themselves or nest deeply.
class ChainTest : public SerializerWalkTest {
 protected:
  ChainTest() {
    chain_ = m_.AddManagedClass("Chain");
    next_ = m_.AddMember(chain_, "next", chain_, VAR_STRONG);
  }
  // `length` links, the last one's next null; held by a new cell.
  Variable* MakeChain(uint32_t length) {
    Variable* holder = Cell(chain_);
    // Starts at the holder and moves to each new link's next member, so every link is owned by the
    // one before it and the first by the holder. A length of zero leaves the holder null.
    void* cell = holder;
    for (uint32_t i = 0; i < length; ++i) {
      Instance* link = chain_->NewInstance(false);
      AssignStrongRef(cell, link);
      cell = MemberCell(link, next_);
    }
    return holder;
  }
  // Builds the stored form of MakeChain's result without using the serializer. Each link is its
  // member count, 1, followed directly by the next link, and a null ends the chain: length 2 gives
  // the words 1, 1, 0xFFFFFFFF.
  std::vector<uint8_t> ChainBytes(uint32_t length) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < length; ++i) {
      for (uint8_t b : Words({1})) bytes.push_back(b);
    }
    for (uint8_t b : Words({0xFFFFFFFF})) bytes.push_back(b);
    return bytes;
  }
  ManagedClass* chain_ = nullptr;
  Variable* next_ = nullptr;
};

TEST_F(ChainTest, NestingUpToTheCapRoundTripsAndDeeperFailsBothWays) {
  // Exactly the cap's number of links must pass, so the null after the last link does not count as
  // a further level.
  Variable* fits = MakeChain(kMaxSerializeDepth);
  EXPECT_EQ(WriteBytes(fits), ChainBytes(kMaxSerializeDepth));
  Variable* target = Cell(chain_);
  StartRead(ChainBytes(kMaxSerializeDepth));
  EXPECT_TRUE(S().ReadRoot(target, target));

  // One link over the cap must fail. The same depth on the reading side is the "deep nesting" case
  // of HostileFilesFailTheRead.
  Variable* deep = MakeChain(kMaxSerializeDepth + 1);
  StartWrite();
  EXPECT_FALSE(S().WriteRoot(deep, deep));
}

TEST_F(ChainTest, AnObjectMetAgainOnItsOwnPathFailsTheWrite) {
  Variable* holder = MakeChain(2);
  auto* first = static_cast<Instance*>(CellPointer(holder));
  auto* second = static_cast<Instance*>(CellPointer(MemberCell(first, next_)));
  // Closes the loop first, second, first, so the write meets the first link while it is still
  // inside it.
  AssignStrongRef(MemberCell(second, next_), first);
  StartWrite();
  EXPECT_FALSE(S().WriteRoot(holder, holder));
  AssignStrongRef(MemberCell(second, next_), nullptr);  // the cycle would keep both alive

  // Met twice, but not inside itself: a shared object is written twice.
  Class* list = Container("array", "array<@Chain>", chain_);
  Variable* shared = Cell(list);
  auto* array = static_cast<ScriptContainerInstance*>(list->NewInstance(false));
  AssignStrongRef(shared, array);
  for (int i = 0; i < 2; ++i) {
    // One reference for each of the two elements, because the array will release the same object
    // twice.
    AddReference(static_cast<WeakPtrBase*>(static_cast<ManagedInstance*>(second)));
    array->Elements<StrongInstancePointer>().Push(static_cast<ManagedInstance*>(second));
  }
  // Two elements, each a link with one member that is null; the second link's next was cleared
  // above.
  EXPECT_EQ(WriteBytes(shared), Words({2, 1, 0xFFFFFFFF, 1, 0xFFFFFFFF}));
}

// Files a reader must refuse: each fails the whole read, raises nothing and leaves nothing
// allocated for counts the file cannot hold.
TEST_F(ChainTest, HostileFilesFailTheRead) {
  // The chain member sits between two integers so that a failure inside it has something after it
  // to protect. In the mismatch case the record's count 3 and a = 1 are accepted, then the inner
  // object claims 2 members where Chain has 1, and the read must stop before it reaches tail.
  ManagedClass* rec = m_.AddManagedClass("Rec");
  m_.AddMember(rec, "a", Int());
  Variable* inner = m_.AddMember(rec, "inner", chain_, VAR_STRONG);
  Variable* tail = m_.AddMember(rec, "tail", Int());
  std::vector<uint8_t> deep = ChainBytes(kMaxSerializeDepth + 1);
  // Announces 5000 characters but supplies three.
  std::vector<uint8_t> text = Words({5000});
  text.insert(text.end(), {'a', 'b', 'c'});
  // A member count mismatch inside an object: the tail after it must not be read.
  std::vector<uint8_t> mismatch = Words({3, 1, 2, 9, 9, 1234});
  struct Case {
    const char* name;
    VarType* type;
    uint32_t count;  // static array elements
    std::vector<uint8_t> bytes;
  };
  // Each entry breaks one rule. The counts are far beyond the few words that follow them, and some
  // would also defeat a size check done in 32 bits: 0x40000000 elements of four bytes come to
  // 2^32, which wraps to 0. The static array case is complete data for two elements, refused
  // because the target has three.
  const Case cases[] = {
      {"array count 0x7FFFFFFF", Container("array", "array<int>", Int()), 0,
       Words({0x7FFFFFFF, 1, 2})},
      {"string array count", Container("array", "array<string>", Str()), 0, Words({0x40000000, 0})},
      {"set count", Container("set", "set<string>", Str()), 0, Words({0x7FFFFFFF, 0})},
      {"map count", Container("map", "map<int,int>", Int(), Int()), 0, Words({0x10000000, 1, 2})},
      {"text length 5000 in a short file", Str(), 0, text},
      {"cut inside a value", Int(), 0, {1, 2}},
      {"cut inside a vector", Vec(), 0, Words({3, 0, 0})},
      {"static array count", Int(), 3, Words({2, 1, 2})},
      {"member count mismatch", rec, 0, mismatch},
      {"deep nesting", chain_, 0, deep},
      {"cut inside an object", rec, 0, Words({3, 1})},
  };
  // Watches for script exceptions during the reads, as a refused file must show up only as a false
  // result.
  ExceptionHook hook(m_.root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new target for each case, so a partly filled one cannot affect the next.
    Variable* target = Cell(c.type, VAR_STRONG, c.count);
    StartRead(c.bytes);
    EXPECT_FALSE(S().ReadRoot(target, target));
    EXPECT_EQ(hook.Take().reason, "");
    if (c.type == rec) {
      // A failed read may leave either null or a partly filled record in the target, and both are
      // accepted. If there is a record, its tail must still be 0 and its inner member null, in the
      // mismatch case and in the cut one.
      if (auto* object = static_cast<Instance*>(CellPointer(target))) {
        EXPECT_EQ(IntAt(object, tail), 0) << "nothing is read after the mismatch";
        EXPECT_EQ(CellPointer(MemberCell(object, inner)), nullptr);
      }
    }
  }
}

TEST_F(ChainTest, AWriteToAFullFileFails) {
  Variable* holder = MakeChain(3);
  // Three links need 3 * 4 + 4 = 16 bytes, so a limit of 10 runs out in the middle of the third
  // word.
  StartWrite(10);
  EXPECT_FALSE(S().WriteRoot(holder, holder));
  Variable* text = Cell(Str());
  m_.root()->AssignString("longer than the room", text, text, false);
  // The text has 20 characters and its length takes 4 more bytes, so 8 bytes hold the length and
  // only the start of the text.
  StartWrite(8);
  EXPECT_FALSE(S().WriteRoot(text, text));
}

}  // namespace
}  // namespace tsr::test
