// The value rules: how cells count the objects they hold, how texts are shared or copied, what
// clearing, resetting and filling a cell does, results, attributes, memory usage, and the
// checks and allocation helpers that natives use.

#include "script/values/value_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reflection/containers/base_container.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/instances/managed_alloc.h"
#include "script/natives/resource_object_check.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

using test::ScriptModule;

// Each test gets its own module and root context. Most tests work on bare cells, where the
// declaration that says how to treat a cell is passed separately or not needed.
class ValueRulesTest : public ::testing::Test {
 protected:
  // The member must already belong to a class: an index of -1 would turn into a huge unsigned
  // number here.
  void* Cell(Instance* instance, const Variable* member) {
    return instance->GetVariablePtr(static_cast<uint32_t>(member->memberIndex));
  }
  // The returned object has a count of zero. The caller has to put it into a RefPtr or a strong
  // cell, which then owns it.
  ManagedInstance* NewManaged(ManagedClass* type) {
    return static_cast<ManagedInstance*>(type->NewInstance(false));
  }
  // A text that no pool holds, in a VM block of its own.
  char* Block(const char* text) {
    // The cell must start with a valid text, because assigning looks at what the cell holds now.
    // The forced copy replaces it with a new block, which passes to the caller.
    char* cell_text = m_.root()->emptyString;
    m_.root()->AssignStringValue(text, &cell_text, true);
    return cell_text;
  }

  ScriptModule m_;
};

TEST_F(ValueRulesTest, StrongCellCountsItsObjectOnce) {
  ManagedClass* node = m_.AddManagedClass("Node");
  RefPtr<ManagedInstance> a(NewManaged(node));
  RefPtr<ManagedInstance> b(NewManaged(node));
  void* cell = nullptr;

  AssignStrongRef(&cell, a.Get());
  // Assigning the object the cell already holds must leave the count at 2: one for the RefPtr and
  // one for the cell.
  AssignStrongRef(&cell, a.Get());
  EXPECT_EQ(a->RefCount(), 2);
  // Replacing the object gives up one count on the old one and takes one on the new one, so a
  // falls to 1 and b rises to 2.
  AssignStrongRef(&cell, b.Get());
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(b->RefCount(), 2);
  AssignStrongRef(&cell, nullptr);
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(b->RefCount(), 1);

  // A plain instance is never counted: the cell stays empty rather than hold it uncounted.
  Instance* plain = m_.AddClass("Plain")->NewInstance(false);
  AssignStrongRef(&cell, plain);
  EXPECT_EQ(cell, nullptr);
  plain->DeleteObject();
}

TEST_F(ValueRulesTest, WeakCellsShareTheObjectsOneTracker) {
  ManagedClass* node = m_.AddManagedClass("Node");
  RefPtr<ManagedInstance> a(NewManaged(node));
  void* first = nullptr;
  void* second = nullptr;
  AssignWeakRef(&first, a.Get());
  AssignWeakRef(&second, a.Get());
  // A weak cell holds the address of the object's tracker and not of the object, so two cells on
  // one object compare equal.
  ASSERT_EQ(first, second);
  WeakPtrTracker* tracker = a->GetTracker();
  EXPECT_EQ(first, tracker);
  // One count belongs to the object and one to each of the two cells. The object's own count stays
  // at 1, which is what makes the cells weak.
  EXPECT_EQ(tracker->RefCount(), 3);
  EXPECT_EQ(a->RefCount(), 1);
  AssignWeakRef(&first, nullptr);
  AssignWeakRef(&second, nullptr);
  EXPECT_EQ(tracker->RefCount(), 1);
}

