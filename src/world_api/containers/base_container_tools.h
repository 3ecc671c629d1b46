#pragma once
// The script class "BaseContainerTools": static natives that create, load and save configuration
// containers, copy values between containers and script objects, and move one variable's value
// into or out of a value control (slider, combo box, check box).
//
// Containers arrive as native handles and are checked as the "BaseContainer" natives check them.
// A widget arrives the same way: a native handle holding the address of the widget's reflected
// part, whose IsA tells the control kind. Containers made or loaded here go back to scripts
// inside a "Resource" holder, which keeps them alive.
//
// Every file goes through the script file-access rule first, saves included: a save by resource
// name checks the name's path as a save to an explicit path does.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr::API::ContainersAPI {

// The natives, in binding order.
void WriteToWidget(ScriptArgs* args, Funct* funct);
void ReadFromWidget(ScriptArgs* args, Funct* funct);
void WriteToInstance(ScriptArgs* args, Funct* funct);
void ReadFromInstance(ScriptArgs* args, Funct* funct);
void LoadContainer(ScriptArgs* args, Funct* funct);
void CreateContainer(ScriptArgs* args, Funct* funct);
void SaveContainer(ScriptArgs* args, Funct* funct);
void CreateContainerFromInstance(ScriptArgs* args, Funct* funct);
void CreateInstanceFromContainer(ScriptArgs* args, Funct* funct);

class BaseContainerToolsAPI final : public APIRegistrator {
 public:
  BaseContainerToolsAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern BaseContainerToolsAPI BaseContainerToolsRegistrator;

}  // namespace tsr::API::ContainersAPI
