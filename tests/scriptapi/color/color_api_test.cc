// The script class "Color": declaration and link, packing to and from 0xAARRGGBB, the sRGB
// conversions, the in-place and new-colour arithmetic, the comparisons, and natives handed a
// null colour.

#include "scriptapi/color/color_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/values/value_rules.h"
#include "support/script/bound_natives.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using API::Color;
using test::ScriptModule;

// Collects only the message texts and ignores the other arguments, so a test can compare the exact
// wording.
struct ParserListener : CParserErrorListener {
  void Report(int32_t, const char*, int32_t, const char* message) override { text += message; }
  std::string text;
};

// The arguments of one native call: value cells and their declarations.
class Args {
 public:
  // values_ keeps pointers into cells_, so cells_ must never reallocate. Reserving 8 cells allows
  // up to eight value arguments in a call; a ninth would move the cells and leave the earlier
  // pointers dangling. Out arguments use no cell.
  explicit Args(ScriptModule& m, Class* color) : m_(m), color_(color) { cells_.reserve(8); }

  // The comma expression first stores the value in the new cell and then yields *this, which lets
  // calls be chained.
  Args& Int(int32_t value) { return Add(m_.root()->intType, 0).i = value, *this; }
  Args& Float(float value) { return Add(m_.root()->floatType, 0).f = value, *this; }
  // The cell gets the bare pointer and no reference is added, so the caller has to keep the object
  // alive during the call. The parameter is declared as Color even when the value is null.
  Args& Object(Instance* value) { return Add(color_, VAR_STRONG).pointer = value, *this; }
  Args& Vector(Vector3* value) { return Add(m_.root()->vectorType, 0).pointer = value, *this; }
  // An out int parameter: the native writes into `target`.
  Args& Out(VarType* type, int32_t* target) {
    // The declared type travels with the argument and not with the target. That lets a test claim
    // a type other than int and check that the native looks at it.
    params_.push_back(m_.module()->NewVariable(type, 0, 1, true, "out"));
    values_.push_back(target);
    return *this;
  }

  // The result points into this object's vectors, so Args must outlive the native call, and adding
  // an argument afterwards can make the pointers stale.
  ScriptArgs Get() { return {values_.data(), params_.data()}; }

 private:
  // Adds one entry to each of the three vectors. The returned reference stays valid because cells_
  // was reserved up front.
  ScriptValue& Add(VarType* type, uint32_t flags) {
    cells_.push_back(ScriptValue{});
    params_.push_back(m_.module()->NewVariable(type, flags, 1, true, "arg"));
    values_.push_back(&cells_.back());
    return cells_.back();
  }

  ScriptModule& m_;
  Class* color_;
  std::vector<ScriptValue> cells_;
  // values_ and params_ run in parallel: entry i of one is the value address of an argument, and
  // entry i of the other is its declaration.
  std::vector<void*> values_;
  std::vector<Variable*> params_;
};

class ColorApiTest : public ::testing::Test {
 protected:
  ColorApiTest() {
    ScriptRegistratorArgs args{&parser_, m_.module(), kScriptRegistratorBind};
    API::ColorClassRegistrator.Declare(args);
    color_ = m_.module()->FindClass("Color");
    // Without the class there is nothing to bind or to declare a result with. The members keep
    // their null defaults, and each test starts by asserting that color_ is set.
    if (color_ == nullptr) return;
    color_->typeFlags &= ~TYPE_NATIVE;  // as a script declaration completes it
    // Link has to come after TYPE_NATIVE is cleared, since it fails while the flag is still set.
    linked_ = API::ColorClassRegistrator.Link(args);
    float_result_ = m_.module()->NewVariable(m_.root()->floatType, 0, 1, true, "f");
    int_result_ = m_.module()->NewVariable(m_.root()->intType, 0, 1, true, "i");
    bool_result_ = m_.module()->NewVariable(m_.root()->boolType, 0, 1, true, "b");
    color_result_ = m_.module()->NewVariable(color_, VAR_STRONG, 1, true, "c");
  }
  ~ColorApiTest() override {
    // The destructor body runs before the members are destroyed, so the last colour made is
    // released while m_ still exists. The pointer is null when the constructor returned early.
    if (color_result_ != nullptr) color_result_->ClearValue(color_result_);
  }

