/*
 * Lets scripts drive image widgets: a native finds its widget, reads the script arguments, calls
 * the ImageWidget and writes what it answers to the result variable. There are two calling forms.
 * Plain natives find the widget in argument 0, so their own arguments start at 1; managed natives
 * get it as the instance, and theirs start at 0. Natives that take floats refuse numbers that are
 * not finite before touching the widget, which then keeps its old value. Declare obtains the
 * script class first and then binds the natives to it by name.
 */
#include "widgets/script/image_widget_natives.h"

#include <iterator>
#include <memory>
#include <utility>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "system/resources/resource_name.h"
#include "widgets/image/image_widget.h"
#include "widgets/imageset/texture_resource.h"
#include "widgets/render_target/render_target_texture.h"
#include "widgets/render_target/rt_texture_widget.h"
#include "widgets/script/color_objects.h"
#include "widgets/script/widget_natives.h"
#include "widgets/script/widget_script_class.h"

namespace tsr {
namespace {

// Null covers both an instance without a widget and a widget of another kind. The static_cast has
// no check of its own and relies on the IsA test before it.
ImageWidget* AsImageWidget(Instance* instance) {
  Widget* widget = WidgetOfInstance(instance);
  if (widget == nullptr || !widget->IsA(ImageWidget::kClassHash)) return nullptr;
  return static_cast<ImageWidget*>(widget);
}

ImageWidget* ImageArg(const ScriptArgs* args, uint32_t index) {
  return AsImageWidget(GetInstanceArg(args, index));
}

// Reads the value and the declared parameter at the same index, so the index must lie below the
// declared parameter count. With by_id the argument is resolved in another way; of the natives
// here, LoadImageTexture alone lets the script choose that.
ResourceName NameArg(const ScriptArgs* args, uint32_t index, bool by_id) {
  ResourceName name;
  ResolveResourceNameArg(name, args->values[index], args->params[index], by_id);
  return name;
}

// Two float arguments from `first`; false (script error raised) when one is not finite.
bool FiniteVector2Arg(const ScriptArgs* args, uint32_t first, const char* native, Vector2* out) {
  // Read into a local first, so that on failure the caller's vector is left as it was.
  float xy[2];
  if (!GetFiniteFloatArgs(args, first, 2, native, xy)) return false;
  *out = Vector2{xy[0], xy[1]};
  return true;
}

// A script vector has three components, so z is filled with 0: an offset of (4, -2) reaches the
// script as (4, -2, 0).
void SetVector2Result(Variable* result, Vector2 value) {
  const float components[3] = {value.x, value.y, 0.0f};
  SetVectorResult(result, components);
}

// Declares the named pointer in the calling native and leaves that native when argument 0 is no
// image widget. It expands to two statements and uses a parameter called args, so it has to stand
// on a line of its own in a plain native, not as the body of an if.
#define TSR_IMAGE_OR_RETURN(image)        \
  ImageWidget* image = ImageArg(args, 0); \
  if ((image) == nullptr) return

void SetImage(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetBoolResult(funct->result, image->SetImage(GetIntArg(args, 1)));
}

void GetImage(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetIntResult(funct->result, image->GetImage());
}

// The image name is read only when the script declared it: a declaration without it passes no
// such argument, and the argument arrays end with the declared parameters.
const char* DeclaredTextArg(const ScriptArgs* args, const Funct* funct, uint32_t index) {
  // Null means "not declared". LoadImageFromSet asks for index 3: declared with three parameters,
  // 3 > 3 fails and null comes back; with four, the text is read.
  return funct->paramCount > index ? GetTextArgOrEmpty(args, index) : nullptr;
}

// Without an image name nothing can be chosen from the set: the slot is left as it is and only
// the index is checked.
void LoadImageFromSet(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  const int32_t index = GetIntArg(args, 1);
  const char* image_name = DeclaredTextArg(args, funct, 3);
  if (image_name == nullptr) {
    SetBoolResult(funct->result, ImageWidget::IsImageIndex(index));
    return;
  }
  const ResourceName set = NameArg(args, 2, false);
  SetBoolResult(funct->result, image->LoadImageFromSet(index, set, image_name));
}

void SetImageTexture(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  Widget* source = WidgetOfInstance(GetInstanceArg(args, 2));
  // A source of any other kind leaves the slot as it is, and so does a null one; scripts cannot
  // clear a slot this way.
  if (source == nullptr || !source->IsA(RTTextureWidget::kClassHash)) return;
  // Taken (and recorded as in use) before the index is looked at.
  RenderTarget* target = static_cast<RTTextureWidget*>(source)->GetRenderTexture();
  const int32_t index = GetIntArg(args, 1);
  // A refused index ends the call after the texture was taken, so the source widget still redraws
  // in the next frame although nothing shows it.
  if (!ImageWidget::IsImageIndex(index)) return;
  image->SetImageTexture(index, MakeRenderTargetTexture(target));
}

void LoadMaskTexture(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetBoolResult(funct->result, image->AlphaMaskTexture(NameArg(args, 1, false)));
}

void LoadMaskFromSet(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  const char* image_name = DeclaredTextArg(args, funct, 2);
  // A mask has no slot index that could be wrong, so unlike LoadImageFromSet there is nothing left
  // to check.
  if (image_name == nullptr) {
    SetBoolResult(funct->result, true);
    return;
  }
  const ResourceName set = NameArg(args, 1, false);
  SetBoolResult(funct->result, image->LoadMaskFromSet(set, image_name));
}

void SetUV(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  float uv[8];
  // Arguments 1 to 8 are read as one block: a single number that is not finite turns down the
  // whole set, and the widget keeps its former coordinates.
  if (!GetFiniteFloatArgs(args, 1, 8, "ImageWidget.SetUV", uv)) return;
  image->SetUV(uv);
}

void SetRotation(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  float angle = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "ImageWidget.SetRotation", &angle)) return;
  image->SetRotation(angle);
}

