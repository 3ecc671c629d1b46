/*
 * Reads a signal project from its text form into an AudioOutputStateRes, refusing the whole
 * project at the first value it cannot accept. LoadAudioProject fetches the bytes by path and
 * passes them to ParseAudioProject, which registers the built-in signal functions, reads the text
 * into a tree of containers and lets ProjectBuilder walk that tree. The builder fills the project
 * list by list, then checks the result as a whole for binding cycles and for instances that do not
 * build. One error string carries the reason back up, and only a fully accepted project gets its
 * variables registered.
 */
#include "audio/project/audio_project_loader.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/config/audio_descriptors.h"
#include "audio/project/audio_output_state.h"
#include "audio/project/audio_project_classes.h"
#include "audio/project/audio_variable_registry.h"
#include "audio/signals/builtin_signal_functions.h"
#include "audio/signals/iop_instance.h"
#include "audio/signals/item_kinds.h"
#include "audio/signals/signal_registries.h"
#include "formats/containers/container_input_adapter.h"
#include "formats/containers/load_container.h"
#include "reflection/classes/class_registry.h"
#include "reflection/containers/base_container.h"
#include "system/io/file_system.h"
#include "system/io/stream.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"

namespace tsr {
namespace {

using Limits = AudioProjectLimits;
using ObjectList = GenericArray<ObjectRef>;
using IntList = GenericArray<int32_t>;

// Reads with the project classes alone, and keeps the reader's first complaint.
class ProjectReadAdapter final : public ContainerSerializeInputAdapter {
 public:
  ProjectReadAdapter() : ContainerSerializeInputAdapter(nullptr, nullptr, nullptr) {}

  // Looks only in the project registry, so a class registered elsewhere in the engine is not found
  // from a project file.
  BaseClass* FindClass(const char* name) override {
    return GetAudioProjectClasses().FindClass(name);
  }
  // Every error fails the read, also one a class reports (an ancestor refused).
  void Report(uint32_t level, const char* text) override {
    // Lower levels are passed on without failing the read. The first text is kept because later
    // complaints may only follow from it. An error without text still fails the read, and
    // ReadProjectContainer then gives "unreadable" as the reason.
    if (level >= ERROR) {
      SetSuccess(false);
      if (first_error.empty() && text) first_error = text;
    }
    ContainerSerializeInputAdapter::Report(level, text);
  }

  std::string first_error;
};

// A nested project read (an ancestor that names a project) is refused: it could name itself.
thread_local bool t_reading_project = false;

// Holds the flag for one scope, so each return path clears it. The destructor sets false instead
// of restoring an earlier value, so this may be made only while the flag is false. A copy would
// clear the flag when the first of the two dies, hence no copying.
class ReadingProject {
 public:
  ReadingProject() { t_reading_project = true; }
  ~ReadingProject() { t_reading_project = false; }
  ReadingProject(const ReadingProject&) = delete;
  ReadingProject& operator=(const ReadingProject&) = delete;
};

// Pops a scope it did not push: declare it right after the matching push. Locals declared below it
// are destroyed first, so they still log inside the scope.
class LogScopePop {
 public:
  ~LogScopePop() { LogScope::Pop(); }
};

// A null container, or one without a class, is of no class. Callers can therefore pass the result
// of a failed cast straight in.
template <class Descriptor>
bool IsOf(const BaseContainer* container) {
  return container && container->GetClass() && container->GetClass()->IsA(Descriptor::kClassHash);
}

// Turns the containers of a project file into the project, checking every value.
class ProjectBuilder {
 public:
  // Both the project and the error string belong to the caller and must outlive the builder. The
  // error may be null, and then the reason is dropped.
  ProjectBuilder(AudioOutputStateRes& project, std::string* error)
      : project_(project), error_(error) {}

  bool Build(const BaseContainer& root);