  // The temporary lives until the end of the full expression, which covers the native call it is
  // passed to.
  Args NewArgs() { return Args(m_, color_); }

  RefPtr<ManagedInstance> NewColor(float r, float g, float b, float a) {
    return MakeInstanceRef(Color::NewInstance(r, g, b, a));
  }
  // The first cast goes to Instance and the second down to Color. There is no check, so the object
  // must really be a Color.
  static Color& Of(const RefPtr<ManagedInstance>& object) {
    return *static_cast<Color*>(static_cast<Instance*>(object.Get()));
  }
  static std::vector<float> Rgba(const Color& c) { return {c.r, c.g, c.b, c.a}; }

  // A missing native is recorded as a test failure and returned as null. EXPECT is used because
  // ASSERT can't return from a function that gives a value, so callers have to check for null.
  Funct* Native(const char* name) {
    const int32_t index = color_->FindFunctionIndex(name);
    EXPECT_GE(index, 0) << name;
    return index < 0 ? nullptr : color_->functions[static_cast<uint32_t>(index)];
  }

  // Calls a static native with `result` as its result variable.
  void Call(const char* name, Args& args, Variable* result) {
    Funct* f = Native(name);
    ASSERT_NE(f, nullptr);
    f->result = result;
    ScriptArgs script_args = args.Get();
    reinterpret_cast<ScriptNative>(f->code)(&script_args, f);
  }
  // For natives whose result the test does not look at; the int variable merely gives them one.
  void Call(const char* name, Args& args) { Call(name, args, int_result_); }
  float CallFloat(const char* name, Args& args) {
    // The preset -99 shows whether the native wrote a result. Without it, a value left over from
    // an earlier call could pass for the answer.
    float_result_->value.f = -99.0f;
    Call(name, args, float_result_);
    return float_result_->value.f;
  }
  int32_t CallInt(const char* name, Args& args) {
    int_result_->value.i = -99;
    Call(name, args, int_result_);
    return int_result_->value.i;
  }
  int32_t CallBool(const char* name, Args& args) {
    bool_result_->value.i = -99;
    Call(name, args, bool_result_);
    return bool_result_->value.i;
  }
  // The colour a native stored into the (strong) object result; null when none.
  Color* CallColor(const char* name, Args& args) {
    // Clearing first means that a null afterwards comes from this call. It also releases the
    // colour of the previous call, so a pointer returned earlier must not be used after the next
    // CallColor or CallMethod.
    color_result_->ClearValue(color_result_);
    Call(name, args, color_result_);
    return static_cast<Color*>(color_result_->value.pointer);
  }
  // Method natives get the object as a separate first argument and not in the argument list. A
  // null self is passed on unchanged, which the null test relies on. Null is also returned when
  // the native isn't found.
  Color* CallMethod(const char* name, Instance* self, Args& args) {
    Funct* f = Native(name);
    if (f == nullptr) return nullptr;
    color_result_->ClearValue(color_result_);
    f->result = color_result_;
    ScriptArgs script_args = args.Get();
    reinterpret_cast<ScriptMethodNative>(f->code)(self, &script_args, f);
    return static_cast<Color*>(color_result_->value.pointer);
  }

  ScriptModule m_;
  CParser parser_;
  Class* color_ = nullptr;
  bool linked_ = false;
  Variable* float_result_ = nullptr;
  Variable* int_result_ = nullptr;
  Variable* bool_result_ = nullptr;
  Variable* color_result_ = nullptr;
};

