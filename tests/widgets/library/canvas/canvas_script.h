/*
 * Builds the script-side objects that a canvas reads, without compiling any script. The
 * constructor declares the command classes and their array types in a script module; the builder
 * methods then create instances and fill members found by name. Vertex and index data go into
 * script arrays held by strong members, and commands go into arrays that hold a reference to each
 * entry. Returned objects are counted, and a canvas test must keep the outer command array alive
 * while it draws.
 */
#pragma once
// Draw-command classes as a script declares them, and commands and arrays of them made in
// native code, for the canvas tests, fuzz target and benchmark.
//
//   test::CanvasScript script;
//   RefPtr<ManagedInstance> line = script.Line({0, 0, 10, 10}, 0xFFFFFFFF, 2.0f);
//   RefPtr<ManagedInstance> commands = script.Commands({line});

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/natives/result_writers.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"

namespace tsr::test {

// Declares the classes once and makes any number of commands from them. The builders do not
// validate what they are given, so tests can make malformed commands such as a line with an odd
// number of floats.
class CanvasScript {
 public:
  CanvasScript() : arrays_(m.module()) {
    ScriptContext* root = m.root();
    // The base class comes first because it is both the parent of the concrete commands and the
    // element type of the command array.
    command_ = m.AddManagedClass("DrawCommand");
    // The array classes must exist before the members below that are declared with them.
    floats_ = arrays_.ArrayClass(root->floatType, "array<float>");
    ints_ = arrays_.ArrayClass(root->intType, "array<int>");
    commands_ = arrays_.ArrayClass(command_, "array<DrawCommand@>");
    texture_ = m.AddManagedClass("SharedItemRef");
    line_ = m.AddManagedClass("LineDrawCommand", command_);
    for (const char* name : {"m_iColor", "m_iOutlineColor"})
      m.AddMember(line_, name, root->intType);
    m.AddMember(line_, "m_Vertices", floats_, VAR_STRONG);
    for (const char* name : {"m_fWidth", "m_fOutlineWidth"}) {
      m.AddMember(line_, name, root->floatType);
    }
    m.AddMember(line_, "m_pTexture", texture_, VAR_STRONG);
    m.AddMember(line_, "m_UVScale", root->vectorType);
    m.AddMember(line_, "m_bShouldEnclose", root->boolType);
    polygon_ = m.AddManagedClass("PolygonDrawCommand", command_);
    m.AddMember(polygon_, "m_iColor", root->intType);
    m.AddMember(polygon_, "m_Vertices", floats_, VAR_STRONG);
    m.AddMember(polygon_, "m_fUVScale", root->floatType);
    m.AddMember(polygon_, "m_pTexture", texture_, VAR_STRONG);
    mesh_ = m.AddManagedClass("TriMeshDrawCommand", command_);
    m.AddMember(mesh_, "m_iColor", root->intType);
    m.AddMember(mesh_, "m_Vertices", floats_, VAR_STRONG);
    m.AddMember(mesh_, "m_Indices", ints_, VAR_STRONG);
    m.AddMember(mesh_, "m_fUVScale", root->floatType);
    m.AddMember(mesh_, "m_pTexture", texture_, VAR_STRONG);
    // The list holds the base command type, so a composite can contain other composites, and
    // through them even itself.
    composite_ = m.AddManagedClass("CompositeDrawCommand", command_);
    m.AddMember(composite_, "m_Commands", commands_, VAR_STRONG);
    text_ = m.AddManagedClass("TextDrawCommand", command_);
    for (const char* name : {"m_iColor", "m_iFontPropertiesId"}) {
      m.AddMember(text_, name, root->intType);
    }
    for (const char* name : {"m_Position", "m_Pivot"}) m.AddMember(text_, name, root->vectorType);
    m.AddMember(text_, "m_sText", root->stringType);
    for (const char* name : {"m_fSize", "m_fRotation"}) m.AddMember(text_, name, root->floatType);
    // An image class with its colour alone: its commands are skipped.
    partial_ = m.AddManagedClass("ImageDrawCommand", command_);
    m.AddMember(partial_, "m_iColor", root->intType);
  }