void GetRotation(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetFloatResult(funct->result, image->GetRotation());
}

// The pivot comes as two separate floats, arguments 1 and 2, not as a vector object.
void SetPivot(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  Vector2 pivot;
  if (!FiniteVector2Arg(args, 1, "ImageWidget.SetPivot", &pivot)) return;
  image->SetPivot(pivot);
}

void GetMaskProgress(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetFloatResult(funct->result, image->GetMaskProgress());
}

// Only finiteness is checked here. A progress of 1.5 is passed on to the widget unchanged, so any
// limit on the range is the widget's business.
void SetMaskProgress(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  float progress = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "ImageWidget.SetMaskProgress", &progress)) return;
  image->SetMaskProgress(progress);
}

void GetMaskTransitionWidth(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetFloatResult(funct->result, image->GetMaskTransitionWidth());
}

void SetMaskTransitionWidth(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  float width = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "ImageWidget.SetMaskTransitionWidth", &width)) return;
  image->SetMaskTransitionWidth(width);
}

void GetMaskMode(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetIntResult(funct->result, image->GetMaskMode());
}

// An integer cannot be NaN or infinite, so the mode needs no check of that kind and goes on as the
// script gave it.
void SetMaskMode(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  image->SetMaskMode(GetIntArg(args, 1));
}

void GetMaskRange(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetFloatResult(funct->result, image->GetMaskRange());
}

void SetMaskRange(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  float range = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "ImageWidget.SetMaskRange", &range)) return;
  image->SetMaskRange(range);
}

void GetSaturation(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetFloatResult(funct->result, image->GetSaturation());
}

void SetSaturation(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  float saturation = 0.0f;
  if (!GetFiniteFloatArg(args, 1, "ImageWidget.SetSaturation", &saturation)) return;
  image->SetSaturation(saturation);
}

// Not the mirror image of its setter: the offset is returned as one vector, while SetShadowOffset
// takes two floats.
void GetShadowOffset(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  SetVector2Result(funct->result, image->GetShadowOffset());
}

void SetShadowOffset(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  Vector2 offset;
  if (!FiniteVector2Arg(args, 1, "ImageWidget.SetShadowOffset", &offset)) return;
  image->SetShadowOffset(offset);
}

void SetShadowColor(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  WidgetColor color;
  // Null or an object that is no colour leaves the shadow colour unchanged, without a result to
  // tell the script so.
  if (ReadScriptColor(GetInstanceArg(args, 1), color)) {
    image->SetShadowColor(color);
  }
}

void GetSize(ScriptArgs* args, Funct* funct) {
  TSR_IMAGE_OR_RETURN(image);
  // This is the widget's desired size, the value SetSize changes. The pixel size of a loaded image
  // comes from GetImageSize.
  SetVector2Result(funct->result, image->GetDesiredSize());
}

void SetSize(ScriptArgs* args, Funct* /*funct*/) {
  TSR_IMAGE_OR_RETURN(image);
  Vector2 size;
  if (!FiniteVector2Arg(args, 1, "ImageWidget.SetDesiredSize", &size)) return;
  image->SetDesiredSize(size);
}

#undef TSR_IMAGE_OR_RETURN

// The slot is emptied, then loaded; the last flag chooses how the name argument is read.
void LoadImageTexture(Instance* instance, ScriptArgs* args, Funct* funct) {
  ImageWidget* image = AsImageWidget(instance);
  if (image == nullptr) return;
  // Arguments count from 0 here, since the widget is not among them: 0 is the slot, 1 the name and
  // 3 the flag for reading the name by id.
  const ResourceName name = NameArg(args, 1, GetBoolArg(args, 3));
  SetBoolResult(funct->result, image->LoadImageTexture(GetIntArg(args, 0), name));
}