TEST_F(ColorApiTest, DeclaresTheClassAndBindsEveryNativeInOrder) {
  ASSERT_NE(color_, nullptr);
  EXPECT_TRUE(linked_);
  EXPECT_EQ(API::GetLinkedColorClass(), color_);
  EXPECT_EQ(API::ColorClassRegistrator.GetPriority(), 1u);
  EXPECT_EQ(color_->nativeSize, sizeof(Color));
  EXPECT_TRUE(color_->IsManaged());

  // Only the names are given here. Their order has to match the order in which the registrator
  // binds them.
  const std::vector<test::ExpectedNative> natives = {
      "FromInt",
      "FromVector",
      "FromRGBA",
      "FromIntSRGB",
      "FromSRGBA",
      "R",
      "G",
      "B",
      "A",
      "SetR",
      "SetG",
      "SetB",
      "SetA",
      "SetFromInt",
      "Add",
      "AddNew",
      "Sub",
      "SubNew",
      "Mul",
      "MulNew",
      "Div",
      "DivNew",
      "Scale",
      "GetLuminance",
      "Saturate",
      "Clamp",
      "Lerp",
      "LerpNew",
      "PackToInt",
      "UnpackInt",
      "SRGBToLinear",
      "LinearToSRGB",
      "IsZero",
      "IsEqual",
  };
  test::ExpectNativesInOrder(color_, natives);
}

TEST_F(ColorApiTest, LinkWithoutAScriptDeclarationFails) {
  ASSERT_NE(color_, nullptr);
  // With flags 0 there is no bind request, so Link succeeds without doing anything. Setting the
  // bind flag on the same args below is what makes it look for the script declaration.
  ScriptRegistratorArgs args{&parser_, m_.module(), 0};
  EXPECT_TRUE(API::ColorClassRegistrator.Link(args));  // other passes do nothing
  color_->typeFlags |= TYPE_NATIVE;
  args.flags = kScriptRegistratorBind;
  ParserListener listener;
  // The listener is a local object and parser_ outlives it, so it has to be detached again before
  // the test ends.
  parser_.set_error_listener(&listener);
  EXPECT_FALSE(API::ColorClassRegistrator.Link(args));
  parser_.set_error_listener(nullptr);
  EXPECT_EQ(listener.text, "Missing script declaration of class 'Color'");
}

TEST_F(ColorApiTest, TemplatedClassAndFormatKeepTheColourNativePart) {
  ASSERT_NE(color_, nullptr);
  // The templated class has its own name and Color as its base, but its instance type name stays
  // "Color" because its objects still are the engine's colours.
  Class* derived = color_->CreateTemplatedClass(m_.module(), "MyColor", 0);
  m_.module()->AddType(derived, 0);
  EXPECT_EQ(derived->GetBaseClass(), color_);
  EXPECT_STREQ(derived->GetInstanceTypeName(), "Color");
  float rgba[4] = {0.25f, 0.5f, 1, 0};
  // The four floats are handed over as creation data and become r, g, b and a in that order.
  RefPtr<ManagedInstance> held = MakeInstanceRef(CreateInstance(m_.module(), derived, false, rgba));
  EXPECT_EQ(Rgba(Of(held)), (std::vector<float>{0.25f, 0.5f, 1, 0}));

  char text[128];
  const int32_t length = derived->FormatInstance(held.Get(), text, sizeof(text));
  char address[32];
  // The object's address differs from run to run, so the expected text is built here, with 16
  // upper-case hex digits. The text starts with the name of the derived class, and the returned
  // length leaves out the terminating zero.
  std::snprintf(address, sizeof(address), "<0x%016llX>",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(held.Get())));
  EXPECT_EQ(std::string(text),
            std::string("MyColor") + address + " { 0.250000, 0.500000, 1.000000, 0.000000 }");
  EXPECT_EQ(length, static_cast<int32_t>(std::string(text).size()));
}