 private:
  // Returns false so that a check can end with `return Fail(...)`. Each caller stops at once on
  // false, so the reason written first is the one that stays, for example "output 2: bad word in
  // the program".
  bool Fail(const std::string& why) {
    if (error_) *error_ = where_ + why;
    return false;
  }
  // The elements of an object array, each of class `Descriptor`, at most `cap` of them.
  template <class Descriptor>
  bool Elements(const BaseContainer& holder, uint32_t index, uint32_t cap, const char* what,
                std::vector<const BaseContainer*>& out);
  bool Words(const BaseContainer& holder, uint32_t index, const char* what,
             std::vector<uint16_t>& out);
  bool Ids(const BaseContainer& holder, uint32_t index, uint32_t cap, const char* what,
           std::vector<uint32_t>& out);
  bool Name(const char* text, bool required, const char* what, std::string& out);
  bool Finite(float value, const char* what);

  bool Output(const BaseContainer& output);
  bool Binding(const BaseContainer& binding, AudioBinding& out);
  bool Instance(const BaseContainer* instance, AudioInstanceData& out);
  bool Input(const BaseContainer& input, AudioInputSlotData& out);
  bool Op(const BaseContainer& op, AudioOpSlotData& out);
  bool Signal(const BaseContainer& signal);
  bool Variable(const BaseContainer& variable);
  bool Curve(const BaseContainer& curve, PiecewiseCurve& out);
  bool Item(const BaseContainer& item);
  bool Sound(const BaseContainer& sound);
  bool Entry(const BaseContainer& entry, AudioSoundEntryData& out);
  bool CheckInstances();

