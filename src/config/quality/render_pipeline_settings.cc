/*
 * Declares the variables of the user's pipeline options, the shadow profiles and the wetness
 * settings to the class registry. Each RegisterVariables builds a constant table of rows on its
 * first call, then passes it on with the registry and the parent class. A row couples a variable's
 * name, type and default with the address of a static index slot, which is how registration and
 * later lookups share state. The slots start as kNotFound, so registration has to run before an
 * index is used. The wetness table is the one that is expanded from a shorter form and spells out
 * the parent steps itself.
 */
#include "config/quality/render_pipeline_settings.h"

#include <array>
#include <iterator>

#include "config/support/config_variable_table.h"

namespace tsr {
namespace {

// Each option list in this group closes with an empty entry. The rows pass a list without a count
// beside it, so new options belong before that entry. ShadowQuality's default "2" stands for
// Medium here.
const ParmEnumInteger kShadowQualityOptions[] = {
    {"Low", 1}, {"Medium", 2}, {"High", 3}, {"Ultra", 4}, {}};
// The numbers do not rank the options: Ambient is 4 while AmbientDepthNear is 1. Code that tests a
// stored value should compare for equality and not with less or greater. The GBuffer default "1"
// stands for AmbientDepthNear.
const ParmEnumInteger kGBufferOptions[] = {{"None", 0},        {"AmbientDepthNear", 1},
                                           {"AmbientNear", 2}, {"AmbientDepth", 3},
                                           {"Ambient", 4},     {}};
// Name and value are the same number in this list, so the TextureSize default "1024" reads alike
// as an option name and as a value. The sizes are the powers of two from 32 to 4096.
const ParmEnumInteger kTextureSizeOptions[] = {{"32", 32},     {"64", 64},     {"128", 128},
                                               {"256", 256},   {"512", 512},   {"1024", 1024},
                                               {"2048", 2048}, {"4096", 4096}, {}};
// TextureFormat gives its default as the name D16, where the other enumerated rows use a number.
// The spelling here and in that row therefore belong together.
const ParmEnumInteger kTextureFormatOptions[] = {{"D16", 0}, {"D32", 1}, {}};
// The first four values line up with the user's shadow choice: High is 3 there and ShadowHigh is 3
// here. Renumbering one list without the other breaks that match. Values from 5 up have no
// counterpart among the user's options, so new types can go after 11 without disturbing it.
const ParmEnumInteger kShadowTypeOptions[] = {{"ShadowLow", 1},
                                              {"ShadowMedium", 2},
                                              {"ShadowHigh", 3},
                                              {"ShadowUltra", 4},
                                              {"ShadowEnvCaptureLow", 5},
                                              {"ShadowEnvCaptureMedium", 6},
                                              {"ShadowEnvCaptureHigh", 7},
                                              {"RainMask", 8},
                                              {"WetnessMask", 9},
                                              {"CustomWetnessMask", 10},
                                              {"WetnessAddMask", 11},
                                              {}};
// ParticleShadowType prints its default from the number 1, which is PerVertex in this list.
// Renumbering the list would move the default to another option although the row itself stays the
// same.
const ParmEnumInteger kParticleShadowTypeOptions[] = {
    {"Disabled", 0}, {"PerVertex", 1}, {"PerPixel", 2}, {}};
// StabilizeCascades defaults to "1", so a profile that says nothing gets Incremental; turning
// stabilization off takes an explicit 0.
const ParmEnumInteger kStabilizeCascadesOptions[] = {
    {"None", 0}, {"Incremental", 1}, {"Sphere", 2}, {"TopDown", 3}, {}};
// Value 1 is the setting that a cascade's ManualPCFDepthDiff depends on. By that row's
// description, the depth difference plays no part under the default 0.
const ParmEnumInteger kFilteringTypeOptions[] = {{"StandardPCF", 0}, {"ManualPCF", 1}, {}};
// With the default 0 the bias goes to the casters when depth is written; 1 moves it to the
// receivers in the combine shader, as the row's description explains.
const ParmEnumInteger kBiasApplicationTypeOptions[] = {{"Caster", 0}, {"Receiver", 1}, {}};

}  // namespace

// These static members need one definition outside their class. The member initialisers in the
// header put kNotFound in every slot, and a single copy serves all objects of a class, so an index
// belongs to the class and not to an instance.
PipelineUserSettingsClass::VariableIndexes PipelineUserSettingsClass::variable_index;
ShadowCascadeProfileClass::VariableIndexes ShadowCascadeProfileClass::variable_index;
ShadowsProfileClass::VariableIndexes ShadowsProfileClass::variable_index;
// A plain array of integers has no member initialisers to supply a start value, unlike the index
// structs above, so a lambda produces the filled array.
std::array<uint32_t, WetnessRenderSettingsClass::kVariableCount>
    WetnessRenderSettingsClass::variable_index = [] {
      std::array<uint32_t, kVariableCount> slots{};
      // The empty braces above give zeros. Without this fill, a variable that was not registered
      // yet would read as 0 instead of kNotFound.
      slots.fill(kNotFound);
      return slots;
    }();

// Offers the choices a user can make about the pipeline. A new choice takes two edits, a row here
// and a slot in VariableIndexes. Every row needs a slot of its own: two rows pointing at one slot
// could leave just one of their indexes in it.
void PipelineUserSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  // This refers to the static struct, so the addresses taken through it stay valid after the call
  // returns. The static table below keeps those addresses for later calls.
  VariableIndexes& at = variable_index;
  // Built on the first call and reused afterwards. Designated initialisers must follow the order
  // in which ConfigVariable declares its fields, and a field left out takes its default.
  // LightShadow, for example, gives no range_text, while LightLevel gives "0 2 1".
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "ShadowQuality",
       .default_text = "2",
       .editor_kind = "combobox",
       .description = "Shadow quality affects distance of shadows and quality of cascades.",
       .options = kShadowQualityOptions,
       .index = &at.shadow_quality},
      {.type = VariableType::kBoolean,
       .name = "TightCascades",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Tight cascades (objects get rendered max. in one cascade at a time)",
       .index = &at.tight_cascades},
      {.type = VariableType::kInteger,
       .name = "LightShadow",
       .default_text = "2",
       .editor_kind = "spinbox",
       .description = "Basic shadow map size for lights (0 = 512, 1024, 1536, 2048, 3072",
       .index = &at.light_shadow},
      {.type = VariableType::kInteger,
       .name = "LightLevel",
       .default_text = "2",
       .editor_kind = "spinbox",
       .range_text = "0 2 1",
       .index = &at.light_level},
      {.type = VariableType::kInteger,
       .name = "Reflections",
       .default_text = "0",
       .editor_kind = "spinbox",
       .range_text = "0 3 1",
       .index = &at.reflections},
      {.type = VariableType::kScalar,
       .name = "LinearDepth",
       .default_text = "250.0",
       .editor_kind = "editbox",
       .range_text = "10 1000 0.1",
       .description = "Linear depth distance",
       .index = &at.linear_depth},
      {.type = VariableType::kInteger,
       .name = "GBuffer",
       .default_text = "1",
       .editor_kind = "combobox",
       .description = "Generate a geometry buffer texture containing world normals, world "
                      "roughness and world metalness (only works with PBR materials).",
       .options = kGBufferOptions,
       .index = &at.gbuffer},
  };
  // The template argument names the settings class this one derives from. It has to change
  // together with the base in the header.
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// Describes one cascade, the element type of a shadow profile's Cascades array. By their
// descriptions, two entries depend on the owning profile: ManualSplitPlane matters when the
// profile turns ManualSplitPlanes on, and ManualPCFDepthDiff matters when its FilteringType is 1.
// Changing either here has no visible effect while the profile keeps its defaults, since both of
// those are 0.
void ShadowCascadeProfileClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  VariableIndexes& at = variable_index;
  // Defaults come in two forms. Bias gives the text "1.0" directly, while MaxSlope gives the
  // number 2.0, which is printed with "%f" and so reads 2.000000. Moving a default from one form
  // to the other keeps its value but can change its text.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "TextureSize",
       .default_text = "1024",
       .editor_kind = "combobox",
       .description = "Size of cascade texture.",
       .options = kTextureSizeOptions,
       .index = &at.texture_size},
      {.type = VariableType::kInteger,
       .name = "TextureFormat",
       .default_text = "D16",
       .editor_kind = "combobox",
       .description = "Size of cascade texture.",
       .options = kTextureFormatOptions,
       .index = &at.texture_format},
      {.type = VariableType::kScalar,
       .name = "Bias",
       .default_text = "1.0",
       .editor_kind = "editbox",
       .description = "Bias",
       .index = &at.bias},
      {.type = VariableType::kScalar,
       .name = "SlopeBias",
       .default_text = "1.0",
       .editor_kind = "editbox",
       .description = "Slope scaled bias",
       .index = &at.slope_bias},
      {.type = VariableType::kScalar,
       .name = "MaxSlope",
       .printed_float_default = 2.0,
       .editor_kind = "editbox",
       .description = "Max value for slope when computing slope scaled depth bias.",
       .index = &at.max_slope},
      {.type = VariableType::kScalar,
       .name = "CasterNormalBias",
       .default_text = "0.0",
       .editor_kind = "editbox",
       .description = "Normal based bias applied to shadow caster",
       .index = &at.caster_normal_bias},
      {.type = VariableType::kScalar,
       .name = "ReceiverNormalBias",
       .default_text = "0.0",
       .editor_kind = "editbox",
       .description = "Normal based bias applied to shadow receiver",
       .index = &at.receiver_normal_bias},
      {.type = VariableType::kBoolean,
       .name = "ReceiverPlaneBias",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Use receiver plane adaptive bias",
       .index = &at.receiver_plane_bias},
      {.type = VariableType::kScalar,
       .name = "BlendCoef",
       .printed_float_default = 0.2,
       .editor_kind = "editbox",
       .description = "Cascade blending coefficient",
       .index = &at.blend_coef},
      {.type = VariableType::kScalar,
       .name = "ManualSplitPlane",
       .default_text = "0.0",
       .editor_kind = "editbox",
       .range_text = "0 1 0.01",
       .description = "Manual split plane (relative value [0,1] representing the cascade far "
                      "plane in between camera near and far plane (0=near plane, 1 = far plane)",
       .index = &at.manual_split_plane},
      {.type = VariableType::kScalar,
       .name = "ManualPCFDepthDiff",
       .default_text = "0.1",
       .editor_kind = "editbox",
       .range_text = "0 20 0.1",
       .description = "Size of depth difference (in meters) for manual PCF (used onlu when "
                      "filtering type is ManualPCF)",
       .index = &at.manual_pcf_depth_diff},
  };
  // No base is named as template argument here, unlike in the calls for the module settings
  // classes; the cascade and shadow profile classes both build on BaseClass.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Describes one complete shadow setup: the settings its cascades share, plus the array of cascade