TEST_F(ColorApiTest, FromIntAndPackToIntRoundTrip) {
  ASSERT_NE(color_, nullptr);
  // The bytes are alpha 0xFF, red 0x80, green 0 and blue 0. Red is 128 / 255 = 0.50196, and
  // packing multiplies by 255 and rounds back to 128, so the same int returns.
  const auto argb = static_cast<int32_t>(0xFF800000u);
  Color* c = CallColor("FromInt", NewArgs().Int(argb));
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->r, 0.50196f, 1e-5f);
  EXPECT_EQ(c->g, 0.0f);
  EXPECT_EQ(c->b, 0.0f);
  EXPECT_EQ(c->a, 1.0f);
  // The colour is still alive here because CallInt writes to int_result_ and leaves color_result_
  // alone.
  EXPECT_EQ(CallInt("PackToInt", NewArgs().Object(c)), argb);

  // Only the low byte of each argument counts.
  c = CallColor("FromRGBA", NewArgs().Int(256).Int(0x1FF).Int(0).Int(255));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Rgba(*c), (std::vector<float>{0, 255 * 0.003921569f, 0, 255 * 0.003921569f}));

  // The vector's components are taken as they are, even the 3, and alpha is set to 1.
  Vector3 v{0.1f, 0.2f, 3};
  c = CallColor("FromVector", NewArgs().Vector(&v));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Rgba(*c), (std::vector<float>{0.1f, 0.2f, 3, 1}));

  // A colour that no result can take is not left behind.
  const auto live = m_.root()->liveInstances;
  float_result_->value.f = 0.5f;
  // Call is used directly because CallFloat would overwrite the 0.5 that has to survive.
  Call("FromInt", NewArgs().Int(argb), float_result_);
  EXPECT_EQ(float_result_->value.f, 0.5f);
  EXPECT_EQ(m_.root()->liveInstances, live);

  RefPtr<ManagedInstance> target = NewColor(0, 0, 0, 0);
  // 0x80FF0001 splits into alpha 128, red 255, green 0 and blue 1. The existing object is changed
  // and no new one is made.
  Call("SetFromInt", NewArgs().Object(target.Get()).Int(static_cast<int32_t>(0x80FF0001u)));
  EXPECT_EQ(Rgba(Of(target)), (std::vector<float>{1.0f, 0, 0.003921569f, 128 * 0.003921569f}));
}

// Fields are rounded half to even and neither clamped nor masked: a field out of range spills
// into the one above it.
TEST_F(ColorApiTest, PackToIntRoundsAndOverflowsIntoNeighbours) {
  ASSERT_NE(color_, nullptr);
  struct Case {
    float r, g, b, a;
    uint32_t packed;
  };
  // Red 1.5 gives 382.5, which rounds to 382 or 0x17E. Shifted up by 16 bits it is 0x017E0000, and
  // its top bit falls on an alpha bit that is already set. The fields are joined with OR: adding
  // them would carry and turn alpha into 0.
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f, 0x80808080u},  // 127.5 -> 128
      {1.5f, 0, 0, 1, 0xFF7E0000u},           // red 382: 0x7E, its ninth bit in alpha
      {0, 0, 2.5f / 255, 0, 0x00000002u},     // 2.5 -> 2 (to even)
      {0, 0, -1.0f / 255, 1, 0xFFFFFFFFu},    // a negative field sets every upper bit
  };
  for (const Case& c : cases) {
    RefPtr<ManagedInstance> color = NewColor(c.r, c.g, c.b, c.a);
    EXPECT_EQ(static_cast<uint32_t>(CallInt("PackToInt", NewArgs().Object(color.Get()))), c.packed)
        << c.r << " " << c.g << " " << c.b << " " << c.a;
  }
}