// A pooled text can be shared by pointer if the pool belongs to the assigning context or to the
// destination's context. In other cases, or when a copy is forced, the cell gets characters of its
// own.
TEST_F(ValueRulesTest, TextsFromThisOrTheDestinationsContextAreShared) {
  // A sibling of the module under the same root, so its pool belongs neither to the root nor to
  // the module.
  RefPtr<ScriptContext> third = ScriptContext::CreateChild(m_.root());
  Class* holder = m_.AddClass("Holder");
  const Variable* member = m_.AddMember(holder, "text", m_.root()->stringType);
  const char* module_text = m_.module()->InternString("module text");
  const char* third_text = third->InternString("third text");
  const char* root_text = m_.root()->InternString("root text");

  // The member's context is its type's: the root, for a string.
  const struct {
    const char* name;
    ScriptContext* assigner;
    const char* text;
    bool force;
    bool shared;
  } cases[] = {
      {"assigner's constant", m_.module(), module_text, false, true},
      {"destination context's constant", third.Get(), root_text, false, true},
      {"third context's constant", m_.root(), third_text, false, false},
      {"forced copy", m_.module(), module_text, true, false},
      {"not pooled", m_.module(), "literal", false, false},
  };
  for (const auto& c : cases) {
    Instance* instance = holder->NewInstance(false);
    void* cell = Cell(instance, member);
    c.assigner->AssignString(c.text, member, cell, c.force);
    // Equal pointers mean the text is shared; the next check makes sure that the characters are
    // right in both cases.
    EXPECT_EQ(CellText(cell) == c.text, c.shared) << c.name;
    EXPECT_STREQ(CellText(cell), c.text) << c.name;
    instance->DeleteObject();
  }
}

TEST_F(ValueRulesTest, TextCellReusesItsOwnBlockWhenTheTextFits) {
  char* text = Block("a longer text than the next one");
  char* const block = text;
  m_.root()->AssignStringValue("shorter", &text, false);
  EXPECT_EQ(text, block);
  EXPECT_STREQ(text, "shorter");
  // From its own block onto itself, then a constant replaces (and frees) the block.
  m_.root()->AssignStringValue(text + 2, &text, false);
  // The source lies inside the destination block, two characters in, so the copy has to cope with
  // overlapping memory.
  EXPECT_STREQ(text, "orter");
  const char* constant = m_.root()->InternString("constant");
  m_.root()->AssignStringValue(constant, &text, false);
  EXPECT_EQ(text, constant);
}

TEST_F(ValueRulesTest, AssignVariableCopiesByTheDestinationsKind) {
  ScriptContext* vm = m_.root();
  Class* colour = m_.AddClass("Colour");
  colour->typeFlags |= TYPE_ENUM;
  Variable* enum_source = m_.module()->NewVariable(colour, 0, 1, true, "e");
  Variable* int_target = m_.module()->NewVariable(vm->intType, 0, 1, true, "i");
  Variable* pointer_source = m_.module()->NewVariable(vm->pointerType, 0, 1, true, "p");
  Variable* word_target = m_.module()->NewVariable(vm->intType, 0, 1, true, "w");
  Variable* typename_target = m_.module()->NewVariable(vm->pointerType, 0, 1, true, "t");
  // Replaces the kind in the top four bits and keeps the type index, which makes a typename cell
  // without a type of its own.
  typename_target->typeWord = (KIND_TYPENAME << 28) | TypeWordIndex(typename_target->typeWord);

  // The two halves carry different patterns and the target starts with all bits set, so the result
  // shows exactly which bytes were written.
  enum_source->value.bits = 0xAAAAAAAA00000003ull;
  int_target->value.bits = 0xFFFFFFFFFFFFFFFFull;
  // The arguments are the source's declaration and cell, then the destination's. A Variable holds
  // its value in itself, so each one is passed twice.
  vm->AssignVariable(enum_source, enum_source, int_target, int_target);
  EXPECT_EQ(int_target->value.bits, 0xFFFFFFFF00000003ull);  // an enumeration copies 4 bytes

  pointer_source->value.bits = 0x1122334455667788ull;
  word_target->value.bits = 0;
  vm->AssignVariable(pointer_source, pointer_source, word_target, word_target);
  // The destination is an int, so the low 4 bytes of the 8-byte source arrive and the upper half
  // keeps its zeros. The typename destination below takes all 8 bytes.
  EXPECT_EQ(word_target->value.bits, 0x55667788ull);
  vm->AssignVariable(pointer_source, pointer_source, typename_target, typename_target);
  EXPECT_EQ(typename_target->value.bits, 0x1122334455667788ull);

  // A vector is copied into the destination's elements; other arrays share the elements.
  Variable* vector_source = m_.module()->NewVariable(vm->vectorType, 0, 0, true, "vs");
  Variable* vector_target = m_.module()->NewVariable(vm->vectorType, 0, 0, true, "vt");
  CellFloats(vector_source)[1] = 2.0f;
  vm->AssignVariable(vector_source, vector_source, vector_target, vector_target);
  EXPECT_NE(CellFloats(vector_target), CellFloats(vector_source));
  EXPECT_EQ(CellFloats(vector_target)[1], 2.0f);
  Variable* ints_source = m_.module()->NewVariable(vm->intType, VAR_STATIC_ARRAY, 4, true, "a");
  Variable* ints_target = m_.module()->NewVariable(vm->intType, VAR_STATIC_ARRAY, 4, true, "b");
  vm->AssignVariable(ints_source, ints_source, ints_target, ints_target);
  // Both variables now refer to one block of elements, so a write through either is seen through
  // the other.
  EXPECT_EQ(ints_target->value.pointer, ints_source->value.pointer);
}

