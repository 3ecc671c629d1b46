/*
 * Implements the script calls that create, read and change diagnostic texts. A creator goes from
 * script arguments to a C++ create function, then to MakeListedText, which allocates, fills and
 * lists the text, and last to HandOut, which passes it to the script result. Getters and setters
 * cast their object to the kind they need; on a mismatch getters answer a default and setters do
 * nothing. Creation needs a linked class and a list, either the world's own or the default one.
 */
#include "scriptapi/debug_text/debug_text_natives.h"

#include <cmath>

#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/debug_text/debug_text.h"
#include "scriptapi/debug_text/debug_text_classes.h"
#include "scriptapi/debug_text/debug_text_list.h"
#include "scriptapi/engine/base_world.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// Scripts carry colours as signed ints, and the cast keeps the bits: -1 becomes 0xFFFFFFFF.
uint32_t ColorArg(const ScriptArgs* args, uint32_t index) {
  return static_cast<uint32_t>(GetIntArg(args, index));
}

// Argument 0 of the text natives: null for a null reference or an object that is no text.
template <class Text>
Text* TextObjectArg(const ScriptArgs* args) {
  // The cast also tells the two kinds apart: a world text given to a screen native comes back as
  // null.
  return dynamic_cast<Text*>(GetInstanceArg(args, 0));
}

// The list a creator's world argument stands for: null (the default list) for no world.
DebugTextList* WorldListArg(const ScriptArgs* args) {
  BaseWorld* world = AsBaseWorld(GetInstanceArg(args, 0));
  // A world whose debugTexts is null ends at the default list too, because MakeListedText treats
  // both cases alike.
  return world != nullptr ? world->debugTexts : nullptr;
}

// One NaN or infinity among the twelve components is enough to refuse the matrix.
bool IsFiniteTransform(const Matrix34& m) {
  const Vector3* rows[] = {&m.axes.right, &m.axes.up, &m.axes.forward, &m.position};
  for (const Vector3* row : rows) {
    if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z)) return false;
  }
  return true;
}

// Steps shared by both kinds: the list, the object in the class's memory with one count, its
// values, then its place in the list. The values come before the place: the world kind picks its
// list by `flags`, so inserting first would later look for it in the other list.
template <class Text, class Place>
Text* MakeListedText(Class* type, DebugTextList* list, const char* text, uint32_t flags, float size,
                     uint32_t text_color, uint32_t background_color, int32_t priority,
                     Place place) {
  // Refused before anything is allocated, so there is nothing to undo.
  if ((flags & kDebugTextOnce) != 0) return nullptr;
  // The order is the given list, then the default one; with neither, as before the renderer has
  // set a default, the creator returns null.
  if (list == nullptr) list = DefaultDebugTextList;
  if (list == nullptr || type == nullptr) return nullptr;
  const DebugTextInit init{list, text, size, background_color, priority};
  // The record is a local and valid only during this call, so the constructor has to take what it
  // needs from it. The const_cast only fits the parameter type; InitOf reads the record as const
  // again.
  auto* made = static_cast<Text*>(type->AllocateInstance(const_cast<DebugTextInit*>(&init), 0));
  // This count belongs to the caller of the create functions: HandOut gives it back, and other
  // code has to drop it when done with the text.
  AddReference(made);
  // Position or transform, text colour and flags are not part of the record, so they are filled in
  // here, after construction.
  place(*made);
  made->fontSize = size;
  made->textColor = text_color;
  made->flags = flags;
  made->InsertIntoList(list);
  return made;
}

// Hands a creator's object to the result: the count goes back to what it was before creation
// and the result's strong or weak rule holds it. Held by nobody, the text would stay listed for
// good with no reference left to take it out: it goes at once.
void HandOut(Funct* funct, DebugText* made) {
  if (made != nullptr) DropReference(made);
  HandOutNewObject(funct->result, made);
}

// The result writer takes a pointer to the first of three floats, which are x, y and z in a row.
void WriteVector(Funct* funct, const Vector3& v) {
  SetVectorResult(funct->result, &v.x);
}

}  // namespace

