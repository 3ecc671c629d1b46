#pragma once
// A game project whose every answer a test sets: add-on lists, settings container, active
// configuration and the typename-to-class lookup. Install it with SetGameProject and remove it
// again before it goes out of scope.
//
//   test::SettableGameProject project;
//   project.available.Push(addon);
//   project.MapTypename(vm->intType, &settings_class);
//   GameProject* previous = SetGameProject(&project);

#include <utility>
#include <vector>

#include "config/project/game_project.h"

namespace tsr::test {

class SettableGameProject : public GameProject {
 public:
  GameProjectConfigData* GetActiveConfiguration() const override { return configuration; }
  const GenericArray<GameProjectData*>& GetAvailableAddons() const override { return available; }
  const GenericArray<GameProjectData*>& GetLoadedAddons() const override { return loaded; }
  PropertySet* GetGameProjectSettings() const override { return settings; }
  BaseItem* FindClassByTypename(const VarType* script_type) const override {
    for (const auto& [type, item] : typenames_) {
      if (type == script_type) return item;
    }
    return nullptr;
  }

  // `script_type` (a script type's address) resolves to `item`.
  void MapTypename(const VarType* script_type, BaseItem* item) {
    typenames_.emplace_back(script_type, item);
  }

  // Borrowed: the test keeps the records and containers alive.
  GenericArray<GameProjectData*> available;
  GenericArray<GameProjectData*> loaded;
  PropertySet* settings = nullptr;
  GameProjectConfigData* configuration = nullptr;

 private:
  std::vector<std::pair<const VarType*, BaseItem*>> typenames_;
};

}  // namespace tsr::test