TEST_F(ValueRulesTest, ResetClearAndFillTouchOnlyTheValue) {
  ScriptContext* vm = m_.root();
  Variable* qword = m_.module()->NewVariable(vm->pointerType, 0, 1, true, "q");
  qword->typeWord = (KIND_QWORD << 28) | TypeWordIndex(qword->typeWord);
  Variable* number = m_.module()->NewVariable(vm->intType, 0, 1, true, "n");
  Variable* text = m_.module()->NewVariable(vm->stringType, 0, 1, true, "s");
  Variable* texts = m_.module()->NewVariable(vm->stringType, VAR_STATIC_ARRAY, 2, true, "ss");
  // A static array declared with no elements and created without storage, used at the end to see
  // what InitStorage does to a cell with stale contents.
  Variable* handle = m_.module()->NewVariable(vm->intType, VAR_STATIC_ARRAY, 0, false, "h");

  qword->value.bits = ~0ull;
  qword->ResetValue(qword);
  EXPECT_EQ(qword->value.bits, 0u);  // 8-byte values are cleared whole
  number->value.bits = ~0ull;
  number->ResetValue(number);
  EXPECT_EQ(number->value.bits, 0xFFFFFFFF00000000ull);  // a 4-byte cell stops at its end

  // Reset keeps a VM block for the next text; clear gives it back.
  text->value.text = Block("owned");
  char* const block = text->value.text;
  text->ResetValue(text);
  // Reset puts a terminator at the front of the block and keeps the pointer, so the next short
  // text needs no allocation.
  EXPECT_EQ(text->value.text, block);
  EXPECT_EQ(block[0], '\0');
  text->ClearValue(text);
  EXPECT_EQ(text->value.text, vm->emptyString);
  const char* constant = vm->InternString("kept");
  text->value.text = const_cast<char*>(constant);
  text->ClearValue(text);
  // A pooled constant is not a block the cell owns, so clearing leaves the pointer as it was.
  EXPECT_EQ(text->value.text, constant);

  // The block sits in the second element, so clearing has to walk the whole array and not stop at
  // the first.
  static_cast<char**>(texts->value.pointer)[1] = Block("second");
  texts->ClearValue(texts);
  EXPECT_EQ(static_cast<char**>(texts->value.pointer)[1], vm->emptyString);
  texts->InitStorage(texts);
  EXPECT_EQ(static_cast<char**>(texts->value.pointer)[0], vm->emptyString);
  // This value is no real address, so InitStorage has to overwrite it without following or freeing
  // it.
  handle->value.bits = 0x1234;
  handle->InitStorage(handle);
  EXPECT_EQ(handle->value.pointer, nullptr);
}

