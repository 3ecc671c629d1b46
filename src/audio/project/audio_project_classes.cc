/*
 * Describes the objects of a signal project, class by class, as tables of config variables with
 * their types, default texts and element classes. Objects nest by registered class name: the
 * project row names outputs, an output names its bindings and its instance, and so on down to
 * links and curves. ProjectClasses gathers the descriptors in a registry of their own, built at
 * the first GetAudioProjectClasses call, and the registrators at the end enter the project classes
 * under the audio module.
 */
#include "audio/project/audio_project_classes.h"

#include <memory>
#include <vector>

#include "audio/config/audio_descriptors.h"
#include "config/support/config_variable_table.h"
#include "reflection/classes/class_registry.h"
#include "reflection/classes/named_class_registrator.h"
#include "reflection/containers/base_container.h"
#include "reflection/containers/container_serialize_adapter.h"
#include "system/log/log.h"

namespace tsr {
namespace {

// Defaults are given as text, also for numbers. Designated initializers must follow the member
// order of ConfigVariable, and members left out keep their own defaults.
ConfigVariable Int(const char* name, const char* default_text, uint32_t* index) {
  return {.type = VariableType::kInteger,
          .name = name,
          .default_text = default_text,
          .editor_kind = "editbox",
          .index = index};
}

ConfigVariable Float(const char* name, const char* default_text, uint32_t* index) {
  return {.type = VariableType::kScalar,
          .name = name,
          .default_text = default_text,
          .editor_kind = "editbox",
          .index = index};
}

// Takes no default text, so the rows for names, kinds and functions state none.
ConfigVariable Text(const char* name, uint32_t* index) {
  return {.type = VariableType::kString, .name = name, .editor_kind = "editbox", .index = index};
}

// A list of 16-bit words or 32-bit ids.
ConfigVariable Ints(const char* name, uint32_t* index) {
  // The row does not record the element width, so whoever reads the list must know whether its
  // values have to fit 16 bits.
  return {
      .type = VariableType::kIntegerArray, .name = name, .editor_kind = "editbox", .index = index};
}

// The element class is given by name and not by descriptor, so a row can be written before that
// descriptor exists.
ConfigVariable Objects(const char* name, const char* object_class, uint32_t* index) {
  return {.type = VariableType::kObjectArray,
          .name = name,
          .editor_kind = "object",
          .object_class = object_class,
          .index = index};
}

}  // namespace

// Inheritance is refused for all classes that keep this method: the error goes to the adapter and
// the caller gets null.
RefPtr<BaseContainer> AudioProjectRecordClass::LoadAncestor(ContainerSerializeInput& adapter,
                                                            const ResourceName&) const {
  adapter.Report(ERROR, "A signal project's objects have no ancestors");
  return nullptr;
}

// The root object. There is no list of instances here, although AudioOutputStateRes has one,
// because each instance is written inside its output.
void AudioProjectClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Objects("Outputs", AudioProjectOutputClass::kRegisteredName, &outputs_index),
      Objects("Signals", AudioProjectSignalClass::kRegisteredName, &signals_index),
      Objects("Variables", AudioProjectVariableClass::kRegisteredName, &variables_index),
      Objects("Items", AudioProjectItemClass::kRegisteredName, &items_index),
      Objects("Sounds", AudioProjectSoundClass::kRegisteredName, &sounds_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Nesting Instance in the output ties the two together; the resource keeps them in parallel lists
// that must have the same order. It is a single object, not a list, so its row is spelled out
// instead of using Objects.
void AudioProjectOutputClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Int("Id", "0", &id_index),
      Ints("InputIds", &input_ids_index),
      Objects("Bindings", AudioProjectBindingClass::kRegisteredName, &bindings_index),
      {.type = VariableType::kObject,
       .name = "Instance",
       .editor_kind = "object",
       .object_class = AudioProjectInstanceClass::kRegisteredName,
       .index = &instance_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The links form one flat list here, while AudioBinding holds three. The order matters, as
// ReadLink takes the first usable link.
void AudioProjectBindingClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Int("InputId", "0", &input_id_index),
      Objects("Links", AudioProjectLinkClass::kRegisteredName, &links_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// As an unsigned 32-bit number the default Reference of -1 is 0xFFFFFFFF, the value ReadLink
// skips. A link that leaves Reference out is therefore not read, even though its Slot defaults to
// 0, which alone would be accepted.
void AudioProjectLinkClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Int("List", "0", &list_index),
      Int("Reference", "-1", &reference_index),
      Int("Slot", "0", &slot_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// OutputIds, PollInputs and PollOps end up as 32-bit values in AudioInstanceData, but its program
// words are 16-bit. All four rows have the same type, so the limit does not show here.
void AudioProjectInstanceClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Objects("Inputs", AudioProjectInputClass::kRegisteredName, &inputs_index),
      Objects("Ops", AudioProjectOpClass::kRegisteredName, &ops_index),
      Ints("OutputIds", &output_ids_index),
      Ints("Program", &program_index),
      Ints("PollInputs", &poll_inputs_index),
      Ints("PollOps", &poll_ops_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Function is a name, while AudioInputSlotData stores a type index of the input registry, so the
// name has to be turned into an index before BuildInstance can use it. InputId is what signals and
// bindings address; the position in the list is what BuildInstance reports in an error.
void AudioProjectInputClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Int("InputId", "0", &input_id_index),
      Text("Function", &function_index),
      Float("Value", "0", &value_index),
      Ints("Links", &links_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// An operation has no id. BuildInstance keeps the list order, so moving an entry changes its
// index.
void AudioProjectOpClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Text("Function", &function_index),
      Ints("Args", &args_index),
      Ints("Links", &links_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Names are matched without regard to case and the first match wins, so of two signals called Rain
// and rain only the earlier can be found by name.
void AudioProjectSignalClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Text("Name", &name_index),
      Objects("Targets", AudioProjectTargetClass::kRegisteredName, &targets_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The two numbers share one 32-bit target in the resource: Instance 2 with Input 10 is 10 * 512 +
// 2 = 5122. Instance has nine bits there, so 511 is the highest that fits, and Input has
// twenty-two.
void AudioProjectTargetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Int("Instance", "0", &instance_index),
      Int("Input", "0", &input_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Curve matters even for a plain number: AudioVariable::GetValue gives 0 without one, and returns
// Value unchanged when the curve has two points or fewer.
void AudioProjectVariableClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Text("Name", &name_index),
      Int("Id", "0", &id_index),
      Float("Value", "0", &value_index),
      {.type = VariableType::kObject,
       .name = "Curve",
       .editor_kind = "object",
       .object_class = PiecewiseCurveClass::kRegisteredName,
       .index = &curve_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Kind is text here but a number in AudioItemData. GainOutput defaults to -1, which stands for a
// fixed gain of 1, so GainInstance has a meaning only once GainOutput is set.
void AudioProjectItemClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Text("Kind", &kind_index),
      Int("Id", "0", &id_index),
      Int("Channels", "2", &channels_index),
      Int("Group", "0", &group_index),
      Int("GainInstance", "0", &gain_instance_index),
      Int("GainOutput", "-1", &gain_output_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// A sound is a name with any number of entries; the entries carry the pitch, volume and fade
// themselves, so one sound can mix different ones.
void AudioProjectSoundClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Text("Name", &name_index),
      Objects("Entries", AudioProjectSoundEntryClass::kRegisteredName, &entries_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The defaults repeat those of AudioSoundEntryData, a 440 hertz tone at full volume with no fade,
// and the two should be changed together. Bus is the id of a Bus item, not its position in Items.
void AudioProjectSoundEntryClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      Text("Kind", &kind_index),           Float("Hertz", "440", &hertz_index),
      Float("Volume", "1", &volume_index), Int("Fade", "0", &fade_index),
      Int("Curve", "0", &curve_index),     Int("Generator", "0", &generator_index),
      Int("Bus", "0", &bus_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

namespace {

// Uses the registered name that the object rows also use, so a row and the descriptor it points to
// cannot drift apart.
template <class Descriptor>
std::unique_ptr<BaseClass> Make() {
  return std::make_unique<Descriptor>(Descriptor::kRegisteredName, nullptr);
}

// Destroyed at exit with the descriptors (their declarations hold texts the leak check sees).
struct ProjectClasses {
  // Works in two passes. AudioProjectClass comes first yet its rows name AudioProjectOutputClass
  // and others further down, so all classes are added before any of them declares its variables.
  // With one combined pass, a row could name a class not yet in the registry.
  ProjectClasses() {
    descriptors.push_back(Make<AudioProjectClass>());
    descriptors.push_back(Make<AudioProjectOutputClass>());
    descriptors.push_back(Make<AudioProjectBindingClass>());
    descriptors.push_back(Make<AudioProjectLinkClass>());
    descriptors.push_back(Make<AudioProjectInstanceClass>());
    descriptors.push_back(Make<AudioProjectInputClass>());
    descriptors.push_back(Make<AudioProjectOpClass>());
    descriptors.push_back(Make<AudioProjectSignalClass>());
    descriptors.push_back(Make<AudioProjectTargetClass>());
    descriptors.push_back(Make<AudioProjectVariableClass>());
    descriptors.push_back(Make<AudioProjectItemClass>());
    descriptors.push_back(Make<AudioProjectSoundClass>());
    descriptors.push_back(Make<AudioProjectSoundEntryClass>());
    // The two curve classes are declared elsewhere but belong here, because the Curve row of a
    // variable names PiecewiseCurveClass.
    descriptors.push_back(Make<PiecewiseCurveClass>());
    descriptors.push_back(Make<PiecewiseCurvePointClass>());
    for (const auto& descriptor : descriptors) registry.AddClass(descriptor.get());
    for (const auto& descriptor : descriptors) descriptor->RegisterVariables(&registry, nullptr);
  }

  // Is handed plain pointers; `descriptors` owns the classes, so the two have to live and go
  // together.
  ClassRegistry registry;
  std::vector<std::unique_ptr<BaseClass>> descriptors;
};

}  // namespace

// Built at the first call, which the language makes safe from several threads. The reference stays
// good until the static is destroyed at exit.
ClassRegistry& GetAudioProjectClasses() {
  static ProjectClasses classes;
  return classes.registry;
}

// These entries are separate from the registry above, and the curve classes are not among them. A
// new project class needs a line in ProjectClasses as well as one here.
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectOutputClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectBindingClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectLinkClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectInstanceClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectInputClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectOpClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectSignalClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectTargetClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectVariableClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectItemClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectSoundClass, kAudioModule);
TSR_NAMED_CLASS_REGISTRATOR(AudioProjectSoundEntryClass, kAudioModule);

}  // namespace tsr
