/*
 * Publishes integer constants to scripts as named enumerations. Each enumeration is a constexpr
 * table of name and value pairs followed by a static registrator, which is constructed with the
 * script-visible name, the table and its length. The length comes from std::size, so a new entry
 * needs no separate count. The tables have static storage, so the pointers handed over stay valid
 * for the whole run. Some tables hold bits meant to be combined with OR, others hold plain codes
 * of which a value is exactly one; the two must not be tested the same way.
 */
#include "scriptapi/script_enums.h"

#include <cstdint>
#include <iterator>

namespace tsr::API {
namespace {

// Values with the top bit set read as negative script ints.
constexpr int32_t kTopBit = INT32_MIN;

}  // namespace

// Keyboard set-1 scan codes; extended keys (E0 prefix) have 0x80 added.
constexpr ScriptEnumValue kKeyCodeValues[] = {
    {"KC_ESCAPE", 0x01},     {"KC_1", 0x02},         {"KC_2", 0x03},
    {"KC_3", 0x04},          {"KC_4", 0x05},         {"KC_5", 0x06},
    {"KC_6", 0x07},          {"KC_7", 0x08},         {"KC_8", 0x09},
    {"KC_9", 0x0A},          {"KC_0", 0x0B},         {"KC_MINUS", 0x0C},
    {"KC_EQUALS", 0x0D},     {"KC_BACK", 0x0E},      {"KC_TAB", 0x0F},
    {"KC_Q", 0x10},          {"KC_W", 0x11},         {"KC_E", 0x12},
    {"KC_R", 0x13},          {"KC_T", 0x14},         {"KC_Y", 0x15},
    {"KC_U", 0x16},          {"KC_I", 0x17},         {"KC_O", 0x18},
    {"KC_P", 0x19},          {"KC_LBRACKET", 0x1A},  {"KC_RBRACKET", 0x1B},
    {"KC_RETURN", 0x1C},     {"KC_LCONTROL", 0x1D},  {"KC_A", 0x1E},
    {"KC_S", 0x1F},          {"KC_D", 0x20},         {"KC_F", 0x21},
    {"KC_G", 0x22},          {"KC_H", 0x23},         {"KC_J", 0x24},
    {"KC_K", 0x25},          {"KC_L", 0x26},         {"KC_SEMICOLON", 0x27},
    {"KC_APOSTROPHE", 0x28}, {"KC_GRAVE", 0x29},     {"KC_LSHIFT", 0x2A},
    {"KC_BACKSLASH", 0x2B},  {"KC_Z", 0x2C},         {"KC_X", 0x2D},
    {"KC_C", 0x2E},          {"KC_V", 0x2F},         {"KC_B", 0x30},
    {"KC_N", 0x31},          {"KC_M", 0x32},         {"KC_COMMA", 0x33},
    {"KC_PERIOD", 0x34},     {"KC_SLASH", 0x35},     {"KC_RSHIFT", 0x36},
    {"KC_MULTIPLY", 0x37},   {"KC_LMENU", 0x38},     {"KC_SPACE", 0x39},
    {"KC_CAPITAL", 0x3A},    {"KC_F1", 0x3B},        {"KC_F2", 0x3C},
    {"KC_F3", 0x3D},         {"KC_F4", 0x3E},        {"KC_F5", 0x3F},
    {"KC_F6", 0x40},         {"KC_F7", 0x41},        {"KC_F8", 0x42},
    {"KC_F9", 0x43},         {"KC_F10", 0x44},       {"KC_NUMLOCK", 0x45},
    {"KC_SCROLL", 0x46},     {"KC_NUMPAD7", 0x47},   {"KC_NUMPAD8", 0x48},
    {"KC_NUMPAD9", 0x49},    {"KC_SUBTRACT", 0x4A},  {"KC_NUMPAD4", 0x4B},
    {"KC_NUMPAD5", 0x4C},    {"KC_NUMPAD6", 0x4D},   {"KC_ADD", 0x4E},
    {"KC_NUMPAD1", 0x4F},    {"KC_NUMPAD2", 0x50},   {"KC_NUMPAD3", 0x51},
    {"KC_NUMPAD0", 0x52},    {"KC_DECIMAL", 0x53},   {"KC_OEM_102", 0x56},
    {"KC_F11", 0x57},        {"KC_F12", 0x58},       {"KC_NUMPADEQUALS", 0x8D},
    {"KC_PREVTRACK", 0x90},  {"KC_AT", 0x91},        {"KC_COLON", 0x92},
    {"KC_UNDERLINE", 0x93},  {"KC_STOP", 0x95},      {"KC_AX", 0x96},
    {"KC_UNLABELED", 0x97},  {"KC_NEXTTRACK", 0x99}, {"KC_NUMPADENTER", 0x9C},
    {"KC_RCONTROL", 0x9D},   {"KC_MUTE", 0xA0},      {"KC_CALCULATOR", 0xA1},
    {"KC_PLAYPAUSE", 0xA2},  {"KC_MEDIASTOP", 0xA4}, {"KC_VOLUMEDOWN", 0xAE},
    {"KC_VOLUMEUP", 0xB0},   {"KC_WEBHOME", 0xB2},   {"KC_NUMPADCOMMA", 0xB3},
    {"KC_DIVIDE", 0xB5},     {"KC_SYSRQ", 0xB7},     {"KC_RMENU", 0xB8},
    {"KC_PAUSE", 0xC5},      {"KC_HOME", 0xC7},      {"KC_UP", 0xC8},
    {"KC_PRIOR", 0xC9},      {"KC_LEFT", 0xCB},      {"KC_RIGHT", 0xCD},
    {"KC_END", 0xCF},        {"KC_DOWN", 0xD0},      {"KC_NEXT", 0xD1},
    {"KC_INSERT", 0xD2},     {"KC_DELETE", 0xD3},    {"KC_LWIN", 0xDB},
    {"KC_RWIN", 0xDC},       {"KC_APPS", 0xDD},      {"KC_POWER", 0xDE},
    {"KC_SLEEP", 0xDF},      {"KC_WAKE", 0xE3},      {"KC_MEDIASELECT", 0xED},
};
// The added 0x80 keeps twin keys apart: KC_RETURN is 0x1C and KC_NUMPADENTER 0x9C, KC_LCONTROL is
// 0x1D and KC_RCONTROL 0x9D. The codes have gaps and reach 0xED, so an array indexed by them needs
// 238 slots, more than the table has entries.
EnumRegistrator KeyCodeRegistrator("KeyCode", kKeyCodeValues, std::size(kKeyCodeValues));

// DEFAULT is ENTS | WORLD (2 + 4 = 6), so OCEAN has to be asked for: DEFAULT | OCEAN is 14. A
// change to either of those two bits must be carried into DEFAULT by hand.
constexpr ScriptEnumValue kTraceFlagsValues[] = {
    {"ENTS", 2},           {"WORLD", 4},           {"OCEAN", 8},   {"VISIBILITY", 0x10},
    {"ANY_CONTACT", 0x20}, {"ALL_CONTACTS", 0x40}, {"DEFAULT", 6},
};
EnumRegistrator TraceFlagsRegistrator("TraceFlags", kTraceFlagsValues,
                                      std::size(kTraceFlagsValues));

// Plain codes, compared whole. The script sees the name given in the string, not the name of the
// registrator object.
constexpr ScriptEnumValue kCameraTypeValues[] = {
    {"NONE", 0},
    {"PERSPECTIVE", 1},
    {"ORTHOGRAPHIC", 2},
};
EnumRegistrator ProjTypeRegistrator("CameraType", kCameraTypeValues, std::size(kCameraTypeValues));

// ALL joins only STATIC, DYNAMIC and FEATURES (1 + 2 + 4 = 7). The two higher bits are separate
// options and must be added: ALL | WITH_OBJECT is 0x17.
constexpr ScriptEnumValue kEQueryEntitiesFlagsValues[] = {
    {"STATIC", 1},         {"DYNAMIC", 2},       {"FEATURES", 4},
    {"WITH_OBJECT", 0x10}, {"NO_PROXIES", 0x20}, {"ALL", 7},
};
EnumRegistrator QueryEntitiesFlagsRegistrator("EQueryEntitiesFlags", kEQueryEntitiesFlagsValues,
                                              std::size(kEQueryEntitiesFlagsValues));

// MASK covers the low byte, which holds the four modes, while FILEFLAGS_NO_PREREAD lies above it.
// A value of 0x102 masked with 0xff leaves 2, OPENW.
constexpr ScriptEnumValue kFileModeValues[] = {
    {"READ", 1},   {"OPENW", 2},   {"WRITE", 4},
    {"APPEND", 8}, {"MASK", 0xff}, {"FILEFLAGS_NO_PREREAD", 0x100},
};
EnumRegistrator FileModeRegistrator("FileMode", kFileModeValues, std::size(kFileModeValues));

// INVALID is -1, which has every bit set, so a test such as value & DIRECTORY succeeds on it.
// Compare with INVALID before testing single attributes.
constexpr ScriptEnumValue kFileAttributeValues[] = {
    {"DIRECTORY", 1},     {"HIDDEN", 2},    {"READONLY", 4},     {"COMPRESSED", 8},
    {"ARCHIVE", 0x10},    {"SYSTEM", 0x20}, {"NOINDEXED", 0x40}, {"ENCRYPTED", 0x80},
    {"ISCREATOR", 0x100}, {"INVALID", -1},
};
EnumRegistrator FileAttributeRegistrator("FileAttribute", kFileAttributeValues,
                                         std::size(kFileAttributeValues));

// Consecutive codes from 1 to 35, each selecting one parameter; 0 names none. They are not bits: 3
// is EMITOFFSET, not SHAPE_SIZE together with CONEANGLE.
constexpr ScriptEnumValue kEmitterParamValues[] = {
    {"SHAPE_SIZE", 1},
    {"CONEANGLE", 2},
    {"EMITOFFSET", 3},
    {"VELOCITY", 4},
    {"VELOCITY_AFFECT", 5},
    {"VELOCITY_RND", 6},
    {"AVELOCITY", 7},
    {"SIZE", 8},
    {"SIZE_RND", 9},
    {"STRETCH", 10},
    {"RANDOM_ANGLE", 11},
    {"RANDOM_ROT", 12},
    {"LOCAL_TRANSFORM", 13},
    {"AIR_RESISTANCE", 14},
    {"AIR_RESISTANCE_RND", 15},
    {"GRAVITY_SCALE", 16},
    {"GRAVITY_SCALE_RND", 17},
    {"BIRTH_RATE", 18},
    {"BIRTH_RATE_RND", 19},
    {"LIFETIME", 20},
    {"LIFETIME_RND", 21},
    {"LIFETIME_BY_ANIM", 22},
    {"ANIM_ONCE", 23},
    {"RAND_FRAME", 24},
    {"EMITTING_TIME", 25},
    {"REPEAT", 26},
    {"CURRENT_TIME", 27},
    {"ACTIVE_PARTICLES", 28},
    {"WIND", 29},
    {"SPRING", 30},
    {"SCALE_X", 31},
    {"SCALE_Y", 32},
    {"CENTER_X", 33},
    {"CENTER_Y", 34},
    {"MAX_LV", 35},
};
EnumRegistrator EmitterParamRegistrator("EmitterParam", kEmitterParamValues,
                                        std::size(kEmitterParamValues));

// Bits with gaps between them, so an entry's value does not follow from its position.
// DYNAMIC_VERTEXES | UPDATE_BOUNDBOX is 0x90.
constexpr ScriptEnumValue kMeshObjectFlagsValues[] = {
    {"CUSTOM", 4},
    {"DYNAMIC_VERTEXES", 0x10},
    {"DUMMY_TANGENTS", 0x20},
    {"UPDATE_BOUNDBOX", 0x80},
};
EnumRegistrator MeshObjectFlagsRegistrator("MeshObjectFlags", kMeshObjectFlagsValues,
                                           std::size(kMeshObjectFlagsValues));

// DYNAMIC is the sign bit, so any set that includes it is negative as a script int. Test it with
// != 0; a > 0 test would fail on value & DYNAMIC.
constexpr ScriptEnumValue kLightFlagsValues[] = {
    {"CHEAP", 1},           {"CASTSHADOW", 2}, {"LOOKUP", 8},
    {"DIFFUSE_ONLY", 0x10}, {"SKY", 0x20},     {"DYNAMIC", kTopBit},
};
EnumRegistrator LightFlagsRegistrator("LightFlags", kLightFlagsValues,
                                      std::size(kLightFlagsValues));

// Codes, not bits, and a different numbering from LightFlags: 2 is POINT here but CASTSHADOW
// there.
constexpr ScriptEnumValue kLightTypeValues[] = {
    {"NONE", 0}, {"AMBIENT", 1}, {"POINT", 2}, {"SPOT", 3}, {"DIRECTIONAL", 4}, {"PROBE", 5},
};
EnumRegistrator LightTypeRegistrator("LightType", kLightTypeValues, std::size(kLightTypeValues));

// The bits 4, 0x20, 0x40, 0x80 and 0x200 have no name in this set. NOFILTER is 1 here and
// 0x1000000 in WidgetFlags, so equal names do not make the sets interchangeable.
constexpr ScriptEnumValue kVCFlagsValues[] = {
    {"NOFILTER", 1},
    {"NOSHADOW", 2},
    {"NOLIGHT", 8},
    {"DYNAMICBBOX", 0x10},
    {"WINDRECEIVER", 0x100},
    {"INHERIT_PARENT_SKELETON", 0x400},
    {"NO_FAR_SHADOW", 0x800},
    {"NO_RAIN_OCCLUDER", 0x1000},
    {"NO_WETNESS_OCCLUDER", 0x2000},
    {"CLUTTER_MASK", 0x4000},
    {"WETNESS_ADDER", 0x8000},
};
EnumRegistrator VCFlagsRegistrator("VCFlags", kVCFlagsValues, std::size(kVCFlagsValues));

// Seven adjacent bits, 0x7F when all are set. ONCE | NOANIMEND is 0x41.
constexpr ScriptEnumValue kAnimFlagsValues[] = {
    {"ONCE", 1},        {"USER", 2},           {"RESET", 4},        {"FORCEFPS", 8},
    {"BLENDOUT", 0x10}, {"NOANIMHOOKS", 0x20}, {"NOANIMEND", 0x40},
};
EnumRegistrator AnimFlagsRegistrator("AnimFlags", kAnimFlagsValues, std::size(kAnimFlagsValues));

// Zero means Automatic, while Disabled is 2, so a zero or non-zero test does not tell whether the
// flare is off.
constexpr ScriptEnumValue kLightLensFlareTypeValues[] = {
    {"Automatic", 0},
    {"Manual", 1},
    {"Disabled", 2},
};
EnumRegistrator LightLensFlareTypeRegistrator("LightLensFlareType", kLightLensFlareTypeValues,
                                              std::size(kLightLensFlareTypeValues));

// COUNT equals the number of types before it, 0 to 3. A new type goes in front of it with the
// value 4, and COUNT then has to become 5.
constexpr ScriptEnumValue kCameraLensFlareSetTypeValues[] = {
    {"None", 0}, {"User", 1}, {"FirstPerson", 2}, {"ThirdPerson", 3}, {"COUNT", 4},
};
EnumRegistrator CameraLensFlareSetTypeRegistrator("CameraLensFlareSetType",
                                                  kCameraLensFlareSetTypeValues,
                                                  std::size(kCameraLensFlareSetTypeValues));

// The states are exclusive: SIMULATION is the code 2, and 3 (both values joined) has no name.
constexpr ScriptEnumValue kSimulationStateValues[] = {
    {"NONE", 0},
    {"COLLISION", 1},
    {"SIMULATION", 2},
};
EnumRegistrator SimulationStateRegistrator("SimulationState", kSimulationStateValues,
                                           std::size(kSimulationStateValues));

// Two of the states are active ones. Comparing with ACTIVE misses ALWAYS_ACTIVE, whereas !=
// INACTIVE accepts both.
constexpr ScriptEnumValue kActiveStateValues[] = {
    {"INACTIVE", 0},
    {"ACTIVE", 1},
    {"ALWAYS_ACTIVE", 2},
};
EnumRegistrator ActiveStateRegistrator("ActiveState", kActiveStateValues,
                                       std::size(kActiveStateValues));

// Although 1 | 2 is 3, EVT_SELECTED_AS_MAIN is a code of its own and not EVT_NORMAL joined with
// EVT_SELECTED, so values have to be compared whole.
constexpr ScriptEnumValue kEntityVisualizerTypeValues[] = {
    {"EVT_NONE", 0},         {"EVT_NORMAL", 1}, {"EVT_SELECTED", 2}, {"EVT_SELECTED_AS_MAIN", 3},
    {"EVT_UNDER_CURSOR", 4},
};
EnumRegistrator EntityVisualizerTypeRegistrator("EntityVisualizerType", kEntityVisualizerTypeValues,
                                                std::size(kEntityVisualizerTypeValues));

// The user bits are adjacent: USERn is 0x1000 shifted left by n, from 0x2000 for USER1 to 0x20000
// for USER5. The bits 4, 8, 0x10, 0x100, 0x800 and 0x1000 have no name in this set.
constexpr ScriptEnumValue kEntityFlagsValues[] = {
    {"VISIBLE", 1},         {"TRACEABLE", 2},        {"NO_LINK", 0x20},
    {"FEATURE", 0x40},      {"SET_RENDERED", 0x80},  {"ACTIVE", 0x200},
    {"STATIC", 0x400},      {"USER1", 0x2000},       {"USER2", 0x4000},
    {"USER3", 0x8000},      {"USER4", 0x10000},      {"USER5", 0x20000},
    {"NO_TREE", 0x40000},   {"RELATIVE_Y", 0x80000}, {"EDITOR_ONLY", 0x100000},
    {"DISABLED", 0x200000}, {"PROXY", 0x400000},     {"UPDATE_LINK", 0x800000},
};
EnumRegistrator EntityFlagsRegistrator("EntityFlags", kEntityFlagsValues,
                                       std::size(kEntityFlagsValues));

// ALL has every bit but the top one, which is DISABLED, so subscribing with ALL does not set
// DISABLED; joining the two gives -1. The user bits differ from those of EntityFlags: USER3 is
// 0x4000 here and 0x8000 there.
constexpr ScriptEnumValue kEntityEventValues[] = {
    {"TOUCH", 1},           {"INIT", 2},
    {"VISIBLE", 4},         {"FRAME", 8},
    {"POSTFRAME", 0x10},    {"ANIMEVENT", 0x20},
    {"SIMULATE", 0x40},     {"POSTSIMULATE", 0x80},
    {"JOINTBREAK", 0x100},  {"PHYSICSMOVE", 0x200},
    {"CONTACT", 0x400},     {"PHYSICSACTIVE", 0x800},
    {"FIXEDFRAME", 0x1000}, {"POSTFIXEDFRAME", 0x2000},
    {"USER3", 0x4000},      {"USER4", 0x8000},
    {"USER5", 0x10000},     {"DISABLED", kTopBit},
    {"ALL", 0x7fffffff},
};
EnumRegistrator EntityEventsRegistrator("EntityEvent", kEntityEventValues,
                                        std::size(kEntityEventValues));

// Each level is one bit, so levels can be joined into a mask (WARNING | ERROR | FATAL is 0x70).
// The bits also rise from SPAM to FATAL, so single levels can be compared by size.
constexpr ScriptEnumValue kLogLevelValues[] = {
    {"SPAM", 1},       {"VERBOSE", 2},  {"DEBUG", 4},    {"NORMAL", 8},
    {"WARNING", 0x10}, {"ERROR", 0x20}, {"FATAL", 0x40},
};
EnumRegistrator LogLevelRegistrator("LogLevel", kLogLevelValues, std::size(kLogLevelValues));

// DEFAULT has no bit of its own: value & DEFAULT is 0 for any value, so it can only be recognised
// by equality.
constexpr ScriptEnumValue kDebugTextFlagsValues[] = {
    {"DEFAULT", 0}, {"CENTER", 1}, {"FACE_CAMERA", 2}, {"ONCE", 4}, {"IN_WORLD", 8},
};
EnumRegistrator DebugTextFlagsRegistrator("DebugTextFlags", kDebugTextFlagsValues,
                                          std::size(kDebugTextFlagsValues));

// Contiguous codes from 0 to 15, one per shape. BRUSH is 3, not BBOX joined with LINE.
constexpr ScriptEnumValue kShapeTypeValues[] = {
    {"NONE", 0},        {"BBOX", 1},   {"LINE", 2},       {"BRUSH", 3},
    {"PIVOT", 4},       {"POINT", 5},  {"MESH", 6},       {"POLYGON", 7},
    {"INDEXEDMESH", 8}, {"SPHERE", 9}, {"CYLINDER", 10},  {"DIAMOND", 11},
    {"PYRAMID", 12},    {"ARROW", 13}, {"LINE_LIST", 14}, {"LINE_STRIP", 15},
};
EnumRegistrator ShapeTypeRegistrator("ShapeType", kShapeTypeValues, std::size(kShapeTypeValues));

// No names fall between 0x2000 and 0x100000; the last four flags form a group above that gap. ONCE
// is 0x20 here but 4 in DebugTextFlags, so flags for shapes and for debug text must not be
// swapped.
constexpr ScriptEnumValue kShapeFlagsValues[] = {
    {"DEFAULT", 0},          {"NOZBUFFER", 1},     {"NOZWRITE", 2},
    {"WIREFRAME", 4},        {"TRANSP", 8},        {"DOUBLESIDE", 0x10},
    {"ONCE", 0x20},          {"NOOUTLINE", 0x40},  {"BACKFACE", 0x80},
    {"NOCULL", 0x100},       {"VISIBLE", 0x200},   {"ADDITIVE", 0x400},
    {"DEPTH_DITHER", 0x800}, {"CULL_FAR", 0x1000}, {"SHOW_ERRORS", 0x2000},
    {"NOINSERT", 0x100000},  {"FLAT", 0x200000},   {"SVF_NORMAL", 0x400000},
    {"SVF_COLOR", 0x800000},
};
EnumRegistrator ShapeFlagsRegistrator("ShapeFlags", kShapeFlagsValues,
                                      std::size(kShapeFlagsValues));

// The five entries from CENTER on reuse the bits of BLEND to NOFILTER in the same order: 0x100000
// is both BLEND and CENTER, and 0x800000 both NOWRAP and WRAP_TEXT. The number alone does not tell
// which is meant; that depends on the widget it is applied to. The bits up to NO_PIXEL_PERFECT,
// and those from STRETCH to CUSTOMUV, have one name each.
constexpr ScriptEnumValue kWidgetFlagsValues[] = {
    {"VISIBLE", 1},
    {"CLIPCHILDREN", 2},
    {"INHERIT_CLIPPING", 4},
    {"DO_NOT_CLIP_RECT", 8},
    {"DIRTY", 0x400},
    {"IGNORE_CURSOR", 0x8000},
    {"INHERIT_COLOR", 0x10000},
    {"DISABLED", 0x20000},
    {"NOFOCUS", 0x40000},
    {"NO_PIXEL_PERFECT", 0x80000},
    {"BLEND", 0x100000},
    {"ADDITIVE", 0x200000},
    {"SHADOW", 0x400000},
    {"NOWRAP", 0x800000},
    {"NOFILTER", 0x1000000},
    {"STRETCH", 0x2000000},
    {"FLIPU", 0x4000000},
    {"FLIPV", 0x8000000},
    {"CUSTOMUV", 0x10000000},
    {"CENTER", 0x100000},
    {"VCENTER", 0x200000},
    {"RALIGN", 0x400000},
    {"WRAP_TEXT", 0x800000},
    {"NO_LOCALIZATION", 0x1000000},
};
EnumRegistrator WidgetFlagsRegistrator("WidgetFlags", kWidgetFlagsValues,
                                       std::size(kWidgetFlagsValues));

// COUNT includes NONE: the ids 0 to 11 make 12. An array of COUNT slots can be indexed by each id
// directly.
constexpr ScriptEnumValue kControlIDValues[] = {
    {"NONE", 0},      {"SELECT", 1},      {"BACK", 2},   {"LEFT", 3}, {"RIGHT", 4},
    {"UP", 5},        {"DOWN", 6},        {"MENU", 7},   {"DRAG", 8}, {"TABLEFT", 9},
    {"TABRIGHT", 10}, {"RADIALMENU", 11}, {"COUNT", 12},
};
EnumRegistrator ControlIDRegistrator("ControlID", kControlIDValues, std::size(kControlIDValues));

// ESCAPE is 0, so a zeroed rule already names a real behaviour; there is no separate value for
// "not set".
constexpr ScriptEnumValue kWidgetNavigationRuleTypeValues[] = {
    {"ESCAPE", 0},
    {"STOP", 1},
    {"WRAP", 2},
    {"EXPLICIT", 3},
};
EnumRegistrator WidgetNavigationRuleTypeRegistrator("WidgetNavigationRuleType",
                                                    kWidgetNavigationRuleTypeValues,
                                                    std::size(kWidgetNavigationRuleTypeValues));

// The low bit marks the inverted form: REGULAR 0 becomes INVERTED 1, and RANGE 2 becomes
// RANGE_INVERTED 3.
constexpr ScriptEnumValue kImageMaskModeValues[] = {
    {"REGULAR", 0},
    {"INVERTED", 1},
    {"RANGE", 2},
    {"RANGE_INVERTED", 3},
};
EnumRegistrator ImageMaskModeRegistrator("ImageMaskMode", kImageMaskModeValues,
                                         std::size(kImageMaskModeValues));

// PLAY is 0, so zero is a real command and cannot stand for "no command".
constexpr ScriptEnumValue kVideoCommandValues[] = {
    {"PLAY", 0}, {"STOP", 1}, {"REWIND", 2}, {"POSITION", 3}, {"REPEAT", 4}, {"ISPLAYING", 5},
};
EnumRegistrator VideoCommandRegistrator("VideoCommand", kVideoCommandValues,
                                        std::size(kVideoCommandValues));

// An array type is its element type plus ARRAY: VECTOR3 is 3 and VECTOR3_ARRAY is 128 + 3 = 131.
// So value & 128 tells whether it is an array, and value & 127 gives the element type. A new type
// needs both entries, and its code must stay below 128.
constexpr ScriptEnumValue kDataVarTypeValues[] = {
    {"ARRAY", 128},
    {"NULL", 0},
    {"SCALAR", 1},
    {"VECTOR2", 2},
    {"VECTOR3", 3},
    {"VECTOR4", 4},
    {"MATRIX", 5},
    {"MATRIX34", 6},
    {"COLOR", 7},
    {"INTEGER", 8},
    {"TEXTURE", 9},
    {"BOOLEAN", 10},
    {"STRING", 11},
    {"POINTER", 12},
    {"FLAGS", 13},
    {"OBJECT", 14},
    {"RESOURCE_NAME", 15},
    {"SCALAR_ARRAY", 129},
    {"VECTOR2_ARRAY", 130},
    {"VECTOR3_ARRAY", 131},
    {"VECTOR4_ARRAY", 132},
    {"MATRIX_ARRAY", 133},
    {"MATRIX34_ARRAY", 134},
    {"COLOR_ARRAY", 135},
    {"INTEGER_ARRAY", 136},
    {"TEXTURE_ARRAY", 137},
    {"BOOLEAN_ARRAY", 138},
    {"STRING_ARRAY", 139},
    {"POINTER_ARRAY", 140},
    {"FLAGS_ARRAY", 141},
    {"OBJECT_ARRAY", 142},
    {"RESOURCE_NAME_ARRAY", 143},
};
EnumRegistrator DataVarTypeRegistrator("DataVarType", kDataVarTypeValues,
                                       std::size(kDataVarTypeValues));

// One numbering for buttons (0 to 2) and axes (3 to 5). These are indexes, not bits: LEFT is 0 and
// would vanish in an OR.
constexpr ScriptEnumValue kMouseStateValues[] = {
    {"LEFT", 0}, {"RIGHT", 1}, {"MIDDLE", 2}, {"X", 3}, {"Y", 4}, {"WHEEL", 5},
};
EnumRegistrator MouseStateRegistrator("MouseState", kMouseStateValues,
                                      std::size(kMouseStateValues));

// Codes from 0 to 3 with no value for an unknown curve; zero is CatmullRom.
constexpr ScriptEnumValue kECurveTypeValues[] = {
    {"CatmullRom", 0},
    {"NaturalCubic", 1},
    {"UniformCubic", 2},
    {"CurveProperty2D", 3},
};
EnumRegistrator ECurveTypeRegistrator("ECurveType", kECurveTypeValues,
                                      std::size(kECurveTypeValues));

// INVALID is 2, so neither a zero test nor a sign test finds it. Swapping the direction with 1 -
// value works for 0 and 1 only; INVALID must be ruled out first.
constexpr ScriptEnumValue kWindingOrderValues[] = {
    {"CLOCKWISE", 0},
    {"COUNTERCLOCKWISE", 1},
    {"INVALID", 2},
};
EnumRegistrator WindingOrderRegistrator("WindingOrder", kWindingOrderValues,
                                        std::size(kWindingOrderValues));

// UNKNOWN is last, so a zeroed value reads as WINDOWS. Consoles of one family are adjacent,
// XBOX_ONE to XBOX_SERIES_X being 2 to 6, and a range test on them relies on that order.
constexpr ScriptEnumValue kEPlatformValues[] = {
    {"WINDOWS", 0},    {"LINUX", 1},         {"XBOX_ONE", 2},      {"XBOX_ONE_S", 3},
    {"XBOX_ONE_X", 4}, {"XBOX_SERIES_S", 5}, {"XBOX_SERIES_X", 6}, {"PS4", 7},
    {"PS5", 8},        {"UNKNOWN", 9},
};
EnumRegistrator EPlatformRegistrator("EPlatform", kEPlatformValues, std::size(kEPlatformValues));

}  // namespace tsr::API