TEST_F(ColorApiTest, UnpackIntWritesOnlyIntOutArguments) {
  ASSERT_NE(color_, nullptr);
  int32_t a = -1, r = -1, g = -1, b = -1;
  VarType* int_type = m_.root()->intType;
  // The out arguments follow the int in the order alpha, red, green, blue, which is also the byte
  // order from high to low.
  Call("UnpackInt", NewArgs()
                        .Int(static_cast<int32_t>(0x80FF0000u))
                        .Out(int_type, &a)
                        .Out(int_type, &r)
                        .Out(int_type, &g)
                        .Out(int_type, &b));
  EXPECT_EQ(std::vector<int32_t>({a, r, g, b}), (std::vector<int32_t>{128, 255, 0, 0}));

  // The first out argument is declared as float, so it is skipped and keeps -1. The others are
  // still written: 0x01020304 gives red 2, green 3 and blue 4.
  float not_int = -1;
  Call("UnpackInt", NewArgs()
                        .Int(0x01020304)
                        .Out(m_.root()->floatType, reinterpret_cast<int32_t*>(&not_int))
                        .Out(int_type, &r)
                        .Out(int_type, &g)
                        .Out(int_type, &b));
  EXPECT_EQ(not_int, -1.0f);
  EXPECT_EQ(std::vector<int32_t>({r, g, b}), (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(ColorApiTest, SRGBConversionsRoundTripAndKeepAlpha) {
  ASSERT_NE(color_, nullptr);
  // Both branches of each transfer function: below and above its linear threshold.
  const float values[] = {0.0f, 0.002f, 0.03f, 0.2f, 0.5f, 0.9f, 1.0f};
  for (float x : values) {
    RefPtr<ManagedInstance> color = NewColor(x, x, x, 0.25f);
    Call("LinearToSRGB", NewArgs().Object(color.Get()));
    EXPECT_EQ(Of(color).a, 0.25f);
    Call("SRGBToLinear", NewArgs().Object(color.Get()));
    // The tolerance grows with the value: it is 2e-6 at 0 and 4e-6 at 1.
    EXPECT_NEAR(Of(color).r, x, 2e-6f + x * 2e-6f) << x;
    EXPECT_EQ(Of(color).a, 0.25f);
  }
  // Known points of the curve: 0.5 linear is 0.7354 sRGB; 0.04 sRGB lies on the linear part.
  RefPtr<ManagedInstance> color = NewColor(0.5f, 0.04f, 1, 0.5f);
  Call("LinearToSRGB", NewArgs().Object(color.Get()));
  EXPECT_NEAR(Of(color).r, 0.735357f, 1e-5f);
  // The first call undoes LinearToSRGB and brings red back to 0.5. The second treats that 0.5 as
  // an sRGB value and gives 0.214041.
  Call("SRGBToLinear", NewArgs().Object(color.Get()));
  Call("SRGBToLinear", NewArgs().Object(color.Get()));
  EXPECT_NEAR(Of(color).r, 0.214041f, 1e-5f);

  // FromIntSRGB reads the int as FromInt does, then converts to linear.
  Color* c = CallColor("FromIntSRGB", NewArgs().Int(static_cast<int32_t>(0x80FF0A00u)));
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->r, 1.0f, 1e-6f);
  EXPECT_NEAR(c->g, 10 * 0.003921569f / 12.92f, 1e-7f);
  EXPECT_EQ(c->a, 128 * 0.003921569f);
  // 188 / 255 is about 0.737 in sRGB, which is about 0.503 in linear light. Alpha 7 is only
  // scaled.
  c = CallColor("FromSRGBA", NewArgs().Int(188).Int(0).Int(0).Int(7));
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->r, 0.502886f, 1e-5f);
  EXPECT_EQ(c->a, 7 * 0.003921569f);
}

TEST_F(ColorApiTest, ComponentAccessAndInPlaceOperations) {
  ASSERT_NE(color_, nullptr);
  // All the steps below work on this one colour, so each expected value depends on the calls
  // before it and their order can't be changed freely.
  RefPtr<ManagedInstance> c = NewColor(1, 2, 3, 4);
  EXPECT_EQ(CallFloat("R", NewArgs().Object(c.Get())), 1.0f);
  EXPECT_EQ(CallFloat("A", NewArgs().Object(c.Get())), 4.0f);
  Call("SetG", NewArgs().Object(c.Get()).Float(-5));
  EXPECT_EQ(CallFloat("G", NewArgs().Object(c.Get())), -5.0f);
  // The weights are 0.3, 0.59 and 0.11. With the channels 1, -5 and 3 this gives 0.3 - 2.95 + 0.33
  // = -2.32, so negative channels are not clamped.
  EXPECT_FLOAT_EQ(CallFloat("GetLuminance", NewArgs().Object(c.Get())), 0.3f - 2.95f + 0.33f);

  RefPtr<ManagedInstance> other = NewColor(2, 4, 0, -1);
  struct Case {
    const char* native;
    std::vector<float> want;
  };
  // Each row starts from the result of the one before. Adding (2, 4, 0, -1) to (1, -5, 3, 4) gives
  // (3, -1, 3, 3), and Sub returns to the start. Mul gives (2, -20, 0, -4), and Div brings back
  // all but blue.
  const Case cases[] = {
      {"Add", {3, -1, 3, 3}},
      {"Sub", {1, -5, 3, 4}},
      {"Mul", {2, -20, 0, -4}},
      {"Div", {1, -5, std::numeric_limits<float>::infinity(), 4}},
  };
  for (const Case& k : cases) {
    Call(k.native, NewArgs().Object(c.Get()).Object(other.Get()));
    EXPECT_EQ(Rgba(Of(c)), k.want) << k.native;
    // Mul has left blue at 0. Without the reset, Div would compute 0 / 0, which is not a number
    // and equals nothing, instead of 3 / 0, which is infinity.
    Of(c).b = 3;  // the division by zero leaves an infinity
  }
  Call("Scale", NewArgs().Object(c.Get()).Float(0.5f));
  EXPECT_EQ(Rgba(Of(c)), (std::vector<float>{0.5f, -2.5f, 1.5f, 2}));
  // Halfway between (0.5, -2.5, 1.5, 2) and (2, 4, 0, -1) lies (1.25, 0.75, 0.75, 0.5). Alpha is
  // blended like the other channels.
  Call("Lerp", NewArgs().Object(c.Get()).Object(other.Get()).Float(0.5f));
  EXPECT_EQ(Rgba(Of(c)), (std::vector<float>{1.25f, 0.75f, 0.75f, 0.5f}));
  // The lower bound comes before the upper one. Red 1.25 falls to 1 and the other three, alpha
  // included, rise to 0.8.
  Call("Clamp", NewArgs().Object(c.Get()).Float(0.8f).Float(1.0f));
  EXPECT_EQ(Rgba(Of(c)), (std::vector<float>{1, 0.8f, 0.8f, 0.8f}));

  RefPtr<ManagedInstance> s = NewColor(-1, 0.5f, 2, 1);
  Call("Saturate", NewArgs().Object(s.Get()));
  EXPECT_EQ(Rgba(Of(s)), (std::vector<float>{0, 0.5f, 1, 1}));
}

TEST_F(ColorApiTest, NewColoursLeaveTheOperandsAlone) {
  ASSERT_NE(color_, nullptr);
  RefPtr<ManagedInstance> c = NewColor(1, 2, 3, 4);
  RefPtr<ManagedInstance> other = NewColor(2, 4, 6, 8);
  struct Case {
    const char* native;
    std::vector<float> want;
  };
  const Case cases[] = {
      {"AddNew", {3, 6, 9, 12}},
      {"SubNew", {-1, -2, -3, -4}},
      {"MulNew", {2, 8, 18, 32}},
      {"DivNew", {0.5f, 0.5f, 0.5f, 0.5f}},
  };
  for (const Case& k : cases) {
    // Each round releases the colour made in the round before, so the values are compared before
    // the next call.
    Color* made = CallMethod(k.native, c.Get(), NewArgs().Object(other.Get()));
    ASSERT_NE(made, nullptr) << k.native;
    EXPECT_EQ(Rgba(*made), k.want) << k.native;
    EXPECT_NE(made, &Of(c));
  }
  // A quarter of the way from c to other: red is 1 + 0.25 * 1 = 1.25 and alpha is 4 + 0.25 * 4 =
  // 5.
  Color* made = CallMethod("LerpNew", c.Get(), NewArgs().Object(other.Get()).Float(0.25f));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Rgba(*made), (std::vector<float>{1.25f, 2.5f, 3.75f, 5}));
  // Checked once at the end, so this covers all five natives: none of them has written to its
  // operands.
  EXPECT_EQ(Rgba(Of(c)), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(Rgba(Of(other)), (std::vector<float>{2, 4, 6, 8}));
}

TEST_F(ColorApiTest, IsZeroAndIsEqual) {
  ASSERT_NE(color_, nullptr);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct ZeroCase {
    std::vector<float> c;
    int32_t zero;
  };
  // Negative zero counts as zero, and there is no tolerance: even 1e-30 in one channel makes the
  // colour non-zero.
  const ZeroCase zero_cases[] = {
      {{0, 0, 0, 0}, 1},      {{-0.0f, -0.0f, 0, -0.0f}, 1},
      {{nan, 0, nan, 0}, 1},  // not a number compares neither below nor above 0
      {{0, 0, 0, 1e-30f}, 0}, {{0, -1e-30f, 0, 0}, 0},
  };
  for (const ZeroCase& k : zero_cases) {
    RefPtr<ManagedInstance> c = NewColor(k.c[0], k.c[1], k.c[2], k.c[3]);
    EXPECT_EQ(CallBool("IsZero", NewArgs().Object(c.Get())), k.zero) << k.c[3];
  }

  RefPtr<ManagedInstance> c = NewColor(1, 2, 3, 4);
  struct EqualCase {
    std::vector<float> other;
    float epsilon;
    int32_t equal;
  };
  // The tolerance is inclusive: 1.5 against 1 differs by exactly 0.5 and is equal, while 2.4
  // against 3 differs by 0.6 and is not. With epsilon 0, the next float above 4 is already
  // different.
  const EqualCase equal_cases[] = {
      {{1, 2, 3, 4}, 0, 1},       {{1, 2, 3, std::nextafter(4.0f, 5.0f)}, 0, 0},
      {{1.5f, 2, 3, 4}, 0.5f, 1}, {{1, 2, 2.4f, 4}, 0.5f, 0},
      {{nan, 2, 3, 4}, 0, 1},  // a difference that is not a number counts as equal
  };
  for (const EqualCase& k : equal_cases) {
    RefPtr<ManagedInstance> other = NewColor(k.other[0], k.other[1], k.other[2], k.other[3]);
    EXPECT_EQ(CallBool("IsEqual", NewArgs().Object(c.Get()).Object(other.Get()).Float(k.epsilon)),
              k.equal)
        << k.other[0] << " " << k.other[2] << " " << k.other[3];
  }
}

// A null colour (argument or operand) makes a native do nothing: getters give 0, tests false,
// nothing is made, and no colour changes.
TEST_F(ColorApiTest, NullColourArgumentsDoNothing) {
  ASSERT_NE(color_, nullptr);
  // CallFloat, CallInt and CallBool preset their result to -99, so a 0 here means that the native
  // stored it.
  EXPECT_EQ(CallFloat("R", NewArgs().Object(nullptr)), 0.0f);
  EXPECT_EQ(CallFloat("GetLuminance", NewArgs().Object(nullptr)), 0.0f);
  EXPECT_EQ(CallInt("PackToInt", NewArgs().Object(nullptr)), 0);
  EXPECT_EQ(CallBool("IsZero", NewArgs().Object(nullptr)), 0);
  for (const char* in_place :
       {"SetR", "SetFromInt", "Scale", "Saturate", "Clamp", "SRGBToLinear", "LinearToSRGB"}) {
    // One argument list serves all these natives. The two floats are there for Clamp, which takes
    // the most arguments.
    Call(in_place, NewArgs().Object(nullptr).Float(1).Float(2));  // must not touch memory
  }

  RefPtr<ManagedInstance> c = NewColor(1, 2, 3, 4);
  for (const char* with_other : {"Add", "Sub", "Mul", "Div", "Lerp"}) {
    // The float is the weight for Lerp. The colour itself is valid, so it must keep its channels
    // when only the second operand is missing.
    Call(with_other, NewArgs().Object(c.Get()).Object(nullptr).Float(1));
    EXPECT_EQ(Rgba(Of(c)), (std::vector<float>{1, 2, 3, 4})) << with_other;
  }
  EXPECT_EQ(CallBool("IsEqual", NewArgs().Object(c.Get()).Object(nullptr).Float(1)), 0);
  // Each maker runs once with a null operand and once with a null self. CallMethod clears the
  // result first, so null means that this call made nothing.
  for (const char* maker : {"AddNew", "DivNew", "LerpNew"}) {
    EXPECT_EQ(CallMethod(maker, c.Get(), NewArgs().Object(nullptr).Float(1)), nullptr) << maker;
    EXPECT_EQ(CallMethod(maker, nullptr, NewArgs().Object(c.Get()).Float(1)), nullptr) << maker;
  }
}

}  // namespace
}  // namespace tsr
