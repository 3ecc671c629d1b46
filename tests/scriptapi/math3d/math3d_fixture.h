/*
 * Builds typed script variables, hands them to a native as an argument block and reads the result
 * back. The builders allocate in the fixture's module and fill the new cell; Call then lines up
 * two parallel arrays, values and parameter declarations, around one placeholder function whose
 * result variable it sets for that run. PassNull queues replacements that the next Call applies
 * and then forgets, so it belongs right before the call it is meant for. The Call helpers that
 * return a value preload the result, so a native that wrote nothing can be noticed.
 */
#pragma once
// Calls Math3D natives the way the interpreter does: each argument is a Variable, which is its own
// value cell, with itself as the parameter declaration.

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "support/checks/vector_near.h"
#include "support/script/script_module.h"
#include "system/math/math_types.h"

namespace tsr::test {

class Math3DFixture : public ::testing::Test {
 protected:
  Math3DFixture() { native_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC); }

  ScriptContext* root() { return m_.root(); }

  Variable* NewVar(VarType* type, uint32_t flags, uint32_t count) {
    return m_.module()->NewVariable(type, flags, count, true, "v");
  }
  Variable* Vec(const Vector3& v) {
    Variable* var = NewVar(root()->vectorType, 0, 0);
    *static_cast<Vector3*>(var->value.pointer) = v;
    return var;
  }
  // A matrix is a vector variable with one element per row, three here, whereas Vec passes a count
  // of 0. The tests of the matrix size rules depend on this difference.
  Variable* Mat3(const Matrix33& m = Matrix33{}) {
    Variable* var = NewVar(root()->vectorType, 0, 3);
    *static_cast<Matrix33*>(var->value.pointer) = m;
    return var;
  }
  // Four rows: the three axes, then the position.
  Variable* Mat4(const Matrix34& m = Matrix34{}) {
    Variable* var = NewVar(root()->vectorType, 0, 4);
    *static_cast<Matrix34*>(var->value.pointer) = m;
    return var;
  }
  Variable* Quat(const Quaternion& q = Quaternion{}) {
    Variable* var = NewVar(root()->floatType, VAR_STATIC_ARRAY, 4);
    *static_cast<Quaternion*>(var->value.pointer) = q;
    return var;
  }
  Variable* Float(float f) {
    Variable* var = NewVar(root()->floatType, 0, 1);
    var->value.f = f;
    return var;
  }
  Variable* Int(int32_t i) {
    Variable* var = NewVar(root()->intType, 0, 1);
    var->value.i = i;
    return var;
  }
  // The fill value lets a test see afterwards which entries a native wrote.
  Variable* Ints(uint32_t count, int32_t fill) {
    Variable* var = NewVar(root()->intType, VAR_STATIC_ARRAY | VAR_ARRAY_ARG, count);
    auto* ints = static_cast<int32_t*>(var->value.pointer);
    for (uint32_t i = 0; i < count; ++i) ints[i] = fill;
    return var;
  }
  Variable* Points(const std::vector<Vector3>& points) {
    Variable* var = NewVar(root()->vectorType, VAR_ARRAY_ARG, static_cast<uint32_t>(points.size()));
    std::memcpy(var->value.pointer, points.data(), points.size() * sizeof(Vector3));
    return var;
  }
  // The root's null marker as an argument, declared as `like`.
  void PassNull(size_t index, Variable* like) { nulls_.push_back({index, like}); }

  // Runs the native with `result` (null: none) as the function's result variable.
  void Call(ScriptNative native, std::initializer_list<Variable*> vars,
            Variable* result = nullptr) {
    std::vector<void*> values(vars.begin(), vars.end());
    std::vector<Variable*> params(vars.begin(), vars.end());
    // The variable passed at a nulled position merely holds the place: its cell gives way to the
    // null marker and its declaration to `like`. The index counts from zero and must be below the
    // number of variables passed.
    for (const auto& [index, like] : nulls_) {
      values[index] = root()->nullArg;
      params[index] = like;
    }
    nulls_.clear();
    // Without a result variable the function gets the root's void result, so nothing carries over
    // from the previous call.
    native_->result = result != nullptr ? result : root()->voidResult;
    ScriptArgs args{values.data(), params.data()};
    native(&args, native_);
  }
  float CallFloat(ScriptNative native, std::initializer_list<Variable*> vars) {
    Variable* result = Float(-99.0f);
    Call(native, vars, result);
    return result->value.f;
  }
  // -1 when nothing was written.
  int CallBool(ScriptNative native, std::initializer_list<Variable*> vars) {
    Variable* result = NewVar(root()->boolType, 0, 1);
    result->value.i = -1;
    Call(native, vars, result);
    return result->value.i;
  }
  Vector3 CallVector(ScriptNative native, std::initializer_list<Variable*> vars) {
    Variable* result = Vec({-99.0f, -99.0f, -99.0f});
    Call(native, vars, result);
    return VecOf(result);
  }

  static Vector3 VecOf(const Variable* var) {
    return *static_cast<const Vector3*>(var->value.pointer);
  }
  static Matrix33 Mat3Of(const Variable* var) {
    return *static_cast<const Matrix33*>(var->value.pointer);
  }
  static Matrix34 Mat4Of(const Variable* var) {
    return *static_cast<const Matrix34*>(var->value.pointer);
  }
  static Quaternion QuatOf(const Variable* var) {
    return *static_cast<const Quaternion*>(var->value.pointer);
  }

  ScriptModule m_;
  Funct* native_;
  std::vector<std::pair<size_t, Variable*>> nulls_;
};

}  // namespace tsr::test