DebugTextScreenSpace* CreateDebugTextScreenSpace(DebugTextList* list, const char* text,
                                                 uint32_t flags, Vector2 position, float size,
                                                 uint32_t text_color, uint32_t background_color,
                                                 int32_t priority) {
  return MakeListedText<DebugTextScreenSpace>(
      LinkedDebugTextScreenSpaceClass(), list, text, flags, size, text_color, background_color,
      priority, [position](DebugTextScreenSpace& made) { made.position = position; });
}

DebugTextWorldSpace* CreateDebugTextWorldSpace(DebugTextList* list, const char* text,
                                               uint32_t flags, const Matrix34& transform,
                                               float size, uint32_t text_color,
                                               uint32_t background_color, int32_t priority) {
  // Checked here as well as in MakeListedText, so that a ONCE text is turned away before its
  // transform can cause an error in the log.
  if ((flags & kDebugTextOnce) != 0) return nullptr;
  // Tested before allocation: a text with a bad matrix never reaches a sorted list.
  if (!IsFiniteTransform(transform)) {
    LogPrintf(ERROR, GUI, "Invalid DebugTextWorldSpace transform");
    return nullptr;
  }
  // The matrix can be captured by reference because the lambda runs before this call returns.
  return MakeListedText<DebugTextWorldSpace>(
      LinkedDebugTextWorldSpaceClass(), list, text, flags, size, text_color, background_color,
      priority, [&transform](DebugTextWorldSpace& made) { made.transform = transform; });
}

namespace DebugTextNatives {

void GetText(ScriptArgs* args, Funct* funct) {
  const DebugText* text = TextObjectArg<DebugText>(args);
  Variable* result = funct->result;
  // The int and float getters hand the result straight to a writer; here the result is first asked
  // whether it can take a string.
  if (CanReceiveScalar(result, KIND_STRING)) {
    SetStringValue(text != nullptr ? text->text.data() : nullptr, result, result, false);
  }
}

void GetFontSize(ScriptArgs* args, Funct* funct) {
  const DebugText* text = TextObjectArg<DebugText>(args);
  SetFloatResult(funct->result, text != nullptr ? text->fontSize : 0.0f);
}

void GetTextColor(ScriptArgs* args, Funct* funct) {
  const DebugText* text = TextObjectArg<DebugText>(args);
  // The cast back keeps the bits, so an opaque 0xFF000000 reaches the script as -16777216.
  SetIntResult(funct->result, text != nullptr ? static_cast<int32_t>(text->textColor) : 0);
}

void GetBackgroundColor(ScriptArgs* args, Funct* funct) {
  const DebugText* text = TextObjectArg<DebugText>(args);
  SetIntResult(funct->result, text != nullptr ? static_cast<int32_t>(text->backgroundColor) : 0);
}

void GetPriority(ScriptArgs* args, Funct* funct) {
  const DebugText* text = TextObjectArg<DebugText>(args);
  SetIntResult(funct->result, text != nullptr ? text->priority : 0);
}

void SetText(ScriptArgs* args, Funct* /*funct*/) {
  if (DebugText* text = TextObjectArg<DebugText>(args)) text->text = GetTextArg(args, 1);
}

void SetTextColor(ScriptArgs* args, Funct* /*funct*/) {
  if (DebugText* text = TextObjectArg<DebugText>(args)) text->textColor = ColorArg(args, 1);
}

void SetFontSize(ScriptArgs* args, Funct* /*funct*/) {
  if (DebugText* text = TextObjectArg<DebugText>(args)) text->fontSize = GetFloatArg(args, 1);
}

void SetBackgroundColor(ScriptArgs* args, Funct* /*funct*/) {
  // Uses the text's own setter rather than the field, because a new background colour can move the
  // text within its sorted list. The text colour above is a plain store.
  if (DebugText* text = TextObjectArg<DebugText>(args)) text->SetBackgroundColor(ColorArg(args, 1));
}

void SetPriority(ScriptArgs* args, Funct* /*funct*/) {
  // As with the background colour, the setter moves a listed text to its new place; an equal value
  // changes nothing.
  if (DebugText* text = TextObjectArg<DebugText>(args)) text->SetPriority(GetIntArg(args, 1));
}

}  // namespace DebugTextNatives