void GetShadowColor(Instance* instance, ScriptArgs* /*args*/, Funct* funct) {
  const ImageWidget* image = AsImageWidget(instance);
  if (image == nullptr) return;
  // The context comes from the widget's own script class, so the new object is of the "Color"
  // class that belongs to the same context as the widget's class.
  ManagedInstance* created = NewScriptColor(instance->GetClass()->context, image->GetShadowColor());
  // Null means the context has no usable colour class; the result is then not written. Otherwise
  // nothing counts the new object yet, and handing it out passes it to the result.
  if (created != nullptr) HandOutNewObject(funct->result, created);
}

// An index outside the slots writes 0 x 0, as an empty slot does.
void GetImageSize(Instance* instance, ScriptArgs* args, Funct* /*funct*/) {
  const ImageWidget* image = AsImageWidget(instance);
  if (image == nullptr) return;
  // Start at 0 so that both out arguments receive defined numbers whatever the index is.
  int32_t width = 0;
  int32_t height = 0;
  image->GetImageSize(GetIntArg(args, 0), width, height);
  SetIntOutArg(args, 1, width);
  SetIntOutArg(args, 2, height);
}

}  // namespace

// Registers the natives under their script names. The plain ones are split over four tables only
// because managed ones come between them in the order to be kept; a new native goes where the
// declaration lists it, which may mean splitting a table again.
void BindImageWidgetNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // Kept apart from Native because the entry takes the instance as an extra first parameter. With
  // two types the compiler rejects a function put in the wrong table, which the casts to void*
  // below would hide.
  struct ManagedNative {
    const char* name;
    ScriptMethodNative entry;
  };
  static constexpr Native kFirst[] = {
      {"SetImage", SetImage},
      {"GetImage", GetImage},
      {"LoadImageFromSet", LoadImageFromSet},
      {"SetImageTexture", SetImageTexture},
      {"LoadMaskTexture", LoadMaskTexture},
      {"LoadMaskFromSet", LoadMaskFromSet},
      {"SetUV", SetUV},
      {"SetRotation", SetRotation},
      {"GetRotation", GetRotation},
      {"SetPivot", SetPivot},
      {"GetMaskProgress", GetMaskProgress},
      {"SetMaskProgress", SetMaskProgress},
      {"GetMaskTransitionWidth", GetMaskTransitionWidth},
      {"SetMaskTransitionWidth", SetMaskTransitionWidth},
      {"GetMaskMode", GetMaskMode},
      {"SetMaskMode", SetMaskMode},
      {"GetMaskRange", GetMaskRange},
      {"SetMaskRange", SetMaskRange},
      {"GetSaturation", GetSaturation},
      {"SetSaturation", SetSaturation},
  };
  static constexpr Native kShadow[] = {
      {"GetShadowOffset", GetShadowOffset},
      {"SetShadowOffset", SetShadowOffset},
  };
  static constexpr Native kLast[] = {
      {"SetShadowColor", SetShadowColor},
  };
  static constexpr Native kSize[] = {
      {"GetSize", GetSize},
      {"SetSize", SetSize},
  };
  auto bind = [&](const Native* natives, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      // The cast drops the function's signature, so the choice of registration call is what says
      // how the entry is to be called. Plain entries belong here and those with an instance
      // parameter in RegisterManagedMethod.
      context->RegisterNativeMethod(type, natives[i].name,
                                    reinterpret_cast<void*>(natives[i].entry), 0, true);
    }
  };
  auto bind_managed = [&](const ManagedNative& native) {
    context->RegisterManagedMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0);
  };
  // In the order the scripts' declaration lists them.
  bind(kFirst, std::size(kFirst));
  bind_managed({"LoadImageTexture", LoadImageTexture});
  bind(kShadow, std::size(kShadow));
  bind_managed({"GetShadowColor", GetShadowColor});
  bind(kLast, std::size(kLast));
  bind_managed({"GetImageSize", GetImageSize});
  bind(kSize, std::size(kSize));
}

ImageWidgetRegistratorType::ImageWidgetRegistratorType(ScriptRegistrator** list)
    : ScriptRegistrator(0, list) {}

void ImageWidgetRegistratorType::Declare(ScriptRegistratorArgs& args) {
  ScriptContext* context = args.context;
  Class* type = DeclareWidgetKindClass(context, "ImageWidget", sizeof(ImageWidget),
                                       context->FindClass("Widget"));
  // Without a class nothing is bound, and a class kept by an earlier pass stays in place.
  if (type == nullptr) return;
  // The flag decides only whether the class is remembered; the natives are bound in a pass without
  // it too.
  if ((args.flags & kScriptRegistratorBind) != 0) script_class_ = type;
  BindImageWidgetNatives(context, type);
}

}  // namespace tsr
