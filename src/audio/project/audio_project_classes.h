#pragma once
// The reflected classes of signal project files ("acp"): container text files whose objects hold
// a project's compiled form directly. The root "AudioProject" lists outputs (each with its
// bindings and its instance: input, operation and output slots with their words, the program
// and the poll lists), signals with their targets, variables (with an optional CurveDefinition),
// runtime items and sounds:
//
//   AudioProject {
//    Outputs {
//     AudioProjectOutput {
//      Id 7
//      InputIds { 3 }
//      Bindings { AudioProjectBinding { InputId 3 Links { AudioProjectLink { Reference 30 } } } }
//      Instance AudioProjectInstance {
//       Inputs { AudioProjectInput { InputId 3 Function "Signal" Value 0 } }
//       Ops { AudioProjectOp { Function "Db2Gain" Args { 0 } Links { 1024 } } }
//       OutputIds { 7 }
//       Program { 1 3 2 }
//      }
//     }
//    }
//    Signals { AudioProjectSignal { Name "Volume" Targets { AudioProjectTarget { Input 3 } } } }
//    Items { AudioProjectItem { Kind "Bus" Id 40 GainOutput 7 } }
//    Sounds { AudioProjectSound { Name "Tone" Entries { AudioProjectSoundEntry { Kind ... } } } }
//   }
//
// Words are written as decimal numbers. The objects of a project never inherit: an ancestor
// named in a project file is refused.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class ClassRegistry;

// The base of the project classes: refuses ancestors.
class AudioProjectRecordClass : public BaseClass {
  TSR_TYPED_ITEM(AudioProjectRecordClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  RefPtr<BaseContainer> LoadAncestor(ContainerSerializeInput& adapter,
                                     const ResourceName& name) const override;
};

// The members every project class has: its typed-item chain, registered name and variables.
#define TSR_AUDIO_PROJECT_CLASS(Name, registered_name)            \
  TSR_TYPED_ITEM(Name, AudioProjectRecordClass);                  \
                                                                  \
 public:                                                          \
  static constexpr const char* kRegisteredName = registered_name; \
  using AudioProjectRecordClass::AudioProjectRecordClass;         \
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override

class AudioProjectClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectClass, "AudioProject");

 public:
  inline static uint32_t outputs_index = kNotFound;
  inline static uint32_t signals_index = kNotFound;
  inline static uint32_t variables_index = kNotFound;
  inline static uint32_t items_index = kNotFound;
  inline static uint32_t sounds_index = kNotFound;
};

class AudioProjectOutputClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectOutputClass, "AudioProjectOutput");

 public:
  inline static uint32_t id_index = kNotFound;
  inline static uint32_t input_ids_index = kNotFound;
  inline static uint32_t bindings_index = kNotFound;
  inline static uint32_t instance_index = kNotFound;
};

// A binding's links: `List` (0 to 2) is the link list the link belongs to.
class AudioProjectBindingClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectBindingClass, "AudioProjectBinding");

 public:
  inline static uint32_t input_id_index = kNotFound;
  inline static uint32_t links_index = kNotFound;
};

class AudioProjectLinkClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectLinkClass, "AudioProjectLink");

 public:
  inline static uint32_t list_index = kNotFound;
  inline static uint32_t reference_index = kNotFound;
  inline static uint32_t slot_index = kNotFound;
};

class AudioProjectInstanceClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectInstanceClass, "AudioProjectInstance");

 public:
  inline static uint32_t inputs_index = kNotFound;
  inline static uint32_t ops_index = kNotFound;
  inline static uint32_t output_ids_index = kNotFound;
  inline static uint32_t program_index = kNotFound;
  inline static uint32_t poll_inputs_index = kNotFound;
  inline static uint32_t poll_ops_index = kNotFound;
};

class AudioProjectInputClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectInputClass, "AudioProjectInput");

 public:
  inline static uint32_t input_id_index = kNotFound;
  inline static uint32_t function_index = kNotFound;
  inline static uint32_t value_index = kNotFound;
  inline static uint32_t links_index = kNotFound;
};

class AudioProjectOpClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectOpClass, "AudioProjectOp");

 public:
  inline static uint32_t function_index = kNotFound;
  inline static uint32_t args_index = kNotFound;
  inline static uint32_t links_index = kNotFound;
};

class AudioProjectSignalClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectSignalClass, "AudioProjectSignal");

 public:
  inline static uint32_t name_index = kNotFound;
  inline static uint32_t targets_index = kNotFound;
};

class AudioProjectTargetClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectTargetClass, "AudioProjectTarget");

 public:
  inline static uint32_t instance_index = kNotFound;
  inline static uint32_t input_index = kNotFound;
};

class AudioProjectVariableClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectVariableClass, "AudioProjectVariable");

 public:
  inline static uint32_t name_index = kNotFound;
  inline static uint32_t id_index = kNotFound;
  inline static uint32_t value_index = kNotFound;
  inline static uint32_t curve_index = kNotFound;
};

class AudioProjectItemClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectItemClass, "AudioProjectItem");

 public:
  inline static uint32_t kind_index = kNotFound;
  inline static uint32_t id_index = kNotFound;
  inline static uint32_t channels_index = kNotFound;
  inline static uint32_t group_index = kNotFound;
  inline static uint32_t gain_instance_index = kNotFound;
  inline static uint32_t gain_output_index = kNotFound;
};

class AudioProjectSoundClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectSoundClass, "AudioProjectSound");

 public:
  inline static uint32_t name_index = kNotFound;
  inline static uint32_t entries_index = kNotFound;
};

class AudioProjectSoundEntryClass : public AudioProjectRecordClass {
  TSR_AUDIO_PROJECT_CLASS(AudioProjectSoundEntryClass, "AudioProjectSoundEntry");

 public:
  inline static uint32_t kind_index = kNotFound;
  inline static uint32_t hertz_index = kNotFound;
  inline static uint32_t volume_index = kNotFound;
  inline static uint32_t fade_index = kNotFound;
  inline static uint32_t curve_index = kNotFound;
  inline static uint32_t generator_index = kNotFound;
  inline static uint32_t bus_index = kNotFound;
};

#undef TSR_AUDIO_PROJECT_CLASS

// The project classes and the curve classes they use, made once and registered in one registry
// of their own: project files are read with it alone.
ClassRegistry& GetAudioProjectClasses();

}  // namespace tsr
