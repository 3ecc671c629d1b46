#pragma once
// AnimSetInstance: an anim-set instance compiled against its template: one animation for each
// slot of the template's flat table. Lines come from the parent instances first (in order),
// then from the instance itself; a slot no line fills holds the shared empty animation.

#include <cstdint>
#include <vector>

#include "animation/animset/anim_set_template.h"
#include "animation/resource/animation.h"
#include "reflection/containers/base_container.h"

namespace tsr {

class AnimCompileMessages;

class AnimSetInstance {
 public:
  // Animations and parent instances are loaded through the resource manager. A line names its
  // slot by its object name "group.column.animation" (a saved line keeps only its Resource);
  // Group, Column and Animation values, where set, take precedence. Lines naming no slot of
  // the template are skipped with a warning.
  void Build(const BaseContainer& source, const AnimSetTemplate& anim_set_template,
             AnimCompileMessages& context);

  const AnimSetTemplate* GetTemplate() const { return template_; }
  // The animation of a packed reference with its column given; null when the reference is
  // outside the template (an instance used with another template than its own).
  AnimData* GetAnimationById(int32_t reference) const;
  // Null past the table.
  AnimData* GetAnimation(uint32_t flat_index) const;
  uint32_t GetAnimationCount() const { return static_cast<uint32_t>(table_.size()); }

 private:
  void AddLines(const BaseContainer& source, AnimCompileMessages& context, uint32_t depth,
                std::vector<const BaseContainer*>& visited);
  void AddLine(const BaseContainer& line, AnimCompileMessages& context);

  const AnimSetTemplate* template_ = nullptr;
  std::vector<RefPtr<Animation>> animations_;
  std::vector<AnimData*> table_;
  // Parent instances while the lines are gathered.
  std::vector<RefPtr<SharedItem>> held_;
};

}  // namespace tsr