// objects. StabilizeMinFov acts as a lower bound, by its description: with 60 stored, a camera at
// 40 degrees is treated as 60 for shadows and one at 75 stays at 75. The default 0 leaves every
// ordinary camera angle as it is.
void ShadowsProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // As the table is static, it needs slots that outlive the call, and this reference leads to such
  // slots. The Cascades row names its element class by the string ShadowCascadeProfile, which
  // lacks the Class suffix of the C++ name; the compiler cannot check that string when the class
  // is renamed.
  VariableIndexes& at = variable_index;
  // The three counts are printed as unsigned numbers; for these small values
  // that is the same text as the signed form.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Type",
       .default_text = "1",
       .editor_kind = "combobox",
       .description = "Type of shadow profile.",
       .options = kShadowTypeOptions,
       .index = &at.type},
      {.type = VariableType::kObjectArray,
       .name = "Cascades",
       .editor_kind = "object",
       .object_class = "ShadowCascadeProfile",
       .index = &at.cascades},
      {.type = VariableType::kInteger,
       .name = "NumCascadesWater",
       .printed_default = 1,
       .editor_kind = "spinbox",
       .description = "Number of cascades used for water",
       .index = &at.num_cascades_water},
      {.type = VariableType::kInteger,
       .name = "NumCascadesParticles",
       .printed_default = 1,
       .editor_kind = "spinbox",
       .description = "Number of cascades used for particles",
       .index = &at.num_cascades_particles},
      {.type = VariableType::kInteger,
       .name = "ParticleShadowType",
       .printed_default = 1,
       .editor_kind = "combobox",
       .description = "Type of shadow for particles",
       .options = kParticleShadowTypeOptions,
       .index = &at.particle_shadow_type},
      {.type = VariableType::kScalar,
       .name = "MaxShadowDistance",
       .printed_float_default = 250.0,
       .editor_kind = "editbox",
       .description = "Max distance of shadow (in meters)",
       .index = &at.max_shadow_distance},
      {.type = VariableType::kScalar,
       .name = "MaxShadowCasterDistance",
       .printed_float_default = 250.0,
       .editor_kind = "editbox",
       .description = "Max distance of shadow casters (in meters)",
       .index = &at.max_shadow_caster_distance},
      {.type = VariableType::kScalar,
       .name = "ShadowFadeStartCoef",
       .printed_float_default = 0.75,
       .editor_kind = "editbox",
       .range_text = "0 1 0.01",
       .description = "Relative coefficient where the shadow starts to fade out",
       .index = &at.shadow_fade_start_coef},
      {.type = VariableType::kBoolean,
       .name = "ShadowMaskBlur",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Blur shadow mask",
       .index = &at.shadow_mask_blur},
      {.type = VariableType::kBoolean,
       .name = "ShadowMaskHalfRes",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Create shadow mask in half resolution",
       .index = &at.shadow_mask_half_res},
      {.type = VariableType::kInteger,
       .name = "StabilizeCascades",
       .default_text = "1",
       .editor_kind = "combobox",
       .description = "Cascade stabilization type",
       .options = kStabilizeCascadesOptions,
       .index = &at.stabilize_cascades},
      {.type = VariableType::kScalar,
       .name = "StabilizeMinFov",
       .default_text = "0",
       .editor_kind = "editbox",
       .range_text = "0 180 1",
       .description = "Minimal FoV of camera in degrees (when camera FoV is smaller than this "
                      "value, it is changed to this value for shadow purposes).",
       .index = &at.stabilize_min_fov},
      {.type = VariableType::kBoolean,
       .name = "BlendCascades",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Enable blending between cascades",
       .index = &at.blend_cascades},
      {.type = VariableType::kBoolean,
       .name = "ManualSplitPlanes",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Use manual cascade split planes (set in cascade profile)",
       .index = &at.manual_split_planes},
      {.type = VariableType::kScalar,
       .name = "SplitDistributionCoef",
       .default_text = "2",
       .editor_kind = "editbox",
       .range_text = "1 4 0.01",
       .description = "Coef for distribution of split planes",
       .index = &at.split_distribution_coef},
      {.type = VariableType::kInteger,
       .name = "FilteringType",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Filtering type for shadow.",
       .options = kFilteringTypeOptions,
       .index = &at.filtering_type},
      {.type = VariableType::kInteger,
       .name = "BiasApplicationType",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "If we apply bias to casters (in depth write) or receivers (in combine "
                      "shader).",
       .options = kBiasApplicationTypeOptions,
       .index = &at.bias_application_type},
  };
  // The array itself is passed, with no separate count, so a row added to the table needs no
  // further change in this call.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Declares the top of the shadow hierarchy, a list of ShadowsProfile objects that each carry their
