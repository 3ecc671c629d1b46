#pragma once
// The script type "bool": static natives whose argument 0 is the value.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace BoolNatives {

inline constexpr uint32_t kToStringBlock = 32;

// ToString(b, numeric) -> string: "1" or "0" when numeric, else "true" or "false".
void ToString(ScriptArgs* args, Funct* funct);

}  // namespace BoolNatives

namespace API {

class BoolAPI final : public APIRegistrator {
 public:
  BoolAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

extern BoolAPI BoolAPIRegistrator;

}  // namespace API

}  // namespace tsr
