/*
 * Supplies the stock input and operation functions and puts their definitions into the two
 * registries. A definition acts as a factory: its Create builds an instance carrying the type
 * index it was given, and the evaluator uses that index to find the definition again. The
 * conversions are plain float functions, wrapped by one operation class that holds a function
 * pointer.
 */
#include "audio/signals/builtin_signal_functions.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "audio/signals/signal_registries.h"

namespace tsr::iop {
namespace {

// Keeps logarithms of a zero gain or frequency finite.
constexpr float kTiny = 1e-25f;
// 12 / log10(2), which turns a base-10 logarithm into semitones: a gain of 2 gives 39.863136 *
// 0.30103 = 12.
constexpr float kSemitonesPerDecade = 39.863136f;

// Adds nothing to its base: the evaluator does not call GetValue for type index 0 and leaves the
// slot's value as it was set.
class StoredInput : public SignalInFunction {
 public:
  using SignalInFunction::SignalInFunction;
};

class ConstantInput : public SignalInFunction {
 public:
  ConstantInput(int32_t type_index, uint32_t input_id, float value)
      : SignalInFunction(type_index, input_id), value_(value) {}
  float GetValue() override { return value_; }

 private:
  float value_;
};

template <class Function>
class InputDef : public SignalInDef {
 public:
  using SignalInDef::SignalInDef;
  std::unique_ptr<SignalInFunction> Create(int32_t type_index, uint32_t input_id,
                                           float value) const override {
    return std::make_unique<Function>(type_index, input_id, value);
  }
};

// StoredInput takes no value: the input's stored value is the slot's.
class StoredInputDef : public SignalInDef {
 public:
  using SignalInDef::SignalInDef;
  std::unique_ptr<SignalInFunction> Create(int32_t type_index, uint32_t input_id,
                                           float) const override {
    return std::make_unique<StoredInput>(type_index, input_id);
  }
};

// One parameter in, one value out; a NaN argument is not ready.
class UnaryOp : public SignalOpFunction {
 public:
  UnaryOp(int32_t type_index, float (*formula)(float))
      : SignalOpFunction(type_index), formula_(formula) {}
  // When this is false the evaluator skips the formula and stores a result of 0.
  bool IsReady(const float* params) override { return !std::isnan(params[0]); }
  float Evaluate(const float* params, uint32_t) override { return formula_(params[0]); }

 private:
  float (*formula_)(float);
};

class UnaryOpDef : public SignalOpDef {
 public:
  UnaryOpDef(const char* name, const char* class_name, float (*formula)(float))
      : SignalOpDef(name, class_name, 0), formula_(formula) {}
  std::unique_ptr<SignalOpFunction> Create(int32_t type_index) const override {
    return std::make_unique<UnaryOp>(type_index, formula_);
  }

 private:
  float (*formula_)(float);
};

}  // namespace

float Db2Gain(float db) {
  // Amplitude scale, so 20 dB is a factor of 10 and 6 dB gives 10^0.3, about 1.995.
  return std::pow(10.0f, db / 20.0f);
}

float Gain2Db(float gain) {
  // The sign is dropped, so -0.5 and 0.5 both give about -6.02 dB. A gain of 0 gives about -500
  // dB.
  return 20.0f * std::log10(std::fabs(gain) + kTiny);
}

float St2Gain(float semitones) {
  return std::exp2(semitones / 12.0f);
}

float Gain2St(float gain) {
  // Expects a gain of 0 or more, as the logarithm of a negative number is NaN. A gain of 0 gives
  // about -997.
  return kSemitonesPerDecade * std::log10(gain + kTiny);
}

float Freq2Oc(float hertz) {
  // 440 Hz gives about 8.78, and 0 Hz about -83 instead of minus infinity.
  return std::log2(std::fabs(hertz) + kTiny);
}

void RegisterBuiltinSignalFunctions() {
  static std::once_flag once;
  // Register does not look for duplicates, so a second pass would append every function again
  // under new indices.
  std::call_once(once, [] {
    auto& inputs = SignalFuncInManager::Get();
    // The order is fixed: these three must get the indices 0, 1 and 2 that kInputSignal,
    // kInputConstant and kInputFunction name, so nothing may be registered before them.
    inputs.Register(std::make_unique<StoredInputDef>("Signal", "SignalInSignalClass"));
    inputs.Register(std::make_unique<InputDef<ConstantInput>>("Constant", "SignalInConstantClass"));
    inputs.Register(std::make_unique<InputDef<FunctionInput>>("Function", "SignalInFunctionClass"));
    auto& ops = SignalOpFunctionManager::Get();
    ops.Register(std::make_unique<UnaryOpDef>("Db2Gain", "SignalOpDb2GainClass", Db2Gain));
    ops.Register(std::make_unique<UnaryOpDef>("Gain2Db", "SignalOpGain2DbClass", Gain2Db));
    ops.Register(std::make_unique<UnaryOpDef>("St2Gain", "SignalOpSt2GainClass", St2Gain));
    ops.Register(std::make_unique<UnaryOpDef>("Gain2St", "SignalOpGain2StClass", Gain2St));
    ops.Register(std::make_unique<UnaryOpDef>("Freq2Oc", "SignalOpFreq2OcClass", Freq2Oc));
  });
}

}  // namespace tsr::iop