// Plain instances have no reference count, so a strong member of a plain class is the sole owner
// and deletes its object when the holder goes.
TEST_F(ValueRulesTest, ReleasingAnOwningPlainMemberDeletesItsObject) {
  Class* part = m_.AddClass("Part");
  Class* whole = m_.AddClass("Whole");
  const Variable* owned = m_.AddMember(whole, "owned", part, VAR_STRONG);
  const Variable* parts = m_.AddMember(whole, "parts", part, VAR_STRONG, 2);
  Instance* instance = whole->NewInstance(false);
  // Written directly into the cell, because AssignStrongRef leaves a cell empty when it is given a
  // plain instance.
  CellPointer(Cell(instance, owned)) = part->NewInstance(false);
  // The cell of an array member points to its elements. The first one stays null, so releasing
  // must also get past an empty element.
  static_cast<void**>(CellPointer(Cell(instance, parts)))[1] = part->NewInstance(false);
  // The holder and its two parts are alive.
  EXPECT_EQ(m_.root()->liveInstances, 3);
  instance->DeleteObject();
  EXPECT_EQ(m_.root()->liveInstances, 0);
}

TEST_F(ValueRulesTest, ResultsAreEmptiedByTheirKind) {
  ScriptContext* vm = m_.root();
  ManagedClass* node = m_.AddManagedClass("Node");
  RefPtr<ManagedInstance> object(NewManaged(node));

  Funct* pointer_result = m_.AddFunction("P", FUNC_NATIVE);
  m_.SetResult(pointer_result, vm->pointerType)->value.bits = ~0ull;
  pointer_result->ClearResult();
  EXPECT_EQ(pointer_result->result->value.bits, 0u);

  Funct* float_result = m_.AddFunction("F", FUNC_NATIVE);
  m_.SetResult(float_result, vm->floatType)->value.f = 2.5f;
  float_result->ClearResult();
  EXPECT_EQ(float_result->result->value.f, 0.0f);

  Funct* object_result = m_.AddFunction("O", FUNC_NATIVE);
  Variable* strong = m_.SetResult(object_result, node);
  // The flag has to be set before the result is cleared, since it tells ClearResult to give up a
  // count on the object and not on a tracker.
  strong->flags |= VAR_STRONG;
  AssignStrongRef(strong, object.Get());
  object_result->ClearResult();
  EXPECT_EQ(strong->value.pointer, nullptr);
  EXPECT_EQ(object->RefCount(), 1);

  // A weak result lets the tracker go; a built-in variable holds a plain pointer.
  Funct* weak_result = m_.AddFunction("W", FUNC_NATIVE);
  Variable* weak = m_.SetResult(weak_result, node);
  AssignWeakRef(weak, object.Get());
  ClearObjectResult(weak);
  EXPECT_EQ(weak->value.pointer, nullptr);
  // The count left over is the object's own hold on its tracker.
  EXPECT_EQ(object->GetTracker()->RefCount(), 1);
  // It shares its name with the built-in variable, and that marks its value as a bare pointer.
  // Treating the pointer as a tracker would lower a count that the cell never took, so the
  // object's count must still be 1 afterwards.
  Variable* builtin = m_.module()->NewVariable(node, 0, 1, true, vm->thisVariable->name);
  builtin->value.pointer = object.Get();
  ClearObjectResult(builtin);
  EXPECT_EQ(builtin->value.pointer, nullptr);
  EXPECT_EQ(object->RefCount(), 1);
}

