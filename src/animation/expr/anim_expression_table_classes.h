#pragma once
// Expression tables: named functions in the expression language that a graph's expressions
// call, each a kind (bool, int, float or string result) with up to four typed arguments; and
// event tables, lists of event names.

#include <cstdint>

#include "animation/definitions/anim_source.h"

namespace tsr {

class AnimSrcExpressionFunction : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcExpressionFunction, BaseSource);

 public:
  using BaseSource::BaseSource;

  // The function's text, inherited from an ancestor when unset here; the base kind has none.
  virtual const char* GetExpression() const { return ""; }
};

TSR_ANIM_SOURCE(AnimSrcExpressionTable, BaseSource);
TSR_ANIM_SOURCE(AnimSrcExpressionArgument, BaseSource);

// The four kinds differ in the index of their Expression variable only.
template <class KindClass>
class AnimSrcExpressionFunctionKind : public AnimSrcExpressionFunction {
 public:
  using AnimSrcExpressionFunction::AnimSrcExpressionFunction;
  const char* GetExpression() const override {
    // The effective value: own, else the nearest ancestor's, else the declaration's default.
    return GetString(KindClass::expression_index);
  }
};

class IAnimEventTableClass : public BaseClass {
  TSR_TYPED_ITEM(IAnimEventTableClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t event_names_index = kNotFound;
};

class AnimSrcExpressionTableClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcExpressionTable, BaseClass);

 public:
  inline static uint32_t expressions_index = kNotFound;
};

class AnimSrcExpressionArgumentClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcExpressionArgument, BaseClass);

 public:
  uint32_t GetNamingKind() const override { return 1; }

  inline static uint32_t type_index = kNotFound;
};

class AnimSrcExpressionFunctionClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcExpressionFunction, BaseClass);

 public:
  uint32_t GetNamingKind() const override { return 1; }
  bool IsAbstract() const override { return true; }
  virtual uint8_t GetResultType() const { return 19; }

  inline static uint32_t arguments_index = kNotFound;
  inline static uint32_t description_index = kNotFound;
};

#define TSR_ANIM_EXPRESSION_KIND(Kind, result_type)                                              \
  class AnimSrcExpressionFunction##Kind##Class;                                                  \
  class AnimSrcExpressionFunction##Kind                                                          \
      : public AnimSrcExpressionFunctionKind<AnimSrcExpressionFunction##Kind##Class> {           \
    TSR_TYPED_ITEM(AnimSrcExpressionFunction##Kind, AnimSrcExpressionFunction);                  \
                                                                                                 \
   public:                                                                                       \
    using AnimSrcExpressionFunctionKind::AnimSrcExpressionFunctionKind;                          \
  };                                                                                             \
  class AnimSrcExpressionFunction##Kind##Class : public AnimSrcExpressionFunctionClass {         \
    TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcExpressionFunction##Kind, AnimSrcExpressionFunctionClass); \
                                                                                                 \
   public:                                                                                       \
    bool IsAbstract() const override { return false; }                                           \
    uint8_t GetResultType() const override { return result_type; }                               \
    inline static uint32_t expression_index = kNotFound;                                         \
  }

TSR_ANIM_EXPRESSION_KIND(Bool, 17);
TSR_ANIM_EXPRESSION_KIND(Int, 18);
TSR_ANIM_EXPRESSION_KIND(Float, 19);
TSR_ANIM_EXPRESSION_KIND(String, 20);

#undef TSR_ANIM_EXPRESSION_KIND

}  // namespace tsr
