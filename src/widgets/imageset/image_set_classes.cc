/*
 * Declares the stored layout of an image set as four tables of variables, one for each reflected
 * class. An image set refers to its textures, images and groups through object arrays that name
 * the element class by text, and a group holds image definitions of the same class as the set
 * itself. Registration ties each variable to a static index member, and the image set loader reads
 * the containers through those indices. The classes must therefore be registered before a
 * container is built into an ImageSet.
 */
#include "widgets/imageset/image_set_classes.h"

#include "reflection/variables/variable_table.h"

namespace tsr {

namespace {

// The values are those of ImageSetScreenSize, 0 to 5. ScreenSizeOf clamps to this range, so a
// further size needs a change there as well.
const ParmEnumInteger kScreenSizeOptions[] = {{"FHD", 0}, {"2K", 1}, {"4K", 2}, {"5K", 3},
                                              {"6K", 4},  {"8K", 5}, {}};
// These are bits that can be combined, equal to ISHorizontalTile and ISVerticalTile in
// image_set.h; both together give 3.
const ParmEnumInteger kImageFlagOptions[] = {{"ISHorizontalTile", 1}, {"ISVerticalTile", 2}, {}};

}  // namespace

void ImageSetTextureClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The loader turns mpix into a screen size only when screenSize itself is not set. The size
  // matters beyond display: its width orders the variants, and the widest one can supply the
  // reference size.
  static const VariableRow kRows[] = {
      {.type = VariableType::kInteger,
       .name = "screenSize",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Minimum screen size to use the image",
       .options = kScreenSizeOptions,
       .index = &screen_size_index},
      {.type = VariableType::kInteger,
       .name = "mpix",
       .default_text = "0",
       .editor_kind = "",
       .description = "Legacy parameter, after load is converted to screenSize",
       .index = &mpix_index},
      {.type = VariableType::kVector2,
       .name = "size",
       .editor_kind = "editbox",
       .index = &size_index},
      {.type = VariableType::kResourceName,
       .name = "path",
       .editor_kind = "resourcePickerSimple",
       .range_text = "tdds",
       .index = &path_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void ImageSetDefClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Pos and Size are in pixels of the reference size and become texture coordinates on loading,
  // while Offset is already normalised and is passed on as it is.
  static const VariableRow kRows[] = {
      {.type = VariableType::kString,
       .name = "Name",
       .editor_kind = "editbox",
       .description = "ImageSet name",
       .index = &name_index},
      {.type = VariableType::kVector2,
       .name = "Pos",
       .editor_kind = "editbox",
       .description = "Position in pixels",
       .index = &pos_index},
      {.type = VariableType::kVector2,
       .name = "Size",
       .editor_kind = "editbox",
       .description = "Size in pixels",
       .index = &size_index},
      {.type = VariableType::kVector2,
       .name = "Offset",
       .editor_kind = "editbox",
       .description = "Offset in normalized value",
       .index = &offset_index},
      {.type = VariableType::kFlags,
       .name = "Flags",
       .default_text = "0",
       .editor_kind = "flags",
       .options = kImageFlagOptions,
       .index = &flags_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void ImageSetGroupClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The images are full definitions, not names of images listed elsewhere, so loading a group adds
  // its images to the set's table.
  static const VariableRow kRows[] = {
      {.type = VariableType::kString,
       .name = "Name",
       .editor_kind = "editbox",
       .description = "Group name",
       .index = &name_index},
      {.type = VariableType::kObjectArray,
       .name = "Images",
       .editor_kind = "object",
       .description = "Group name",
       .object_class = "ImageSetDefClass",
       .index = &images_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void ImageSetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The default "-1 -1" of RefSize counts as not declared, since BuildImageSet accepts a reference
  // size only when both sides are above 0.
  static const VariableRow kRows[] = {
      {.type = VariableType::kVector2,
       .name = "RefSize",
       .default_text = "-1 -1",
       .editor_kind = "editbox",
       .description = "Reference texture size in pixels",
       .index = &ref_size_index},
      {.type = VariableType::kObjectArray,
       .name = "Textures",
       .editor_kind = "object",
       .description = "Source textures",
       .object_class = "ImageSetTextureClass",
       .index = &textures_index},
      {.type = VariableType::kObjectArray,
       .name = "Images",
       .editor_kind = "object",
       .description = "Image quads",
       .object_class = "ImageSetDefClass",
       .index = &images_index},
      {.type = VariableType::kObjectArray,
       .name = "Groups",
       .editor_kind = "object",
       .description = "Image quad groups",
       .object_class = "ImageSetGroupClass",
       .index = &groups_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
