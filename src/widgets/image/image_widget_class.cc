/*
 * Describes to the reflection system what can be set on an image widget, and makes the widgets
 * themselves. One static table holds a row for each property with its type, editor control and,
 * where given, default text, and each row points at the static index member of ImageWidgetClass
 * that belongs to it. RegisterVariables hands the table to the shared registration helper, so a
 * new property needs both a row here and an index member in the header. The class is also the
 * factory: it reports the type id of ImageWidget and creates instances bound to itself.
 */
#include "widgets/image/image_widget_class.h"

#include "reflection/variables/variable_table.h"
#include "widgets/image/image_widget.h"

namespace tsr {

namespace {

// The numbers must stay equal to ImageTiling in the header: Stretch is 1 here and kStretch is 1
// there, and the default text "1" of Tiling stands for it. The empty last entry ends the list, so
// new options go before it.
const ParmEnumInteger kTilingOptions[] = {{"None", 0}, {"Stretch", 1}, {"Wrap", 2}, {}};
// Must agree with ImageBlendMode value by value, again with the empty entry last.
const ParmEnumInteger kBlendOptions[] = {{"Blend", 0}, {"Opaque", 1}, {"Additive", 2}, {}};
// Follows the four values of ImageMaskMode; the default text "0" of Mask Mode stands for Include
// Above.
const ParmEnumInteger kMaskModeOptions[] = {
    {"Include Above", 0}, {"Include Below", 1}, {"Include Range", 2}, {"Exclude Range", 3}, {}};

// Rows are grouped by these texts. Sharing a constant keeps the spelling equal in all rows of a
// category, where a slip would give a property a group of its own.
constexpr const char* kTransform = "Transform";
constexpr const char* kAppearance = "Appearance";
constexpr const char* kMasking = "Alpha masking";
constexpr const char* kShadow = "Shadow";

}  // namespace

void ImageWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  using VT = VariableType;
  // Initialised on the first call and kept, so later calls pass the same rows. Designated
  // initialisers must follow the order in which VariableRow declares its fields, and a field left
  // out takes its default. The range_text field has two uses: numbers for sliders, as in "0 1
  // 0.01", and kinds of resources for the pickers, as in "tdds imageset". Rows of one category
  // repeat the same category_sort_order, -50 for masking and -49 for the shadow, so a new row
  // there should carry it too.
  static const VariableRow kRows[] = {
      {.type = VT::kScalar,
       .name = "Rotation",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "Rotation in degrees",
       .category = kTransform,
       .index = &rotation_index},
      {.type = VT::kVector2,
       .name = "Pivot",
       .default_text = "0.5 0.5",
       .editor_kind = "editbox",
       .description = "Center of rotation",
       .category = kTransform,
       .index = &pivot_index},
      {.type = VT::kResourceName,
       .name = "Texture",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "tdds imageset",
       .description = "Texture or image set",
       .category = kAppearance,
       .index = &texture_index},
      {.type = VT::kString,
       .name = "Image",
       .editor_kind = "editbox",
       .description = "Image from selected image set",
       .category = kAppearance,
       .index = &image_index},
      {.type = VT::kVector2,
       .name = "Size",
       .default_text = "32 32",
       .editor_kind = "editbox",
       .description = "Desired size of the image",
       .category = kAppearance,
       .index = &size_index},
      {.type = VT::kInteger,
       .name = "Tiling",
       .default_text = "1",
       .editor_kind = "combobox",
       .options = kTilingOptions,
       .category = kAppearance,
       .index = &tiling_index},
      {.type = VT::kInteger,
       .name = "Blend Mode",
       .default_text = "Blend",
       .editor_kind = "combobox",
       .description = "Blend mode",
       .options = kBlendOptions,
       .category = kAppearance,
       .index = &blend_mode_index},
      {.type = VT::kBoolean,
       .name = "Flip Horizontally",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "",
       .category = kAppearance,
       .index = &flip_horizontally_index},
      {.type = VT::kBoolean,
       .name = "Flip Vertically",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "",
       .category = kAppearance,
       .index = &flip_vertically_index},
      {.type = VT::kBoolean,
       .name = "Filter",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Toggles bilinear filtering for the image",
       .category = kAppearance,
       .index = &filter_index},
      {.type = VT::kScalar,
       .name = "Saturation",
       .default_text = "1",
       .editor_kind = "slider",
       .range_text = "0 1",
       .description = "Level of widget saturation. 0 is fully desaturated (black and white) image.",
       .category = kAppearance,
       .index = &saturation_index},
      {.type = VT::kResourceName,
       .name = "Mask",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "tdds imageset",
       .description = "Mask texture for alpha masking. Data in red channel.",
       .category = kMasking,
       .index = &mask_index,
       .category_sort_order = -50},
      {.type = VT::kString,
       .name = "MaskImage",
       .editor_kind = "editbox",
       .description = "Mask image from selected image set",
       .category = kMasking,
       .index = &mask_image_index,
       .category_sort_order = -50},
      {.type = VT::kScalar,
       .name = "Transition width",
       .default_text = "0.1",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description = "Softness of the transition",
       .category = kMasking,
       .index = &transition_width_index,
       .category_sort_order = -50},
      {.type = VT::kScalar,
       .name = "Progress",
       .default_text = "1",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description = "Progress of the alpha masking",
       .category = kMasking,
       .index = &progress_index,
       .category_sort_order = -50},
      {.type = VT::kInteger,
       .name = "Mask Mode",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Determines how should the alpha mask be interpreted",
       .options = kMaskModeOptions,
       .category = kMasking,
       .index = &mask_mode_index,
       .category_sort_order = -50},
      {.type = VT::kScalar,
       .name = "Range",
       .default_text = "0.1",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description = "Range around progress which should be influenced",
       .category = kMasking,
       .index = &range_index,
       .category_sort_order = -50},
      {.type = VT::kVector2,
       .name = "Shadow Offset",
       .default_text = "0 0",
       .editor_kind = "editbox",
       .description = "Offset of the shadow, set to 0, 0 to have no shadow",
       .category = kShadow,
       .index = &shadow_offset_index,
       .category_sort_order = -49},
      {.type = VT::kVector2,
       .name = "Shadow Size Increase",
       .default_text = "0 0",
       .editor_kind = "editbox",
       .description = "How much larger should the shadow be compared to the original image",
       .category = kShadow,
       .index = &shadow_size_increase_index,
       .category_sort_order = -49},
      {.type = VT::kColor,
       .name = "Shadow Color",
       .default_text = "0 0 0 1",
       .editor_kind = "colorPicker",
       .description = "Color and alpha of the shadow",
       .category = kShadow,
       .index = &shadow_color_index,
       .category_sort_order = -49},
      {.type = VT::kBoolean,
       .name = "nocache",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "",
       .category = "Old",
       .index = &nocache_index},
  };
  // The explicit WidgetClass argument names the base whose common properties go in ahead of these
  // rows when there is no parent.
  RegisterVariableRows<WidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Gives the hash of the widget type, not of this class, so it has to name the same type that
// CreateWidget makes.
uint32_t ImageWidgetClass::GetWidgetTypeId() const {
  return ImageWidget::kClassHash;
}

// Returns a new widget as a raw pointer and keeps no reference to it here, so the caller has to
// take it over.
Widget* ImageWidgetClass::CreateWidget() {
  auto* widget = new ImageWidget();
  // Ties the widget to this class before anyone else sees it.
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