  AudioOutputStateRes& project_;
  std::string* error_;
  // The prefix of each reason, such as "signal 3: ". Build sets it per top-level record and leaves
  // it empty for checks on the project as a whole; nested bindings, ops or entries do not extend
  // it.
  std::string where_;
};

// The position in the kind table is the kind itself. The match is exact, letter case included, and
// -1 lets the callers refuse an unknown name before they narrow the result to a byte.
int32_t ItemKindByName(const char* name) {
  for (uint32_t kind = 0; kind < iop::kItemKindCount; ++kind) {
    if (std::strcmp(name, iop::GetItemKindName(static_cast<uint8_t>(kind))) == 0) {
      return static_cast<int32_t>(kind);
    }
  }
  return -1;
}

// Collects borrowed pointers into the holder's tree, so the root container must stay alive while
// they are used. One null or wrongly classed element fails the whole list and is named by its
// position, counted from 0.
template <class Descriptor>
bool ProjectBuilder::Elements(const BaseContainer& holder, uint32_t index, uint32_t cap,
                              const char* what, std::vector<const BaseContainer*>& out) {
  const ObjectList* objects = holder.GetArray<VariableType::kObjectArray>(index);
  // No array at this index counts as an empty list, not as an error.
  if (!objects) return true;
  if (objects->Count() > cap) return Fail(std::string("too many ") + what);
  for (uint32_t i = 0; i < objects->Count(); ++i) {
    const auto* element = ItemCast<BaseContainer>((*objects)[i].Get());
    if (!IsOf<Descriptor>(element)) {
      return Fail(std::string(what) + " " + std::to_string(i) + ": not a " +
                  Descriptor::kRegisteredName);
    }
    out.push_back(element);
  }
  return true;
}

// Copies 32-bit integers from the file into 16-bit words, keeping their order.
bool ProjectBuilder::Words(const BaseContainer& holder, uint32_t index, const char* what,
                           std::vector<uint16_t>& out) {
  const IntList* values = holder.GetArray<VariableType::kIntegerArray>(index);
  if (!values) return true;
  if (values->Count() > Limits::kMaxWords) return Fail(std::string("too many words in ") + what);
  for (uint32_t i = 0; i < values->Count(); ++i) {
    const int32_t word = (*values)[i];
    // Must come before the cast, which would wrap without a sign: 65536 would become 0 and -1
    // would become 65535.
    if (word < 0 || word > 0xFFFF) return Fail(std::string("bad word in ") + what);
    out.push_back(static_cast<uint16_t>(word));
  }
  return true;
}

// Ids use all 32 bits but are stored in a signed array, so there is no range check here: the cast
// brings the bits back, and -1 becomes 4294967295. Only the number of ids is limited.
bool ProjectBuilder::Ids(const BaseContainer& holder, uint32_t index, uint32_t cap,
                         const char* what, std::vector<uint32_t>& out) {
  const IntList* values = holder.GetArray<VariableType::kIntegerArray>(index);
  if (!values) return true;
  if (values->Count() > cap) return Fail(std::string("too many ") + what);
  for (uint32_t i = 0; i < values->Count(); ++i) out.push_back(static_cast<uint32_t>((*values)[i]));
  return true;
}

// The limit counts bytes, not characters. A null text is treated as empty, which fails only when
// the name is required.
bool ProjectBuilder::Name(const char* text, bool required, const char* what, std::string& out) {
  // Looks at one byte more than allowed: a name of exactly the limit passes, while a longer one
  // counts as limit plus one and fails below without being scanned to its end.
  const size_t length = text ? strnlen(text, Limits::kMaxNameBytes + 1) : 0;
  if (length > Limits::kMaxNameBytes) return Fail(std::string(what) + " too long");
  if (required && length == 0) return Fail(std::string(what) + " missing");
  out.assign(text ? text : "", length);
  return true;
}

// Refuses the infinities as well as NaN.
bool ProjectBuilder::Finite(float value, const char* what) {
  return std::isfinite(value) ? true : Fail(std::string(what) + " is not a number");
}

// Works in three stages: collect the five lists, convert their records, then check what spans
// several records. The last stage needs all outputs and instances in place, so it cannot move up.
bool ProjectBuilder::Build(const BaseContainer& root) {
  using C = AudioProjectClass;
  std::vector<const BaseContainer*> outputs, signals, variables, items, sounds;
  // Counts and classes of all five lists are checked before any record is converted. The prefix is
  // still empty here, so the message names the list itself.
  if (!Elements<AudioProjectOutputClass>(root, C::outputs_index, Limits::kMaxOutputs, "outputs",
                                         outputs) ||
      !Elements<AudioProjectSignalClass>(root, C::signals_index, Limits::kMaxSignals, "signals",
                                         signals) ||
      !Elements<AudioProjectVariableClass>(root, C::variables_index, Limits::kMaxVariables,
                                           "variables", variables) ||
      !Elements<AudioProjectItemClass>(root, C::items_index, Limits::kMaxItems, "items", items) ||
      !Elements<AudioProjectSoundClass>(root, C::sounds_index, Limits::kMaxSounds, "sounds",
                                        sounds)) {
    return false;
  }
  // Runs one reader over one list and stops at the first failure. The prefix is set before the
  // reader is called, so the reader's own messages need not say which record they mean.
  const auto each = [&](const std::vector<const BaseContainer*>& list, const char* what,
                        bool (ProjectBuilder::*read)(const BaseContainer&)) {
    for (size_t i = 0; i < list.size(); ++i) {
      where_ = std::string(what) + " " + std::to_string(i) + ": ";
      if (!(this->*read)(*list[i])) return false;
    }
    return true;
  };
  if (!each(outputs, "output", &ProjectBuilder::Output) ||
      !each(signals, "signal", &ProjectBuilder::Signal) ||
      !each(variables, "variable", &ProjectBuilder::Variable) ||
      !each(items, "item", &ProjectBuilder::Item) ||
      !each(sounds, "sound", &ProjectBuilder::Sound)) {
    return false;
  }
  // Without this the checks below would report under the last record read, for example "sound 4:
  // ".
  where_.clear();
  // A request for an output resolves every output its bindings read, so they must not lead
  // back to it.
  uint32_t cyclic = 0;
  // The result is an index into the outputs, while the message gives the output's id, the number
  // an author can find in the file.
  if (project_.FindBindingCycle(&cyclic)) {
    return Fail("output " + std::to_string(project_.outputs[cyclic].id) +
                ": its bindings lead back to it");
  }
  return CheckInstances();
}

// Builds the record and its instance in locals and adds them only when both are complete.
bool ProjectBuilder::Output(const BaseContainer& output) {
  using C = AudioProjectOutputClass;
  AudioOutputRecord record;
  record.id = static_cast<uint32_t>(output.GetInt(C::id_index));
  std::vector<const BaseContainer*> bindings;
  if (!Ids(output, C::input_ids_index, Limits::kMaxSlots, "input ids", record.input_ids) ||
      !Elements<AudioProjectBindingClass>(output, C::bindings_index, Limits::kMaxBindings,
                                          "bindings", bindings)) {
    return false;
  }
  // Each binding is filled in place. The reference from back() must not be kept past the next
  // emplace_back, which may move the elements.
  for (const BaseContainer* binding : bindings) {
    record.bindings.emplace_back();
    if (!Binding(*binding, record.bindings.back())) return false;
  }
  AudioInstanceData instance;
  if (!Instance(output.GetObject(C::instance_index), instance)) return false;
  // Both lists grow together, so outputs[i] and instances[i] belong to each other. An output
  // without an instance still adds an empty one to keep the positions equal.
  project_.outputs.push_back(std::move(record));
  project_.instances.push_back(std::move(instance));
  return true;
}

// Deals the links out to three lists by their `List` number; within each list they keep the file's
// order.
bool ProjectBuilder::Binding(const BaseContainer& binding, AudioBinding& out) {
  using C = AudioProjectBindingClass;
  using L = AudioProjectLinkClass;
  out.input_id = static_cast<uint32_t>(binding.GetInt(C::input_id_index));
  std::vector<const BaseContainer*> links;
  if (!Elements<L>(binding, C::links_index, Limits::kMaxLinks, "links", links)) return false;
  for (const BaseContainer* link : links) {
    const int32_t list = link->GetInt(L::list_index);
    // The number indexes an array of lists right below, so this test has to stay ahead of it.
    if (list < 0 || list > 2) return Fail("a link list is 0, 1 or 2");
    out.links[list].push_back(
        {static_cast<uint32_t>(link->GetInt(L::reference_index)), link->GetInt(L::slot_index)});
  }
  return true;
}

// Reads slots, program and poll lists one by one. Whether they fit together is decided later, when
// CheckInstances builds the instance.
bool ProjectBuilder::Instance(const BaseContainer* instance, AudioInstanceData& out) {
  using C = AudioProjectInstanceClass;
  if (!instance) return true;  // an output without slots: it reads 0
  if (!IsOf<C>(instance)) return Fail("the instance is not an AudioProjectInstance");
  std::vector<const BaseContainer*> inputs, ops;
  if (!Elements<AudioProjectInputClass>(*instance, C::inputs_index, Limits::kMaxSlots, "inputs",
                                        inputs) ||
      !Elements<AudioProjectOpClass>(*instance, C::ops_index, Limits::kMaxSlots, "ops", ops) ||
      !Ids(*instance, C::output_ids_index, Limits::kMaxSlots, "output slots", out.output_ids) ||
      !Words(*instance, C::program_index, "the program", out.op_words) ||
      !Ids(*instance, C::poll_inputs_index, Limits::kMaxSlots, "polled inputs", out.poll_inputs) ||
      !Ids(*instance, C::poll_ops_index, Limits::kMaxSlots, "polled ops", out.poll_ops)) {
    return false;
  }
  for (const BaseContainer* input : inputs) {
    out.inputs.emplace_back();
    if (!Input(*input, out.inputs.back())) return false;
  }
  for (const BaseContainer* op : ops) {
    out.ops.emplace_back();
    if (!Op(*op, out.ops.back())) return false;
  }
  return true;
}

bool ProjectBuilder::Input(const BaseContainer& input, AudioInputSlotData& out) {
  using C = AudioProjectInputClass;
  std::string function;
  if (!Name(input.GetString(C::function_index), true, "input function", function)) return false;
  // Names are resolved to table indices here, so the functions must already be registered;
  // ParseAudioProject does that first. Unlike an op, an input with an unknown function fails the
  // load.
  out.function = iop::SignalFuncInManager::Get().FindIndex(function.c_str());
  if (out.function < 0) return Fail("unknown input function " + function);
  out.input_id = static_cast<uint32_t>(input.GetInt(C::input_id_index));
  out.value = input.GetFloat(C::value_index);
  return Finite(out.value, "an input value") && Words(input, C::links_index, "links", out.links);
}

bool ProjectBuilder::Op(const BaseContainer& op, AudioOpSlotData& out) {
  using C = AudioProjectOpClass;
  std::string function;
  // The name is optional here: only one over the length limit fails.
  if (!Name(op.GetString(C::function_index), false, "op function", function)) return false;
  // An unknown operation loads and is never ready.
  out.function = iop::SignalOpFunctionManager::Get().FindIndex(function.c_str());
  return Words(op, C::args_index, "args", out.args) &&
         Words(op, C::links_index, "links", out.links);
}

bool ProjectBuilder::Signal(const BaseContainer& signal) {
  using C = AudioProjectSignalClass;
  using T = AudioProjectTargetClass;
  AudioSignalEntry entry;
  std::vector<const BaseContainer*> targets;
  if (!Name(signal.GetString(C::name_index), true, "name", entry.name) ||
      !Elements<T>(signal, C::targets_index, Limits::kMaxTargets, "targets", targets)) {
    return false;
  }
  for (const BaseContainer* target : targets) {
    const auto instance = static_cast<uint32_t>(target->GetInt(T::instance_index));
    const auto input = static_cast<uint32_t>(target->GetInt(T::input_index));
    // The casts turn a negative number into a huge one, so a single upper bound covers both ends.
    // An instance that needed more than nine bits would spill into the input's bits: 512 with
    // input 0 would look like instance 0 with input 1.
    if (instance > AudioOutputState::kSignalInstanceMask ||
        input > AudioOutputState::kSignalInputMask) {
      return Fail("a target past the instance or input range");
    }
    // Packs a target into one word: the instance in the low nine bits, the input above them. Input
    // 3 of instance 2 gives 3 * 512 + 2 = 1538.
    entry.targets.push_back(input << 9 | instance);
  }
  project_.signals.push_back(std::move(entry));
  return true;
}

// The value must be finite because LoadAudioProject hands it on to the variable registry.
bool ProjectBuilder::Variable(const BaseContainer& variable) {
  using C = AudioProjectVariableClass;
  AudioVariable out;
  if (!Name(variable.GetString(C::name_index), true, "name", out.name)) return false;
  out.id = static_cast<uint32_t>(variable.GetInt(C::id_index));
  out.value = variable.GetFloat(C::value_index);
  if (!Finite(out.value, "the value")) return false;
  // The curve is optional. If one is present but bad, the whole variable is refused, not loaded
  // without it.
  if (const BaseContainer* curve = variable.GetObject(C::curve_index)) {
    out.has_curve = true;
    if (!Curve(*curve, out.curve)) return false;
  }
  project_.variables.push_back(std::move(out));
  return true;
}

// Unlike the project classes, whose member indices are stored in statics, the curve classes are
// read by member name. Renaming one of those members means changing the strings here too.
bool ProjectBuilder::Curve(const BaseContainer& curve, PiecewiseCurve& out) {
  if (!IsOf<PiecewiseCurveClass>(&curve)) return Fail("the curve is not a CurveDefinition");
  const BaseClass& curve_class = *curve.GetClass();
  std::vector<const BaseContainer*> points;
  if (!Elements<PiecewiseCurvePointClass>(curve, curve_class.FindVariable("Points"),
                                          Limits::kMaxCurvePoints, "curve points", points)) {
    return false;
  }
  for (const BaseContainer* point : points) {
    PiecewiseCurvePoint made;
    made.x = point->GetFloatByName("X");
    made.y = point->GetFloatByName("Y");
    made.modifier = point->GetFloatByName("Modifier");
    const int32_t shape = point->GetIntByName("Shape");
    if (!Finite(made.x, "a curve x") || !Finite(made.y, "a curve y") ||
        !Finite(made.modifier, "a curve modifier")) {
      return false;
    }
    // Checked before narrowing to a byte, where 256 would turn into 0.
    if (shape < 0 || shape > 255) return Fail("a curve shape past 255");
    made.shape = static_cast<uint8_t>(shape);
    out.points.push_back(made);
  }
  return true;
}

bool ProjectBuilder::Item(const BaseContainer& item) {
  using C = AudioProjectItemClass;
  AudioItemData out;
  const int32_t kind = ItemKindByName(item.GetString(C::kind_index));
  if (kind < 0) return Fail("unknown item kind");
  out.kind = static_cast<uint8_t>(kind);
  out.id = static_cast<uint32_t>(item.GetInt(C::id_index));
  // Channels and group stay signed 32-bit numbers until their ranges are checked; cast first, 257
  // channels would pass as 1.
  const int32_t channels = item.GetInt(C::channels_index);
  const int32_t group = item.GetInt(C::group_index);
  out.gain_instance = static_cast<uint32_t>(item.GetInt(C::gain_instance_index));
  out.gain_output = item.GetInt(C::gain_output_index);
  if (channels < 1 || channels > 8) return Fail("channels are 1 to 8");
  if (group < 0 || group > 4) return Fail("groups are 0 to 4");
  // The field stays signed to hold -1, the one negative value allowed.
  if (out.gain_output < -1) return Fail("a gain output is an output id or -1");
  out.channels = static_cast<uint8_t>(channels);
  out.group = static_cast<uint32_t>(group);
  project_.items.push_back(out);
  return true;
}

// The name is required, but a sound with an empty entry list is accepted.
bool ProjectBuilder::Sound(const BaseContainer& sound) {
  using C = AudioProjectSoundClass;
  AudioSoundData out;
  std::vector<const BaseContainer*> entries;
  if (!Name(sound.GetString(C::name_index), true, "name", out.name) ||
      !Elements<AudioProjectSoundEntryClass>(sound, C::entries_index, Limits::kMaxSoundEntries,
                                             "entries", entries)) {
    return false;
  }
  for (const BaseContainer* entry : entries) {
    out.entries.emplace_back();
    if (!Entry(*entry, out.entries.back())) return false;
  }
  project_.sounds.push_back(std::move(out));
  return true;
}

// Every range below applies whatever the entry's kind is, so an entry must give acceptable hertz,
// volume and generator values even for a kind that has no use for them.
bool ProjectBuilder::Entry(const BaseContainer& entry, AudioSoundEntryData& out) {
  using C = AudioProjectSoundEntryClass;
  const int32_t kind = ItemKindByName(entry.GetString(C::kind_index));
  if (kind < 0) return Fail("unknown entry kind");
  out.kind = static_cast<uint8_t>(kind);
  out.hertz = entry.GetFloat(C::hertz_index);
  out.volume = entry.GetFloat(C::volume_index);
  const int32_t fade = entry.GetInt(C::fade_index);
  const int32_t curve = entry.GetInt(C::curve_index);
  const int32_t generator = entry.GetInt(C::generator_index);
  out.bus = static_cast<uint32_t>(entry.GetInt(C::bus_index));
  // Written as a negated "in range" test on purpose of NaN: each comparison with NaN is false, so
  // the negation refuses it. Turned round into "hertz <= 0 or >= 24000" it would let NaN through.
  // The volume test below works the same way.
  if (!(out.hertz > 0.0f && out.hertz < 24000.0f)) return Fail("hertz are above 0 and below 24000");
  if (!(out.volume >= 0.0f && out.volume <= 16.0f)) return Fail("a volume is 0 to 16");
  // The upper bound also fits the 16-bit field, so the cast further down keeps the value.
  if (fade < 0 || fade > 0x7FFF) return Fail("a fade is 0 to 32767 ms");
  if (curve < 0 || curve > 255) return Fail("a curve is 0 to 255");
  if (generator < 0 || generator > 2) return Fail("a generator is 0, 1 or 2");
  out.fade_ms = static_cast<uint16_t>(fade);
  out.curve = static_cast<uint8_t>(curve);
  out.generator = static_cast<uint8_t>(generator);
  return true;
}

// Each instance is built once here so that a project that would not run is refused now.
bool ProjectBuilder::CheckInstances() {
  for (size_t i = 0; i < project_.instances.size(); ++i) {
    // A fresh trial per instance, thrown away at the end of the pass: only the verdict and the
    // reason are used, and the project keeps its plain data.
    iop::IOPInstance trial;
    std::string why;
    if (!iop::BuildInstance(project_.instances[i], trial, &why)) {
      // The number is also the position of the owning output: "instance 2" is that of the third
      // output.
      return Fail("instance " + std::to_string(i) + ": " + why);
    }
  }
  return true;
}

// The file's one "AudioProject" object, or null with the reason.
RefPtr<BaseContainer> ReadProjectContainer(std::string_view text, const ResourceName& name,
                                           std::string* error) {
  // LoadAudioProject makes the same check before it reads the file; this one covers callers that
  // pass text directly.
  if (text.size() > Limits::kMaxFileBytes) {
    if (error) *error = "file too large";
    return nullptr;
  }
  // A text shorter than four bytes is fine here: substr gives what there is, and the comparison is
  // simply unequal.
  if (text.substr(0, 4) == "TBIN") {
    if (error) *error = "not a container text file";
    return nullptr;
  }
  // Has to come before the guard below, whose destructor would otherwise clear the flag of the
  // outer read. The flag is per thread, so two threads can read projects at the same time.
  if (t_reading_project) {
    if (error) *error = "a project read while another is read";
    return nullptr;
  }
  ReadingProject reading;
  LogScope::PushResource(AUDIO, "Signal project", name, 0);
  LogScopePop pop;
  ProjectReadAdapter adapter;
  CBufferInputStream stream(text.data(), text.size());
  RefPtr<BaseContainer> root;
  GenericArray<RefPtr<BaseContainer>> created;
  LoadContainer(&adapter, root, name, &stream, &GetAudioProjectClasses(), &created);
  // The adapter's verdict decides, not the root: a root may exist although an error was reported
  // after it was made.
  if (!adapter.Succeeded()) {
    if (error) *error = adapter.first_error.empty() ? "unreadable" : adapter.first_error;
    return nullptr;
  }
  // A count of 0 or 2 is refused just like a single object of another class.
  if (created.Count() != 1 || !IsOf<AudioProjectClass>(root.Get())) {
    if (error) *error = "not a signal project: one AudioProject object expected";
    return nullptr;
  }
  return root;
}

}  // namespace

// Returns null on failure, with the reason in `error` if one was given. It does not touch the
// variable registry, so a text can be parsed without making its variables known.
RefPtr<AudioOutputStateRes> ParseAudioProject(std::string_view text, const ResourceName& name,
                                              std::string* error) {
  // Must run before the builder, which looks up input and op functions by name.
  iop::RegisterBuiltinSignalFunctions();
  RefPtr<BaseContainer> root = ReadProjectContainer(text, name, error);
  if (!root) return nullptr;
  RefPtr<AudioOutputStateRes> project(new AudioOutputStateRes());
  project->name = name;
  ProjectBuilder builder(*project, error);
  // The builder fills the project in place; on failure the half-filled project is released with
  // its last reference.
  if (!builder.Build(*root)) return nullptr;
  return project;
}

// Each failure logs one line with the path and returns null.
RefPtr<AudioOutputStateRes> LoadAudioProject(const ResourceName& name) {
  const char* path = ResourceName::GetPath(name).data();
  // Only engine paths: their roots refuse absolute, drive and ".." paths.
  if (!path || path[0] != '$' || !std::strchr(path, ':')) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': not an engine path", path ? path : "");
    return nullptr;
  }
  FileSystem* files = GetFileSystem();
  // Having no file system at all is reported in the same way as a file that cannot be opened.
  std::unique_ptr<FileSystemFile> file =
      files ? files->OpenByPath(path, kFileModeRead, 0) : nullptr;
  if (!file) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': cannot open", path);
    return nullptr;
  }
  const uint32_t size = file->Size();
  // Tested before the buffer is allocated, so an oversized file costs no memory. A file of exactly
  // the limit passes.
  if (size > AudioProjectLimits::kMaxFileBytes) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': larger than %u bytes", path,
              AudioProjectLimits::kMaxFileBytes);
    return nullptr;
  }
  std::string text(size, '\0');
  // A short read fails the load, so that a truncated text is never parsed.
  if (file->Read(text.data(), size) != size) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': read failed", path);
    return nullptr;
  }
  std::string error;
  RefPtr<AudioOutputStateRes> project = ParseAudioProject(text, name, &error);
  if (!project) {
    LogPrintf(ERROR, AUDIO, "Signal project '%s': %s", path, error.c_str());
    return nullptr;
  }
  // Runs only once the whole project is accepted: a refused file leaves the registry as it was.
  for (const AudioVariable& variable : project->variables) {
    AudioVariableRegistry::Get().Register(variable.name.c_str(), name, variable.value);
  }
  return project;
}

// The second argument is ignored, and a failed load is passed on as null.
RefPtr<SharedItem> AudioProjectResourceManager::LoadResource(const ResourceName& name, uint32_t) {
  return LoadAudioProject(name);
}

}  // namespace tsr
