// The natives of the script class "ImageWidget", called the way a script call reaches them.

#include "widgets/script/image_widget_natives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/render/software_renderer.h"
#include "scriptapi/color/color_api.h"
#include "support/process/capture_log.h"
#include "support/script/native_call.h"
#include "visual/device/render_target_device.h"
#include "widget_script_fixture.h"
#include "widgets/draw/draw_context.h"
#include "widgets/image/image_widget.h"
#include "widgets/render_target/rt_texture_widget.h"
#include "widgets/widget_test_kinds.h"

namespace tsr {
namespace {

using test::NativeCall;

// Declares and binds the script class in the module of the base fixture, then gives each test a
// fresh ImageWidget. On passes that widget as the first argument, while calls made through Call
// hand it to Run instead. The choice shifts the numbering: after Call, arg(0) is the first script
// argument and not the widget.
class ImageWidgetNativesTest : public test::WidgetScriptTest {
 protected:
  ImageWidgetNativesTest() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    ImageWidgetRegistrator.Declare(args);
    image_class_ = m_.module()->FindClass("ImageWidget");
  }

  NativeCall Call(const char* name, VarType* result_type = nullptr) {
    return NativeCall(m_, image_class_, name, result_type);
  }
  // A call with the image widget as its first argument.
  NativeCall On(const char* name, VarType* result_type = nullptr) {
    NativeCall call = Call(name, result_type);
    call.Object(image_class_, image_.Get());
    return call;
  }
  // The result holds a pointer to the vector, so the call must have run with the vector type; the
  // copy stays usable after the call object is gone.
  Vector3 VectorOf(const NativeCall& call) const {
    return *static_cast<const Vector3*>(call.result()->value.pointer);
  }

  Class* image_class_ = nullptr;
  RefPtr<ImageWidget> image_{new ImageWidget()};
};

TEST_F(ImageWidgetNativesTest, TheClassIsKeptAndAllMethodsAreBound) {
  ASSERT_NE(image_class_, nullptr);
  EXPECT_EQ(ImageWidgetRegistrator.script_class(), image_class_);
  const char* kNames[] = {"SetImage",
                          "GetImage",
                          "LoadImageFromSet",
                          "SetImageTexture",
                          "LoadMaskTexture",
                          "LoadMaskFromSet",
                          "SetUV",
                          "SetRotation",
                          "GetRotation",
                          "SetPivot",
                          "GetMaskProgress",
                          "SetMaskProgress",
                          "GetMaskTransitionWidth",
                          "SetMaskTransitionWidth",
                          "GetMaskMode",
                          "SetMaskMode",
                          "GetMaskRange",
                          "SetMaskRange",
                          "GetSaturation",
                          "SetSaturation",
                          "LoadImageTexture",
                          "GetShadowOffset",
                          "SetShadowOffset",
                          "GetShadowColor",
                          "SetShadowColor",
                          "GetImageSize",
                          "GetSize",
                          "SetSize"};
  for (const char* name : kNames) {
    // A missing name gives a negative index. The assertion stops the test before the cast below
    // would turn -1 into a huge position.
    const int32_t index = image_class_->FindFunctionIndex(name);
    ASSERT_GE(index, 0) << name;
    // Null code would mean a method that is declared but has no native behind it.
    EXPECT_NE(image_class_->functions[static_cast<uint32_t>(index)]->code, nullptr) << name;
  }
  // A second pass finds the class instead of making another.
  ScriptRegistratorArgs args{nullptr, m_.module(), 0};
  ImageWidgetRegistrator.Declare(args);
  EXPECT_EQ(m_.module()->FindClass("ImageWidget"), image_class_);
}

TEST_F(ImageWidgetNativesTest, SettersAndGettersRoundTripWithTheirClamps) {
  struct Case {
    const char* setter;
    bool int_arg;
    float value;
    const char* getter;
    bool int_result;
    float expected;
  };
  // Mask progress and saturation are held to 0 to 1, so 1.5 comes back as 1 and -0.5 as 0, while
  // mask range and transition width keep values above 1. A mask mode of 6 comes back as 2, as its
  // low two bits would give, and 3 stays 3. Integer arguments share the float field, which holds
  // such small numbers exactly.
  const Case kCases[] = {
      {"SetMaskProgress", false, 1.5f, "GetMaskProgress", false, 1.0f},
      {"SetMaskProgress", false, -0.5f, "GetMaskProgress", false, 0.0f},
      {"SetMaskProgress", false, 0.25f, "GetMaskProgress", false, 0.25f},
      {"SetMaskRange", false, 1.5f, "GetMaskRange", false, 1.5f},
      {"SetMaskTransitionWidth", false, 2.0f, "GetMaskTransitionWidth", false, 2.0f},
      {"SetSaturation", false, 1.5f, "GetSaturation", false, 1.0f},
      {"SetSaturation", false, -1.0f, "GetSaturation", false, 0.0f},
      {"SetRotation", false, 30.0f, "GetRotation", false, 30.0f},
      {"SetMaskMode", true, 6, "GetMaskMode", true, 2},
      {"SetMaskMode", true, 3, "GetMaskMode", true, 3},
      {"SetImage", true, 7, "GetImage", true, 7},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.value));
    NativeCall set = On(c.setter);
    if (c.int_arg) {
      set.Int(static_cast<int32_t>(c.value));
    } else {
      set.Float(c.value);
    }
    set.Run();
    // The result type has to match the member of the value read below, the integer or the float.
    NativeCall get = On(c.getter, c.int_result ? vm()->intType : vm()->floatType);
    get.Run();
    if (c.int_result) {
      EXPECT_EQ(get.result()->value.i, static_cast<int32_t>(c.expected));
    } else {
      EXPECT_FLOAT_EQ(get.result()->value.f, c.expected);
    }
  }
}

