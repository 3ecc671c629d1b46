/*
 * Declares the variables of two container classes, the particle effect and its emitters, and
 * upgrades effects that carry an older version number. Each class passes a table of rows to the
 * reflection code, which stores each variable's index through the row's pointer; the load hook,
 * the write filters and the definition builder use those indices, so registration has to come
 * first. When an effect is loaded, the values of two legacy emitter variables move to their
 * replacements, and a write filter keeps the legacy ones from being saved. The registry function
 * builds both descriptors once, on first use.
 */
#include "visual/particles/particle_definition_classes.h"

#include <cmath>
#include <memory>
#include <vector>

#include "reflection/classes/class_registrator.h"
#include "reflection/classes/class_registry.h"
#include "reflection/classes/named_class_registrator.h"
#include "reflection/containers/base_container.h"
#include "reflection/variables/variable_table.h"
#include "system/log/log.h"

namespace tsr {
namespace {

using T = VariableType;

// Category texts shared by the rows below, so that rows meant for one group carry the same string;
// a differing letter in one row would put it in a category of its own.
constexpr const char* kGeneral = "General";
constexpr const char* kLight = "Light";
constexpr const char* kAppearance = "Particle Appearance";
constexpr const char* kPhysics = "Physics";
constexpr const char* kSheet = "Texture Sheet Animation";
constexpr const char* kLifetime = "Particle Lifetime";
constexpr const char* kEmitting = "Emitting Time";

// The numbers are the values stored in the variable, and the definition builder copies them into
// the record. The list leaves out 3 and 4, yet the builder accepts each code from 1 to 7, so a
// file can hold a shape that is not offered here. The empty entry closes the list; new options go
// before it.
const ParmEnumInteger kShapeTypeOptions[] = {{"Box", 1, "Box shape"},
                                             {"Point", 2, "Point shape"},
                                             {"Sphere", 5, "Sphere shape"},
                                             {"Ellipse", 6, "Ellipse shape"},
                                             {}};
// Code 1 is not offered. The definition builder turns a code other than the prefab one into the
// sprite type, so a file holding 1 emits sprites.
const ParmEnumInteger kParticleTypeOptions[] = {
    {"Standard2D", 0, "Sprite/streak particle with particle material"},
    {"Prefab", 2, "Emitting prefab instances - \"3D particles\""},
    {}};
// These three codes are also the full range the definition builder accepts; a fourth option would
// need its range check widened, or the new code would be taken for full billboarding.
const ParmEnumInteger kBillboardingOptions[] = {{"Full", 0, "Full billboarding"},
                                                {"LockedAxis", 1, "Locked axis billboarding"},
                                                {"None", 2, "No billboarding"},
                                                {}};

// Used by NormalRestitution and by the legacy Restitution it replaces, so both show the same help
// text. The rule that 0 means no collision detection is what UpgradeEmitter follows when it leaves
// EnableCollisions alone for a zero value.
constexpr const char* kNormalRestitutionText =
    "Experimental: Non-zero normal coefficient of restitution (\"bounciness\"). 0 (default) is "
    "special and means \"no collision detection\".";
// Shared in the same way by TagentialRestitution and the legacy Restitution2.
constexpr const char* kTangentialRestitutionText =
    "Experimental: Tangential coefficient of restitution (preservation of tangential velocity "
    "after collision)";
// Shared by the rows for the start and the end of the fade.
constexpr const char* kAngularFadeText =
    "Alpha fade-out for particles turned away from the camera (not available with full "
    "billboarding)";
// Shared by AnimOnce, AnimFPS and LifetimeByAnim. RandomFrame has a text of its own, because it
// switches the other animation settings off.
constexpr const char* kSheetText = "only for sprites with supported material without Random Frame";

bool IsIndex(const VariableDecl& decl, uint32_t index) {
  // Compared by index, the number registration gave the variable, so renaming a row does not
  // affect the tests built on this.
  return decl.index == index;
}

// Writes a value into the container's storage for one variable. kType must be the type the
// variable was declared with, and it also decides the slot type the value is converted to.
// GetWritableValue may return null; then nothing is written and the caller is not told.
template <VariableType kType, class Value>
void SetOwn(BaseContainer& container, uint32_t index, Value value) {
  if (auto* slot = container.GetWritableValue<kType>(index)) *slot = value;
}

// Moves one emitter's legacy restitution values to the variables that replaced them; false when
// it sets neither.
bool UpgradeEmitter(BaseContainer& emitter) {
  // Filled by ParticleEmitterClass::RegisterVariables, which must have run before an emitter can
  // be upgraded.
  const ParticleEmitterClass::Indices& i = ParticleEmitterClass::index;
  // Both flags are taken before anything is written or cleared, since the branches below and the
  // return value depend on the state the emitter was loaded with.
  const bool has_normal = emitter.IsSet(i.Restitution);
  const bool has_tangential = emitter.IsSet(i.Restitution2);
  if (!has_normal && !has_tangential) return false;
  // For an emitter that sets Restitution2 alone, this is the effective value of Restitution, which
  // is declared with default 0, so such an emitter normally goes to the second branch.
  const float normal = emitter.GetFloat(i.Restitution);
  // NaN compares unequal to everything, so it counts as zero here.
  if (normal > 0.0f || normal < 0.0f) {
    // A legacy value other than 0 stands for collisions being on, as the help text says, while the
    // new variables keep the switch apart from the amount. So a Restitution of 0.5 becomes
    // NormalRestitution 0.5 plus EnableCollisions true; copying the number alone would leave
    // collisions at their default, off.
    SetOwn<VariableType::kScalar>(emitter, i.NormalRestitution, normal);
    SetOwn<VariableType::kBoolean>(emitter, i.EnableCollisions, true);
    // Copied even when the emitter does not set Restitution2. That variable defaults to 1 and
    // TagentialRestitution to 0.8, so leaving the new one unset would change how such an emitter
    // bounces: with Restitution 0.5 alone, the tangential value written here is 1.
    SetOwn<VariableType::kScalar>(emitter, i.TagentialRestitution,
                                  emitter.GetFloat(i.Restitution2));
  } else if (has_tangential) {
    // The normal value is 0 or NaN here, so collisions are not switched on, but a tangential value
    // that the emitter sets is still kept. With Restitution set to 0 and Restitution2 not set,
    // neither branch runs and the old value is just cleared.
    SetOwn<VariableType::kScalar>(emitter, i.TagentialRestitution,
                                  emitter.GetFloat(i.Restitution2));
  }
  // Cleared after the copies, which read from these two variables. This also runs when nothing was
  // copied, so a legacy zero does not stay behind either.
  emitter.ClearValue(i.Restitution);
  emitter.ClearValue(i.Restitution2);
  // True means the emitter held legacy values, even if they led to no new setting; the caller uses
  // it to mark the effect as outdated.
  return true;
}

}  // namespace

// Declares the effect's own variables. The index fields named in the rows are filled during this
// call, and ShouldWriteVariable and OnObjectLoaded work with those fields, so neither may run for
// a class that has not been registered.
void ParticleEffectClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Obsolete and Version have no editor kind, category or description, as they serve the upgrade
  // and not the person editing an effect. Version defaults to 0, which is how an effect saved
  // without one is taken for an old one. Emitters refers to the other class by its registered
  // name, so that class has to be in the registry by the time the name is looked up.
  const VariableRow kRows[] = {
      {.type = T::kBoolean, .name = "Obsolete", .default_text = "0", .index = &obsolete_index},
      {.type = T::kInteger, .name = "Version", .default_text = "0", .index = &version_index},
      {.type = T::kObjectArray,
       .name = "Emitters",
       .object_class = ParticleEmitterClass::kRegisteredName,
       .index = &emitters_index},
      {.type = T::kInteger,
       .name = "MinFPS",
       .default_text = "1",
       .editor_kind = "editbox",
       .range_text = "1 60",
       .description = "If the game is running slower then the effect will still be played at "
                      "this FPS",
       .category = kGeneral,
       .index = &min_fps_index},
      {.type = T::kResourceName,
       .name = "CollisionPreset",
       .default_text = "",
       .editor_kind = "searchcombobox",
       .description = "Specifies a set of colliders for collision-enabled particles to collide "
                      "with",
       .category = kGeneral,
       .index = &collision_preset_index},
      {.type = T::kVector3,
       .name = "LightOffset",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "Relative position of the effect's light",
       .category = kLight,
       .index = &light_offset_index},
      {.type = T::kBoolean,
       .name = "WorldRelativeY",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Makes y-translation world-space relative (i.e. not taking rotations into "
                      "account). Useful e.g. for flames which always go up regardless the "
                      "rotation.",
       .category = kLight,
       .index = &world_relative_y_index},
      {.type = T::kScalar,
       .name = "LightClipEV",
       .default_text = "-8",
       .editor_kind = "slider",
       .range_text = "-20 20",
       .description = "Clips invisible lights out to save performance: the light will be "
                      "clipped out if its relative LV (EV) is below this threshold.",
       .category = kLight,
       .index = &light_clip_ev_index},
      {.type = T::kScalar,
       .name = "LightRadius",
       .default_text = "1",
       .editor_kind = "editbox",
       .description = "Radius of the effect's light.",
       .category = kLight,
       .index = &light_radius_index},
      {.type = T::kBoolean,
       .name = "CastShadow",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "WARNING: Use with caution. This may have serious impact on performance "
                      "and/or shadow quality if overused.",
       .category = kLight,
       .index = &cast_shadow_index},
  };
  // FindObjectClass resolves the class name given in the Emitters row. The parent goes along with
  // the rows, so inheriting is left to this call, whereas the emitter class takes its steps one by
  // one in order to adjust a declaration at the end.
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// Keeps Obsolete out of saved data: it marks an effect whose values were upgraded after loading,
// and a saved copy already holds the new values. The container and the value play no part in the
// answer, so Obsolete is left out even when it is true. Version does pass, so a saved effect can
// carry the number that spares it another upgrade.
bool ParticleEffectClass::ShouldWriteVariable(const BaseContainer* container,
                                              const VariableDecl& decl, const void* value) const {
  return !IsIndex(decl, obsolete_index);
}

// Upgrades an effect once it has been loaded. It skips containers already at the current version,
// moves the legacy values of the effect's own emitters, then stamps the version. `adapter` and
// `parent` are not used; all that is needed is in the container and its emitters.
void ParticleEffectClass::OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                                         BaseContainer* parent) const {
  // An effect with no Version reads as 0, so it is upgraded as long as kCurrentVersion is above 0;
  // one with a higher number than kCurrentVersion is left as it is, number included. The null test
  // must come first, as the version is read from the container.
  if (container == nullptr || container->GetInt(version_index) >= kCurrentVersion) return;
  // Records whether an emitter held legacy values, which decides about the mark and the log line
  // but not about the version.
  bool changed = false;
  // Only the effect's own emitters are upgraded: making an own array for an effect that has
  // none would hide the emitters it inherits.
  if (container->IsSetHere(emitters_index)) {
    // The emitters are changed in place, through the references in the array. A null array is
    // skipped, and the version is still stamped below.
    if (auto* emitters = container->GetWritableArray<VariableType::kObjectArray>(emitters_index)) {
      for (const ObjectRef& item : *emitters) {
        // An item that cannot be used as a container yields null here and is passed over; the rest
        // are still upgraded.
        auto* emitter = ItemCast<BaseContainer>(item.Get());
        // The call must not depend on `changed`: written as `changed || UpgradeEmitter(...)`, the
        // loop would stop converting after the first emitter that needed it.
        if (emitter != nullptr && UpgradeEmitter(*emitter)) changed = true;
      }
    }
  }
  if (changed) {
    // Set on the loaded effect and held back by ShouldWriteVariable, so the mark lasts as long as
    // this object does in memory. Effects of an old version whose emitters set no legacy value get
    // neither the mark nor the message.
    SetOwn<VariableType::kBoolean>(*container, obsolete_index, true);
    LogPrintf(WARNING, RESOURCES, "The effect is outdated.");
  }
  // Stamped whether or not anything changed, so a further call for the same container returns at
  // the version test. For example, a version 0 effect with two emitters, one of which sets
  // Restitution to 0.3, ends with that emitter holding NormalRestitution 0.3 and collisions on,
  // the other untouched, Obsolete true and the version current.
  SetOwn<VariableType::kInteger>(*container, version_index, kCurrentVersion);
}

// Declares the emitter's variables, legacy ones included, and stores their indices in the static
// `index`. A class without a parent declares the rows after the base class variables; one whose
// parent supplies the variables declares none. RotMultiplier_3D and RotRND_3D have no default
// text: the definition builder asks whether they are set and otherwise uses the single-number
// variables RotMultiplier and RotRND, so setting either of them in a file overrides its
// single-number counterpart.
void ParticleEmitterClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The same static table serves UpgradeEmitter and the definition builder, so a new variable
  // needs a field in Indices as well as a row here.
  Indices& i = index;
  // The default texts matter beyond the editor: where an array is absent or has no usable key, the
  // definition builder parses this text into curve keys. "1 1" is the value 1 at time 1 and "0 1"
  // the value 1 at time 0, and as single keys both give the constant 1. In the colour rows the
  // first of the four numbers is the time. The builder does not read the range texts but applies
  // its own limits, so a range such as "1 4096" for MaxNum has to be changed in both places.
  const VariableRow kRows[] = {
      // General
      {.type = T::kInteger,
       .name = "ShapeType",
       .default_text = "2",
       .editor_kind = "combobox",
       .range_text = "1 7",
       .description = "The emitter shape - a shape from which the particles are spawned",
       .options = kShapeTypeOptions,
       .category = kGeneral,
       .index = &i.ShapeType},
      {.type = T::kVector3,
       .name = "ShapeSize",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "The emitter size - size of the shape from which the particles are spawned",
       .category = kGeneral,
       .index = &i.ShapeSize},
      {.type = T::kVector3,
       .name = "ConeAngle",
       .default_text = "360 0 20",
       .editor_kind = "editbox",
       .description = "A volume encompassing particle emission direction: x,y - polar (zenith) "
                      "angle min/max, z - azimuthal angle max",
       .category = kGeneral,
       .index = &i.ConeAngle},
      {.type = T::kScalar,
       .name = "ConeAngleMinDist",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 180",
       .description = "Minimum wanted difference in the emit angle (within ConeAngle.x) of two "
                      "consecutive emitted particles. Clamped to ConeAngle.x/2 during load.",
       .category = kGeneral,
       .index = &i.ConeAngleMinDist},
      {.type = T::kScalar,
       .name = "ConeAngleRndRange",
       .default_text = "360",
       .editor_kind = "slider",
       .range_text = "0 360",
       .description =
           "Range for random addition to the emit angle (within ConeAngle.x) of two consecutive "
           "emitted particles. Clamped to ConeAngle.x - ConeAngleMinDist*2 during load.",
       .category = kGeneral,
       .index = &i.ConeAngleRndRange},
      {.type = T::kScalar,
       .name = "Occlusion",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 200 0.0001",
       .description = "Visibility check occlusion. In Percent per meter",
       .category = kGeneral,
       .index = &i.Occlusion},
      {.type = T::kInteger,
       .name = "MaxNum",
       .default_text = "10",
       .editor_kind = "editbox",
       .range_text = "1 4096",
       .description = "Maximum number of particles existing in one moment",
       .category = kGeneral,
       .index = &i.MaxNum},
      {.type = T::kScalar,
       .name = "BirthRate",
       .default_text = "2",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = "Number of particles emitted per second",
       .category = kGeneral,
       .index = &i.BirthRate},
      {.type = T::kScalar,
       .name = "BirthRateRND",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = "Additional random number of particles emitted per second",
       .category = kGeneral,
       .index = &i.BirthRateRND},
      {.type = T::kScalar,
       .name = "BirthRateVel",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = "Additional number of particles emitted per second depending on the "
                      "emitter's current velocity",
       .category = kGeneral,
       .index = &i.BirthRateVel},
      {.type = T::kVector3,
       .name = "Offset",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "Offset from the original emitter position (parent entity's position)",
       .category = kGeneral,
       .index = &i.Offset},
      {.type = T::kVector3,
       .name = "Angles",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .description = "Emitter rotation angles in degrees",
       .category = kGeneral,
       .index = &i.Angles},
      {.type = T::kBoolean,
       .name = "LocalTransform",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Simulate in local space of the emitter (i.e. move all the particles along "
                      "with the emitter movement)",
       .category = kGeneral,
       .index = &i.LocalTransform},
      {.type = T::kInteger,
       .name = "LodMin",
       .default_text = "0",
       .editor_kind = "",
       .range_text = "0 2",
       .description = "Minimum LOD in which the emitter is present",
       .category = kGeneral,
       .index = &i.LodMin},
      {.type = T::kInteger,
       .name = "LodMax",
       .default_text = "2",
       .editor_kind = "",
       .range_text = "0 2",
       .description = "Maximum LOD in which the emitter is present",
       .category = kGeneral,
       .index = &i.LodMax},
      // Particle Appearance
      {.type = T::kInteger,
       .name = "ParticleType",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Particle type",
       .options = kParticleTypeOptions,
       .category = kAppearance,
       .index = &i.ParticleType},
      {.type = T::kResourceName,
       .name = "Material",
       .default_text = "{735D641EBFC529}system/fddata/ParticleEditor/defaultMaterial.tmat",
       .editor_kind = "resourcePickerSimple",
       .range_text = "tmat class=Particle",
       .description = "Particle material",
       .category = kAppearance,
       .index = &i.Material},
      {.type = T::kResourceName,
       .name = "Prefab",
       .default_text = "{29FBEC1991810EEF}system/fddata/ParticleEditor/defaultPrefab.et",
       .editor_kind = "resourcePickerSimple",
       .range_text = "et",
       .description = "Prefab of an entity to emit",
       .category = kAppearance,
       .index = &i.Prefab},
      {.type = T::kScalar,
       .name = "StretchMultiplier",
       .default_text = "1",
       .editor_kind = "editbox",
       .range_text = "1 1000",
       .description = "Stretch factor (1.0 ~ sprite mode, > 1.0 ~ streak mode)",
       .category = kAppearance,
       .index = &i.StretchMultiplier},
      {.type = T::kBoolean,
       .name = "StreakFullUV",
       .editor_kind = "checkbox",
       .description = "Decide whether to stretch the streak middle part or not (streaks only)",
       .category = kAppearance,
       .index = &i.StreakFullUV},
      {.type = T::kScalar,
       .name = "SizeMultiplier",
       .default_text = "1",
       .editor_kind = "editbox",
       .range_text = "0 1000",
       .description = "Size in meters",
       .category = kAppearance,
       .index = &i.SizeMultiplier},
      {.type = T::kScalar,
       .name = "SizeRND",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 1000",
       .description = "Size random",
       .category = kAppearance,
       .index = &i.SizeRND},
      {.type = T::kScalar,
       .name = "PerspCompFactor",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 1",
       .description =
           "Compensation for perspective projection shrinking with distance (sprites only)",
       .category = kAppearance,
       .index = &i.PerspCompFactor},
      {.type = T::kScalar,
       .name = "PerspCompStart",
       .default_text = "50",
       .editor_kind = "slider",
       .range_text = "0.01 200",
       .description = "Distance from which PerspCompFactor is applied (sprites only)",
       .category = kAppearance,
       .index = &i.PerspCompStart},
      {.type = T::kScalar,
       .name = "ScaleX",
       .default_text = "1.0",
       .editor_kind = "slider",
       .range_text = "0.1 1 0.01",
       .description = "Scale X",
       .category = kAppearance,
       .index = &i.ScaleX},
      {.type = T::kScalar,
       .name = "ScaleY",
       .default_text = "1.0",
       .editor_kind = "slider",
       .range_text = "0.1 1 0.01",
       .description = "Scale Y",
       .category = kAppearance,
       .index = &i.ScaleY},
      {.type = T::kScalar,
       .name = "CenterX",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "-5 5 0.01",
       .description = "Center X",
       .category = kAppearance,
       .index = &i.CenterX},
      {.type = T::kScalar,
       .name = "CenterY",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "-5 5 0.01",
       .description = "Center Y",
       .category = kAppearance,
       .index = &i.CenterY},
      {.type = T::kScalar,
       .name = "CenterZ",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "-5 5 0.01",
       .description = "Center Z",
       .category = kAppearance,
       .index = &i.CenterZ},
      {.type = T::kScalar,
       .name = "RotMultiplier",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "-1000 1000",
       .description = "Rotation multiplier in degrees per second (sprites and prefabs only)",
       .category = kAppearance,
       .index = &i.RotMultiplier},
      {.type = T::kScalar,
       .name = "RotRND",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "-1000 1000",
       .description = "Rotation random",
       .category = kAppearance,
       .index = &i.RotRND},
      {.type = T::kVector3,
       .name = "RotMultiplier_3D",
       .editor_kind = "editbox",
       .range_text = "-1000 1000",
       .description = "Rotation multiplier in degrees per second (prefabs only)",
       .category = kAppearance,
       .index = &i.RotMultiplier_3D},
      {.type = T::kVector3,
       .name = "RotRND_3D",
       .editor_kind = "editbox",
       .range_text = "-1000 1000",
       .description = "Rotation random per axis",
       .category = kAppearance,
       .index = &i.RotRND_3D},
      {.type = T::kBoolean,
       .name = "RandomRotationSpace",
       .editor_kind = "checkbox",
       .description = "Rotate in randomly chosen space for each particle (use \"random axes\")",
       .category = kAppearance,
       .index = &i.RandomRotationSpace},
      {.type = T::kBoolean,
       .name = "RandomRotDir",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Random rotation orientation (only for sprites and prefabs when rotation "
                      "multiplier != 0)",
       .category = kAppearance,
       .index = &i.RandomRotDir},
      {.type = T::kInteger,
       .name = "BillboardingType",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Billboarding type",
       .options = kBillboardingOptions,
       .category = kAppearance,
       .index = &i.BillboardingType},
      {.type = T::kScalar,
       .name = "AngularFadeOutStart",
       .default_text = "0.1",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description = kAngularFadeText,
       .category = kAppearance,
       .index = &i.AngularFadeOutStart},
      {.type = T::kScalar,
       .name = "AngularFadeOutEnd",
       .default_text = "0.9",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description = kAngularFadeText,
       .category = kAppearance,
       .index = &i.AngularFadeOutEnd},
      {.type = T::kBoolean,
       .name = "VelAngle",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Angle by velocity vector (sprites and prefabs only, cannot be combined with "
                      "random angle for sprites)",
       .category = kAppearance,
       .index = &i.VelAngle},
      {.type = T::kScalar,
       .name = "VelAngleCatchUp",
       .default_text = "0.5",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description =
           "How quickly a particle adjusts its orientation to its velocity vector (prefabs only)",
       .category = kAppearance,
       .index = &i.VelAngleCatchUp},
      {.type = T::kBoolean,
       .name = "RandomAngle",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Random angle (sprites and prefabs only, cannot be combined with angle by "
                      "vel. vector for sprites)",
       .category = kAppearance,
       .index = &i.RandomAngle},
      {.type = T::kBoolean,
       .name = "RandomUFlip",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Inverse texture's u-coordinate with 50% probability (sprites only)",
       .category = kAppearance,
       .index = &i.RandomUFlip},
      // Physics
      {.type = T::kScalar,
       .name = "Velocity",
       .default_text = "2",
       .editor_kind = "editbox",
       .range_text = "-10000 10000",
       .description =
           "Initial particle velocity when emitted (within the cone given by Cone Angle)",
       .category = kPhysics,
       .index = &i.Velocity},
      {.type = T::kScalar,
       .name = "VelocityRND",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "-10000 10000",
       .description = "Velocity random",
       .category = kPhysics,
       .index = &i.VelocityRND},
      {.type = T::kScalar,
       .name = "VelAffect",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 10 0.01",
       .description = "Affect Velocity by the emitter's current velocity",
       .category = kPhysics,
       .index = &i.VelAffect},
      {.type = T::kScalar,
       .name = "AirResistance",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 20 0.05",
       .description = "Attenuation of particle velocity over time",
       .category = kPhysics,
       .index = &i.AirResistance},
      {.type = T::kScalar,
       .name = "AirResistanceRND",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 20 0.05",
       .description = "Air resistance random",
       .category = kPhysics,
       .index = &i.AirResistanceRND},
      {.type = T::kScalar,
       .name = "WindInfluence",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description =
           "Wind influence, not available when Air Resistance is zero. Note: the higher the Air "
           "Resistance, the faster a particle accelerates to the desired wind speed fraction. ",
       .category = kPhysics,
       .index = &i.WindInfluence},
      {.type = T::kScalar,
       .name = "ParentVelRelToAir",
       .default_text = "0.8",
       .editor_kind = "slider",
       .range_text = "0 2 0.01",
       .description = "Emitter's velocity is computed relatively to the movement of surrounding "
                      "air. Affects BirthRateVel and LifetimeVelFactor. Does not affect VelAffect.",
       .category = kPhysics,
       .index = &i.ParentVelRelToAir},
      {.type = T::kScalar,
       .name = "GravityMultiply",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "-10 10",
       .description = "Gravity effect: 0 ~ no gravity, 1 ~ normal gravity, -1 ~ inverse gravity",
       .category = kPhysics,
       .index = &i.GravityMultiply},
      {.type = T::kScalar,
       .name = "GravityMultiplyRND",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "-10 10",
       .description = "Velocity random",
       .category = kPhysics,
       .index = &i.GravityMultiplyRND},
      {.type = T::kBoolean,
       .name = "EnableCollisions",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Enable simplified particle collisions (bouncing and sliding)",
       .category = kPhysics,
       .index = &i.EnableCollisions},
      {.type = T::kScalar,
       .name = "CollisionDistThresh",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 10",
       .description = "Experimental: Collisions will be disabled until a particle reaches given "
                      "distance from the emitter's origin",
       .category = kPhysics,
       .index = &i.CollisionDistThresh},
      {.type = T::kScalar,
       .name = "NormalRestitution",
       .default_text = "0.8",
       .editor_kind = "slider",
       .range_text = "0 1",
       .description = kNormalRestitutionText,
       .category = kPhysics,
       .index = &i.NormalRestitution},
      {.type = T::kScalar,
       .name = "TagentialRestitution",
       .default_text = "0.8",
       .editor_kind = "slider",
       .range_text = "0 1",
       .description = kTangentialRestitutionText,
       .category = kPhysics,
       .index = &i.TagentialRestitution},
      {.type = T::kScalar,
       .name = "Friction",
       .default_text = "0.9",
       .editor_kind = "slider",
       .range_text = "0 1",
       .description = "Experimental: How much velocity is lost per second for colliding particles "
                      "sliding on a surface. ",
       .category = kPhysics,
       .index = &i.Friction},
      {.type = T::kScalar,
       .name = "RotDampBySliding",
       .default_text = "0.0",
       .editor_kind = "slider",
       .range_text = "0 1",
       .description =
           "Experimental: How much angular velocity is lest per second when a particle is sliding",
       .category = kPhysics,
       .index = &i.RotDampBySliding},
      {.type = T::kScalar,
       .name = "Spring",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = "Experimental: Spring effect between particles and their emitter",
       .category = kPhysics,
       .index = &i.Spring},
      // Texture Sheet Animation
      {.type = T::kBoolean,
       .name = "AnimOnce",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = kSheetText,
       .category = kSheet,
       .index = &i.AnimOnce},
      {.type = T::kScalar,
       .name = "AnimFPS",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = kSheetText,
       .category = kSheet,
       .index = &i.AnimFPS},
      {.type = T::kBoolean,
       .name = "LifetimeByAnim",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = kSheetText,
       .category = kSheet,
       .index = &i.LifetimeByAnim},
      {.type = T::kBoolean,
       .name = "RandomFrame",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Picks a random anim frame (only for sprites with supported material, "
                      "disables the other animation parameters)",
       .category = kSheet,
       .index = &i.RandomFrame},
      // Particle Lifetime
      {.type = T::kScalar,
       .name = "Lifetime",
       .default_text = "3",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = "Lifetime of particles in seconds",
       .category = kLifetime,
       .index = &i.Lifetime},
      {.type = T::kScalar,
       .name = "LifetimeRND",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = "Lifetime random",
       .category = kLifetime,
       .index = &i.LifetimeRND},
      {.type = T::kScalar,
       .name = "LifetimeVelFactor",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "0 10 0.001",
       .description = "Lifetime shortening by emittor's velocity. result = (Lifetime + "
                      "LifetimeRND) / (1.0 + v*LifetimeVelFactor)",
       .category = kLifetime,
       .index = &i.LifetimeVelFactor},
      {.type = T::kScalar,
       .name = "LifetimeVelSmoothing",
       .default_text = "3",
       .editor_kind = "slider",
       .range_text = "0 10 0.010",
       .description = "Smooths input velocity for LifetimeVelFactor (makes it react slower to the "
                      "velocity changes).",
       .category = kLifetime,
       .index = &i.LifetimeVelSmoothing},
      {.type = T::kScalar,
       .name = "LifetimeShortening",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 1",
       .description = "Lifetime shortening after collision (only for Restitution > 0)",
       .category = kLifetime,
       .index = &i.LifetimeShortening},
      {.type = T::kVector4Array,
       .name = "Color",
       .default_text = "1 1 1 1",
       .editor_kind = "graph",
       .description = "Color multiplier throughout its lifetime",
       .category = kLifetime,
       .index = &i.Color},
      {.type = T::kVector2Array,
       .name = "Alpha",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Alpha multiplier throughout its lifetime",
       .category = kLifetime,
       .index = &i.Alpha},
      {.type = T::kVector2Array,
       .name = "Emissivity",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Emissivity multiplier throughout its lifetime",
       .category = kLifetime,
       .index = &i.Emissivity},
      {.type = T::kVector2Array,
       .name = "RotationSpeed",
       .default_text = "0 1",
       .editor_kind = "graph",
       .description = "Rotation speed multiplier throughout its lifetime",
       .category = kLifetime,
       .index = &i.RotationSpeed},
      {.type = T::kVector2Array,
       .name = "Size",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Size multiplier throughout its lifetime",
       .category = kLifetime,
       .index = &i.Size},
      // Emitting Time
      {.type = T::kScalar,
       .name = "EmittingTime",
       .default_text = "10",
       .editor_kind = "editbox",
       .range_text = "0.001 1000000",
       .description = "Emitter lifetime (emitting duration)",
       .category = kEmitting,
       .index = &i.EmittingTime},
      {.type = T::kBoolean,
       .name = "Repeat",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Looping - restart the emitter when its emitting time is over",
       .category = kEmitting,
       .index = &i.Repeat},
      {.type = T::kVector4Array,
       .name = "ColorMast",
       .default_text = "1 1 1 1",
       .editor_kind = "graph",
       .description = "Color multiplier throughout the emitter's lifetime (assigned to each "
                      "particle at birth)",
       .category = kEmitting,
       .index = &i.ColorMast},
      {.type = T::kVector2Array,
       .name = "AlphaMast",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Alpha multiplier throughout the emitter's lifetime (assigned to each "
                      "particle at birth)",
       .category = kEmitting,
       .index = &i.AlphaMast},
      {.type = T::kVector2Array,
       .name = "RotationSpeedMast",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Rotation speed multiplier throughout the emitter's lifetime (assigned to "
                      "each particle at birth)",
       .category = kEmitting,
       .index = &i.RotationSpeedMast},
      {.type = T::kVector2Array,
       .name = "SizeMast",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description =
           "Size multiplier throughout the emitter's lifetime (assigned to each particle at birth)",
       .category = kEmitting,
       .index = &i.SizeMast},
      {.type = T::kVector2Array,
       .name = "BRateMast",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Birth rate multiplier throughout the emitter's lifetime",
       .category = kEmitting,
       .index = &i.BRateMast},
      {.type = T::kVector2Array,
       .name = "AirResistanceMast",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Air resistance multiplier throughout the emitter's lifetime (assigned to "
                      "each particle at birth)",
       .category = kEmitting,
       .index = &i.AirResistanceMast},
      {.type = T::kVector2Array,
       .name = "VelocityMast",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Velocity multiplier throughout the emitter's lifetime (assigned to each "
                      "particle at birth)",
       .category = kEmitting,
       .index = &i.VelocityMast},
      // Light
      {.type = T::kBoolean,
       .name = "EnableLight",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description =
           "Experimental: Enables emitter's contribution to the effect's light intensity and color",
       .category = kLight,
       .index = &i.EnableLight},
      {.type = T::kScalar,
       .name = "MaxLV",
       .default_text = "0",
       .editor_kind = "slider",
       .range_text = "-20 20",
       .description =
           "Maximum contribution to the effect's light (when the intensity curve is at 1.0). "
           "Negative values are valid and result in a positive contribution (e.g. -5 ~ full moon).",
       .category = kLight,
       .index = &i.MaxLV},
      {.type = T::kBoolean,
       .name = "RelativeLV",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Experimental: Treat LVs as EVs relative to current exposure (this makes "
                      "physically no sense!)",
       .category = kLight,
       .index = &i.RelativeLV},
      {.type = T::kVector4Array,
       .name = "LightColorMast",
       .default_text = "1 1 1 1",
       .editor_kind = "graph",
       .description = "Light color curve (emitting time domain)",
       .category = kLight,
       .index = &i.LightColorMast},
      {.type = T::kVector2Array,
       .name = "LightIntensityMast",
       .default_text = "1 1",
       .editor_kind = "graph",
       .description = "Light intensity curve (emitting time domain). Intensity response to the "
                      "curve can be set by the slider below.",
       .category = kLight,
       .index = &i.LightIntensityMast},
      {.type = T::kScalar,
       .name = "LightIntensityResponse",
       .default_text = "6",
       .editor_kind = "slider",
       .range_text = "0, 20",
       .description = "Controls light intensity response to the intensity curve. Response = x "
                      "means LV range [MaxLV-x .. MaxLV] (absolute intensity normalized to [0 .. "
                      "2^MaxLV]). 0 ~ linear response, higher values mean \"more exponential\".",
       .category = kLight,
       .index = &i.LightIntensityResponse},
      {.type = T::kScalar,
       .name = "Restitution",
       .default_text = "0",
       .editor_kind = "",
       .range_text = "0 1",
       .description = kNormalRestitutionText,
       .category = kLight,
       .index = &i.Restitution},
      {.type = T::kScalar,
       .name = "Restitution2",
       .default_text = "1",
       .editor_kind = "",
       .range_text = "0 1",
       .description = kTangentialRestitutionText,
       .category = kLight,
       .index = &i.Restitution2},
  };
  // Without a parent the base class registers first, so whatever it declares comes ahead of the
  // emitter's own variables.
  if (parent == nullptr) {
    BaseClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    // The parent's variables have been taken over, so declaring the rows again would give this
    // class a second set of them. The Spring adjustment below is skipped as well, since it belongs
    // to a freshly declared row.
    return;
  }
  // The length is taken from the table, so rows can be added without changing a count. This call
  // fills the indices through the row pointers, and the adjustment after it needs i.Spring, so the
  // two cannot change places.
  DeclareVariableRows(*this, registry, kRows, std::size(kRows), &FindObjectClass);
  // The spring constant is edited finer than the other numbers.
  GetVariable(i.Spring).decimals = 6;
}

// Leaves both legacy variables out of saved data. They remain declared so that UpgradeEmitter can
// still find the values an older effect holds; without the rows there would be no index to read
// them by.
bool ParticleEmitterClass::ShouldWriteVariable(const BaseContainer* container,
                                               const VariableDecl& decl, const void* value) const {
  // With `||` in place of `&&` the test would hold for every variable, as no declaration has both
  // indices.
  return !IsIndex(decl, index.Restitution) && !IsIndex(decl, index.Restitution2);
}

// Gives the registry that holds the two particle classes, building it on the first call. Callers
// share one object that lives until the program's statics are destroyed, so the reference must not
// be used by code that runs after that.
ClassRegistry& GetParticleDefinitionClasses() {
  // Destroyed at exit with the descriptors (their declarations hold texts the leak check sees).
  struct Classes {
    // The order of the steps matters: create the descriptors, add them to the registry, then
    // register their variables. The last step relies on the earlier ones being complete for both
    // classes.
    Classes() {
      // The effect comes first in the list and so registers first, at a time when the emitter
      // class it names is in the registry but has not yet declared its own variables.
      descriptors.push_back(
          std::make_unique<ParticleEffectClass>(ParticleEffectClass::kRegisteredName, nullptr));
      descriptors.push_back(
          std::make_unique<ParticleEmitterClass>(ParticleEmitterClass::kRegisteredName, nullptr));
      // A loop of its own, because the effect's Emitters row names the emitter class, which stands
      // later in the list. Adding and registering in a single loop would let the effect refer to
      // that name before the registry knew it. The registry gets plain pointers; `descriptors`
      // keeps the ownership.
      for (const auto& descriptor : descriptors) registry.AddClass(descriptor.get());
      // Neither class has a parent here, so ParticleEmitterClass::RegisterVariables takes its base
      // class branch and goes on to declare the full table.
      for (const auto& descriptor : descriptors) descriptor->RegisterVariables(&registry, nullptr);
    }
    // Declared before `descriptors`, so it is built first and destroyed last; the descriptors are
    // given its address when they register, and it still exists while they are destroyed.
    ClassRegistry registry;
    // Owns the descriptors through pointers, so growing the vector moves the pointers and not the
    // objects, and the addresses given to the registry stay valid.
    std::vector<std::unique_ptr<BaseClass>> descriptors;
  };
  // Initialised once even if several threads make the first call together; the others wait until
  // the constructor has finished, so no caller sees a half-filled registry.
  static Classes classes;
  return classes.registry;
}

// These name the two classes for the particle module, apart from the registry above; a further
// class needs an entry here and one in the Classes constructor.
TSR_NAMED_CLASS_REGISTRATOR(ParticleEffectClass, kParticleModuleName);
TSR_NAMED_CLASS_REGISTRATOR(ParticleEmitterClass, kParticleModuleName);

}  // namespace tsr
