#pragma once
// The project objects over a signal project resource: the instances of the project, one per
// output, with the setting of their inputs (IOPProjectValues); those with the resource they
// were built from (IOPProject); and the base of the audio project objects (AudioProjectBase),
// which the output states build on.

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/signals/iop_instance.h"
#include "system/core/disable_copy.h"
#include "system/core/ref_count.h"

namespace tsr {
namespace iop {

// The instances of a project and the way values are set on their inputs.
class IOPProjectValues {
 public:
  virtual ~IOPProjectValues() = default;
  // The output's value after evaluating the instance if it is dirty.
  virtual float GetValue(int32_t output_id, uint32_t instance_index);

  // Sets the first input serving `input_id`; a locked input is left alone (false), and so is
  // every input for a value that is not a finite number. A changed value dirties the instance.
  // Answers the instance's dirty flag.
  bool SetInputValue(uint32_t instance_index, uint32_t input_id, float value);
  // The same without the lock test; stores `lock` in the input.
  bool SetInputValueLocked(uint32_t instance_index, uint32_t input_id, float value, uint32_t lock);

  std::vector<std::unique_ptr<IOPInstance>> instances;

 private:
  bool StoreInput(uint32_t instance_index, uint32_t input_id, float value, bool respect_lock,
                  uint32_t lock);
};

// A project object: the instances and a counted reference to the resource they come from.
template <class Resource>
class IOPProject : public RefCountObject, private CDisableCopyMove, public IOPProjectValues {
 public:
  explicit IOPProject(Resource* resource) : resource_(resource) {}

  Resource* resource() const { return resource_.Get(); }

 protected:
  RefPtr<Resource> resource_;
};

}  // namespace iop

namespace audio {

// The project object of the audio side; the output states add their runtime items to it.
template <class Resource>
class AudioProjectBase : public iop::IOPProject<Resource> {
 public:
  using iop::IOPProject<Resource>::IOPProject;
};

}  // namespace audio
}  // namespace tsr