TEST_F(ImageWidgetNativesTest, ShadowColourRoundTripsThroughScriptColours) {
  RefPtr<ManagedInstance> color = NewColor(0.1f, 0.2f, 0.3f, 0.4f);
  On("SetShadowColor").Object(color_class_, color.Get()).Run();
  On("SetShadowColor").Object(image_class_, image_.Get()).Run();  // no colour: kept
  // The getter makes a new colour object and returns it as a strong reference, which this test
  // then owns.
  NativeCall get = Call("GetShadowColor", color_class_).StrongResult();
  get.Run(image_.Get());
  const auto* made = dynamic_cast<const API::Color*>(get.ResultObject());
  ASSERT_NE(made, nullptr);
  // Exact comparison works because the components stay floats. Stored in eight bits, 0.1 would
  // become 25.5 steps of 255 and could not come back unchanged.
  EXPECT_EQ((std::vector<float>{made->r, made->g, made->b, made->a}),
            (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  // Releases the returned colour. It has to come last, because made points into that object.
  get.result()->ClearValue(get.result());
}

TEST_F(ImageWidgetNativesTest, RotationFlagFollowsTheAngleAndVectorsRoundTrip) {
  On("SetRotation").Float(15.0f).Run();
  // The flag follows the angle in both directions: a nonzero angle sets it and zero clears it
  // again.
  EXPECT_NE(image_->GetFlags() & kImageWidgetRotatedFlag, 0u);
  On("SetRotation").Float(0.0f).Run();
  EXPECT_EQ(image_->GetFlags() & kImageWidgetRotatedFlag, 0u);

  On("SetPivot").Float(0.25f).Float(0.75f).Run();
  EXPECT_FLOAT_EQ(image_->GetPivot().x, 0.25f);
  EXPECT_FLOAT_EQ(image_->GetPivot().y, 0.75f);

  On("SetShadowOffset").Float(4.0f).Float(-2.0f).Run();
  NativeCall offset = On("GetShadowOffset", vm()->vectorType);
  offset.Run();
  EXPECT_FLOAT_EQ(VectorOf(offset).x, 4.0f);
  EXPECT_FLOAT_EQ(VectorOf(offset).y, -2.0f);

  On("SetSize").Float(10.0f).Float(20.0f).Run();
  NativeCall size = On("GetSize", vm()->vectorType);
  size.Run();
  EXPECT_FLOAT_EQ(VectorOf(size).x, 10.0f);
  EXPECT_FLOAT_EQ(VectorOf(size).y, 20.0f);

  // The eight values in their order: top-left, top-right, bottom-right, bottom-left.
  NativeCall uv = On("SetUV");
  for (int i = 0; i < 8; ++i) uv.Float(0.125f * static_cast<float>(i));
  uv.Run();
  // Giving all eight coordinates through the native does not turn on CUSTOMUV.
  EXPECT_EQ(image_->GetFlags() & WidgetFlags::CUSTOMUV, 0u);
}

TEST_F(ImageWidgetNativesTest, IndicesOutsideTheSlotsAreRefused) {
  // A valid slot is chosen first, so that a refused index can be seen to leave the choice at 3
  // instead of falling back to 0.
  On("SetImage").Int(3).Run();
  for (int32_t index : {-1, 8}) {
    SCOPED_TRACE(index);
    NativeCall set = On("SetImage", vm()->boolType);
    // The result starts out as true, so a native that refused without writing an answer would be
    // caught. The check masks with 0xFF because a boolean fills just the low byte and the rest of
    // the integer may hold older bits.
    set.result()->value.i = 1;
    set.Int(index).Run();
    EXPECT_EQ(set.result()->value.i & 0xFF, 0);
    EXPECT_EQ(image_->GetImage(), 3);

    NativeCall from_set = On("LoadImageFromSet", vm()->boolType);
    from_set.result()->value.i = 1;
    from_set.Int(index).OwnedText("ui/icons.imageset").OwnedText("close").Run();
    EXPECT_EQ(from_set.result()->value.i & 0xFF, 0);

    NativeCall texture = Call("LoadImageTexture", vm()->boolType);
    texture.result()->value.i = 1;
    texture.Int(index).OwnedText("ui/a.tdds").Bool(false).Bool(false).Run(image_.Get());
    EXPECT_EQ(texture.result()->value.i & 0xFF, 0);

    NativeCall size = Call("GetImageSize");
    // The two -7 arguments are outputs. Starting them away from 0 shows that a bad index writes
    // zeros and does not leave them as they were.
    size.Int(index).Int(-7).Int(-7).Run(image_.Get());
    EXPECT_EQ(size.arg(1)->value.i, 0);
    EXPECT_EQ(size.arg(2)->value.i, 0);

    RefPtr<RTTextureWidget> target(new RTTextureWidget());
    On("SetImageTexture").Int(index).Object(widget_class_, target.Get()).Run();
    // Looks at the whole range, so a texture put into some other slot by a bad index would show up
    // too.
    for (int32_t slot = 0; slot < ImageWidget::kImageCount; ++slot) {
      EXPECT_EQ(image_->GetSlot(slot).texture.Get(), nullptr);
    }
  }
}

TEST_F(ImageWidgetNativesTest, RenderTextureFillsTheSlotAndOutlivesItsWidget) {
  RecordingRenderTargetDevice device;
  // Must come before the Draw below, since a target is made only while a device is installed.
  RenderTargetDevice* previous = SetRenderTargetDevice(&device);
  {
    RefPtr<RTTextureWidget> source(new RTTextureWidget());
    source->SetScreenRect({0.0f, 0.0f, 40.0f, 20.0f});
    WidgetDrawContext context;
    source->Draw(&context);
    ASSERT_NE(source->GetRenderTarget(), nullptr);
    On("SetImageTexture").Int(2).Object(widget_class_, source.Get()).Run();
    // Taking the texture asks for a redraw.
    source->ClearFlags(RTTextureWidget::kFlagNeedsRedraw);
    On("SetImageTexture").Int(2).Object(widget_class_, source.Get()).Run();
    EXPECT_NE(source->GetFlags() & RTTextureWidget::kFlagNeedsRedraw, 0u);
  }
  // The widget that made the target is gone; the slot still holds it.
  NativeCall size = Call("GetImageSize");
  // The slot's own reference keeps the target alive after source is released at the end of the
  // block. The size read back, 40 by 20, is that of the widget's rectangle when it was drawn.
  size.Int(2).Int(0).Int(0).Run(image_.Get());
  EXPECT_EQ(size.arg(1)->value.i, 40);
  EXPECT_EQ(size.arg(2)->value.i, 20);

  // A texture load into the slot empties it first, whether or not it succeeds.
  test::CaptureLog([&] {
    // The slot held the render target until now, so finding it empty afterwards shows that the
    // failed load did the clearing. This also lets go of the target while device still exists.
    Call("LoadImageTexture", vm()->boolType)
        .Int(2)
        .OwnedText("ui/missing.tdds")
        .Bool(false)
        .Bool(false)
        .Run(image_.Get());
  });
  EXPECT_EQ(image_->GetSlot(2).texture.Get(), nullptr);
  SetRenderTargetDevice(previous);
}

TEST_F(ImageWidgetNativesTest, FailedLoadsAnswerFalse) {
  std::string log = test::CaptureLog([&] {
    NativeCall mask = On("LoadMaskTexture", vm()->boolType);
    // As with the bad indices, each answer is preset to true so that false has to be written by
    // the native.
    mask.result()->value.i = 1;
    mask.OwnedText("ui/missing_mask.tdds").Run();
    EXPECT_EQ(mask.result()->value.i & 0xFF, 0);

    NativeCall texture = Call("LoadImageTexture", vm()->boolType);
    texture.result()->value.i = 1;
    texture.Int(0).OwnedText("ui/missing.tdds").Bool(false).Bool(false).Run(image_.Get());
    EXPECT_EQ(texture.result()->value.i & 0xFF, 0);

    NativeCall from_set = On("LoadImageFromSet", vm()->boolType);
    from_set.result()->value.i = 1;
    from_set.Int(0).OwnedText("ui/missing.imageset").OwnedText("close").Run();
    EXPECT_EQ(from_set.result()->value.i & 0xFF, 0);

    NativeCall mask_set = On("LoadMaskFromSet", vm()->boolType);
    mask_set.result()->value.i = 1;
    mask_set.OwnedText("ui/missing.imageset").OwnedText("close").Run();
    EXPECT_EQ(mask_set.result()->value.i & 0xFF, 0);
  });
  EXPECT_NE(log.find("ImageWidget::AlphaMaskTexture can't load 'ui/missing_mask.tdds'"),
            std::string::npos)
      << log;
  // A failed load leaves no mask behind, whether it came from a texture file or from an image set.
  EXPECT_EQ(image_->GetMaskTexture(), nullptr);
}

TEST_F(ImageWidgetNativesTest, SetLoadsDeclaredWithoutAnImageNameOnlyCheckTheIndex) {
  const struct {
    int32_t index;
    int32_t expected;
  } kCases[] = {{0, 1}, {7, 1}, {8, 0}, {-1, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    NativeCall from_set = On("LoadImageFromSet", vm()->boolType);
    // Presets the opposite of the expected answer, so both true and false have to be written: for
    // index 7 the result starts at 0 and must become 1.
    from_set.result()->value.i = 1 - c.expected;
    from_set.Int(c.index).OwnedText("ui/missing.imageset").Run();  // no name argument to read
    EXPECT_EQ(from_set.result()->value.i & 0xFF, c.expected);
  }
  // True here means only that the index was in range; without an image name nothing is loaded, and
  // the slot stays empty.
  EXPECT_EQ(image_->GetSlot(0).texture.Get(), nullptr);
  NativeCall mask_set = On("LoadMaskFromSet", vm()->boolType);
  mask_set.OwnedText("ui/missing.imageset").Run();
  // The mask has no index to check, so the shorter form answers true, again without loading a
  // mask.
  EXPECT_EQ(mask_set.result()->value.i & 0xFF, 1);
  EXPECT_EQ(image_->GetMaskTexture(), nullptr);
}

TEST_F(ImageWidgetNativesTest, WidgetsOfOtherKindsAreLeftAlone) {
  RefPtr<Widget> frame = test::MakeFrame("plain");
  NativeCall set = Call("SetImage", vm()->boolType);
  set.result()->value.i = 1;
  set.Object(widget_class_, frame.Get()).Int(2).Run();
  // Given a widget of another kind, the native returns without touching the result, unlike a bad
  // index, which writes false. The whole integer is compared, because the preset 1 must survive
  // unchanged; the same goes for the -3 below.
  EXPECT_EQ(set.result()->value.i, 1);
  NativeCall get = Call("GetRotation", vm()->floatType);
  get.result()->value.f = -3.0f;
  get.Object(widget_class_, frame.Get()).Run();
  EXPECT_FLOAT_EQ(get.result()->value.f, -3.0f);
}

}  // namespace
}  // namespace tsr
