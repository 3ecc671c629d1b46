#pragma once
// The script class "ImageWidget" and its 28 natives. LoadImageTexture, GetShadowColor and
// GetImageSize receive the widget as their instance; the others receive it as their first
// argument. Calls on anything that is no image widget do nothing and write no result.
//
// The set loads take an image name as a further argument when the script declares one, and then
// load the image for real:
//   bool LoadImageFromSet(ImageWidget w, int image, ResourceName set[, string image_name])
//   bool LoadMaskFromSet(ImageWidget w, ResourceName set[, string image_name])
// Declared without it they load nothing: true for a slot index (and always for the mask).
// SetImageTexture(w, image, RTTextureWidget target) shows the target's render texture.

#include "script/registration/script_registrator.h"

namespace tsr {

class Class;
class ScriptContext;

// Binds every native to `type`, creating the methods the script did not declare.
void BindImageWidgetNatives(ScriptContext* context, Class* type);

class ImageWidgetRegistratorType final : public ScriptRegistrator {
 public:
  explicit ImageWidgetRegistratorType(ScriptRegistrator** list = nullptr);

  // Finds or makes "ImageWidget", keeps it when the pass binds, and binds its natives.
  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& /*args*/) override { return true; }

  // The class the last binding pass kept; null before one, and only valid while that pass's
  // context lives.
  Class* script_class() const { return script_class_; }

 private:
  Class* script_class_ = nullptr;
};

extern ImageWidgetRegistratorType ImageWidgetRegistrator;

}  // namespace tsr