  // Vertices are flat x, y pairs: {0, 0, 10, 10} is a line between two points. Members not set
  // here keep what the new instance starts with.
  RefPtr<ManagedInstance> Line(std::vector<float> vertices, uint32_t colour, float width) {
    RefPtr<ManagedInstance> line = New(line_);
    // Script ints are signed, so the colour keeps its bits but not its value: 0xFFFFFFFF is stored
    // as -1.
    SetInt(line.Get(), "m_iColor", static_cast<int32_t>(colour));
    SetFloat(line.Get(), "m_fWidth", width);
    // The temporary reference to the array ends with this statement; from then on the strong
    // member keeps the array alive.
    SetObject(line.Get(), "m_Vertices", Floats(vertices).Get());
    return line;
  }
  RefPtr<ManagedInstance> Text(const char* text, float x, float y, float size, uint32_t colour) {
    RefPtr<ManagedInstance> command = New(text_);
    SetInt(command.Get(), "m_iColor", static_cast<int32_t>(colour));
    SetFloat(command.Get(), "m_fSize", size);
    // The vector member is written in place, x and y only; its third component stays as created.
    float* position = CellFloats(Cell(command.Get(), "m_Position"));
    position[0] = x;
    position[1] = y;
    const Variable* variable = command->GetClass()->FindVariable("m_sText");
    // The string goes through the script's own string assignment, not a raw store into its cell.
    SetStringValue(text, variable, Cell(command.Get(), "m_sText"), true);
    return command;
  }
  RefPtr<ManagedInstance> Polygon(std::vector<float> vertices, uint32_t colour) {
    RefPtr<ManagedInstance> polygon = New(polygon_);
    SetInt(polygon.Get(), "m_iColor", static_cast<int32_t>(colour));
    SetObject(polygon.Get(), "m_Vertices", Floats(vertices).Get());
    return polygon;
  }
  // Three indices form a triangle, each naming an x, y pair in the vertices. Neither the number of
  // indices nor their range is checked here.
  RefPtr<ManagedInstance> Mesh(std::vector<float> vertices, std::vector<int32_t> indices,
                               uint32_t colour) {
    RefPtr<ManagedInstance> mesh = New(mesh_);
    SetInt(mesh.Get(), "m_iColor", static_cast<int32_t>(colour));
    SetObject(mesh.Get(), "m_Vertices", Floats(vertices).Get());
    RefPtr<ManagedInstance> list = New(ints_);
    for (int32_t index : indices) {
      // The position ~0u lies past any real index and appends, so the list keeps the order of the
      // argument.
      PlainElementArray<ScriptInt>::InsertAt(Array(list.Get())->Elements<ScriptInt>(), ~0u, &index);
    }
    SetObject(mesh.Get(), "m_Indices", list.Get());
    return mesh;
  }
  // The composite's array takes its own reference to each command, so the caller may drop its
  // references once this returns.
  RefPtr<ManagedInstance> Composite(std::initializer_list<ManagedInstance*> commands) {
    RefPtr<ManagedInstance> composite = New(composite_);
    SetObject(composite.Get(), "m_Commands", Commands(commands).Get());
    return composite;
  }
  RefPtr<ManagedInstance> Partial() { return New(partial_); }
  // A command of a class the canvas does not know.
  RefPtr<ManagedInstance> Unknown() { return New(command_); }
  // What an object member holds.
  static Instance* ObjectOf(Instance* object, const char* member) {
    // The pointer is borrowed: no reference is added, so it is good only while the member still
    // holds the object.
    return static_cast<Instance*>(CellPointer(Cell(object, member)));
  }

  // An array of commands (null entries allowed), each held by the array.
  RefPtr<ManagedInstance> Commands(std::initializer_list<ManagedInstance*> commands) {
    RefPtr<ManagedInstance> list = New(commands_);
    for (ManagedInstance* command : commands) Append(list.Get(), command);
    return list;
  }
  // Adds one entry at the end of a command array. It is public so that a test can extend a list
  // already inside a composite, for example to close a cycle.
  static void Append(ManagedInstance* list, ManagedInstance* command) {
    StrongInstancePointer cell = command;
    // The cell is a plain pointer that the array takes over, so the array's reference must be
    // added by hand; without it the command could be destroyed while still listed. A null entry
    // has nothing to count.
    if (command != nullptr) AddReference(command);
    StrongRefArray::InsertAt(Array(list)->Elements<StrongInstancePointer>(), ~0u, &cell);
  }
  // The cast is unchecked, so the instance must be of one of the array classes.
  static ScriptContainerInstance* Array(Instance* list) {
    return static_cast<ScriptContainerInstance*>(list);
  }

  // Declared ahead of arrays_, because members are constructed in declaration order and arrays_ is
  // built from this module.
  ScriptModule m;

 private:
  RefPtr<ManagedInstance> New(Class* type) { return MakeInstanceRef(type->NewInstance(false)); }
  RefPtr<ManagedInstance> Floats(const std::vector<float>& values) {
    RefPtr<ManagedInstance> list = New(floats_);
    for (float value : values) {
      PlainElementArray<ScriptFloat>::InsertAt(Array(list.Get())->Elements<ScriptFloat>(), ~0u,
                                               &value);
    }
    return list;
  }
  // Finds the member's storage by name. The lookup result is used without a null check, so the
  // name must be declared on the object's class, and the caller must treat the cell as the
  // declared type.
  static void* Cell(Instance* object, const char* member) {
    const Variable* variable = object->GetClass()->FindVariable(member);
    return object->GetVariablePtr(static_cast<uint32_t>(variable->memberIndex));
  }
  static void SetInt(Instance* object, const char* member, int32_t value) {
    *static_cast<int32_t*>(Cell(object, member)) = value;
  }
  static void SetFloat(Instance* object, const char* member, float value) {
    *static_cast<float*>(Cell(object, member)) = value;
  }
  // Object members are assigned together with their variable, so the assignment can see how the
  // member was declared, for example as strong; a raw pointer store would bypass that.
  static void SetObject(Instance* object, const char* member, Instance* value) {
    const Variable* variable = object->GetClass()->FindVariable(member);
    AssignObjectValue(Cell(object, member), variable, value);
  }

  ScriptArrayVars arrays_;
  ManagedClass* command_ = nullptr;
  Class* floats_ = nullptr;
  Class* ints_ = nullptr;
  Class* commands_ = nullptr;
  ManagedClass* texture_ = nullptr;
  ManagedClass* line_ = nullptr;
  ManagedClass* polygon_ = nullptr;
  ManagedClass* mesh_ = nullptr;
  ManagedClass* composite_ = nullptr;
  ManagedClass* text_ = nullptr;
  ManagedClass* partial_ = nullptr;
};

}  // namespace tsr::test