TEST_F(ValueRulesTest, AttributesAreFoundByClassThroughWeakValues) {
  ScriptContext* module = m_.module();
  ManagedClass* base = m_.AddManagedClass("SortAttribute");
  ManagedClass* derived = m_.AddManagedClass("KeyAttribute", base);
  Class* other = m_.AddClass("Other");
  // The decoy would match the searched class, but it can be reached only through variables the
  // search must pass over. They come first in the list, so looking into either would return the
  // wrong object.
  RefPtr<ManagedInstance> decoy(NewManaged(derived));
  RefPtr<ManagedInstance> key(NewManaged(derived));
  Instance* other_instance = other->NewInstance(false);

  // Only a class value that is no static array is looked at.
  Variable* number = module->NewVariable(m_.root()->intType, 0, 1, true, "n");
  number->value.pointer = decoy.Get();
  Variable* array = module->NewVariable(derived, VAR_STATIC_ARRAY | VAR_UNTRACKED, 1, true, "a");
  static_cast<void**>(array->value.pointer)[0] = decoy.Get();
  Variable* plain = module->NewVariable(other, 0, 1, true, "o");
  plain->value.pointer = other_instance;
  Variable* weak = module->NewVariable(derived, 0, 1, true, "w");
  AssignWeakRef(weak, key.Get());
  AttributeList attributes{};
  for (Variable* v : {number, array, plain, weak}) attributes.Push(v);

  // The attribute is of the derived class, so a search for the base matches through inheritance.
  // The result is the object itself, not the tracker in the weak cell.
  EXPECT_EQ(attributes.FindByClass(base), key.Get());
  EXPECT_EQ(attributes.FindByClass(other), other_instance);
  EXPECT_EQ(attributes.FindByClassName("SortAttribute"), key.Get());
  EXPECT_EQ(attributes.FindByClassName("Missing"), nullptr);

  AssignWeakRef(weak, nullptr);
  attributes.Free();
  other_instance->DeleteObject();
}

TEST_F(ValueRulesTest, MemoryUsageCountsWhatTheInstanceAloneHolds) {
  ScriptContext* vm = m_.root();
  ManagedClass* leaf = m_.AddManagedClass("Leaf");
  ManagedClass* tree = m_.AddManagedClass("Tree");
  const Variable* text = m_.AddMember(tree, "text", vm->stringType);
  const Variable* child = m_.AddMember(tree, "child", leaf, VAR_STRONG);
  const Variable* children = m_.AddMember(tree, "children", leaf, VAR_STRONG, 2);
  const Variable* loop = m_.AddMember(tree, "loop", tree, VAR_STRONG);
  // An instance's own size is its native part plus its script members, and the expected sums below
  // are built from these two figures.
  const uint32_t leaf_size = leaf->nativeSize + static_cast<uint32_t>(leaf->scriptSize);
  const uint32_t tree_size = tree->nativeSize + static_cast<uint32_t>(tree->scriptSize);

  RefPtr<ManagedInstance> root(NewManaged(tree));
  RefPtr<ManagedInstance> shared(NewManaged(leaf));
  EXPECT_EQ(root->GetMemoryUsage(), tree_size + 1);  // the empty text counts one byte

  // "four" counts 5 bytes with its terminator, in place of the single byte of the empty text.
  m_.root()->AssignStringValue("four", Cell(root.Get(), text), true);
  AssignStrongRef(Cell(root.Get(), child), shared.Get());  // counted although shared
  auto* elements = static_cast<char*>(CellPointer(Cell(root.Get(), children)));
  AssignStrongRef(elements, shared.Get());  // shared: not counted
  // Elements are 8-byte pointers, so this is the second one. Its leaf has no other holder and is
  // counted, which makes two leaves in the sum: this one and the one in the single member.
  AssignStrongRef(elements + 8, NewManaged(leaf));
  EXPECT_EQ(root->GetMemoryUsage(), tree_size + 5 + leaf_size + leaf_size);

  // A cycle of strong references is summed once.
  AssignStrongRef(Cell(root.Get(), loop), root.Get());
  EXPECT_EQ(root->GetMemoryUsage(), tree_size + 5 + leaf_size + leaf_size);
  // Breaks the cycle. Otherwise the tree would keep a count on itself and outlive its RefPtr.
  AssignStrongRef(Cell(root.Get(), loop), nullptr);
}

