#pragma once
// Signal functions: the objects a signal project's input and operation slots evaluate. A
// definition names a function and knows how to make its instances; an instance carries the
// index of its definition in its registry (its type index), which the program looks up.

#include <cstdint>

namespace tsr::iop {

// The scratch area a program run hands its operations holds this many parameters.
inline constexpr uint32_t kSignalParamCount = 48;

class SignalFunctionDef {
 public:
  SignalFunctionDef(const char* name, const char* class_name, uint32_t first_param = 0)
      : name_(name), class_name_(class_name), first_param_(first_param) {}
  virtual ~SignalFunctionDef() = default;

  // Null counts as the empty text.
  const char* name() const { return name_ ? name_ : ""; }
  const char* class_name() const { return class_name_ ? class_name_ : ""; }
  // The position of the first parameter that arguments fill in order.
  uint32_t first_param() const { return first_param_; }
  // True when the project that uses an instance deletes it on reset.
  virtual bool InstancesBelongToProject() const { return true; }

 private:
  const char* name_;
  const char* class_name_;
  uint32_t first_param_;
};

// An operation's instance: reads its parameters, answers a result.
class SignalOpFunction {
 public:
  explicit SignalOpFunction(int32_t type_index) : type_index_(type_index) {}
  virtual ~SignalOpFunction() = default;

  virtual float Evaluate(const float* params, uint32_t mode) = 0;
  // True when the function's value changed since it was last asked.
  virtual bool Update(uint32_t flags) { return false; }
  virtual void Prepare(float* params) {}
  virtual bool IsReady(const float* params) { return true; }

  int32_t type_index() const { return type_index_; }

 private:
  int32_t type_index_;
};

// An input's instance: serves the input with `input_id`.
class SignalInFunction {
 public:
  SignalInFunction(int32_t type_index, uint32_t input_id)
      : type_index_(type_index), input_id_(input_id) {}
  virtual ~SignalInFunction() = default;

  virtual float GetValue() { return 0.0f; }
  virtual bool Update(uint32_t flags) { return false; }

  int32_t type_index() const { return type_index_; }
  uint32_t input_id() const { return input_id_; }

 private:
  int32_t type_index_;
  uint32_t input_id_;
};

}  // namespace tsr::iop
