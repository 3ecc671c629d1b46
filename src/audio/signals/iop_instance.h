#pragma once
// One instance of a signal project: three tables of slots (inputs, outputs, operations) and the
// compiled program, a list of 16-bit op words in evaluation order.
//
// Op word: bits 0-1 kind (1 input, 2 output, 3 operation, 0 nothing), bits 2-6 the mode handed
// to an operation, bits 7-15 the slot index in the table of that kind.
// Link word: names output slot w & 0x1FF when (w & 0xFE00) == 0x400; others are skipped.
// Argument word: bits 0-8 a slot index, bit 9 the source (0 an input's value, 1 an operation's
// result), bits 10-15 the parameter position plus one, or 0 for the next sequential position.
//
// The words come from project files, so an instance is checked (Validate) before it is used:
// every slot index must lie in its table and every parameter position in the scratch area.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/signals/signal_function.h"

namespace tsr::iop {

class IOPProgram;

inline constexpr uint32_t kOpKindMask = 0x3;
inline constexpr uint32_t kOpKindInput = 1;
inline constexpr uint32_t kOpKindOutput = 2;
inline constexpr uint32_t kOpKindOperation = 3;
inline constexpr uint32_t kSlotIndexMask = 0x1FF;
inline constexpr uint16_t kArgFromOperation = 0x200;
inline constexpr uint16_t kLinkOutputMask = 0xFE00;
inline constexpr uint16_t kLinkOutput = 0x400;
// An instance dirtied by an input change is evaluated at the next request.
inline constexpr uint32_t kInstanceDirty = 0x1;

inline uint32_t OpKind(uint16_t word) {
  return word & kOpKindMask;
}
inline uint32_t OpMode(uint16_t word) {
  return (word >> 2) & 0x1F;
}
inline uint32_t OpSlot(uint16_t word) {
  return word >> 7;
}
inline bool LinksOutput(uint16_t link) {
  return (link & kLinkOutputMask) == kLinkOutput;
}

struct IOPInputSlot {
  std::vector<uint16_t> links;
  std::unique_ptr<SignalInFunction> function;
  float value = 0.0f;
  uint32_t locked = 0;  // a locked slot ignores plain value changes
};

// What receives an output's value: the output's id and whether the last run changed it.
struct IOPOutputTarget {
  uint32_t id = 0;
  uint8_t changed = 0;
};

struct IOPOutputSlot {
  std::vector<uint16_t> owned;
  IOPOutputTarget target;
  float value = 0.0f;
};

struct IOPOpSlot {
  std::vector<uint16_t> args;
  std::vector<uint16_t> links;
  std::unique_ptr<SignalOpFunction> function;
  float result = 0.0f;
};

class IOPInstance {
 public:
  IOPInstance();
  IOPInstance(const IOPInstance&) = delete;
  IOPInstance& operator=(const IOPInstance&) = delete;
  ~IOPInstance();

  // True when the words and poll lists fit the tables and the scratch area; otherwise `why`
  // (when given) says what does not.
  bool Validate(std::string* why = nullptr) const;

  // Runs the program when the instance is dirty or a polled function reports a change.
  void EvaluateIfDirty();
  // The value of the first output whose target has `id`; 0 when none.
  float GetOutputValue(uint32_t id) const;
  // The first input slot whose function serves `input_id`; null when none.
  IOPInputSlot* FindInput(uint32_t input_id);
  // Deletes the functions the project owns and empties the tables and the program.
  void Reset();

  void MarkDirty() { flags |= kInstanceDirty; }
  bool dirty() const { return (flags & kInstanceDirty) != 0; }
  IOPProgram& program() { return *program_; }
  // Counts Reset calls, so a run can tell that a listener emptied the tables under it.
  uint32_t generation() const { return generation_; }

  std::vector<IOPInputSlot> inputs;
  std::vector<IOPOutputSlot> outputs;
  std::vector<IOPOpSlot> ops;
  uint32_t flags = 0;
  std::vector<uint16_t> op_words;
  std::vector<uint32_t> poll_inputs;
  std::vector<uint32_t> poll_ops;
  uint32_t spare = 0;

 private:
  bool ValidateArgs(const IOPOpSlot& op, std::string* why) const;

  std::unique_ptr<IOPProgram> program_;
  uint32_t generation_ = 0;
};

}  // namespace tsr::iop