// A resource object of a class of its own.
class TestResource : public BaseResourceObject {
  TSR_TYPED_ITEM(TestResource, BaseResourceObject);
};

// A null pointer passes, and so does a live object checked against its own class or a base. An
// unrelated class fails without a log entry, while an object whose count is zero fails with one.
TEST(ResourceObjectCheckTest, ReleasedObjectsAreReportedAndFail) {
  const uint32_t first_line = GetLogHistory().GetEntryCount();
  auto* released = new TestResource;  // never referenced: its count is zero
  RefPtr<TestResource> live(new TestResource);

  EXPECT_TRUE(CheckResourceObjectAlive(nullptr, TestResource::kClassHash));
  EXPECT_TRUE(CheckResourceObjectAlive(live.Get(), TestResource::kClassHash));
  EXPECT_TRUE(CheckResourceObjectAlive(live.Get(), BaseResourceObject::kClassHash));
  EXPECT_FALSE(CheckResourceObjectAlive(live.Get(), BaseContainer::kClassHash));
  EXPECT_EQ(GetLogHistory().GetEntryCount(), first_line);

  EXPECT_FALSE(CheckResourceObjectAlive(released, TestResource::kClassHash));
  LogHistoryEntry entry;
  // Nothing was logged up to here, so the entry at the starting count is the one from the released
  // object.
  ASSERT_TRUE(GetLogHistory().GetEntry(first_line, &entry));
  char expected[64];
  // The message names BaseResourceObject although the check was made with the hash of
  // TestResource.
  std::snprintf(expected, sizeof(expected), "Usage of released BaseResourceObject 0x%016llX in:",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(released)));
  EXPECT_NE(std::string(entry.text.c_str()).find(expected), std::string::npos)
      << entry.text.c_str();
  EXPECT_EQ(entry.level, uint32_t{ERROR});
  EXPECT_EQ(entry.category, int32_t{SCRIPT});
  // No reference ever held this object, so nothing else deletes it.
  delete released;
}

using test::CountingVm;

TEST(ManagedAllocTest, BlocksGoBackWhereTheyCameFrom) {
  // No main VM is set at this point, so the block comes from the heap. The test relies on
  // MainScriptVM being empty when it starts.
  void* from_heap = ManagedAlloc(40);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(from_heap) % 16, 0u);

  MainScriptVM = ScriptContext::InitRoot(new CountingVm);
  auto& vm = *static_cast<CountingVm*>(MainScriptVM.Get());
  // Setting up a root context may allocate as well, so the checks compare against these starting
  // figures and not against zero.
  const int allocations = vm.allocations;
  const int frees = vm.frees;
  void* from_vm = ManagedAlloc(40);
  // Fills all 40 bytes, so ManagedFree must find out where the block came from without relying on
  // anything inside the caller's part.
  std::memset(from_vm, 0xAB, 40);
  EXPECT_EQ(vm.allocations, allocations + 1);
  ManagedFree(from_heap);  // made before the VM: not the VM's to free
  EXPECT_EQ(vm.frees, frees);
  ManagedFree(from_vm);
  EXPECT_EQ(vm.frees, frees + 1);
  ManagedFree(nullptr);

  // A block of a VM that another one replaced is not the new VM's to free.
  void* from_old_vm = ManagedAlloc(40);
  // This replaces the first VM, so the reference vm must not be used from here on and the checks
  // read next_vm instead.
  MainScriptVM = ScriptContext::InitRoot(new CountingVm);
  auto& next_vm = *static_cast<CountingVm*>(MainScriptVM.Get());
  const int next_frees = next_vm.frees;
  ManagedFree(from_old_vm);
  EXPECT_EQ(next_vm.frees, next_frees);
  // Leaves no main VM behind, so tests that run later in the same process start without one.
  MainScriptVM.Release();
}

}  // namespace
}  // namespace tsr