namespace DebugTextScreenSpaceNatives {

void SetPosition(ScriptArgs* args, Funct* /*funct*/) {
  if (auto* text = TextObjectArg<DebugTextScreenSpace>(args)) {
    text->position = {GetFloatArg(args, 1), GetFloatArg(args, 2)};
  }
}

void GetPosition(ScriptArgs* args, Funct* funct) {
  const auto* text = TextObjectArg<DebugTextScreenSpace>(args);
  const Vector2 p = text != nullptr ? text->position : Vector2{0.0f, 0.0f};
  // Script vectors have three components, so a screen position travels with z as 0.
  WriteVector(funct, Vector3{p.x, p.y, 0.0f});
}

void Create(ScriptArgs* args, Funct* funct) {
  // The position takes arguments 3 and 4, between the flags and the font size; the values after it
  // follow in order up to the priority in 8.
  const Vector2 position{GetFloatArg(args, 3), GetFloatArg(args, 4)};
  HandOut(funct, CreateDebugTextScreenSpace(WorldListArg(args), GetTextArg(args, 1),
                                            static_cast<uint32_t>(GetIntArg(args, 2)), position,
                                            GetFloatArg(args, 5), ColorArg(args, 6),
                                            ColorArg(args, 7), GetIntArg(args, 8)));
}

}  // namespace DebugTextScreenSpaceNatives

namespace DebugTextWorldSpaceNatives {

void GetPosition(ScriptArgs* args, Funct* funct) {
  const auto* text = TextObjectArg<DebugTextWorldSpace>(args);
  WriteVector(funct, text != nullptr ? text->transform.position : Vector3{0.0f, 0.0f, 0.0f});
}

void SetPosition(ScriptArgs* args, Funct* /*funct*/) {
  if (auto* text = TextObjectArg<DebugTextWorldSpace>(args)) {
    // Replaces the position only; the axes keep the rotation and scale they had.
    text->transform.position = {GetFloatArg(args, 1), GetFloatArg(args, 2), GetFloatArg(args, 3)};
  }
}

void SetTransform(ScriptArgs* args, Funct* /*funct*/) {
  if (auto* text = TextObjectArg<DebugTextWorldSpace>(args)) {
    text->transform = *GetMatrix34Arg(args->values[1]);
  }
}

void GetTransform(Instance* self, ScriptArgs* args, Funct* /*funct*/) {
  const auto* text = dynamic_cast<DebugTextWorldSpace*>(self);
  // With no text or no matrix to write into, the script's variable stays as it was.
  if (text == nullptr || IsNullArg(args->values[0])) return;
  *GetMatrix34Arg(args->values[0]) = text->transform;
}

void Create(ScriptArgs* args, Funct* funct) {
  Matrix34 transform;
  // Three coordinates instead of two move the later arguments up by one compared with the screen
  // creator, so the priority is argument 9. A NaN coordinate passes into the matrix here and is
  // refused by the create function.
  transform.FromPosition(Vector3{GetFloatArg(args, 3), GetFloatArg(args, 4), GetFloatArg(args, 5)});
  HandOut(funct, CreateDebugTextWorldSpace(WorldListArg(args), GetTextArg(args, 1),
                                           static_cast<uint32_t>(GetIntArg(args, 2)), transform,
                                           GetFloatArg(args, 6), ColorArg(args, 7),
                                           ColorArg(args, 8), GetIntArg(args, 9)));
}

void CreateInWorld(ScriptArgs* args, Funct* funct) {
  // Adds the flag whatever the script passed, so ListIn picks the in-world list: flags of 1 become
  // 9. Other bits survive, so ONCE still makes the creator return null.
  const auto flags = static_cast<uint32_t>(GetIntArg(args, 2)) | kDebugTextInWorld;
  HandOut(funct,
          CreateDebugTextWorldSpace(WorldListArg(args), GetTextArg(args, 1), flags,
                                    *GetMatrix34Arg(args->values[3]), GetFloatArg(args, 4),
                                    ColorArg(args, 5), ColorArg(args, 6), GetIntArg(args, 7)));
}

}  // namespace DebugTextWorldSpaceNatives

}  // namespace tsr