// own cascades. As there is one variable, its slot is a single static integer and not a struct.
void ShadowsQualityProfilesClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "ShadowsQualityProfiles",
       .editor_kind = "object",
       .object_class = "ShadowsProfile",
       .index = &profiles_index},
  };
  // ModuleSettingsClass is named because this class derives from it through the allocator
  // descriptor, in contrast to the profile classes it holds.
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Expands a compact table into full rows before declaring them, since the scalar variables differ
// in just four fields. Position is the link between the parts: entry i of kFloats becomes row i
// and uses variable_index[i]. Inserting, removing or moving an entry therefore shifts the slots
// behind it, and code that reads those slots by number has to move with it.
void WetnessRenderSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  // Every variable but PuddleAlbedo is a float edited in a box, its default
  // printed with "%f".
  struct Row {
    // A null name marks the entry whose row the loop writes out by hand; its other fields are not
    // read.
    const char* name;
    // Kept as a number and printed later, so 0.72 reads 0.720000 and -0.46 reads -0.460000 as
    // default text.
    double default_value;
    const char* range;
    const char* description;
  };
  // Several entries work in pairs, by their descriptions. FadeStart 50 and FadeSize 1000 fade the
  // effects out between 50 and 1050 meters, because the second is a length and not an end
  // distance; UnderwaterFadeStart and UnderwaterFadeSize divide the same way. The normal limits
  // are two end points instead: the wetness coefficient begins to rise at a normal y of -0.46 and
  // reaches 1 at 0.
  static const Row kFloats[] = {
      {"FadeStart", 50, "0 10000 0.1",
       "Distance from camera (in meters) where the wetness effects starts to fade out"},
      {"FadeSize", 1000, "0 10000 0.1",
       "Size (in meters) of the region where the wetness effects fades out"},
      {"FadeCoef", 1, "0.01 20 0.01", "Coef for wetness effect fading (1 = linear)"},
      {"MinDiffuseCoef", 0.2, "0 1 0.001",
       "Minimal diffuse coefficient for darkening albedo based on porosity"},
      {"MinRoughnessCoef", 0.2, "0 1 0.001",
       "Minimal roughness coefficient for lowering roughness based on wetness"},
      {"PorosityFromRoughnessCoef", 0, "0 1 0.001",
       "How much we want to influence porosity based on material roughness (0 = disable)"},
      {"AlbedoChangeStart", 0, "0 1 0.001", "Value for wetness when albedo starts to change"},
      {"AlbedoChangeEnd", 1, "0 1 0.001", "Value for wetness when albedo ends to change"},
      {"RoughnessChangeStart", 0.72, "0 1 0.001",
       "Value for wetness when roughness starts to change"},
      {"RoughnessChangeEnd", 1, "0 1 0.001", "Value for wetness when roughness ends to change"},
      {"WetnessNormalLimitMin", -0.46, "-1 1 0.001",
       "Value for computation of wetness coef based on surface normal. Represents minimal value "
       "of normal y-coordinate (where wetness starts to fade from 0 to 1)"},
      {"WetnessNormalLimitMax", 0, "-1 1 0.001",
       "Value for computation of wetness coef based on surface normal. Represents maximal value "
       "of normal y-coordinate (where wetness becomes 1)"},
      {"RoughnessNormalLimitMin", 0.3, "-1 1 0.001",
       "Value for computation of roughness change coef based on surface normal. Represents "
       "minimal value of normal y-coordinate (where roughness coef starts change)"},
      {"RoughnessNormalLimitMax", 1, "-1 1 0.001",
       "Value for computation of wetness coef based on surface normal. Represents maximal value "
       "of normal y-coordinate (where roughness coef finished to change)"},
      {"AccumNormalLimitMin", 0.97, "-1 1 0.001",
       "Value for computation of water accumulation coef based on surface normal. Represents "
       "minimal value of normal y-coordinate (where water accumulation coef starts to fade from "
       "0 to 1)"},
      {"AccumNormalLimitMax", 1, "-1 1 0.001",
       "Value for computation of water accumulation coef based on surface normal. Represents "
       "maximal value of normal y-coordinate (where water accumulation coef becomes 1)"},
      {"FloodSharpnessCracks", 3, "0 10 0.1", "Represents sharpness of flooding of cracks"},
      {"FloodSharpnessPuddles", 8, "0 20 0.1", "Represents sharpness of flooding of puddles"},
      {"MinObjRadius", 2, "0 20 0.1",
       "Min radius (in meters) for objects to be drawn into wetness map"},
      {"MinObjSideSize", 2, "0 20 0.1",
       "Min size of one side of object AAB (in meters) to be drawn into wetness map (all sides "
       "of AAB must be larger than this size)"},
      {"MinTreeScale", 0.2, "0 1 0.01", "Min scale of trees when drawing to wetness map"},
      {"MaxTreeScale", 0.7, "0 1 0.01", "Max scale of trees when drawing to wetness map"},
      {"MaxHeightCracks", 0.5, "0 1 0.01",
       "Value of height that corresponds to max flood level in cracks"},
      {"MaxHeightPuddles", 0.5, "0 1 0.01",
       "Value of height that corresponds to max flood level in puddles"},
      {"PuddleReflectance", 0.02, "0 1 0.001", "Puddle reflectance (F0)"},
      {"PuddleRoughness", 0, "0 1 0.001", "Puddle roughness"},
      {nullptr, 0, nullptr, nullptr},  // PuddleAlbedo, below
      {"PuddleAlbedoStartCoef", 0.5, "0 1 0.001",
       "The value of watter accumulation when puddle albedo starts to take effect"},
      {"PuddleAlbedoMaxLerpCoef", 0.9, "0 1 0.001", "Max possible coef for lerp to puddle albedo"},
      {"UnderwaterFadeStart", 0, "-10 10 0.1",
       "Start of fade out for some wetness effect underwater (height in meters above the ocean "
       "level)"},
      {"UnderwaterFadeSize", 1, "0 100 0.1",
       "Size of fade out for some wetness effect underwater (in meters)"},
  };
  // The loop below runs to kVariableCount and not to the size of this table, so a shorter table
  // would be read past its end and extra entries would be dropped. A new entry must raise the
  // constant in the header as well.
  static_assert(std::size(kFloats) == kVariableCount);
  // Runs once, on the first call. The lambda needs no captures because kFloats and variable_index
  // have static storage and kVariableCount is a constant.
  static const auto kRows = [] {
    std::array<ConfigVariable, kVariableCount> rows{};
    for (uint32_t i = 0; i < kVariableCount; ++i) {
      const Row& row = kFloats[i];
      // This is entry 26, counting from 0. The placeholder keeps the following entries in step
      // with their slots: PuddleAlbedoStartCoef stays at 27, where it would slide to 26 if the
      // empty entry were removed.
      if (row.name == nullptr) {
        // A Row holds one number as its default, but this default is a text of four numbers, so
        // the variable cannot share the scalar path. It also has no range_text.
        rows[i] = {.type = VariableType::kColor,
                   .name = "PuddleAlbedo",
                   .default_text = "0.02624 0.02315 0.01764 1",
                   .editor_kind = "colorPicker",
                   .description = "Value of height that corresponds to max flood level in puddles",
                   .index = &variable_index[i]};
      } else {
        // Type and editor are the same for all scalars. For i = 0 this gives FadeStart with
        // default 50, range "0 10000 0.1" and slot variable_index[0].
        rows[i] = {.type = VariableType::kScalar,
                   .name = row.name,
                   .printed_float_default = row.default_value,
                   .editor_kind = "editbox",
                   .range_text = row.range,
                   .description = row.description,
                   .index = &variable_index[i]};
      }
    }
    return rows;
  }();
  // Without a parent, the base's registration runs first and the rows follow it. With a parent,
  // the result of InheritVariables decides: true ends the call before any row is declared, and
  // false goes on to declare the rows without running the base's registration.
  if (parent == nullptr) {
    // The qualified name selects the base version. An unqualified call would enter this override
    // again with a null parent and recurse without end.
    ModuleSettingsClass::RegisterVariables(registry, nullptr);
  } else if (InheritVariables(parent)) {
    return;
  }
  // The rows are a std::array here, so they are passed as pointer and count. Being static, they
  // and the slot addresses in them remain valid after the call.
  DeclareConfigVariables(*this, registry, kRows.data(), kRows.size(), &FindObjectClass);
}

}  // namespace tsr
